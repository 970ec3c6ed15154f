/*
 * Makes the CAD files and shapes that the tests read, with known content to compare against. The
 * STEP writers share one path: build an XCAF document from labelled parts and components, update
 * its assemblies, start the STEP controller, set options, then transfer and write. Those options
 * are global to the process, so a writer that changes them sets them back before it reports a
 * failure. Files that cannot be written end in an exception. The glTF text is put together by
 * hand, without Open CASCADE.
 */
#include "CadFixtures.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <StlAPI_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax1.hxx>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cadtest {

namespace {

// Rotates about an axis through the origin first, then shifts; the angle is in radians. Move(5,
// 10, 5, Z, 90 degrees) takes (12, 0, 0) to (0, 12, 0) and on to (5, 22, 5). In the other order
// the shift would be rotated too.
gp_Trsf Move(double x, double y, double z, const gp_Dir& axis = gp::DZ(), double angle = 0)
{
    gp_Trsf r, t;
    r.SetRotation(gp_Ax1(gp::Origin(), axis), angle);
    t.SetTranslation(gp_Vec(x, y, z));
    return t * r;
}

} // namespace

// Writes the rig: a plate, and an axle holding the same pin twice. Returns the solids with their
// world placements, computed here and not read back, so a test can compare an import against them.
std::vector<Instance> WriteRigStep(const std::string& path, const char* unit, bool withSketch,
                                   const char* schema)
{
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(doc->Main());

    TopoDS_Shape plate = BRepPrimAPI_MakeBox(40, 20, 5).Shape();
    TopoDS_Shape pin = BRepPrimAPI_MakeCylinder(3, 30).Shape();
    TDF_Label plateLabel = shapes->AddShape(plate, Standard_False);
    TDF_Label pinLabel = shapes->AddShape(pin, Standard_False);
    TDataStd_Name::Set(plateLabel, "plate");
    TDataStd_Name::Set(pinLabel, "pin");
    colours->SetColor(plateLabel, Quantity_Color(1, 0, 0, Quantity_TOC_RGB), XCAFDoc_ColorSurf);
    colours->SetColor(pinLabel, Quantity_Color(0, 0, 1, Quantity_TOC_RGB), XCAFDoc_ColorSurf);

    const gp_Trsf axleAt = Move(5, 10, 5, gp::DZ(), M_PI / 2);
    const gp_Trsf pin1At = Move(0, 0, 0, gp::DX(), M_PI / 2);
    const gp_Trsf pin2At = Move(12, 0, 0, gp::DY(), 0.3);
    const gp_Trsf plateAt = Move(-3, 0, 0);
    // Starts as an empty label and becomes an assembly through the components added to it.
    TDF_Label axle = shapes->NewShape();
    TDataStd_Name::Set(axle, "axle");
    TDF_Label pin1 = shapes->AddComponent(axle, pinLabel, TopLoc_Location(pin1At));
    shapes->AddComponent(axle, pinLabel, TopLoc_Location(pin2At));
    // Names this one instance, not the shared part. The second pin gets no name of its own and is
    // listed under the part's name, "pin".
    TDataStd_Name::Set(pin1, "pin front");
    TDF_Label top = shapes->NewShape();
    TDataStd_Name::Set(top, "rig");
    shapes->AddComponent(top, plateLabel, TopLoc_Location(plateAt));
    shapes->AddComponent(top, axle, TopLoc_Location(axleAt));
    // An edge only, with no solid. It is left out of the returned list, so callers should not
    // expect a body for it.
    if (withSketch) {
        TDF_Label sketch = shapes->AddShape(
            BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)).Shape(), Standard_False);
        TDataStd_Name::Set(sketch, "sketch");
        shapes->AddComponent(top, sketch, TopLoc_Location());
    }
    // Brings the assemblies' shapes in line with the components just added, so it has to come
    // before the transfer.
    shapes->UpdateAssemblies();

    // Takes the printers away, so that the writer's progress messages do not mix with the test
    // output.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    // Has to come before the settings: the controller's start defines the write.step parameters
    // they change.
    STEPControl_Controller::Init();
    Interface_Static::SetCVal("write.step.unit", unit);
    Interface_Static::SetCVal("write.step.schema", schema);
    STEPCAFControl_Writer w;
    w.SetColorMode(true);
    w.SetNameMode(true);
    // The result is kept and tested only after the settings are back, so a failed write does not
    // leave its unit or schema to the next writer.
    const bool ok = w.Transfer(doc, STEPControl_AsIs) && w.Write(path.c_str()) == IFSelect_RetDone;
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    if (!ok)
        throw std::runtime_error("cannot write " + path);
    // A pin's world placement is the axle's times its own. The second pin's origin goes to (12, 0,
    // 0) in the axle and from there to (5, 22, 5) in the rig.
    return {{"plate", plate, plateAt}, {"pin front", pin, axleAt * pin1At}, {"pin", pin, axleAt * pin2At}};
}

