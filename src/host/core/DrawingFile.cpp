// Files beyond 2 GiB are opened and measured with 64-bit offsets in this 32-bit build.
#define _FILE_OFFSET_BITS 64

#include "host/core/DrawingFile.h"

#include "host/core/CodePage.h"
#include "host/core/DrawingLimits.h"
#include "host/core/JsonDrawingReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace ostrana {

namespace {

// Arrays of these types are copied to and from the file as raw memory, so a new member or padding
// would change the format without any other error. The sizes stand for 16, 3, 2 and 3 doubles of 8
// bytes.
static_assert(sizeof(Mat4) == 128 && sizeof(Vec3) == 24 && sizeof(Vec2) == 16 && sizeof(PolyVertex) == 24,
              "placements and points are stored as their doubles");

// Sections, in the order they stand in a file.
constexpr uint32_t Tag(const char (&t)[5])
{
    // The first letter goes into the lowest byte, so a little-endian U32 puts the letters on file
    // in reading order: "CAMR" gives 0x524D4143, stored as 43 41 4D 52. The cast through uint8_t
    // keeps a negative char from spreading sign bits over the other letters.
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}
constexpr uint32_t kCamera = Tag("CAMR");
constexpr uint32_t kMeshes = Tag("MESH");
constexpr uint32_t kEntities = Tag("ENTS");
constexpr uint32_t kShapes = Tag("SHAP");
constexpr uint32_t kAssemblies = Tag("ASMB");
constexpr uint32_t kLayouts = Tag("LAYO");
constexpr uint32_t kEnd = Tag("END.");

// Smallest size of a record on file, for the counts a reader is given.
constexpr size_t kMinMesh = 8;
// Type, attributes, visible flag, placement, name length and application record count: 149 bytes.
// What the type adds is left out, which is fine for a lower bound; a value above the true minimum
// would turn good files away.
constexpr size_t kMinEntity = 2 + 10 + 1 + 128 + 4 + 4;
// Text size (8), length of the compressed bytes (4) and number of bodies (4).
constexpr size_t kMinShape = 8 + 4 + 4;
constexpr size_t kMinNode = 4 + 4 + 4;
constexpr size_t kMinLayout = 4 + 4;
// Name length, view record, rectangle of four doubles and snapshot count, 160 bytes in all.
constexpr size_t kMinView = 4 + 120 + 32 + 4;
// Entity position, placement, visible flag and route point count, 137 bytes in all.
constexpr size_t kMinSnapshot = 4 + 128 + 1 + 4;

// Thrown from any depth of the Writer to end the save, and caught in DrawingFile::Write, which
// turns the message into the caller's error.
struct Refused {
    std::string message;
};

[[noreturn]] void Refuse(const std::string& where, const std::string& why)
{
    throw Refused{where + ": " + why};
}

// What a body without a mesh is stored with.
const Mesh kNoMesh;

bool Ascii(const std::string& s)
{
    // ASCII bytes are the same in Windows-1252 and UTF-8, so such texts skip conversion both ways.
    // The cast matters where char is signed: 0xE9 would be negative there and pass as below 0x80.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// ---- writing -------------------------------------------------------------------------------------

class Writer {
public:
    Writer(const Drawing& d, StreamWriter& out) : m_d(d), m_out(out) {}

    // The order is the file format and also a dependency. Meshes() fills m_meshIndex, which
    // Entities() looks up; Entities() fills m_serials, through which Assemblies() and Layouts()
    // turn serials into file positions. Reader::Run has to follow any change made here.
    void Run()
    {
        m_out.Put(DrawingFile::Signature, sizeof DrawingFile::Signature);
        m_out.U32(DrawingFile::Version);
        Camera();
        Meshes();
        Entities();
        Shapes();
        Assemblies();
        Layouts();
        m_out.U32(kEnd);
    }

private:
    // Texts are Windows-1252 in the drawing and UTF-8 in the file.
    void Text(const std::string& ansi)
    {
        if (Ascii(ansi))
            m_out.Text(ansi);
        else
            m_out.Text(AnsiToUtf8(ansi));
    }

    void Count(uint64_t n, const char* what)
    {
        // The count arrives as 64 bits and is checked before the cast, so a size beyond 32 bits is
        // refused and not cut down to a small number that disagrees with the data after it.
        if (n > limits::MaxCount)
            Refuse(what, "more than " + std::to_string(limits::MaxCount) + " items");
        m_out.U32(static_cast<uint32_t>(n));
    }

    void Camera()
    {
        const ostrana::Camera& c = m_d.GetCamera();
        if (std::string why = limits::CheckCamera(c); !why.empty())
            throw Refused{why};
        m_out.U32(kCamera);
        for (const Vec3* v : {&c.eye, &c.target, &c.up})
            m_out.Put(v, sizeof *v);
        m_out.F64(c.height);
        m_out.F64(c.nearPlane);
        m_out.F64(c.farPlane);
        m_out.U32(c.projection);
        m_out.U8(m_d.ShowsExplodeLines() ? 1 : 0);
    }

    void Meshes()
    {
        // Each mesh once, in the order of its first body; a body without one gets an empty mesh.
        std::vector<const Mesh*> meshes;
        // The map is keyed by address: bodies with meshes A, B, A give the list A, B and the
        // indexes 0, 1, 0. Sharing survives a save this way, while two equal meshes held at
        // different addresses are both written.
        for (auto& [serial, e] : m_d.Entities()) {
            if (e.type != type::Body)
                continue;
            const Mesh* m = e.mesh ? e.mesh.get() : &kNoMesh;
            // emplace leaves an existing entry alone and reports false, so the index is the list's
            // size at the mesh's first use, which is where push_back then puts it.
            if (m_meshIndex.emplace(m, static_cast<uint32_t>(meshes.size())).second)
                meshes.push_back(m);
        }
        m_out.U32(kMeshes);
        Count(meshes.size(), "meshes");
        for (size_t i = 0; i < meshes.size(); ++i) {
            const Mesh& m = *meshes[i];
            if (std::string why = limits::CheckMesh(m); !why.empty())
                Refuse("meshes[" + std::to_string(i) + "]", why);
            m_out.U32(static_cast<uint32_t>(m.vertices.size()));
            m_out.U32(static_cast<uint32_t>(m.triangles.size()));
            m_out.Put(m.vertices.data(), m.vertices.size() * sizeof(Vec3));
            m_out.Put(m.triangles.data(), m.triangles.size() * sizeof(m.triangles[0]));
        }
    }

    void Entities()
    {
        m_out.U32(kEntities);
        Count(m_d.Count(), "entities");
        m_serials.reserve(m_d.Count());
        for (auto& [serial, e] : m_d.Entities()) {
            // The serial is pushed only after this check, so the size of m_serials is the position
            // of the entity being checked.
            if (std::string why = limits::CheckEntity(e); !why.empty())
                Refuse("entities[" + std::to_string(m_serials.size()) + "] (" + TypeName(e.type) + ")", why);
            m_serials.push_back(serial);
            Entity(e);
            if (m_out.Failed())
                return; // the sink said why
        }
    }

    // ReadEntity takes the same fields in the same order. The type comes first because it decides
    // what stands between the name and the application records.
    void Entity(const ostrana::Entity& e)
    {
        m_out.U16(e.type);
        m_out.Put(e.attributes.data(), e.attributes.size());
        m_out.U8(e.visible ? 1 : 0);
        m_out.Put(&e.placement, sizeof e.placement);
        Text(e.name);
        switch (e.type) {
        case type::Body:
            // The lookup uses the same key expression as Meshes(), which has visited every body,
            // so find cannot miss. If Meshes() had not run first, this would dereference the end
            // iterator.
            m_out.U32(m_meshIndex.find(e.mesh ? e.mesh.get() : &kNoMesh)->second);
            break;
        case type::Arc:
            m_out.Put(&e.arc, sizeof e.arc);
            break;
        case type::Polyline:
            m_out.U32(static_cast<uint32_t>(e.vertices.size()));
            m_out.Put(e.vertices.data(), e.vertices.size() * sizeof(PolyVertex));
            break;
        case type::EmbeddedFile:
            Text(e.fileName);
            m_out.U32(static_cast<uint32_t>(e.content.size()));
            m_out.Put(e.content.data(), e.content.size());
            break;
        default:
            // Types without a case of their own share this form, points and then text, and the
            // reader's default branch expects exactly that.
            m_out.U32(static_cast<uint32_t>(e.points.size()));
            m_out.Put(e.points.data(), e.points.size() * sizeof(Vec2));
            Text(e.text);
            break;
        }
        m_out.U32(static_cast<uint32_t>(e.appData.size()));
        // The record's tag is not written separately, since the reader takes it from the first
        // four bytes of the data.
        for (const AppRecord& r : e.appData) {
            Text(r.application);
            m_out.U32(static_cast<uint32_t>(r.data.size()));
            m_out.Put(r.data.data(), r.data.size());
        }
    }

    // The entity's position in the file, or -1 when it is no longer in the drawing.
    int64_t IndexOf(uint64_t serial) const
    {
        // Binary search, which relies on m_serials being in increasing order. With serials 3, 7,
        // 9, looking for 7 gives 1; looking for 8 lands on 9, which is not equal, and gives -1.
        auto it = std::lower_bound(m_serials.begin(), m_serials.end(), serial);
        return it != m_serials.end() && *it == serial ? it - m_serials.begin() : -1;
    }

    void Shapes()
    {
        // Each shape once, in the order of its first body, with the bodies that use it.
        std::unordered_map<const ExactShape*, size_t> index;
        // A list beside the map keeps the order of first use, which iterating an unordered_map
        // would not. The map only says where in the list a shape stands.
        std::vector<std::pair<const ExactShape*, std::vector<uint32_t>>> shapes;
        uint32_t position = 0;
        for (auto& [serial, e] : m_d.Entities()) {
            if (e.type == type::Body && e.shape) {
                auto [it, added] = index.emplace(e.shape.get(), shapes.size());
                if (added)
                    shapes.push_back({e.shape.get(), {}});
                shapes[it->second].second.push_back(position);
            }
            // Entities of every type are counted, since the numbers are positions in the entity
            // section and not among bodies. For a line, a body with shape S, a body with T and
            // another with S, the file gets S with 1, 3 and T with 2.
            ++position;
        }
        m_out.U32(kShapes);
        Count(shapes.size(), "shapes");
        for (auto& [shape, bodies] : shapes) {
            // The size of the text is stored beside the compressed bytes, which are passed through
            // as they are; nothing is unpacked or compressed in a save.
            m_out.U64(shape->textSize);
            Count(shape->zlib.size(), "shapes.zlib");
            m_out.Put(shape->zlib.data(), shape->zlib.size());
            m_out.U32(static_cast<uint32_t>(bodies.size()));
            m_out.Put(bodies.data(), bodies.size() * 4);
        }
    }

    // Writes the tree parent first: name, bodies, number of children, then each child in full.
    // Roots have depth 0 and a node at exactly MaxAssemblyDepth is still accepted; the reader
    // applies the same test.
    void Node(const AssemblyNode& n, const std::string& where, int depth)
    {
        if (depth > limits::MaxAssemblyDepth)
            Refuse(where, "assemblies nested deeper than " + std::to_string(limits::MaxAssemblyDepth));
        Text(n.name);
        // The positions are collected before anything is written because the count comes first on
        // file and must leave out bodies that have gone. Of three bodies with one deleted, the
        // count is 2 and two positions follow.
        std::vector<uint32_t> bodies;
        for (uint64_t s : n.bodies) {
            const int64_t i = IndexOf(s);
            if (i < 0)
                continue; // the body has gone since
            // IndexOf has just found the serial and the drawing does not change during a save, so
            // FindSerial has an entity to return.
            if (m_d.FindSerial(s)->type != type::Body)
                Refuse(where + ".bodies", "entity " + std::to_string(i) + " is not a body");
            bodies.push_back(static_cast<uint32_t>(i));
        }
        Count(bodies.size(), "assemblies.bodies");
        m_out.Put(bodies.data(), bodies.size() * 4);
        Count(n.children.size(), "assemblies.children");
        for (size_t i = 0; i < n.children.size(); ++i)
            Node(n.children[i], where + ".children[" + std::to_string(i) + "]", depth + 1);
    }

    void Assemblies()
    {
        m_out.U32(kAssemblies);
        Count(m_d.Assemblies().size(), "assemblies");
        for (size_t i = 0; i < m_d.Assemblies().size(); ++i)
            Node(m_d.Assemblies()[i], "assemblies[" + std::to_string(i) + "]", 0);
    }

    void Layouts()
    {
        m_out.U32(kLayouts);
        Count(m_d.Layouts().size(), "layouts");
        for (size_t li = 0; li < m_d.Layouts().size(); ++li) {
            const ViewLayout& l = m_d.Layouts()[li];
            const std::string lw = "layouts[" + std::to_string(li) + "]";
            if (l.name.empty())
                Refuse(lw + ".name", "a layout needs a name");
            Text(l.name);
            Count(l.views.size(), "views");
            for (size_t vi = 0; vi < l.views.size(); ++vi) {
                const WorkView& v = l.views[vi];
                const std::string vw = lw + ".views[" + std::to_string(vi) + "]";
                if (std::string why = limits::CheckWorkView(v); !why.empty())
                    Refuse(vw, why);
                Text(v.name);
                m_out.Put(v.viewRecord.data(), v.viewRecord.size());
                m_out.Put(v.rectangle.data(), sizeof v.rectangle);
                // The count precedes the entries, so a first pass finds how many will be written:
                // four entries with one entity gone give 3. Both loops must skip by the same test,
                // or the reader would take the following bytes for the wrong fields.
                size_t kept = 0;
                for (const ViewSnapshotEntry& s : v.snapshot)
                    kept += IndexOf(s.serial) >= 0;
                Count(kept, "snapshot");
                for (size_t si = 0; si < v.snapshot.size(); ++si) {
                    const ViewSnapshotEntry& s = v.snapshot[si];
                    const int64_t i = IndexOf(s.serial);
                    if (i < 0)
                        continue; // the entity has gone since
                    // Only entries that will be stored are checked, so one whose entity has gone
                    // cannot block the save. The number in the message is the place in the
                    // drawing's snapshot, which may be higher than the place on file.
                    if (std::string why = limits::CheckSnapshotEntry(s); !why.empty())
                        Refuse(vw + ".snapshot[" + std::to_string(si) + "]", why);
                    m_out.U32(static_cast<uint32_t>(i));
                    m_out.Put(&s.placement, sizeof s.placement);
                    m_out.U8(s.visible ? 1 : 0);
                    m_out.U32(static_cast<uint32_t>(s.route.size()));
                    m_out.Put(s.route.data(), s.route.size() * sizeof(Vec3));
                }
            }
        }
        // The current layout is stored by name and after all layouts, so that the reader can
        // select it once they exist.
        Text(m_d.CurrentLayout().name);
    }

    const Drawing& m_d;
    StreamWriter& m_out;
    // Filled by Meshes() and read by Entity(). The keys are plain addresses, valid because the
    // drawing stays unchanged while the Writer runs and kNoMesh lives as long as the program.
    std::unordered_map<const Mesh*, uint32_t> m_meshIndex;
    std::vector<uint64_t> m_serials; // position in the file -> serial, in increasing order
};

// ---- reading -------------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(StreamReader& in) : m_in(in) {}

    // Sections are read in the order Writer::Run puts them, each building on earlier ones:
    // entities refer to m_meshes, while shapes, assemblies and layouts refer to m_serialOf. A
    // failure throws, so a half-filled drawing is destroyed with the Reader and never returned.
    std::unique_ptr<Drawing> Run()
    {
        char signature[sizeof DrawingFile::Signature];
        m_in.Take(signature, sizeof signature);
        if (std::memcmp(signature, DrawingFile::Signature, sizeof signature) != 0)
            m_in.Fail("the file is not an Ostrana drawing");
        const uint32_t version = m_in.U32();
        // With Version at 2 both bounds meet, so 1 and 3 are refused alike. Raising Version keeps
        // 2 readable only if the section readers still handle its layout.
        if (version > DrawingFile::Version || version < 2)
            m_in.Fail("drawing version " + std::to_string(version) + " is not one this host reads (2 to " +
                      std::to_string(DrawingFile::Version) + ")");
        m_d = std::make_unique<Drawing>();
        Camera();
        Meshes();
        Entities();
        Shapes();
        Assemblies();
        Layouts();
        Section(kEnd, "the end");
        if (m_in.Left() != 0)
            m_in.Fail("more bytes follow the end of the drawing");
        // A member is not moved implicitly on return and a unique_ptr cannot be copied, so the
        // move has to be spelled out. The Reader has no drawing afterwards and serves for one run.
        return std::move(m_d);
    }

private:
    void Section(uint32_t tag, const char* what)
    {
        if (m_in.U32() != tag)
            m_in.Fail(std::string("expected ") + what);
    }

    [[noreturn]] void Fail(const std::string& where, const std::string& why)
    {
        m_in.Fail(where + ": " + why);
    }

    std::string Text(const std::string& what)
    {
        std::string utf8 = m_in.Text(what);
        // Texts beyond ASCII are converted back to the drawing's Windows-1252. A character with no
        // code there fails the load, so no name is altered silently.
        if (Ascii(utf8))
            return utf8;
        std::string ansi;
        if (!Utf8ToAnsi(utf8, ansi))
            Fail(what, "holds a character that Windows-1252 has no code for");
        return ansi;
    }

    void Camera()
    {
        Section(kCamera, "the camera");
        ostrana::Camera& c = m_d->GetCamera();
        for (Vec3* v : {&c.eye, &c.target, &c.up})
            m_in.Take(v, sizeof *v);
        c.height = m_in.F64();
        c.nearPlane = m_in.F64();
        c.farPlane = m_in.F64();
        c.projection = m_in.U32();
        if (std::string why = limits::CheckCamera(c); !why.empty())
            m_in.Fail(why);
        m_d->SetShowExplodeLines(Flag("explode lines"));
    }

    bool Flag(const char* what)
    {
        // Only the two values the writer produces are accepted; a 2 is refused, not taken as true.
        const uint8_t v = m_in.U8();
        if (v > 1)
            m_in.Fail(std::string(what) + ": expected 0 or 1");
        return v == 1;
    }

    void Meshes()
    {
        Section(kMeshes, "the meshes");
        const uint32_t n = m_in.Count(kMinMesh, "meshes");
        m_meshes.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            auto mesh = std::make_shared<Mesh>();
            const uint32_t nv = m_in.U32();
            const uint32_t nt = m_in.U32();
            // Checked before resize, so a false count cannot ask for memory the file has no data
            // for. The sum is in 64 bits because size_t is 32 here: 178956971 vertices need
            // 4294967304 bytes, which would wrap to 8 and pass.
            if (uint64_t{nv} * sizeof(Vec3) + uint64_t{nt} * 12 > m_in.Left())
                Fail("meshes[" + std::to_string(i) + "]", "the file ends before its vertices and triangles");
            mesh->vertices.resize(nv);
            m_in.Take(mesh->vertices.data(), nv * sizeof(Vec3));
            mesh->triangles.resize(nt);
            m_in.Take(mesh->triangles.data(), nt * 12);
            // The indexes and points can be judged only once both arrays are in, and the mesh must
            // pass before any body can share it.
            if (std::string why = limits::CheckMesh(*mesh); !why.empty())
                Fail("meshes[" + std::to_string(i) + "]", why);
            m_meshes.push_back(std::move(mesh));
        }
    }

