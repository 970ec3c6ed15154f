// An XCAF document (assembly tree, names, colours) for reading and writing through OCCT.
#pragma once

#include <TDocStd_Document.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <cstdint>
#include <string>

namespace ostrana::cad {

// A new XCAF document of the application's, closed (and freed) when this goes: the application
// keeps every document it made until it is closed.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    const Handle(TDocStd_Document) & Get() const { return m_doc; }

private:
    Handle(TDocStd_Document) m_doc;
};
Handle(XCAFDoc_ShapeTool) ShapeTool(const Handle(TDocStd_Document) & doc);
Handle(XCAFDoc_ColorTool) ColourTool(const Handle(TDocStd_Document) & doc);

// The label's name as Windows-1252 (the host's texts); empty when it has none.
std::string LabelName(const TDF_Label& label);
void SetLabelName(const TDF_Label& label, const std::string& ansiName);

// Whether a name says what kind of shape a thing is, not which part ("SOLID", "COMPOUND", empty):
// Open CASCADE gives such names to labels a file left unnamed, other writers to every solid, and
// its STEP writer names unnamed products after itself.
bool GenericName(const std::string& name);

struct ExportOptions;
// Writes the document as STEP (AP214, millimetres) with a header of fixed values but the time
// stamp. False with a message naming the file; a partly written file is removed.
bool WriteStepDocument(const Handle(TDocStd_Document) & doc, const std::string& path,
                       const ExportOptions& options, std::string* error);

} // namespace ostrana::cad
