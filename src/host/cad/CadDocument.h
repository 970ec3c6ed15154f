// An XCAF document (assembly tree, names, colours) for reading and writing through OCCT.
#pragma once

#include <TDocStd_Document.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <cstdint>
#include <string>

namespace ostrana::cad {

Handle(TDocStd_Document) NewDocument();
Handle(XCAFDoc_ShapeTool) ShapeTool(const Handle(TDocStd_Document) & doc);
Handle(XCAFDoc_ColorTool) ColourTool(const Handle(TDocStd_Document) & doc);

// The label's name as Windows-1252 (the host's texts); empty when it has none.
std::string LabelName(const TDF_Label& label);
void SetLabelName(const TDF_Label& label, const std::string& ansiName);

} // namespace ostrana::cad
