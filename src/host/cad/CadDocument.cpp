/*
 * Opens and closes documents of OCCT's one XCAF application and moves label names between OCCT's
 * UTF-16 and the host's code page. A Document holds its document open for its own lifetime;
 * ShapeTool and ColourTool fetch the tools below that document's main label. Names pass through
 * UTF-8 in both directions.
 */
#include "host/cad/CadDocument.h"

#include "host/core/CodePage.h"

#include <TDataStd_Name.hxx>
#include <TDocStd_Application.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <algorithm>
#include <cctype>
#include <iterator>

namespace ostrana::cad {

Document::Document()
{
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", m_doc);
}

Document::~Document()
{
    XCAFApp_Application::GetApplication()->Close(m_doc);
}

Handle(XCAFDoc_ShapeTool) ShapeTool(const Handle(TDocStd_Document) & doc)
{
    return XCAFDoc_DocumentTool::ShapeTool(doc->Main());
}

Handle(XCAFDoc_ColorTool) ColourTool(const Handle(TDocStd_Document) & doc)
{
    return XCAFDoc_DocumentTool::ColorTool(doc->Main());
}

std::string LabelName(const TDF_Label& label)
{
    Handle(TDataStd_Name) name;
    if (label.IsNull() || !label.FindAttribute(TDataStd_Name::GetID(), name))
        return {};
    const TCollection_ExtendedString& e = name->Get();
    // UTF-16 to UTF-8, then to the host's code page; characters it has no code for become '?'.
    std::string utf8(static_cast<size_t>(e.LengthOfCString()), '\0');
    char* p = utf8.data();
    e.ToUTF8CString(p);
    utf8.resize(std::char_traits<char>::length(utf8.c_str()));
    std::string ansi;
    if (Utf8ToAnsi(utf8, ansi))
        return ansi;
    // When the conversion fails, only ASCII is kept and each other character gives one '?':
    // continuation bytes (10xxxxxx) are skipped, so CE A9 31 becomes "?1".
    ansi.clear();
    for (unsigned char c : utf8)
        if (c < 0x80)
            ansi += static_cast<char>(c);
        else if ((c & 0xC0) != 0x80)
            ansi += '?';
    return ansi;
}

void SetLabelName(const TDF_Label& label, const std::string& ansiName)
{
    // The flag has the bytes decoded as UTF-8; without it the two bytes of an accented letter
    // would become two characters.
    TDataStd_Name::Set(label, TCollection_ExtendedString(AnsiToUtf8(ansiName).c_str(), Standard_True));
}

bool GenericName(const std::string& name)
{
    static const char* const kinds[] = {"COMPOUND", "COMPSOLID", "SOLID",  "SHELL", "FACE",
                                        "WIRE",     "EDGE",      "VERTEX", "SHAPE"};
    if (name.empty() || name.rfind("Open CASCADE STEP translator", 0) == 0)
        return true;
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The whole name must match: "Solid" is generic, "SOLID 1" is not.
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return upper == k; });
}

} // namespace ostrana::cad