// Writes a bracket in which each product is an assembly around one solid with the general name
// "SOLID", so the useful name sits one level above the shape. Returns the text that was written.
std::string WriteBracketStep(const std::string& path, const char* schema)
{
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    auto product = [&](const char* name, const TopoDS_Shape& solid) {
        TDF_Label body = shapes->AddShape(solid, Standard_False);
        TDataStd_Name::Set(body, "SOLID");
        TDF_Label p = shapes->NewShape();
        TDataStd_Name::Set(p, name);
        shapes->AddComponent(p, body, TopLoc_Location());
        return p;
    };
    TDF_Label plate = product("PLATE", BRepPrimAPI_MakeBox(60, 40, 8).Shape());
    TDF_Label bolt = product("BOLT", BRepPrimAPI_MakeCylinder(4, 20).Shape());
    // A compound with nothing in it: a component that has a name but no geometry.
    TopoDS_Compound nothing;
    BRep_Builder().MakeCompound(nothing);
    TDF_Label empty = shapes->AddShape(nothing, Standard_False);
    TDataStd_Name::Set(empty, "COMPOUND");
    TDF_Label top = shapes->NewShape();
    TDataStd_Name::Set(top, "BRACKET");
    shapes->AddComponent(top, plate, TopLoc_Location());
    // One bolt product placed twice. The bolt is 20 long and starts at z -6, so it ends at 14 and
    // stands out 6 on both sides of the 8 thick plate.
    shapes->AddComponent(top, bolt, TopLoc_Location(Move(10, 10, -6)));
    shapes->AddComponent(top, bolt, TopLoc_Location(Move(50, 30, -6)));
    shapes->AddComponent(top, empty, TopLoc_Location());
    shapes->UpdateAssemblies();

    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    STEPControl_Controller::Init();
    Interface_Static::SetCVal("write.step.schema", schema);
    STEPCAFControl_Writer w;
    w.SetNameMode(true);
    // Open CASCADE writes to a scratch file beside the target; the target itself gets only the
    // edited text.
    const std::string scratch = path + ".occt";
    const bool ok = w.Transfer(doc, STEPControl_AsIs) && w.Write(scratch.c_str()) == IFSelect_RetDone;
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    if (!ok)
        throw std::runtime_error("cannot write " + path);
    std::ifstream in(scratch);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(scratch.c_str());
    // Where Open CASCADE leaves a solid unnamed, other writers name it after its kind.
    const std::string unnamed = "MANIFOLD_SOLID_BREP('',", named = "MANIFOLD_SOLID_BREP('SOLID',";
    // Searches from the start each time and still ends, because the replacement has no empty name
    // and cannot match again.
    for (size_t at; (at = text.find(unnamed)) != std::string::npos;)
        text.replace(at, unnamed.size(), named);
    // Binary, so line ends are not converted and the file holds just the text returned.
    std::ofstream(path, std::ios::binary) << text;
    return text;
}

std::vector<double> WorldBox(const Instance& i)
{
    Bnd_Box box;
    // Measured on the exact geometry: the two false flags leave out any triangulation and the
    // shape's tolerance, which would loosen the box. The result is the three minima, then the
    // three maxima; the rig's plate gives about {-3, 0, 0, 37, 20, 5}.
    BRepBndLib::AddOptimal(i.part.Moved(TopLoc_Location(i.world)), box, Standard_False, Standard_False);
    double a, b, c, d, e, f;
    box.Get(a, b, c, d, e, f);
    return {a, b, c, d, e, f};
}

TopoDS_Shape BoxAndCylinder()
{
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    b.Add(c, BRepPrimAPI_MakeBox(10, 20, 30).Shape());
    // Centred at x 30 with radius 5, so it starts at x 25 and stays clear of the box, which ends
    // at 10.
    b.Add(c, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 0, 0), gp::DZ()), 5, 10).Shape());
    return c;
}

