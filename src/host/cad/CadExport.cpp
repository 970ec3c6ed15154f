/*
 * Turns a drawing's bodies into an XCAF document and has OCCT write that as STEP or glTF.
 * DocumentBuilder walks the stored assembly tree, makes one part for each shared shape or mesh and
 * places an instance for each body. ExportStep first has the kept shapes loaded in the reader
 * process, then builds from exact shapes; ExportGltf builds from the meshes alone. Both write
 * through WriteBeside, which puts files in place only after the writer has succeeded. The builder
 * throws Failed, and the two exports turn it, like OCCT's own exceptions, into a false return with
 * a message.
 */
#include "host/cad/CadExport.h"

#include "host/cad/CadDocument.h"
#include "host/cad/CadFormat.h"
#include "host/cad/ReaderProcess.h"
#include "host/cad/ShapeText.h"
#include "host/core/AtomicFile.h"
#include "host/core/Palette.h"

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRep_Builder.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Poly_Triangulation.hxx>
#include <RWGltf_CafWriter.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_IndexedDataMapOfStringString.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>
#include <vector>

namespace ostrana::cad {

namespace {

// Ends an export from inside the nested building calls; the exports put the path before the
// message when they catch it.
struct Failed {
    std::string message;
};

// Copies the upper three rows, with the translation in the fourth column. SetValues throws on a
// singular matrix; the entity is passed in only so that the message can name it.
gp_Trsf ToTrsf(const Mat4& m, const Entity& e)
{
    gp_Trsf t;
    try {
        t.SetValues(m.m[0][0], m.m[0][1], m.m[0][2], m.m[0][3], m.m[1][0], m.m[1][1], m.m[1][2], m.m[1][3],
                    m.m[2][0], m.m[2][1], m.m[2][2], m.m[2][3]);
    } catch (const Standard_Failure&) {
        throw Failed{"body \"" + e.name + "\" is placed by a matrix that is not a rigid motion"};
    }
    return t;
}

// The mesh as one face carrying the triangles (what mesh writers read).
TopoDS_Shape TriangulatedFace(const Mesh& mesh)
{
    // OCCT counts nodes and triangles from 1 and the mesh from 0, hence each + 1: a first triangle
    // {0, 1, 2} is stored as triangle 1 with nodes 1, 2, 3. The face gets no surface, only this
    // triangulation.
    Handle(Poly_Triangulation) t = new Poly_Triangulation(
        static_cast<int>(mesh.vertices.size()), static_cast<int>(mesh.triangles.size()), Standard_False);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& v = mesh.vertices[i];
        t->SetNode(static_cast<int>(i + 1), gp_Pnt(v.x, v.y, v.z));
    }
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        const auto& tr = mesh.triangles[i];
        t->SetTriangle(static_cast<int>(i + 1),
                       Poly_Triangle(int(tr[0] + 1), int(tr[1] + 1), int(tr[2] + 1)));
    }
    TopoDS_Face f;
    BRep_Builder().MakeFace(f, t);
    return f;
}

// The mesh as planar faces, one per triangle (what STEP holds when there is no exact shape).
TopoDS_Shape PlanarFaces(const Mesh& mesh)
{
    // Each triangle gets its own wire, so neighbouring faces share no edges and the result is a
    // loose set of faces, not a shell or solid.
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (const auto& tr : mesh.triangles) {
        const Vec3 &p = mesh.vertices[tr[0]], &q = mesh.vertices[tr[1]], &r = mesh.vertices[tr[2]];
        // The cross product's length is twice the triangle's area. Corners (0,0,0), (1,0,0) and
        // (2,0,0) give 0 and are skipped; (0,0,0), (1,0,0) and (0,1,0) give 1 and are kept.
        if ((q - p).Cross(r - p).Length() < 1e-12)
            continue; // a sliver has no plane
        BRepBuilderAPI_MakePolygon wire(gp_Pnt(p.x, p.y, p.z), gp_Pnt(q.x, q.y, q.z), gp_Pnt(r.x, r.y, r.z),
                                        Standard_True);
        if (!wire.IsDone())
            continue;
        BRepBuilderAPI_MakeFace face(wire.Wire(), Standard_True);
        if (face.IsDone())
            b.Add(c, face.Face());
    }
    return c;
}

