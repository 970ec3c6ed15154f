/*
 * Parses a JSON drawing in two passes and builds a Drawing from it, or gives a message saying
 * where the first wrong value stands. The first pass builds a tree of everything but the elements
 * of "entities"; Read checks the format and version, reads the meshes, then starts the second
 * pass, which hands over one entity at a time. Sections that name entities by their position in
 * the file come after that, because they look up serials in a table filled along the way. Checks
 * fail by throwing Invalid, which ReadText turns into the caller's message, and the half-built
 * Drawing is dropped with its unique_ptr.
 */
#include "host/core/JsonDrawingReader.h"

#include "host/core/DrawingFile.h"
#include "host/core/DrawingLimits.h"

#include "host/core/JsonErrorText.h"

#include "host/core/AssemblySections.h"
#include "host/core/Base64.h"
#include "host/core/CodePage.h"
#include "host/core/ExplodeRoutes.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

namespace ostrana {

using nlohmann::json;

namespace {

// ---- reading -------------------------------------------------------------------------------------

struct Invalid {
    // Complete but for the words "not a valid drawing: ", which ReadText puts in front.
    std::string message;
};

// Ends the whole read by exception, so a helper that returns has a valid value and its caller
// needs no test. "layouts[0].name" and "a layout needs a name" join to "layouts[0].name: a layout
// needs a name".
[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw Invalid{where + ": " + what};
}

// The reference points into o and lives no longer than it. On a value that is not an object, find
// gives end() and the message would speak of a missing member, which is why callers test is_object
// first.
const json& Member(const json& o, const char* key, const std::string& where)
{
    auto it = o.find(key);
    if (it == o.end())
        Fail(where, std::string("\"") + key + "\" is missing");
    return *it;
}

// Whole numbers are accepted too and converted to double.
double Number(const json& v, const std::string& where)
{
    if (!v.is_number())
        Fail(where, "expected a number");
    double d = v.get<double>();
    // Keeps NaN and infinities out of the drawing, so a NaN bulge in a polyline can only have come
    // from a null there.
    if (!std::isfinite(d))
        Fail(where, "expected a finite number");
    return d;
}

// Both bounds are included. A number written with a fraction is refused even when the fraction is
// zero: 3.0 is parsed as a floating-point value.
long Integer(const json& v, const std::string& where, long lo, long hi)
{
    if (!v.is_number_integer() && !v.is_number_unsigned())
        Fail(where, "expected a whole number");
    // An unsigned value above INT64_MAX would turn negative in the cast and could slip under hi.
    // It is cut to INT64_MAX first, so 18446744073709551615 becomes 9223372036854775807 and fails
    // the range test below.
    long long n = v.is_number_unsigned()
                      ? static_cast<long long>(std::min<uint64_t>(v.get<uint64_t>(), INT64_MAX))
                      : v.get<long long>();
    if (n < lo || n > hi)
        Fail(where, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                        ", found " + std::to_string(n));
    // Cannot lose digits: n lies between two bounds that are themselves longs.
    return static_cast<long>(n);
}

// A position in a list of count items (meshes, entities) that the file refers to.
size_t Index(const json& v, const std::string& where, size_t count, const char* items)
{
    // With nothing to refer to, the range below would be 0 to -1 and the message would make no
    // sense to the user. A count of 5 allows 0 to 4.
    if (count == 0)
        Fail(where, std::string("refers to one of the file's ") + items + ", but it has none");
    return static_cast<size_t>(Integer(v, where, 0, static_cast<long>(count) - 1));
}

// Gives a reference into v rather than a copy, so it must not be kept after v is gone.
const std::string& String(const json& v, const std::string& where)
{
    if (!v.is_string())
        Fail(where, "expected a text");
    return v.get_ref<const std::string&>();
}

// SIZE_MAX stands for any length. Many callers ignore the result and call this just for the check,
// which has to come before they index the list.
const json& Array(const json& v, const std::string& where, size_t exactSize = SIZE_MAX)
{
    if (!v.is_array())
        Fail(where, "expected a list");
    if (exactSize != SIZE_MAX && v.size() != exactSize)
        Fail(where, "expected " + std::to_string(exactSize) + " values, found " + std::to_string(v.size()));
    return v;
}

Mat4 Matrix(const json& v, const std::string& where)
{
    Array(v, where, 16);
    Mat4 m;
    // The 16 values are stored row by row: value 7 goes to m[1][3].
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = Number(v[i], where + "[" + std::to_string(i) + "]");
    return m;
}

Vec3 Point3(const json& v, const std::string& where)
{
    Array(v, where, 3);
    return {Number(v[0], where), Number(v[1], where), Number(v[2], where)};
}

Vec2 Point2(const json& v, const std::string& where)
{
    Array(v, where, 2);
    return {Number(v[0], where), Number(v[1], where)};
}

// A text as the host keeps it (Windows-1252, see CodePage.h).
std::string Text(const json& v, const std::string& where)
{
    std::string ansi;
    if (!Utf8ToAnsi(String(v, where), ansi))
        Fail(where, "holds a character that Windows-1252 has no code for");
    return ansi;
}

// The text has to be a JSON string holding base64; the decoded bytes are returned by value, and
// their length is left to the callers to check.
std::vector<uint8_t> Bytes(const json& v, const std::string& where)
{
    std::vector<uint8_t> out;
    if (!Decode64(String(v, where), out))
        Fail(where, "not valid base64");
    return out;
}

// Both lists are flat: 12 numbers in "vertices" make 4 vertices, and each number in "triangles"
// may then be 0 to 3. Bodies naming the same mesh get the same pointer from ReadEntity, not a mesh
// each.
MeshPtr ReadMesh(const json& m, const std::string& where)
{
    if (!m.is_object())
        Fail(where, "expected an object");
    const json& vs = Array(Member(m, "vertices", where), where + ".vertices");
    const json& ts = Array(Member(m, "triangles", where), where + ".triangles");
    // The loops below read i + 1 and i + 2 without a test of their own, so a length that is no
    // multiple of 3 has to be refused here.
    if (vs.size() % 3)
        Fail(where + ".vertices", "expected x, y, z triples");
    if (ts.size() % 3)
        Fail(where + ".triangles", "expected triples of vertex numbers");
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices.reserve(vs.size() / 3);
    for (size_t i = 0; i < vs.size(); i += 3)
        mesh->vertices.push_back({Number(vs[i], where + ".vertices"), Number(vs[i + 1], where + ".vertices"),
                                  Number(vs[i + 2], where + ".vertices")});
    // -1 for a mesh without vertices. Such a mesh is accepted as long as its triangle list is
    // empty too; the test in the loop catches the first triangle otherwise.
    const long last = static_cast<long>(mesh->vertices.size()) - 1;
    mesh->triangles.reserve(ts.size() / 3);
    for (size_t i = 0; i < ts.size(); i += 3) {
        std::array<uint32_t, 3> t{};
        for (int k = 0; k < 3; ++k) {
            std::string w = where + ".triangles[" + std::to_string(i + k) + "]";
            if (last < 0)
                Fail(w, "refers to a vertex, but the mesh has none");
            t[k] = static_cast<uint32_t>(Integer(ts[i + k], w, 0, last));
        }
        mesh->triangles.push_back(t);
    }
    return mesh;
}

// The type is read first, because it decides which members are required and is named in all later
// messages. The optional members leave the defaults of Entity in place when absent, and members
// belonging to another type are not looked at.
Entity ReadEntity(const json& j, const std::string& where, const std::vector<MeshPtr>& meshes)
{
    if (!j.is_object())
        Fail(where, "expected an object");
    Entity e;
    e.type = static_cast<uint16_t>(Integer(Member(j, "type", where), where + ".type", 0, 0xFFFF));
    if (!IsKnownType(e.type))
        Fail(where + ".type", "entity type " + std::to_string(e.type) + " is not one this host knows");
    const std::string tw = where + " (" + TypeName(e.type) + ")";
    if (auto a = j.find("attributes"); a != j.end()) {
        Array(*a, tw + ".attributes", 10);
        for (int i = 0; i < 10; ++i)
            e.attributes[i] = static_cast<uint8_t>(Integer((*a)[i], tw + ".attributes", 0, 255));
    }
    if (auto v = j.find("visible"); v != j.end()) {
        if (!v->is_boolean())
            Fail(tw + ".visible", "expected true or false");
        e.visible = v->get<bool>();
    }
    if (auto p = j.find("placement"); p != j.end())
        e.placement = Matrix(*p, tw + ".placement");
    if (auto n = j.find("name"); n != j.end())
        e.name = Text(*n, tw + ".name");

    switch (e.type) {
    case type::Body: {
        // Index has checked the position against meshes.size(), so the subscript is in range; this
        // needs the mesh list to be complete before the first entity is read.
        e.mesh = meshes[Index(Member(j, "mesh", tw), tw + ".mesh", meshes.size(), "meshes")];
        break;
    }
    case type::Arc: {
        const json& a = Member(j, "arc", tw);
        std::string aw = tw + ".arc";
        if (!a.is_object())
            Fail(aw, "expected an object");
        Vec2 c = Point2(Member(a, "centre", aw), aw + ".centre");
        e.arc = {c.x, c.y, Number(Member(a, "radius", aw), aw + ".radius"),
                 Number(Member(a, "start", aw), aw + ".start"), Number(Member(a, "end", aw), aw + ".end")};
        break;
    }
    case type::Polyline: {
        const json& vs = Array(Member(j, "vertices", tw), tw + ".vertices");
        // Tested before the loop, so that an overlong list is refused without storing any of it.
        if (vs.size() > limits::MaxPolylineVertices)
            Fail(tw + ".vertices", "more than " + std::to_string(limits::MaxPolylineVertices) + " vertices");
        for (size_t i = 0; i < vs.size(); ++i) {
            std::string vw = tw + ".vertices[" + std::to_string(i) + "]";
            // A vertex is written as bulge, x, y in that order: [0, 10, 5] is stored as {0, 10, 5}
            // and [null, 10, 5] as {NaN, 10, 5}. Only the bulge may be null; x and y go through
            // Number.
            Array(vs[i], vw, 3);
            // A gap (no segment before this vertex) is stored as a null bulge.
            double h = vs[i][0].is_null() ? std::nan("") : Number(vs[i][0], vw);
            e.vertices.push_back({h, Number(vs[i][1], vw), Number(vs[i][2], vw)});
        }
        break;
    }
    case type::EmbeddedFile: {
        const json& f = Member(j, "file", tw);
        std::string fw = tw + ".file";
        if (!f.is_object())
            Fail(fw, "expected an object");
        e.fileName = Text(Member(f, "name", fw), fw + ".name");
        // The length is measured after conversion to Windows-1252, where each character takes one
        // byte, and not in the file's UTF-8.
        if (e.fileName.empty() || e.fileName.size() > limits::MaxEmbeddedName)
            Fail(fw + ".name",
                 "a name of 1 to " + std::to_string(limits::MaxEmbeddedName) + " characters is needed");
        e.content = Bytes(Member(f, "content", fw), fw + ".content");
        break;
    }
    default: {
        // Lines and the point-list types.
        const json& ps = Array(Member(j, "points", tw), tw + ".points");
        // Only the line has its number of points fixed here; the other types pass with any number,
        // an empty list included, as far as this function is concerned.
        if (e.type == type::Line && ps.size() != 2)
            Fail(tw + ".points", "a line needs 2 points");
        for (size_t i = 0; i < ps.size(); ++i)
            e.points.push_back(Point2(ps[i], tw + ".points[" + std::to_string(i) + "]"));
        if (auto t = j.find("text"); t != j.end())
            e.text = Text(*t, tw + ".text");
        break;
    }
    }
    if (auto a = j.find("appData"); a != j.end()) {
        if (!a->is_object())
            Fail(tw + ".appData", "expected an object keyed by application name");
        // Keyed by application name, each value being a list of base64 records. The records of all
        // applications end up in the one list e.appData, each carrying its application's name.
        for (auto& [key, records] : a->items()) {
            std::string aw = tw + ".appData." + key;
            if (key.empty())
                Fail(tw + ".appData", "application data need an application name");
            // Text takes a JSON value, so the key is wrapped in one to get the same conversion and
            // the same message as other texts.
            const std::string application = Text(json(key), aw);
            Array(records, aw);
            for (size_t i = 0; i < records.size(); ++i) {
                std::vector<uint8_t> data = Bytes(records[i], aw + "[" + std::to_string(i) + "]");
                if (data.size() < limits::MinAppRecord || data.size() > limits::MaxAppRecord)
                    Fail(aw + "[" + std::to_string(i) + "]",
                         "a record holds " + std::to_string(limits::MinAppRecord) + " to " +
                             std::to_string(limits::MaxAppRecord) + " bytes");
                uint32_t tag;
                // The tag is the first four bytes of the record in the machine's own byte order.
                // The bytes also stay in data, which is stored whole. memcpy is used because
                // data.data() need not be aligned for a uint32_t.
                std::memcpy(&tag, data.data(), 4);
                // Records are appended one by one, so this looks among those read before the
                // current one.
                if (e.FindAppData(application, tag))
                    Fail(aw + "[" + std::to_string(i) + "]", "a second record with the same tag");
                e.appData.push_back(AppRecord{application, tag, std::move(data)});
            }
        }
    }
    return e;
}

// Where elements of "entities" come from besides the tree: a second pass over the text that hands
// each to the function it is given.
using MoreEntities = std::function<void(const std::function<void(const json&)>&)>;

// Elements found in the tree are taken first, then those that more delivers; with a tree built by
// EntitySplitter the first loop runs zero times. Because entities arrive in a later pass, "meshes"
// may stand after "entities" in the file.
std::unique_ptr<Drawing> Read(const json& root, const MoreEntities& more = {})
{
    if (!root.is_object())
        throw Invalid{"the file is not a JSON object"};
    // Tested before the version, so that some other JSON file is told apart from a drawing that is
    // too new.
    auto f = root.find("format");
    if (f == root.end() || !f->is_string() || f->get<std::string>() != JsonDrawingReader::Format)
        throw Invalid{std::string("the file is not an Ostrana drawing (\"format\" must be \"") +
                      JsonDrawingReader::Format + "\")"};
    // Version 2 passes this range and gets the clearer message that it is newer than the host
    // reads; 1001 is refused here as out of range.
    long version = Integer(Member(root, "version", "the file"), "version", 1, 1000);
    if (version > JsonDrawingReader::Version)
        Fail("version", "drawing version " + std::to_string(version) + " is newer than this host reads (" +
                            std::to_string(JsonDrawingReader::Version) + ")");

    auto d = std::make_unique<Drawing>();
    std::vector<MeshPtr> meshes;
    // The list may be missing altogether. A body then fails in Index, which sees a count of 0.
    if (auto m = root.find("meshes"); m != root.end()) {
        Array(*m, "meshes");
        for (size_t i = 0; i < m->size(); ++i)
            meshes.push_back(ReadMesh((*m)[i], "meshes[" + std::to_string(i) + "]"));
    }
    std::vector<uint64_t> serialOf; // file index -> serial
    const json& entities = Array(Member(root, "entities", "the file"), "entities");
    // Each entity goes into the drawing as soon as it is read (the drawing is only handed out when
    // the whole file was valid), so that no second copy of them all stands in memory.
    auto take = [&](const json& e) {
        // One serial is added per entity taken, so the size is the position of the current one:
        // after seven entities the next is "entities[7]". Both sources of entities share this
        // count.
        const std::string where = "entities[" + std::to_string(serialOf.size()) + "]";
        Entity read = ReadEntity(e, where, meshes);
        // What this host opens, it can save again.
        if (std::string why = limits::CheckEntity(read); !why.empty())
            Fail(where, why);
        // The serial is asked of the entity in the drawing, since read has been moved from by now.
        // The push must stay in file order, because assemblies and snapshots use the position as
        // their key.
        serialOf.push_back(d->Find(d->Insert(std::move(read)))->serial);
    };
    for (const json& e : entities)
        take(e);
    // Empty when the caller passed none; calling it then would throw.
    if (more)
        more(take);
    // Has to follow the last entity: it gets serialOf to turn file positions into serials.
    if (std::string e; !sections::ReadAssemblies(root, serialOf, *d, &e))
        throw Invalid{e};

    // Without a camera the drawing keeps the one it was created with. Once the member is there,
    // eye, target, up and height are required, while near, far and projection keep their defaults
    // when absent.
    if (auto c = root.find("camera"); c != root.end()) {
        if (!c->is_object())
            Fail("camera", "expected an object");
        Camera& cam = d->GetCamera();
        cam.eye = Point3(Member(*c, "eye", "camera"), "camera.eye");
        cam.target = Point3(Member(*c, "target", "camera"), "camera.target");
        cam.up = Point3(Member(*c, "up", "camera"), "camera.up");
        cam.height = Number(Member(*c, "height", "camera"), "camera.height");
        if (auto n = c->find("near"); n != c->end())
            cam.nearPlane = Number(*n, "camera.near");
        if (auto n = c->find("far"); n != c->end())
            cam.farPlane = Number(*n, "camera.far");
        if (auto n = c->find("projection"); n != c->end())
            cam.projection = static_cast<uint32_t>(Integer(*n, "camera.projection", 0, 1));
    }
    if (auto ls = root.find("layouts"); ls != root.end()) {
        Array(*ls, "layouts");
        for (size_t i = 0; i < ls->size(); ++i) {
            std::string lw = "layouts[" + std::to_string(i) + "]";
            const json& l = (*ls)[i];
            if (!l.is_object())
                Fail(lw, "expected an object");
            const std::string name = Text(Member(l, "name", lw), lw + ".name");
            if (name.empty())
                Fail(lw + ".name", "a layout needs a name");
            ViewLayout& layout = d->Layouts()[d->AddLayout(name)];
            if (auto vs = l.find("views"); vs != l.end()) {
                Array(*vs, lw + ".views");
                for (size_t k = 0; k < vs->size(); ++k) {
                    std::string vw = lw + ".views[" + std::to_string(k) + "]";
                    const json& v = (*vs)[k];
                    if (!v.is_object())
                        Fail(vw, "expected an object");
                    WorkView view;
                    view.name = Text(Member(v, "name", vw), vw + ".name");
                    // Find sees the views already added to this layout, so the second of two equal
                    // names is refused. Views in different layouts may share a name.
                    if (view.name.empty() || layout.Find(view.name))
                        Fail(vw + ".name", "views of a layout need distinct names");
                    std::vector<uint8_t> rec = Bytes(Member(v, "view", vw), vw + ".view");
                    // The copy below writes rec.size() bytes into a record of fixed size, so the
                    // lengths must agree exactly.
                    if (rec.size() != view.viewRecord.size())
                        Fail(vw + ".view", "a view record has 120 bytes");
                    std::copy(rec.begin(), rec.end(), view.viewRecord.begin());
                    const json& r = Array(Member(v, "rectangle", vw), vw + ".rectangle", 4);
                    for (int q = 0; q < 4; ++q)
                        view.rectangle[q] = Number(r[q], vw + ".rectangle");
                    if (auto s = v.find("snapshot"); s != v.end()) {
                        Array(*s, vw + ".snapshot");
                        for (size_t q = 0; q < s->size(); ++q) {
                            std::string sw = vw + ".snapshot[" + std::to_string(q) + "]";
                            const json& item = (*s)[q];
                            if (!item.is_object())
                                Fail(sw, "expected an object");
                            // The file names the entity by its position in "entities", the
                            // snapshot keeps its serial: "entity": 2 becomes serialOf[2].
                            size_t index = Index(Member(item, "entity", sw), sw + ".entity", serialOf.size(),
                                                 "entities");
                            // An entry counts as visible and has no route unless the optional
                            // members below say otherwise.
                            ViewSnapshotEntry entry{serialOf[index],
                                                    Matrix(Member(item, "placement", sw), sw + ".placement"),
                                                    true,
                                                    {}};
                            if (auto vis = item.find("visible"); vis != item.end()) {
                                if (!vis->is_boolean())
                                    Fail(sw + ".visible", "expected true or false");
                                entry.visible = vis->get<bool>();
                            }
                            if (auto route = item.find("route"); route != item.end()) {
                                Array(*route, sw + ".route");
                                if (route->size() > limits::MaxRoutePoints)
                                    Fail(sw + ".route", "an explode line has at most " +
                                                            std::to_string(limits::MaxRoutePoints) +
                                                            " points");
                                for (size_t p = 0; p < route->size(); ++p)
                                    entry.route.push_back(
                                        Point3((*route)[p], sw + ".route[" + std::to_string(p) + "]"));
                            }
                            view.snapshot.push_back(entry);
                        }
                    }
                    layout.views.push_back(std::move(view));
                }
            }
        }
    }
    if (auto lines = root.find("explodeLines"); lines != root.end()) {
        if (!lines->is_boolean())
            Fail("explodeLines", "expected true or false");
        d->SetShowExplodeLines(lines->get<bool>());
    }
    // Comes after the layouts, because the name is looked up among those already added to the
    // drawing.
    if (auto cur = root.find("currentLayout"); cur != root.end())
        if (!d->SelectLayout(Text(*cur, "currentLayout")))
            Fail("currentLayout", "names no layout of the file");
    return d;
}

} // namespace

namespace {
// Reads the file's tree in two passes so that the elements of the top-level array "entities",
// which are most of a large drawing, never stand in memory all at once: the first pass builds the
// tree of everything else (with "entities" an empty array there), the second hands each element of
// "entities" to a function as soon as it is read, and forgets it.
class EntitySplitter {
public:
    using Element = std::function<void(const json&)>;
    // root: the tree to build (first pass), or null; element: where the elements go (second pass).
    EntitySplitter(json* root, Element element) : m_element(std::move(element))
    {
        // The parser keeps a reference to the tree it fills, so the caller's json has to outlive
        // this object.
        if (root != nullptr)
            m_root.emplace(*root);
    }

