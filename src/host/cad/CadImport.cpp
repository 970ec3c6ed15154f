#include "host/cad/CadImport.h"

#include "host/cad/CadDocument.h"
#include "host/cad/CadFormat.h"
#include "host/cad/CadProgress.h"
#include "host/cad/ReferencedFiles.h"
#include "host/cad/ShapeText.h"
#include "host/cad/SoundMesh.h"
#include "host/cad/TransferChecks.h"
#include "host/core/DrawingLimits.h"
#include "host/core/FileBytes.h"
#include "host/core/Palette.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <IGESControl_Controller.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_ProgressScope.hxx>
#include <Poly_Triangulation.hxx>
#include <RWGltf_CafReader.hxx>
#include <RWObj_CafReader.hxx>
#include <RWStl.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Controller.hxx>
#include <Standard_Failure.hxx>
#include <TDF_LabelMap.hxx>
#include <TDF_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_VisMaterial.hxx>
#include <XCAFDoc_VisMaterialTool.hxx>
#include <XSControl_WorkSession.hxx>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace ostrana::cad {

namespace {

std::string Millimetres(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g mm", v);
    return text;
}

// Colours for parts the file gives none: light grey, then a few calm hues.
constexpr uint8_t DefaultColours[] = {9, 4, 2, 3, 6, 5, 1};

Mat4 ToMat4(const gp_Trsf& t)
{
    Mat4 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = t.Value(r + 1, c + 1);
    return m;
}

std::string Stem(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// OCCT's readers talk on standard output; the host reports what matters itself.
void QuietenOcct()
{
    static bool done = [] {
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
        return true;
    }();
    (void)done;
}

struct Part {
    std::string name;
    TopoDS_Shape shape; // in the part's own coordinates
    int colour = -1;    // palette index; -1: none in the file
    MeshPtr mesh;
    std::string failure;    // why it could not be meshed
    std::string warning;    // what of it was left out
    bool stemNamed = false; // named "<stem> <n>" for want of a name
};

// A file this reader will not take, with the reason; the walks stop on it.
struct Refused {
    std::string why;
};

// The most instances one file may place: an assembly reused at every level multiplies them.
constexpr size_t MaxInstances = 1000000;

// Solids, shells outside solids and faces outside shells of a compound, each a body of its own.
std::vector<TopoDS_Shape> Pieces(const TopoDS_Shape& s)
{
    if (s.ShapeType() != TopAbs_COMPOUND && s.ShapeType() != TopAbs_COMPSOLID)
        return {s};
    std::vector<TopoDS_Shape> out;
    for (TopExp_Explorer e(s, TopAbs_SOLID); e.More(); e.Next())
        out.push_back(e.Current());
    for (TopExp_Explorer e(s, TopAbs_SHELL, TopAbs_SOLID); e.More(); e.Next())
        out.push_back(e.Current());
    TopoDS_Compound loose;
    BRep_Builder b;
    b.MakeCompound(loose);
    bool any = false;
    for (TopExp_Explorer e(s, TopAbs_FACE, TopAbs_SHELL); e.More(); e.Next()) {
        b.Add(loose, e.Current());
        any = true;
    }
    if (any)
        out.push_back(loose);
    return out;
}

// An instance's own name. Unnamed instances come with a made-up one: OCCT's writer names them
// after their label ("=>[0:1:1:2]"), its reader after the usage's number ("12").
std::string InstanceName(const TDF_Label& instance)
{
    std::string name = LabelName(instance);
    const bool number = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    return number || name.rfind("=>[", 0) == 0 ? std::string() : name;
}

// Whether the shape holds anything to show or to lose: a face or an edge.
bool HasGeometry(const TopoDS_Shape& s)
{
    return TopExp_Explorer(s, TopAbs_FACE).More() || TopExp_Explorer(s, TopAbs_EDGE).More();
}

class Reader {
public:
    Reader(const std::string& path, Format format, const ImportOptions& options, CadProgress& progress,
           ImportedFile& out)
        : m_path(path), m_stem(Stem(path)), m_format(format), m_options(options), m_progress(progress),
          m_out(out)
    {}

    // Walks the document's free shapes into parts, bodies and the tree.
    void Collect(const Handle(TDocStd_Document) & doc)
    {
        m_shapes = ShapeTool(doc);
        m_colours = ColourTool(doc);
        m_materials = XCAFDoc_DocumentTool::VisMaterialTool(doc->Main());
        TDF_LabelSequence free;
        m_shapes->GetFreeShapes(free);
        m_out.tree = AssemblyNode{m_stem, {}, {}};
        if (free.Length() == 1 && XCAFDoc_ShapeTool::IsAssembly(free.Value(1))) {
            // One top assembly: it is the tree's root.
            WalkComponents(free.Value(1), TopLoc_Location(), m_out.tree, 0);
            std::string name = LabelName(free.Value(1));
            if (!name.empty())
                m_out.tree.name = name;
            return;
        }
        for (int i = 1; i <= free.Length(); ++i)
            Walk(free.Value(i), TopLoc_Location(), m_out.tree, TDF_Label(), 0);
    }

    // Meshes every part, several at once; false when cancelled.
    bool MeshParts()
    {
        const size_t n = m_parts.size();
        unsigned threads =
            m_options.threads ? m_options.threads : std::max(1u, std::thread::hardware_concurrency());
        // Few parts: each is meshed face by face in parallel instead. So are the pieces of one IGES
        // or BREP compound, which may share faces (the solids of a compound solid): two meshers
        // must never write one face's triangulation at once.
        const bool shareFaces = m_format == Format::Iges || m_format == Format::Brep;
        const bool partsAtOnce = (n >= 2 * threads && !shareFaces) || threads == 1;
        if (!partsAtOnce)
            threads = 1;
        std::atomic<size_t> next{0}, done{0};
        std::atomic<bool> stop{false};
        std::mutex m;
        std::condition_variable finished;
        // What a meshing thread throws beyond what MeshPart answers for goes back to this thread.
        std::exception_ptr thrown;
        auto work = [&] {
            try {
                for (size_t i; !stop && (i = next++) < n;) {
                    MeshPart(m_parts[i], !partsAtOnce);
                    if (++done == n) {
                        std::lock_guard<std::mutex> lock(m);
                        finished.notify_all();
                    }
                }
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                if (!thrown)
                    thrown = std::current_exception();
                stop = true;
                finished.notify_all();
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(work);
        if (threads == 1) {
            for (size_t i = 0; i < n && !stop; ++i) {
                MeshPart(m_parts[i], true);
                if (!m_progress.Report(0.6 + 0.4 * double(i + 1) / double(n), "Meshing"))
                    stop = true;
            }
        } else {
            // This thread reports progress and hears Cancel while the others mesh.
            std::unique_lock<std::mutex> lock(m);
            while (done < n && !stop) {
                finished.wait_for(lock, std::chrono::milliseconds(50));
                if (!m_progress.Report(0.6 + 0.4 * double(done) / double(n), "Meshing"))
                    stop = true;
            }
        }
        for (std::thread& t : pool)
            t.join();
        if (thrown)
            std::rethrow_exception(thrown);
        return !stop;
    }

    // Keeps the meshed parts and their instances; names the rest in failedParts.
    void Finish()
    {
        if (m_unnamed == 1)
            for (Part& p : m_parts)
                if (p.stemNamed)
                    p.name = m_stem;
        std::vector<size_t> newIndex(m_parts.size(), SIZE_MAX);
        for (size_t i = 0; i < m_parts.size(); ++i) {
            Part& p = m_parts[i];
            if (!p.mesh) {
                m_out.failedParts.push_back(p.name + ": " + p.failure);
                continue;
            }
            if (!p.warning.empty())
                m_out.warnings.push_back(p.warning);
            newIndex[i] = m_out.parts.size();
            ShapePtr stored = m_options.keepShapes && m_format != Format::Gltf && m_format != Format::Obj &&
                                      m_format != Format::Stl
                                  ? StoreShape(p.shape)
                                  : nullptr;
            m_out.parts.push_back(ImportedPart{p.name, p.mesh, stored});
        }
        std::vector<size_t> bodyIndex(m_bodies.size(), SIZE_MAX);
        for (size_t i = 0; i < m_bodies.size(); ++i) {
            if (newIndex[m_bodies[i].part] == SIZE_MAX)
                continue;
            ImportedBody b = m_bodies[i];
            if (b.name.empty())
                b.name = m_parts[b.part].name;
            if (!SoundPlacement(b.placement)) {
                m_out.warnings.push_back("body \"" + b.name +
                                         "\" was left out: its placement is not a number or lies beyond " +
                                         Millimetres(MaxCoordinate));
                continue;
            }
            if (!m_coloured[i])
                b.colour = DefaultColours[newIndex[b.part] % std::size(DefaultColours)];
            b.part = newIndex[b.part];
            bodyIndex[i] = m_out.bodies.size();
            m_out.bodies.push_back(b);
        }
        Renumber(m_out.tree, bodyIndex);
    }

    size_t PartCount() const { return m_parts.size(); }

private:
    // The walk goes as deep as a drawing file may nest assemblies (the file's root is depth 0),
    // refuses an assembly that holds itself, and stops at MaxInstances.
    void Walk(const TDF_Label& label, const TopLoc_Location& loc, AssemblyNode& node,
              const TDF_Label& instance, int depth, const std::string& product = {})
    {
        if (XCAFDoc_ShapeTool::IsAssembly(label)) {
            // An assembly goes by its product's name; writers often give its instances only numbers.
            std::string name = LabelName(label);
            if (GenericName(name))
                name = InstanceName(instance);
            // A product whose one component is a shape named only by its kind is a part: many
            // writers put each part's solid in a representation of its own.
            TDF_Label only;
            TopLoc_Location onlyAt;
            if (!name.empty() && SoleGenericShape(label, only, onlyAt)) {
                Walk(only, loc * onlyAt, node, instance, depth, name);
                return;
            }
            if (depth + 1 > limits::MaxAssemblyDepth)
                throw Refused{"its assemblies are nested deeper than " +
                              std::to_string(limits::MaxAssemblyDepth)};
            AssemblyNode child;
            child.name = name;
            WalkComponents(label, loc, child, depth + 1);
            node.children.push_back(std::move(child));
            return;
        }
        TopoDS_Shape s = XCAFDoc_ShapeTool::GetShape(label);
        // Writers leave empty compounds where an assembly's own representation was: nothing lost.
        if (s.IsNull() || !HasGeometry(s))
            return;
        // Files without assemblies of their own (IGES, BREP) often hold all of it in one compound.
        const bool split = m_format == Format::Iges || m_format == Format::Brep;
        std::vector<TopoDS_Shape> pieces = split ? Pieces(s) : std::vector<TopoDS_Shape>{s};
        for (const TopoDS_Shape& piece : pieces) {
            if (m_bodies.size() >= MaxInstances)
                throw Refused{"it places more than " + std::to_string(MaxInstances) + " instances"};
            TCollection_AsciiString entry;
            TDF_Tool::Entry(label, entry);
            std::string key = entry.ToCString();
            if (pieces.size() > 1)
                key += "#" + std::to_string(reinterpret_cast<uintptr_t>(piece.TShape().get()));
            size_t part = PartFor(key, label, piece, pieces.size() > 1, product);
            ImportedBody b;
            b.part = part;
            b.name = InstanceName(instance);
            if (GenericName(b.name))
                b.name.clear(); // the part's name, once all parts are named
            b.placement = ToMat4((loc * piece.Location()).Transformation());
            int c = InstanceColour(instance);
            if (c < 0)
                c = m_parts[part].colour;
            b.colour = static_cast<uint8_t>(std::max(c, 0));
            node.bodies.push_back(m_bodies.size());
            m_bodies.push_back(b);
            m_coloured.push_back(c >= 0);
        }
    }

    // The assembly's one component, when it refers to a shape (not an assembly) named by its kind.
    static bool SoleGenericShape(const TDF_Label& assembly, TDF_Label& shape, TopLoc_Location& at)
    {
        TDF_LabelSequence components;
        XCAFDoc_ShapeTool::GetComponents(assembly, components, Standard_False);
        if (components.Length() != 1 || !XCAFDoc_ShapeTool::GetReferredShape(components.Value(1), shape))
            return false;
        if (XCAFDoc_ShapeTool::IsAssembly(shape) || !GenericName(LabelName(shape)) ||
            (!InstanceName(components.Value(1)).empty() && !GenericName(InstanceName(components.Value(1)))))
            return false;
        at = XCAFDoc_ShapeTool::GetLocation(components.Value(1));
        return true;
    }

    void WalkComponents(const TDF_Label& assembly, const TopLoc_Location& loc, AssemblyNode& node, int depth)
    {
        if (!m_inside.Add(assembly)) {
            const std::string name = LabelName(assembly);
            throw Refused{"its assembly " + (name.empty() ? std::string() : "\"" + name + "\" ") +
                          "holds itself"};
        }
        TDF_LabelSequence components;
        XCAFDoc_ShapeTool::GetComponents(assembly, components, Standard_False);
        for (int i = 1; i <= components.Length(); ++i) {
            TDF_Label ref;
            if (!XCAFDoc_ShapeTool::GetReferredShape(components.Value(i), ref))
                continue;
            Walk(ref, loc * XCAFDoc_ShapeTool::GetLocation(components.Value(i)), node, components.Value(i),
                 depth);
        }
        m_inside.Remove(assembly);
    }

    size_t PartFor(const std::string& key, const TDF_Label& label, const TopoDS_Shape& shape, bool piece,
                   const std::string& product)
    {
        auto [it, added] = m_partOf.emplace(key, m_parts.size());
        if (!added)
            return it->second;
        Part p;
        p.name = LabelName(label);
        if (GenericName(p.name))
            p.name = product;
        if (p.name.empty() || piece) {
            // Numbered for now; a file of one unnamed part calls it by the file's stem alone.
            p.stemNamed = p.name.empty();
            p.name = (p.name.empty() ? m_stem : p.name) + " " + std::to_string(++m_unnamed);
        }
        p.shape = shape.Located(TopLoc_Location());
        p.colour = LabelColour(label);
        if (p.colour < 0) {
            TDF_LabelSequence subs;
            XCAFDoc_ShapeTool::GetSubShapes(label, subs);
            for (int i = 1; i <= subs.Length() && p.colour < 0; ++i)
                p.colour = LabelColour(subs.Value(i));
        }
        if (p.colour < 0)
            p.colour = ShapeColour(shape);
        m_parts.push_back(std::move(p));
        return it->second;
    }

    int LabelColour(const TDF_Label& label) const
    {
        Quantity_Color c;
        if (label.IsNull() || !(m_colours->GetColor(label, XCAFDoc_ColorSurf, c) ||
                                m_colours->GetColor(label, XCAFDoc_ColorGen, c)))
            return -1;
        return PaletteIndex(c);
    }
    int InstanceColour(const TDF_Label& instance) const { return LabelColour(instance); }
    // By the shape itself or its faces, through a table of every coloured shape of the document
    // made once: asking the colour tool by shape searches the whole document each time.
    int ShapeColour(const TopoDS_Shape& s)
    {
        if (!m_byShapeMade) {
            TDF_LabelSequence labels;
            m_shapes->GetShapes(labels);
            for (int i = 1; i <= labels.Length(); ++i) {
                TDF_LabelSequence subs;
                XCAFDoc_ShapeTool::GetSubShapes(labels.Value(i), subs);
                subs.Prepend(labels.Value(i));
                for (int k = 1; k <= subs.Length(); ++k) {
                    int c = LabelColour(subs.Value(k));
                    if (c < 0)
                        if (Handle(XCAFDoc_VisMaterial) m = m_materials->GetShapeMaterial(subs.Value(k));
                            !m.IsNull())
                            c = PaletteIndex(m->BaseColor().GetRGB());
                    if (c >= 0)
                        m_byShape.emplace(XCAFDoc_ShapeTool::GetShape(subs.Value(k)).TShape().get(), c);
                }
            }
            m_byShapeMade = true;
        }
        if (auto it = m_byShape.find(s.TShape().get()); it != m_byShape.end())
            return it->second;
        for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next())
            if (auto it = m_byShape.find(e.Current().TShape().get()); it != m_byShape.end())
                return it->second;
        return -1;
    }
    static int PaletteIndex(const Quantity_Color& c)
    {
        static const Palette palette;
        double r, g, b;
        c.Values(r, g, b, Quantity_TOC_RGB);
        auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
        return palette.Nearest(Palette::MakeRgb(byte(r), byte(g), byte(b)));
    }

    void MeshPart(Part& p, bool facesInParallel)
    {
        try {
            bool exact = false;
            for (TopExp_Explorer e(p.shape, TopAbs_FACE); e.More() && !exact; e.Next())
                exact = !BRep_Tool::Surface(TopoDS::Face(e.Current())).IsNull();
            if (exact) {
                Bnd_Box box;
                BRepBndLib::Add(p.shape, box);
                if (box.IsVoid()) {
                    p.failure = "it has no extent";
                    return;
                }
                IMeshTools_Parameters params;
                params.Deflection =
                    std::max(std::sqrt(box.SquareExtent()) * m_options.relativeDeflection, 1e-6);
                params.Angle = m_options.angularDeflection;
                params.InParallel = facesInParallel;
                BRepMesh_IncrementalMesh mesher(p.shape, params);
            }
            auto mesh = std::make_shared<Mesh>();
            size_t unmeshed = 0, dropped = 0;
            for (TopExp_Explorer e(p.shape, TopAbs_FACE); e.More(); e.Next()) {
                const TopoDS_Face& f = TopoDS::Face(e.Current());
                TopLoc_Location l;
                Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(f, l);
                if (t.IsNull() || t->NbTriangles() == 0) {
                    ++unmeshed;
                    continue;
                }
                const gp_Trsf tr = l.Transformation();
                const bool reversed = f.Orientation() == TopAbs_REVERSED;
                const uint32_t base = static_cast<uint32_t>(mesh->vertices.size());
                for (int i = 1; i <= t->NbNodes(); ++i) {
                    gp_Pnt q = t->Node(i).Transformed(tr);
                    mesh->vertices.push_back({q.X(), q.Y(), q.Z()});
                }
                const int nodes = t->NbNodes();
                for (int i = 1; i <= t->NbTriangles(); ++i) {
                    int a, b, c;
                    t->Triangle(i).Get(a, b, c);
                    if (a < 1 || b < 1 || c < 1 || a > nodes || b > nodes || c > nodes) {
                        ++dropped;
                        continue;
                    }
                    if (reversed)
                        std::swap(b, c);
                    mesh->triangles.push_back(
                        {base + uint32_t(a - 1), base + uint32_t(b - 1), base + uint32_t(c - 1)});
                }
            }
            const size_t meshed = mesh->triangles.size() + dropped;
            dropped += KeepSoundTriangles(*mesh);
            if (mesh->triangles.empty()) {
                p.failure = dropped ? "none of its triangles has sound corners (coordinates that are numbers "
                                      "within " +
                                          Millimetres(MaxCoordinate) + " of the origin)"
                            : unmeshed ? "its faces could not be meshed"
                                       : "it has no faces";
                return;
            }
            if (dropped)
                p.warning = "part \"" + p.name + "\": " + std::to_string(dropped) + " of its " +
                            std::to_string(meshed) +
                            " triangles were left out (corners that are not numbers, lie beyond " +
                            Millimetres(MaxCoordinate) + " or are not there)";
            p.mesh = std::move(mesh);
        } catch (const Standard_Failure& f) {
            p.failure = std::string("meshing failed (") + f.GetMessageString() + ")";
        } catch (const std::bad_alloc&) {
            p.failure = "not enough memory to mesh it";
        }
    }

    static void Renumber(AssemblyNode& n, const std::vector<size_t>& bodyIndex)
    {
        std::vector<uint64_t> kept;
        for (uint64_t b : n.bodies)
            if (bodyIndex[b] != SIZE_MAX)
                kept.push_back(bodyIndex[b]);
        n.bodies = std::move(kept);
        for (AssemblyNode& c : n.children)
            Renumber(c, bodyIndex);
    }

    std::string m_path, m_stem;
    Format m_format;
    const ImportOptions& m_options;
    CadProgress& m_progress;
    ImportedFile& m_out;
    Handle(XCAFDoc_ShapeTool) m_shapes;
    Handle(XCAFDoc_ColorTool) m_colours;
    Handle(XCAFDoc_VisMaterialTool) m_materials;
    std::map<std::string, size_t> m_partOf;
    std::vector<Part> m_parts;
    std::vector<ImportedBody> m_bodies; // part indices into m_parts
    std::vector<bool> m_coloured;       // whether the file gives the body's colour
    TDF_LabelMap m_inside;              // the assemblies the walk is inside
    int m_unnamed = 0;
    std::unordered_map<const void*, int> m_byShape; // palette colour of each coloured shape
    bool m_byShapeMade = false;
};

// Adds the shape without the shape tool's names ("SOLID", "COMPOUND"); the setting is global.
void AddUnnamed(const Handle(TDocStd_Document) & doc, const TopoDS_Shape& s)
{
    // Open CASCADE's setting is global: set back whatever happens.
    struct Naming {
        const Standard_Boolean was = XCAFDoc_ShapeTool::AutoNaming();
        ~Naming() { XCAFDoc_ShapeTool::SetAutoNaming(was); }
    } naming;
    XCAFDoc_ShapeTool::SetAutoNaming(Standard_False);
    ShapeTool(doc)->AddShape(s, Standard_False);
}

Handle(XSControl_WorkSession) Session(STEPCAFControl_Reader& r);
Handle(XSControl_WorkSession) Session(IGESCAFControl_Reader& r);

// STEP or IGES through its XCAF reader: names and colours, no layers. What the reader could not
// read or transfer goes to `damage`.
template <class XdeReader>
bool ReadExchange(XdeReader& r, const std::string& path, const char* format, Handle(TDocStd_Document) doc,
                  CadProgress& progress, const Message_ProgressRange& range, std::string& why,
                  TransferDamage& damage)
{
    r.SetColorMode(true);
    r.SetNameMode(true);
    r.SetLayerMode(false);
    progress.Report(0, "Reading");
    if (r.ReadFile(path.c_str()) != IFSelect_RetDone) {
        why = std::string("it cannot be read as ") + format + " (damaged, cut short or not " + format +
              " at all)";
        return false;
    }
    progress.SetStage("Healing and transferring");
    if (!r.Transfer(doc, range) && !progress.Cancelled()) {
        why = "it holds no shape that can be transferred";
        return false;
    }
    damage = FindDamage(Session(r));
    return true;
}

Handle(XSControl_WorkSession) Session(STEPCAFControl_Reader& r)
{
    return r.Reader().WS();
}
Handle(XSControl_WorkSession) Session(IGESCAFControl_Reader& r)
{
    return r.WS();
}

// Open CASCADE's OBJ reader reads past the end of a last line that has no line end, also one that
// a backslash continues into the end of the file (found by fuzzing: heap-buffer overflows in its
// index and group parsing), and opens whatever material library the file names. Such a file is
// mended in memory: ended with an empty line, each material library checked (RefuseReference) and
// named by its full path, or left out with a warning. The reader reads the mended bytes from a
// memory file; material libraries it looks for beside that (in /proc/self/fd) are named from there.
class ObjInMemory {
public:
    ObjInMemory(const std::string& path, std::vector<std::string>& warnings) : m_path(path)
    {
        std::vector<uint8_t> raw;
        if (ReadFileBytes(path, raw) != FileRead::Read || raw.empty())
            return; // the reader says what is wrong with it
        std::string text(raw.begin(), raw.end());
        bool mended = false;
        // Ends with a line end that no backslash before it (with or without CR) carries on.
        const size_t n = text.size();
        const bool ended = text[n - 1] == '\n' && !(n >= 2 && text[n - 2] == '\\') &&
                           !(n >= 3 && text[n - 2] == '\r' && text[n - 3] == '\\');
        if (!ended) {
            text += "\n\n";
            mended = true;
        }
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            size_t word = text.find_first_not_of(" \t", at);
            if (word < end && text.compare(word, 7, "mtllib ") == 0) {
                std::string name = text.substr(word + 7, end - word - 7);
                while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
                    name.pop_back();
                name.erase(0, name.find_first_not_of(" \t"));
                std::string resolved;
                const std::string why = RefuseReference(path, name, &resolved);
                // Looked for beside the memory file: from /proc/self/fd up to the root, then down.
                const std::string line =
                    why.empty() ? "mtllib ../../.." + resolved : std::string(end - at, ' ');
                if (!why.empty())
                    warnings.push_back("material library left out: " + why);
                text.replace(at, end - at, line);
                mended = true;
                at += line.size() + 1;
                continue;
            }
            at = end + 1;
        }
        if (!mended)
            return;
        m_fd = ::memfd_create("obj", MFD_CLOEXEC);
        if (m_fd < 0) {
            m_failed = true;
            return;
        }
        for (size_t done = 0; done < text.size();) {
            const ssize_t w = ::write(m_fd, text.data() + done, text.size() - done);
            if (w <= 0) {
                m_failed = true;
                return;
            }
            done += static_cast<size_t>(w);
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~ObjInMemory()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ObjInMemory(const ObjInMemory&) = delete;
    ObjInMemory& operator=(const ObjInMemory&) = delete;
    const std::string& Path() const { return m_path; }
    // It needed mending and could not be: it is not read.
    bool Failed() const { return m_failed; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_failed = false;
};

// Open CASCADE's glTF reader trusts the file's JSON: on JSON that does not parse, or whose top-level
// members are not of their kinds, it follows what is not there, and it walks the node tree by
// recursion without end on a node that is its own ancestor (all found by fuzzing). A file goes to
// it only when its JSON is an object whose lists are lists of objects and whose nodes form a tree.
// Its buffers are read only from memory (data: URIs) or from inside its folder (refusal names why).
bool GltfSafeToRead(const std::string& path, std::string& refusal)
{
    std::vector<uint8_t> raw;
    if (ReadFileBytes(path, raw) != FileRead::Read)
        return false;
    const std::string bytes(raw.begin(), raw.end());
    std::string text = bytes;
    if (bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0) {
        uint32_t length = 0;
        if (bytes.size() < 20 || bytes.compare(16, 4, "JSON") != 0)
            return false;
        std::memcpy(&length, bytes.data() + 12, 4); // the first chunk, JSON
        if (length > bytes.size() - 20)
            return false;
        text = bytes.substr(20, length);
    }
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (!root.is_object())
        return false;
    for (const char* list : {"accessors", "bufferViews", "buffers", "images", "materials", "meshes", "nodes",
                             "samplers", "scenes", "skins", "textures", "animations", "cameras"}) {
        if (auto m = root.find(list); m != root.end()) {
            if (!m->is_array())
                return false;
            for (const nlohmann::json& item : *m)
                if (!item.is_object())
                    return false;
        }
    }
    if (auto scene = root.find("scene"); scene != root.end() && !scene->is_number_unsigned())
        return false;
    if (auto buffers = root.find("buffers"); buffers != root.end()) {
        for (const nlohmann::json& b : *buffers) {
            const auto uri = b.find("uri");
            if (uri == b.end())
                continue; // a GLB's own binary chunk
            if (!uri->is_string())
                return false;
            const std::string& name = uri->get_ref<const std::string&>();
            if (name.rfind("data:", 0) == 0)
                continue;
            if (std::string why = RefuseReference(path, name, nullptr); !why.empty()) {
                refusal = "its buffer " + why;
                return false;
            }
        }
    }
    if (!root.contains("nodes"))
        return true;
    const nlohmann::json& nodes = root["nodes"];
    std::vector<int> parents(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto children = nodes[i].find("children");
        if (children == nodes[i].end())
            continue;
        if (!children->is_array())
            return false;
        for (const nlohmann::json& c : *children) {
            if (!c.is_number_unsigned() || c.get<size_t>() >= nodes.size())
                return false;
            const size_t child = c.get<size_t>();
            if (parents[child] >= 0 || child == i)
                return false;
            parents[child] = static_cast<int>(i);
        }
    }
    // With one parent each, a cycle shows as a walk up that never ends.
    for (size_t i = 0; i < nodes.size(); ++i) {
        size_t steps = 0;
        for (int at = parents[i]; at >= 0; at = parents[static_cast<size_t>(at)])
            if (++steps > nodes.size())
                return false;
    }
    return true;
}

// Open CASCADE's IGES parser reads memory it never wrote when the records are not what the format
// says (found by fuzzing). A file goes to it only when it is made of IGES records: lines of at
// most 80 characters whose column 73 names a section (Start, Global, Directory, Parameter,
// Terminate), ending with the Terminate record.
bool IgesRecordsWellFormed(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    char last = 0;
    bool any = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.size() < 73 || line.size() > 80 || std::string("SGDPT").find(line[72]) == std::string::npos)
            return false;
        last = line[72];
        any = true;
    }
    return any && last == 'T';
}

// Reads the file into the document. False with the reason (without the file's name).
bool Translate(const std::string& path, Format format, const Handle(TDocStd_Document) & doc,
               CadProgress& progress, const Message_ProgressRange& range, std::string& why,
               TransferDamage& damage, std::vector<std::string>& warnings)
{
    Message_ProgressScope scope(range, "Reading", 1);
    progress.SetStage("Reading");
    switch (format) {
    case Format::Step: {
        STEPControl_Controller::Init();
        Interface_Static::SetCVal("xstep.cascade.unit", "MM");
        STEPCAFControl_Reader r;
        r.SetPropsMode(false);
        return ReadExchange(r, path, "STEP", doc, progress, scope.Next(), why, damage);
    }
    case Format::Iges: {
        IGESControl_Controller::Init();
        Interface_Static::SetCVal("xstep.cascade.unit", "MM");
        if (!IgesRecordsWellFormed(path)) {
            why = "it cannot be read as IGES (damaged, cut short or not IGES at all)";
            return false;
        }
        IGESCAFControl_Reader r;
        return ReadExchange(r, path, "IGES", doc, progress, scope.Next(), why, damage);
    }
    case Format::Brep: {
        TopoDS_Shape s;
        if (!BRepTools::Read(s, path.c_str(), BRep_Builder(), scope.Next()) || s.IsNull()) {
            if (!progress.Cancelled())
                why = "it cannot be read as BREP (damaged, cut short or not BREP at all)";
            return false;
        }
        AddUnnamed(doc, s); // parts are named after the file instead
        return true;
    }
    case Format::Gltf:
    case Format::Obj: {
        Handle(RWMesh_CafReader) r;
        if (format == Format::Gltf) {
            Handle(RWGltf_CafReader) g = new RWGltf_CafReader();
            g->SetParallel(true);
            r = g;
        } else {
            r = new RWObj_CafReader();
            r->SetFileLengthUnit(0.001); // OBJ says nothing of units: millimetres, as CAD tools write it
        }
        r->SetDocument(doc);
        r->SetSystemLengthUnit(0.001);
        if (format == Format::Gltf)
            r->SetSystemCoordinateSystem(RWMesh_CoordinateSystem_Zup); // glTF is y-up; OBJ as the file has it
        if (std::string refusal; format == Format::Gltf && !GltfSafeToRead(path, refusal)) {
            why = refusal.empty() ? "it cannot be read as glTF (damaged, cut short or not glTF at all)"
                                  : refusal;
            return false;
        }
        // Whatever else the reader opens stays beside the model too.
        ReadOnlyBeside(path);
        const ObjInMemory readable(format == Format::Obj ? path : std::string(), warnings);
        if (readable.Failed()) {
            why = "it cannot be mended in memory to be read safely";
            return false;
        }
        if (!r->Perform((format == Format::Obj ? readable.Path() : path).c_str(), scope.Next())) {
            if (!progress.Cancelled())
                why = !FirstRefusal().empty()
                          ? "it names a file that is not read: " + FirstRefusal()
                          : std::string("it cannot be read as ") + FormatName(format) +
                                " (damaged, cut short or not " + FormatName(format) + " at all)";
            return false;
        }
        return true;
    }
    case Format::Stl: {
        Handle(Poly_Triangulation) t = RWStl::ReadFile(path.c_str(), scope.Next());
        if (t.IsNull() || t->NbTriangles() == 0) {
            if (!progress.Cancelled())
                why = "it cannot be read as STL (damaged, cut short, empty or not STL at all)";
            return false;
        }
        TopoDS_Face f;
        BRep_Builder().MakeFace(f, t);
        AddUnnamed(doc, f);
        return true;
    }
    case Format::None:
        break;
    }
    why = "it is not a file this host imports";
    return false;
}

// Under 1 mm or over 100 m across, a model was most likely written in another unit than its file
// says (or than the millimetres mesh formats are taken in).
void SuggestUnit(ImportedFile& file)
{
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const ImportedBody& b : file.bodies) {
        Vec3 a, z;
        file.parts[b.part].mesh->Extent(a, z);
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 w =
                b.placement.Apply({corner & 1 ? z.x : a.x, corner & 2 ? z.y : a.y, corner & 4 ? z.z : a.z});
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
    }
    const double across = (hi - lo).Length();
    if (!(across > 0) || (across >= 1 && across <= 100000))
        return;
    char size[64];
    if (across < 1) {
        std::snprintf(size, sizeof size, "%.3g mm", across);
        file.suggestedScale = 1000;
        file.suggestedUnit = "metres";
    } else {
        std::snprintf(size, sizeof size, "%.3g m", across / 1000);
        file.suggestedScale = 0.001;
        file.suggestedUnit = "micrometres";
    }
    file.warnings.push_back(std::string("The model is ") + size +
                            " across, which suggests its lengths are in " + file.suggestedUnit +
                            " rather than millimetres.");
}

} // namespace

bool Rescale(ImportedFile& file, double factor, std::string* error)
{
    if (!(factor > 0) || factor == 1)
        return factor == 1;
    std::vector<ImportedPart> parts = file.parts;
    try {
        gp_Trsf scale;
        scale.SetScaleFactor(factor);
        for (ImportedPart& p : parts) {
            auto mesh = std::make_shared<Mesh>(*p.mesh);
            mesh->extentOf = nullptr;
            for (Vec3& v : mesh->vertices)
                v = v * factor;
            p.mesh = mesh;
            if (p.shape) {
                std::string why;
                TopoDS_Shape s = LoadShape(*p.shape, &why);
                if (s.IsNull()) {
                    if (error)
                        *error = "part \"" + p.name + "\": " + why;
                    return false;
                }
                p.shape = StoreShape(BRepBuilderAPI_Transform(s, scale, Standard_True).Shape());
                if (!p.shape) {
                    if (error)
                        *error = "part \"" + p.name + "\" cannot be scaled";
                    return false;
                }
            }
        }
    } catch (const Standard_Failure& f) {
        if (error)
            *error = std::string("the shapes cannot be scaled (") + f.GetMessageString() + ")";
        return false;
    }
    file.parts = std::move(parts);
    for (ImportedBody& b : file.bodies)
        for (int r = 0; r < 3; ++r)
            b.placement.m[r][3] *= factor;
    file.suggestedScale = 1;
    file.suggestedUnit.clear();
    return true;
}

ReadResult ReadCadFileInProcess(const std::string& path, const ImportOptions& options,
                                const ProgressSink& sink, ImportedFile& out, std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error)
            *error = "\"" + path + "\": " + what;
        return ReadResult::Failed;
    };
    out = ImportedFile{};
    const Format format = FormatOf(path);
    if (format == Format::None)
        return fail("not a file this host imports (STEP, IGES, BREP, glTF/GLB, OBJ or STL)");
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return fail("no such file");
    if (!S_ISREG(st.st_mode))
        return fail("not a file");
    if (FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else
        return fail("cannot be opened for reading");
    if (st.st_size == 0)
        return fail("the file is empty");

    QuietenOcct();
    CadProgress progress(sink);
    try {
        Document document;
        const Handle(TDocStd_Document)& doc = document.Get();
        XCAFDoc_DocumentTool::SetLengthUnit(doc, 1, UnitsMethods_LengthUnit_Millimeter);
        std::string why;
        // Reading, healing and transferring take 60 % of the bar, meshing the rest.
        Message_ProgressScope top(progress.Start(), "Import", 10);
        TransferDamage damage;
        std::vector<std::string> warnings;
        const bool read = Translate(path, format, doc, progress, top.Next(6), why, damage, warnings);
        if (progress.Cancelled())
            return ReadResult::Cancelled;
        if (!read)
            return fail(why);
        Reader reader(path, format, options, progress, out);
        reader.Collect(doc);
        if (reader.PartCount() == 0)
            return fail("it holds no shape");
        if (!reader.MeshParts())
            return out = ImportedFile{}, ReadResult::Cancelled;
        reader.Finish();
        out.warnings.insert(out.warnings.begin(), warnings.begin(), warnings.end());
        if (out.bodies.empty()) {
            // Say why, for the first few.
            const bool placed = out.failedParts.empty(); // every part meshed, no body placed
            const std::vector<std::string>& told = placed ? out.warnings : out.failedParts;
            std::string why;
            for (size_t i = 0; i < told.size() && i < 3; ++i)
                why += (i ? "; " : ": ") + told[i];
            if (told.size() > 3)
                why += "; ...";
            out = ImportedFile{};
            return fail(placed ? "none of its bodies can be placed" + why
                               : "none of its " + std::to_string(reader.PartCount()) +
                                     " parts could be meshed" + why);
        }
        if (std::string w = DamageWarning(damage, Stem(path)); !w.empty())
            out.warnings.push_back(w);
        if (format == Format::Step) {
            if (const size_t models = StepModelCount(path); models > 1)
                out.warnings.push_back("The file holds " + std::to_string(models) +
                                       " models; only the first was read, the rest is ignored.");
        }
        SuggestUnit(out);
        progress.Report(1, "Done");
        return ReadResult::Read;
    } catch (const Refused& r) {
        out = ImportedFile{};
        return fail(r.why);
    } catch (const Standard_Failure& f) {
        out = ImportedFile{};
        return fail(std::string("it cannot be read (") + f.GetMessageString() + ")");
    } catch (const std::bad_alloc&) {
        out = ImportedFile{};
        return fail("not enough memory to read it");
    } catch (const std::exception& e) {
        out = ImportedFile{};
        return fail(std::string("it cannot be read (") + e.what() + ")");
    }
}