void WriteStl(const TopoDS_Shape& s, const std::string& path)
{
    // The STL writer puts out the triangles stored with the shape, so it has to be meshed first.
    // The mesh stays on the shape after the call, although s is const.
    BRepMesh_IncrementalMesh(s, 0.1);
    StlAPI_Writer w;
    w.ASCIIMode() = Standard_False;
    if (!w.Write(s, path.c_str()))
        throw std::runtime_error("cannot write " + path);
}

void WriteChainStep(const std::string& path, int depth)
{
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    TDF_Label below = shapes->AddShape(BRepPrimAPI_MakeBox(1, 2, 3).Shape(), Standard_False);
    TDataStd_Name::Set(below, "box");
    // Builds from the innermost level outwards and makes depth + 1 assemblies, with "level 0" on
    // top. With depth 2, level 2 holds the box, and the three shifts of 1 put it at x 3.
    for (int level = depth; level >= 0; --level) {
        TDF_Label a = shapes->NewShape();
        TDataStd_Name::Set(a, ("level " + std::to_string(level)).c_str());
        shapes->AddComponent(a, below, TopLoc_Location(Move(1, 0, 0)));
        below = a;
    }
    shapes->UpdateAssemblies();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    STEPControl_Controller::Init();
    // Sets no unit or schema of its own and so relies on the other writers having put theirs back.
    STEPCAFControl_Writer w;
    w.SetNameMode(true);
    if (!w.Transfer(doc, STEPControl_AsIs) || w.Write(path.c_str()) != IFSelect_RetDone)
        throw std::runtime_error("cannot write " + path);
    XCAFApp_Application::GetApplication()->Close(doc);
}

// Mesh i has accessor, view, mesh and node number i, all in one buffer. With a bufferUri the data
// is not embedded, but byteLength still states the size of the positions.
std::string GltfText(const std::vector<GltfMesh>& meshes, const std::string& bufferUri)
{
    std::string bytes, accessors, views, meshList, nodes, nodeIndices;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const GltfMesh& m = meshes[i];
        const size_t offset = bytes.size(), count = m.positions.size() / 3;
        // The floats are copied as they lie in memory, which fits glTF's little-endian layout on a
        // little-endian machine. Nine floats make 3 vertices and 36 bytes, so the next mesh starts
        // at offset 36.
        bytes.append(reinterpret_cast<const char*>(m.positions.data()), m.positions.size() * sizeof(float));
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t v = 0; v < count; ++v)
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], m.positions[3 * v + k]),
                hi[k] = std::max(hi[k], m.positions[3 * v + k]);
        const std::string sep = i ? "," : "";
        char text[512];
        std::snprintf(text, sizeof text,
                      "%s{\"bufferView\":%zu,\"componentType\":5126,\"count\":%zu,\"type\":\"VEC3\","
                      "\"min\":[%g,%g,%g],\"max\":[%g,%g,%g]}",
                      sep.c_str(), i, count, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        accessors += text;
        std::snprintf(text, sizeof text, "%s{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu}",
                      sep.c_str(), offset, m.positions.size() * sizeof(float));
        views += text;
        // No indices are given, so each three vertices in a row form a triangle.
        std::snprintf(text, sizeof text, "%s{\"primitives\":[{\"attributes\":{\"POSITION\":%zu}}]}",
                      sep.c_str(), i);
        meshList += text;
        // Seventeen digits bring a double back exactly. Names count from 1 while indices count
        // from 0.
        std::snprintf(text, sizeof text,
                      "%s{\"name\":\"mesh %zu\",\"mesh\":%zu,\"translation\":[%.17g,%.17g,%.17g]}",
                      sep.c_str(), i + 1, i, m.translation[0], m.translation[1], m.translation[2]);
        nodes += text;
        nodeIndices += sep + std::to_string(i);
    }
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form 24 bits, read out as four digits of 6 bits. The cast to uint8_t keeps a
        // byte above 127 from spreading its sign over the others. A last lone byte 0xFF gives
        // "/w==": two digits, then padding for the two missing bytes.
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            v |= uint8_t(bytes[i + 2]);
        base64 += digits[(v >> 18) & 63];
        base64 += digits[(v >> 12) & 63];
        base64 += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        base64 += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    const std::string uri = bufferUri.empty() ? "data:application/octet-stream;base64," + base64 : bufferUri;
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + nodeIndices +
           "]}],\"nodes\":[" + nodes + "],\"meshes\":[" + meshList + "],\"accessors\":[" + accessors +
           "],\"bufferViews\":[" + views + "],\"buffers\":[{\"byteLength\":" + std::to_string(bytes.size()) +
           ",\"uri\":\"" + uri + "\"}]}";
}

} // namespace cadtest