    // This and the following functions are what sax_parse calls. Each wraps its event in a lambda,
    // so that Value, Open and Close can choose which parser gets it. Returning false would stop
    // the parse.
    bool null()
    {
        return Value([](auto& p) { return p.null(); });
    }
    bool boolean(bool v)
    {
        return Value([v](auto& p) { return p.boolean(v); });
    }
    bool number_integer(json::number_integer_t v)
    {
        return Value([v](auto& p) { return p.number_integer(v); });
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        return Value([v](auto& p) { return p.number_unsigned(v); });
    }
    bool number_float(json::number_float_t v, const json::string_t& s)
    {
        return Value([&](auto& p) { return p.number_float(v, s); });
    }
    bool string(json::string_t& v)
    {
        return Value([&](auto& p) { return p.string(v); });
    }
    bool binary(json::binary_t& v)
    {
        return Value([&](auto& p) { return p.binary(v); });
    }
    bool start_object(std::size_t n)
    {
        return Open([n](auto& p) { return p.start_object(n); });
    }
    bool start_array(std::size_t n)
    {
        // Only an array directly under the root's key "entities" is split off. Arrays of that name
        // deeper down are ordinary data, and an "entities" that is no array goes into the tree,
        // where Read refuses it.
        if (!m_inEntities && m_depth == 1 && m_key == "entities") {
            m_inEntities = true;
            ++m_depth;
            // The tree still gets an empty array, otherwise Read would report "entities" as
            // missing.
            return !m_root || m_root->start_array(0);
        }
        return Open([n](auto& p) { return p.start_array(n); });
    }
    bool end_object()
    {
        return Close([](auto& p) { return p.end_object(); });
    }
    bool end_array()
    {
        // An array closing inside an element finds a depth of 3 or more, so depth 2 means that
        // "entities" itself ends. This must be tested before Close, which would take the array for
        // part of an element.
        if (m_inEntities && m_depth == 2) {
            m_inEntities = false;
            --m_depth;
            return !m_root || m_root->end_array();
        }
        return Close([](auto& p) { return p.end_array(); });
    }
    bool key(json::string_t& k)
    {
        // Keys inside an element go to its own parser; in the first pass there is none and they
        // are dropped.
        if (m_inEntities)
            return !m_part || m_part->key(k);
        // Remembered for start_array, which is not told the name of the member it opens.
        if (m_depth == 1)
            m_key = k;
        return !m_root || m_root->key(k);
    }
    // ReadText does not look at the result of sax_parse, so throwing is how a syntax error gets to
    // its handlers, with its byte position and its own exception type.
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& e)
    {
        throw e;
    }

private:
    using Parser = nlohmann::detail::json_sax_dom_parser<json>;