void WarmUpReaders()
{
    QuietenOcct();
    STEPControl_Controller::Init();
    IGESControl_Controller::Init();
    Document document;
    XCAFDoc_DocumentTool::SetLengthUnit(document.Get(), 1, UnitsMethods_LengthUnit_Millimeter);
    STEPCAFControl_Reader step;
    IGESCAFControl_Reader iges;
}

std::vector<uint32_t> AddToDrawing(const ImportedFile& file, Drawing& drawing)
{
    std::vector<uint32_t> handles;
    std::vector<uint64_t> serials;
    for (const ImportedBody& b : file.bodies) {
        const ImportedPart& p = file.parts[b.part];
        uint32_t h = drawing.AddBody(p.mesh, b.placement, b.colour);
        Entity* e = drawing.Find(h);
        e->name = b.name;
        e->shape = p.shape;
        handles.push_back(h);
        serials.push_back(e->serial);
    }
    std::function<AssemblyNode(const AssemblyNode&)> toSerials = [&](const AssemblyNode& n) {
        AssemblyNode r{n.name, {}, {}};
        for (uint64_t i : n.bodies)
            r.bodies.push_back(serials[i]);
        for (const AssemblyNode& c : n.children)
            r.children.push_back(toSerials(c));
        return r;
    };
    drawing.Assemblies().push_back(toSerials(file.tree));
    return handles;
}

} // namespace ostrana::cad