    // Reads n items straight into the vector's memory, so T must be a type whose bytes in memory
    // are its bytes on file. The 64-bit bound against the remaining bytes comes before resize, as
    // in Meshes().
    template <class T> void Array(std::vector<T>& into, uint32_t n, const std::string& what)
    {
        if (uint64_t{n} * sizeof(T) > m_in.Left())
            Fail(what, "the file ends before its " + std::to_string(n) + " items");
        into.resize(n);
        m_in.Take(into.data(), n * sizeof(T));
    }

    void Entities()
    {
        Section(kEntities, "the entities");
        const uint32_t n = m_in.Count(kMinEntity, "entities");
        m_serialOf.reserve(n);
        m_d->Reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            ostrana::Entity e;
            ReadEntity(e, i);
            // Serials are not stored in the file; the drawing hands out new ones on insertion.
            // Recording them in reading order makes m_serialOf[i] the serial of the entity at
            // position i, which later sections need for their references.
            m_serialOf.push_back(m_d->Find(m_d->Insert(std::move(e)))->serial);
        }
    }

    std::string Where(uint32_t i, uint16_t t) const
    {
        return "entities[" + std::to_string(i) + "] (" + TypeName(t) + ")";
    }

    void ReadEntity(ostrana::Entity& e, uint32_t i)
    {
        e.type = m_in.U16();
        m_in.Take(e.attributes.data(), e.attributes.size());
        e.visible = Flag("visible");
        m_in.Take(&e.placement, sizeof e.placement);
        e.name = Text("name");
        switch (e.type) {
        case type::Body: {
            const uint32_t m = m_in.U32();
            if (m >= m_meshes.size())
                Fail(Where(i, e.type) + ".mesh", "refers to mesh " + std::to_string(m) +
                                                     ", but the file has " + std::to_string(m_meshes.size()));
            // Bodies with the same index share one mesh object, as they did when saved. A body
            // saved without a mesh comes back with an empty mesh, not a null pointer.
            e.mesh = m_meshes[m];
            break;
        }
        case type::Arc:
            m_in.Take(&e.arc, sizeof e.arc);
            break;
        case type::Polyline:
            Array(e.vertices, m_in.U32(), Where(i, e.type) + ".vertices");
            break;
        case type::EmbeddedFile:
            e.fileName = Text("file.name");
            Array(e.content, m_in.U32(), Where(i, e.type) + ".file.content");
            break;
        default:
            // Tested before the points are read, because the layout of an unknown type's data
            // cannot be relied on. The types with their own case need no such test.
            if (!IsKnownType(e.type))
                Fail(Where(i, e.type),
                     "entity type " + std::to_string(e.type) + " is not one this host knows");
            Array(e.points, m_in.U32(), Where(i, e.type) + ".points");
            e.text = Text("text");
            break;
        }
        // The smallest record is a name length, a data size and MinAppRecord bytes of data.
        const uint32_t records = m_in.Count(4 + 4 + limits::MinAppRecord, "appData");
        e.appData.reserve(records);
        for (uint32_t k = 0; k < records; ++k) {
            AppRecord r;
            r.application = Text("appData");
            const uint32_t size = m_in.U32();
            if (size < limits::MinAppRecord || size > limits::MaxAppRecord)
                Fail(Where(i, e.type) + ".appData." + r.application + "[" + std::to_string(k) + "]",
                     "a record holds " + std::to_string(limits::MinAppRecord) + " to " +
                         std::to_string(limits::MaxAppRecord) + " bytes");
            Array(r.data, size, "appData");
            // The tag is the start of the data, not a field of its own, so it can be set only
            // after the data has been read.
            std::memcpy(&r.tag, r.data.data(), 4);
            e.appData.push_back(std::move(r));
        }
        // Runs last, when the type's data and the application records are all in place, and before
        // Entities() inserts the entity into the drawing.
        if (std::string why = limits::CheckEntity(e); !why.empty())
            Fail(Where(i, e.type), why);
    }

    // The entity at a position of the file.
    uint64_t SerialAt(uint32_t i, const std::string& where) const
    {
        // Valid positions run from 0 to the number of entities minus 1. Entities() must have
        // finished, or good references would be refused too.
        if (i >= m_serialOf.size())
            m_in.Fail(where + ": refers to entity " + std::to_string(i) + ", but the file has " +
                      std::to_string(m_serialOf.size()));
        return m_serialOf[i];
    }

    ostrana::Entity& BodyAt(uint32_t i, const std::string& where)
    {
        // SerialAt gives only serials of entities inserted by this run, and the Reader removes
        // none, so the result is used without a null test.
        ostrana::Entity* e = m_d->FindSerial(SerialAt(i, where));
        if (e->type != type::Body)
            Fail(where, "entity " + std::to_string(i) + " is not a body");
        return *e;
    }

    void Shapes()
    {
        Section(kShapes, "the shapes");
        const uint32_t n = m_in.Count(kMinShape, "shapes");
        for (uint32_t i = 0; i < n; ++i) {
            const std::string where = "shapes[" + std::to_string(i) + "]";
            auto shape = std::make_shared<ExactShape>();
            shape->textSize = m_in.U64();
            Array(shape->zlib, m_in.U32(), where + ".zlib");
            const uint32_t bodies = m_in.Count(4, where + ".bodies");
            for (uint32_t k = 0; k < bodies; ++k) {
                ostrana::Entity& e = BodyAt(m_in.U32(), where + ".bodies[" + std::to_string(k) + "]");
                // A body takes one shape at most. This also catches a body listed twice under the
                // same shape, since its first mention has already set the pointer.
                if (e.shape)
                    Fail(where + ".bodies[" + std::to_string(k) + "]", "the body has a shape already");
                e.shape = shape;
            }
        }
    }

    AssemblyNode Node(const std::string& where, int depth)
    {
        // Tested before anything of the node is read, so the file's nesting cannot drive the
        // recursion, and with it the stack, beyond the limit.
        if (depth > limits::MaxAssemblyDepth)
            Fail(where, "assemblies nested deeper than " + std::to_string(limits::MaxAssemblyDepth));
        AssemblyNode n;
        n.name = Text(where + ".name");
        const uint32_t bodies = m_in.Count(4, where + ".bodies");
        n.bodies.reserve(bodies);
        for (uint32_t k = 0; k < bodies; ++k)
            n.bodies.push_back(BodyAt(m_in.U32(), where + ".bodies[" + std::to_string(k) + "]").serial);
        const uint32_t children = m_in.Count(kMinNode, where + ".children");
        for (uint32_t k = 0; k < children; ++k)
            n.children.push_back(Node(where + ".children[" + std::to_string(k) + "]", depth + 1));
        return n;
    }

    void Assemblies()
    {
        Section(kAssemblies, "the assemblies");
        const uint32_t n = m_in.Count(kMinNode, "assemblies");
        for (uint32_t i = 0; i < n; ++i)
            m_d->Assemblies().push_back(Node("assemblies[" + std::to_string(i) + "]", 0));
    }

    void Layouts()
    {
        Section(kLayouts, "the layouts");
        const uint32_t n = m_in.Count(kMinLayout, "layouts");
        for (uint32_t li = 0; li < n; ++li) {
            const std::string lw = "layouts[" + std::to_string(li) + "]";
            const std::string name = Text(lw + ".name");
            if (name.empty())
                Fail(lw + ".name", "a layout needs a name");
            // The reference is used until this layout's views are read. No other layout may be
            // added in that time, as a growing list could move its elements.
            ViewLayout& layout = m_d->Layouts()[m_d->AddLayout(name)];
            const uint32_t views = m_in.Count(kMinView, lw + ".views");
            for (uint32_t vi = 0; vi < views; ++vi) {
                const std::string vw = lw + ".views[" + std::to_string(vi) + "]";
                WorkView view;
                view.name = Text(vw + ".name");
                m_in.Take(view.viewRecord.data(), view.viewRecord.size());
                m_in.Take(view.rectangle.data(), sizeof view.rectangle);
                if (std::string why = limits::CheckWorkView(view); !why.empty())
                    Fail(vw, why);
                const uint32_t entries = m_in.Count(kMinSnapshot, vw + ".snapshot");
                view.snapshot.reserve(entries);
                for (uint32_t si = 0; si < entries; ++si) {
                    const std::string sw = vw + ".snapshot[" + std::to_string(si) + "]";
                    ViewSnapshotEntry s;
                    // The file holds a position, the drawing a serial; SerialAt translates and
                    // refuses a position past the last entity.
                    s.serial = SerialAt(m_in.U32(), sw + ".entity");
                    m_in.Take(&s.placement, sizeof s.placement);
                    s.visible = Flag("visible");
                    const uint32_t points = m_in.U32();
                    // A route over the limit is refused before any memory is taken for it, with a
                    // message that names the limit.
                    if (points > limits::MaxRoutePoints)
                        Fail(sw + ".route", "an explode line has at most " +
                                                std::to_string(limits::MaxRoutePoints) + " points");
                    Array(s.route, points, sw + ".route");
                    if (std::string why = limits::CheckSnapshotEntry(s); !why.empty())
                        Fail(sw, why);
                    view.snapshot.push_back(std::move(s));
                }
                layout.views.push_back(std::move(view));
            }
        }
        const std::string current = Text("currentLayout");
        // Has to come after the loop, since the name may belong to any of the layouts just added.
        if (!m_d->SelectLayout(current))
            m_in.Fail("currentLayout: names no layout of the file");
    }

    StreamReader& m_in;
    std::unique_ptr<Drawing> m_d;
    std::vector<MeshPtr> m_meshes;
    std::vector<uint64_t> m_serialOf; // position in the file -> serial in the drawing
};