    // An element of "entities" begins (at depth 2) or goes on; everything else goes to the tree.
    template <class F> bool Value(F&& f)
    {
        // In the second pass there is no tree, so everything outside "entities" is skipped here.
        if (!m_inEntities)
            return !m_root || f(*m_root);
        if (!m_element)
            return true;
        // An element that is a bare value, such as a number, is complete at once. It is handed
        // over all the same, so that ReadEntity can refuse it and the positions stay right.
        if (m_depth == 2) {
            json element;
            Parser p(element);
            f(p);
            m_element(element);
            return true;
        }
        return f(*m_part);
    }
    template <class F> bool Open(F&& f)
    {
        const bool inside = m_inEntities;
        // The depth before this container opens: 2 means that an element of "entities" begins,
        // more means something nested in it. For [{"a": [1]}] the brace opens at 2 and the inner
        // bracket at 3.
        const int depth = m_depth++;
        if (!inside)
            return !m_root || f(*m_root);
        if (!m_element)
            return true;
        // The parser refers to m_current, so the value is emptied before a new parser is set on
        // it.
        if (depth == 2) {
            m_current = json();
            m_part.emplace(m_current);
        }
        return f(*m_part);
    }
    template <class F> bool Close(F&& f)
    {
        // The depth after closing, the counterpart of the one in Open: the container that opened
        // at 2 also closes at 2.
        const int depth = --m_depth;
        if (!m_inEntities)
            return !m_root || f(*m_root);
        if (!m_element)
            return true;
        const bool ok = f(*m_part);
        // The element is complete. Its parser goes first, as it points into m_current; after the
        // call the value is emptied to free its memory before the next one is read.
        if (depth == 2) {
            m_part.reset();
            m_element(m_current);
            m_current = json();
        }
        return ok;
    }