Quantity_Color Colour(uint8_t index)
{
    static const Palette palette;
    // Red is in the lowest byte: 0x0080FF gives red 255/255 = 1, green 128/255, about 0.5, and
    // blue 0.
    const uint32_t rgb = palette.Rgb(index);
    return Quantity_Color((rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0,
                          Quantity_TOC_RGB);
}

std::string Stem(const std::string& path)
{
    // The folder is cut off first, so that its dots do not count: "/a.b/part" gives "part". Only
    // the last suffix goes ("x.y.step" gives "x.y"), and ".step" stays whole.
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

struct PartLabel {
    TDF_Label label;
    uint8_t colour; // of the part; instances of another colour carry their own
};

// Builds one document from one drawing. Build is meant for one call, as a second would add another
// top assembly to the same document. The drawing and the drawn state are only referred to and must
// outlive the builder.
class DocumentBuilder {
public:
    DocumentBuilder(const Drawing& d, bool exact, const DrawnState* drawn)
        : m_drawing(d), m_exact(exact), m_drawn(drawn), m_doc(m_document.Get())
    {
        m_shapes = ShapeTool(m_doc);
        m_colours = ColourTool(m_doc);
    }

    Handle(TDocStd_Document) Build(const std::string& fallbackName)
    {
        // Bodies that no imported tree holds go straight below the top.
        std::set<uint64_t> inTree;
        std::function<void(const AssemblyNode&)> mark = [&](const AssemblyNode& n) {
            for (uint64_t s : n.bodies)
                inTree.insert(s);
            for (const AssemblyNode& c : n.children)
                mark(c);
        };
        for (const AssemblyNode& n : m_drawing.Assemblies())
            mark(n);
        std::vector<uint64_t> loose;
        for (auto& [serial, e] : m_drawing.Entities())
            if (e.type == type::Body && e.mesh && !inTree.count(serial))
                loose.push_back(serial);

        // A single imported tree with no loose bodies beside it keeps its own root as the top.
        // Otherwise a new top named after the drawing holds the trees and the loose bodies, so
        // that the file has one root.
        const auto& roots = m_drawing.Assemblies();
        if (roots.size() == 1 && loose.empty()) {
            TDF_Label top = m_shapes->NewShape();
            Fill(top, roots[0]);
        } else {
            TDF_Label top = m_shapes->NewShape();
            SetLabelName(top, fallbackName);
            for (const AssemblyNode& n : roots)
                if (Holds(n))
                    AddChild(top, n);
            for (uint64_t s : loose)
                AddBody(top, *m_drawing.FindSerial(s));
        }
        if (m_bodies == 0)
            throw Failed{"the drawing has no bodies to export"};
        // Adding components leaves the assemblies' own compounds out of date; this rebuilds them,
        // so it must come after the last body.
        m_shapes->UpdateAssemblies();
        return m_doc;
    }

private:
    bool Holds(const AssemblyNode& n) const
    {
        for (uint64_t s : n.bodies)
            if (const Entity* e = m_drawing.FindSerial(s); e && e->mesh)
                return true;
        for (const AssemblyNode& c : n.children)
            if (Holds(c))
                return true;
        return false;
    }

    // A sub-assembly is filled before it is placed, so that its instance refers to an assembly.
    void AddChild(const TDF_Label& parent, const AssemblyNode& n)
    {
        TDF_Label sub = m_shapes->NewShape();
        Fill(sub, n);
        // Bodies carry their full placement at any depth of the tree, so a sub-assembly sits at
        // the identity; a location here would move its bodies a second time.
        SetLabelName(m_shapes->AddComponent(parent, sub, TopLoc_Location()),
                     n.name.empty() ? "assembly" : n.name);
    }

    void Fill(const TDF_Label& label, const AssemblyNode& n)
    {
        SetLabelName(label, n.name.empty() ? "assembly" : n.name);
        for (const AssemblyNode& c : n.children)
            if (Holds(c))
                AddChild(label, c);
        for (uint64_t s : n.bodies)
            if (const Entity* e = m_drawing.FindSerial(s); e && e->type == type::Body && e->mesh)
                AddBody(label, *e);
    }

    void AddBody(const TDF_Label& assembly, const Entity& e)
    {
        const PartLabel part = PartOf(e);
        const Mat4* drawn = m_drawn ? m_drawn->Find(e.serial) : nullptr;
        TDF_Label instance = m_shapes->AddComponent(assembly, part.label,
                                                    TopLoc_Location(ToTrsf(drawn ? *drawn : e.placement, e)));
        if (instance.IsNull())
            throw Failed{"body \"" + e.name + "\" cannot be placed in the assembly"};
        SetLabelName(instance, ShownName(e));
        // Only a colour of its own: readers may split a part whose instances are styled apart.
        if (e.Colour() != part.colour)
            m_colours->SetColor(instance, Colour(e.Colour()), XCAFDoc_ColorSurf);
        ++m_bodies;
    }

    // Bodies that share a shape (or, without one, a mesh) get the same part, found by its pointer.
    // The first body reached names and colours the part. For bodies of one shape coloured 4, 4 and
    // 2, the part gets 4, the first two instances carry no colour and the third carries 2.
    PartLabel PartOf(const Entity& e)
    {
        const void* key = m_exact && e.shape ? static_cast<const void*>(e.shape.get()) : e.mesh.get();
        if (auto it = m_parts.find(key); it != m_parts.end())
            return it->second;
        TopoDS_Shape shape;
        if (m_exact && e.shape) {
            std::string why;
            shape = LoadShape(*e.shape, &why);
            if (shape.IsNull())
                throw Failed{"body \"" + e.name + "\": " + why};
        } else {
            shape = m_exact ? PlanarFaces(*e.mesh) : TriangulatedFace(*e.mesh);
        }
        // False keeps a compound, such as the one from PlanarFaces, as one part; with true the
        // shape tool would split it into an assembly of its members.
        TDF_Label part = m_shapes->AddShape(shape, Standard_False);
        SetLabelName(part, ShownName(e));
        m_colours->SetColor(part, Colour(e.Colour()), XCAFDoc_ColorSurf);
        return m_parts.emplace(key, PartLabel{part, e.Colour()}).first->second;
    }

    const Drawing& m_drawing;
    bool m_exact;
    const DrawnState* m_drawn;
    // Declared before m_doc because members are initialised in this order and m_doc is taken from
    // it.
    Document m_document;
    Handle(TDocStd_Document) m_doc;
    Handle(XCAFDoc_ShapeTool) m_shapes;
    Handle(XCAFDoc_ColorTool) m_colours;
    std::map<const void*, PartLabel> m_parts;
    size_t m_bodies = 0;
};

std::string DrawingName(const Drawing& d)
{
    return d.FileName().empty() ? std::string("drawing") : Stem(d.FileName());
}

Handle(TCollection_HAsciiString) Text(const std::string& s)
{
    return new TCollection_HAsciiString(s.c_str());
}

bool Report(const std::string& path, const std::string& what, std::string* error)
{
    if (error)
        *error = "cannot write \"" + path + "\": " + what;
    return false;
}

// Open CASCADE writes into a private folder beside the target (a .gltf brings its .bin along), and
// only a complete export is put in place, all its files together: a failure leaves the files of
// that name as they were, and no half-written one.
bool WriteBeside(const std::string& path, const std::function<bool(const std::string&)>& write,
                 std::string* error)
{
    FileSet set;
    if (!set.Begin(path, error))
        return false;
    const std::string scratchFile = set.Scratch(set.Target());
    // The callback must put its message into this same error, or the scratch name would stay in
    // it.
    if (!write(scratchFile)) {
        // The messages name the file the user chose, not the scratch copy.
        if (error)
            for (size_t at; (at = error->find(scratchFile)) != std::string::npos;)
                error->replace(at, scratchFile.size(), path);
        return false;
    }
    return set.Commit(error);
}

} // namespace

bool WriteStepDocument(const Handle(TDocStd_Document) & doc, const std::string& path,
                       const ExportOptions& options, std::string* error)
{
    try {
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
        // The order counts: Init registers the write.step parameters, which cannot be set before
        // that, and the schema must be set before the writer makes its model.
        STEPControl_Controller::Init();
        Interface_Static::SetCVal("write.step.unit", "MM");
        Interface_Static::SetCVal("write.step.schema", "AP214IS");
        STEPCAFControl_Writer writer;
        writer.SetColorMode(true);
        writer.SetNameMode(true);
        writer.SetLayerMode(false);
        if (!writer.Transfer(doc, STEPControl_AsIs))
            return Report(path, "the shapes cannot be put into STEP", error);
        std::string stamp = options.timeStamp;
        if (stamp.empty()) {
            char buf[32];
            std::time_t now = std::time(nullptr);
            std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", std::gmtime(&now));
            stamp = buf;
        }
        // The header belongs to the writer's model, so it is filled in after Transfer and before
        // Write. Author and organisation are lists counted from 1.
        APIHeaderSection_MakeHeader header(writer.ChangeWriter().Model());
        header.SetName(Text(options.name.empty() ? Stem(path) : options.name));
        header.SetTimeStamp(Text(stamp));
        header.SetAuthorValue(1, Text(""));
        header.SetOrganizationValue(1, Text(""));
        header.SetOriginatingSystem(Text("Ostrana"));
        header.SetPreprocessorVersion(Text("Open CASCADE STEP translator"));
        header.SetAuthorisation(Text(""));
        if (writer.Write(path.c_str()) != IFSelect_RetDone)
            return Report(path, "the file cannot be written", error);
        return true;
    } catch (const Standard_Failure& f) {
        return Report(path, f.GetMessageString(), error);
    }
}

bool ExportStep(const Drawing& drawing, const std::string& path, std::string* error,
                const ExportOptions& options)
{
    try {
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
        // The kept shapes are loaded in the reader process first: a damaged one there is a message
        // naming its body, not the end of the host.
        std::vector<const ExactShape*> shapes;
        std::vector<const Entity*> owners;
        std::set<const ExactShape*> seen;
        // The insert stands last so that a shape counts as seen only once a body with a mesh uses
        // it. The two lists grow together: damaged[i] speaks of shapes[i], and owners[i] is the
        // first such body.
        for (const auto& [serial, e] : drawing.Entities())
            if (e.type == type::Body && e.mesh && e.shape && seen.insert(e.shape.get()).second) {
                shapes.push_back(e.shape.get());
                owners.push_back(&e);
            }
        if (!shapes.empty()) {
            std::vector<std::string> damaged;
            std::string why;
            if (!CheckKeptShapes(shapes, options.seconds, damaged, &why))
                return Report(path, "the kept shapes cannot be read: " + why, error);
            for (size_t i = 0; i < shapes.size(); ++i)
                if (!damaged[i].empty())
                    return Report(path, "body \"" + owners[i]->name + "\": " + damaged[i], error);
        }
        Handle(TDocStd_Document) doc =
            DocumentBuilder(drawing, true, options.drawn).Build(DrawingName(drawing));
        return WriteBeside(
            path, [&](const std::string& file) { return WriteStepDocument(doc, file, options, error); },
            error);
    } catch (const Failed& f) {
        return Report(path, f.message, error);
    } catch (const Standard_Failure& f) {
        return Report(path, f.GetMessageString(), error);
    }
}

bool ExportGltf(const Drawing& drawing, const std::string& path, std::string* error,
                const ExportOptions& options)
{
    try {
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
        // Exact is false, so PartOf takes the meshes and loads no kept shape, and no check in the
        // reader process is needed. The builder stays in scope until the writing is done, since
        // its document closes with it.
        DocumentBuilder builder(drawing, false, options.drawn);
        Handle(TDocStd_Document) doc = builder.Build(DrawingName(drawing));
        const bool binary = path.size() >= 4 && (path.substr(path.size() - 4) == ".glb" ||
                                                 path.substr(path.size() - 4) == ".GLB");
        return WriteBeside(
            path,
            [&](const std::string& file) {
                RWGltf_CafWriter writer(file.c_str(), binary);
                // The document is in millimetres with z up, glTF in metres with y up: the point
                // (0, 0, 1500) is written as (0, 1.5, 0).
                writer.ChangeCoordinateSystemConverter().SetInputLengthUnit(0.001);
                writer.ChangeCoordinateSystemConverter().SetInputCoordinateSystem(
                    RWMesh_CoordinateSystem_Zup);
                if (!writer.Perform(doc, TColStd_IndexedDataMapOfStringString(), Message_ProgressRange()))
                    return Report(file, "the file cannot be written", error);
                return true;
            },
            error);
    } catch (const Failed& f) {
        return Report(path, f.message, error);
    } catch (const Standard_Failure& f) {
        return Report(path, f.GetMessageString(), error);
    }
}

} // namespace ostrana::cad