// The older form is text; a file that starts as the current form does is read as one (and
// refused by it when the rest of the signature differs).
bool IsCurrentForm(const char* bytes, size_t size)
{
    // One byte is enough to tell the forms apart: 0x89 cannot begin JSON text, as in UTF-8 it
    // occurs only inside a character. Empty input goes to the JSON reader.
    return size > 0 && bytes[0] == DrawingFile::Signature[0];
}

// Turns the reader's exceptions into a null result and a message. The wording is made to follow
// "is", because Load puts the quoted path in front of it.
std::unique_ptr<Drawing> ReadStream(StreamReader& in, std::string* error)
{
    try {
        return Reader(in).Run();
    } catch (const StreamError& e) {
        if (error)
            *error = "not a valid drawing: " + e.message;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "too large for the memory left";
    }
    return nullptr;
}

} // namespace

// A refusal can come after the signature and whole sections have reached the sink, so on false the
// caller must discard what it received. ToBytes clears its string for this reason.
bool DrawingFile::Write(const Drawing& drawing, const ByteSink& sink, std::string* error)
{
    try {
        StreamWriter out(sink);
        Writer(drawing, out).Run();
        return out.Finish();
    } catch (const Refused& r) {
        if (error)
            *error = "the drawing cannot be stored: " + r.message;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "not enough memory";
    }
    return false;
}