    // Set in the first pass only, just as m_element is set in the second; each pass ignores the
    // events meant for the other.
    std::optional<Parser> m_root;
    Element m_element;
    std::optional<Parser> m_part;
    json m_current;
    std::string m_key;
    // Number of containers open at the moment: 1 inside the root object, 2 inside "entities", 3 or
    // more inside an element.
    int m_depth = 0;
    bool m_inEntities = false;
};

// The parser's messages start with a tag for programmers ("[json.exception.type_error.302] ").
std::string WithoutTag(const std::string& message)
{
    // The tag is cut only when the message starts with a bracket and "] " follows; rfind with
    // position 0 tests the first character alone.
    size_t end = message.find("] ");
    return message.rfind('[', 0) == 0 && end != std::string::npos ? message.substr(end + 2) : message;
}
} // namespace

namespace {

// Both passes over the text: parse (splitter) runs the parser over it from its start, text gives
// the whole text for the place of a syntax error.
std::unique_ptr<Drawing> ReadText(const std::function<void(EntitySplitter&)>& parse,
                                  const std::function<std::string()>& text, std::string* error)
{
    // Stores the message if the caller wants one and gives the nullptr that every failing path
    // returns.
    auto say = [&](const std::string& m) {
        if (error)
            *error = "not a valid drawing: " + m;
        return nullptr;
    };
    json root;
    try {
        // Building the whole tree first means that a syntax error anywhere in the text is found
        // before any drawing is begun. The parse_error handler must precede that for
        // json::exception, its base class.
        EntitySplitter tree(&root, {});
        parse(tree);
    } catch (const json::parse_error& e) {
        return say("the JSON cannot be read at " + ReadableJsonError(text(), e.byte, e.what()));
    } catch (const json::exception& e) {
        // Numbers too large for a double, which the parser reports apart, without a place.
        return say(std::string("the JSON cannot be read (") + WithoutTag(e.what()) + ")");
    } catch (const std::bad_alloc&) {
        return say("the JSON is too large for the memory left");
    }
    try {
        // An Invalid thrown for an entity passes through the running parser and ends the second
        // pass at that entity.
        return Read(root, [&](const std::function<void(const json&)>& take) {
            EntitySplitter elements(nullptr, take);
            parse(elements);
        });
    } catch (const Invalid& e) {
        return say(e.message);
    } catch (const json::exception& e) {
        return say(WithoutTag(e.what()));
    } catch (const std::bad_alloc&) {
        return say("the drawing is too large for the memory left");
    }
}

} // namespace

// Both passes run over the caller's string; it is copied only when a syntax error has to be
// located.
std::unique_ptr<Drawing> JsonDrawingReader::FromText(const std::string& text, std::string* error)
{
    return ReadText([&](EntitySplitter& sax) { json::sax_parse(text, &sax); }, [&] { return text; }, error);
}

std::unique_ptr<Drawing> JsonDrawingReader::FromFile(const std::string& path, std::string* error)
{
    // Parsed from the file, twice, rather than from a copy of it in memory: the copy alone would
    // be as large as the file. The text is read only to show where a syntax error stands.
    bool unreadable = false;
    // Opens the file anew on each call, so that both passes start at its first byte.
    auto parse = [&](EntitySplitter& sax) {
        std::ifstream file(path, std::ios::binary);
        json::sax_parse(file, &sax);
        if (file.bad())
            unreadable = true;
    };
    auto text = [&] {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    auto d = ReadText(parse, text, error);
    if (unreadable) {
        if (error)
            *error = "cannot read";
        return nullptr;
    }
    return d;
}

} // namespace ostrana