std::string DrawingFile::ToBytes(const Drawing& drawing, std::string* error)
{
    std::string bytes;
    const ByteSink sink = [&](const char* data, size_t size) {
        bytes.append(data, size);
        return true;
    };
    // An append that runs out of memory inside the sink is caught in Write. This outer handler is
    // for a bad_alloc raised while Write is setting its error message.
    try {
        if (!Write(drawing, sink, error))
            bytes.clear();
    } catch (const std::bad_alloc&) { // the text itself
        bytes.clear();
        if (error)
            *error = "not enough memory";
    }
    return bytes;
}

std::unique_ptr<Drawing> DrawingFile::FromBytes(const std::string& bytes, std::string* error)
{
    if (!IsCurrentForm(bytes.data(), bytes.size()))
        return JsonDrawingReader::FromText(bytes, error);
    StreamReader in(bytes.data(), bytes.size());
    return ReadStream(in, error);
}

std::unique_ptr<Drawing> DrawingFile::Load(const std::string& path, std::string* error)
{
    // Returns nullptr so that a failing branch can set the message and leave Load in one
    // statement.
    auto say = [&](const std::string& what) {
        if (error)
            *error = what + " \"" + path + "\"";
        return nullptr;
    };
    // Closes the descriptor on every way out, exceptions included. The test for a negative value
    // covers an open that failed.
    struct File {
        int fd;
        ~File()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (file.fd < 0)
        return say("cannot open");
    // open with O_RDONLY succeeds on a directory, so that case has to be caught here.
    if (::fstat(file.fd, &st) != 0 || S_ISDIR(st.st_mode))
        return say("cannot read");
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // What the drawing will need is at least what the file holds.
    if (const uint64_t left = limits::MemoryLeft(); size > left) {
        // The shift by 20 gives whole MiB, rounded down: 3500000 bytes are shown as 3.
        if (error)
            *error = "\"" + path + "\" is too large for the memory left (" + std::to_string(size >> 20) +
                     " MiB, " + std::to_string(left >> 20) + " MiB free)";
        return nullptr;
    }
    char head[sizeof Signature] = {};
    // pread leaves the file offset where it was, at the start, so looking at the head takes
    // nothing from the reader that follows. A file shorter than the signature gives a smaller
    // count, and an empty one gives 0.
    const ssize_t got = ::pread(file.fd, head, sizeof head, 0);
    if (got < 0)
        return say("cannot read");
    std::unique_ptr<Drawing> d;
    std::string why;
    try {
        if (IsCurrentForm(head, static_cast<size_t>(got))) {
            StreamReader in(file.fd, size);
            d = ReadStream(in, &why);
        } else {
            d = JsonDrawingReader::FromFile(path, &why);
        }
    } catch (const std::bad_alloc&) {
        why = "too large for the memory left";
    }
    // The readers' messages complete the sentence "path is ...", for example "not a valid drawing:
    // ...". "cannot read" does not fit that and is recognised by its exact text, so rewording it
    // where it is produced would break this line. On success the caller's error is left untouched.
    if (!d && error)
        *error = why == "cannot read" ? "cannot read \"" + path + "\"" : "\"" + path + "\" is " + why;
    return d;
}

SaveResult DrawingFile::Save(const std::string& path, const Drawing& drawing, std::string* error)
{
    // The drawing is serialised while AtomicFile supplies the sink, so no complete copy is built
    // in memory. A false from Write, with its reason in why, is how a refused drawing is reported
    // to AtomicFile.
    return AtomicFile::Write(
        path, [&](const ByteSink& sink, std::string* why) { return Write(drawing, sink, why); }, error);
}

} // namespace ostrana
