/*
 * Turns an ImportedFile into a flat run of bytes and back. EncodeImport appends through Out,
 * DecodeImport takes the same items through In, in the same order: magic, parts, bodies, tree, the
 * two text lists, scale and unit. Nothing in the bytes tells which field comes next, so a change
 * on one side needs its match on the other. A failed check in In or the decoder throws Damaged,
 * which DecodeImport turns into false and a reason.
 */
#include "host/cad/ImportWire.h"

#include "host/core/DrawingLimits.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace ostrana::cad {

namespace {

constexpr char Magic[8] = {'O', 'S', 'T', 'R', 'I', 'M', 'P', '1'};

class Out {
public:
    void Raw(const void* p, size_t n) { m_bytes.append(static_cast<const char*>(p), n); }
    // Copies the value's memory as it is, so both ends must share byte order and type sizes, and T
    // must be plain data.
    template <class T> void Put(T v) { Raw(&v, sizeof v); }
    void Count(size_t n) { Put(static_cast<uint64_t>(n)); }
    void Text(const std::string& s)
    {
        Count(s.size());
        Raw(s.data(), s.size());
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Stays inside this code: DecodeImport catches it and hands `what` to its caller.
struct Damaged {
    std::string what;
};

// A cursor over bytes it does not own; they must outlive it.
class In {
public:
    explicit In(std::string_view bytes) : m_at(bytes.data()), m_end(bytes.data() + bytes.size()) {}
    void Raw(void* p, size_t n)
    {
        // Checking before the copy keeps m_at from passing m_end, which Left relies on to never go
        // below zero.
        if (n > Left())
            throw Damaged{"cut short"};
        std::memcpy(p, m_at, n);
        m_at += n;
    }
    template <class T> T Get()
    {
        T v;
        Raw(&v, sizeof v);
        return v;
    }
    double Finite()
    {
        const double v = Get<double>();
        if (!std::isfinite(v))
            throw Damaged{"a coordinate that is not a number"};
        return v;
    }
    // A count of items each at least `itemBytes` long: never more than the bytes left can hold.
    size_t Count(size_t itemBytes)
    {
        // Dividing avoids the overflow that n * itemBytes could have. With 100 bytes left and
        // items of 24, a count of 4 passes and 5 throws, before anything is allocated.
        const uint64_t n = Get<uint64_t>();
        if (n > Left() / (itemBytes ? itemBytes : 1))
            throw Damaged{"a count larger than the data"};
        return static_cast<size_t>(n);
    }
    std::string Text()
    {
        std::string s(Count(1), '\0');
        Raw(s.data(), s.size());
        return s;
    }
    size_t Left() const { return static_cast<size_t>(m_end - m_at); }

private:
    const char* m_at;
    const char* m_end;
};

void PutMesh(Out& o, const Mesh& m)
{
    o.Count(m.vertices.size());
    for (const Vec3& v : m.vertices) {
        o.Put(v.x);
        o.Put(v.y);
        o.Put(v.z);
    }
    o.Count(m.triangles.size());
    // The triangles go as one block of memory. An empty list is fine: sizeof does not evaluate its
    // operand, so element 0 is not touched.
    o.Raw(m.triangles.data(), m.triangles.size() * sizeof m.triangles[0]);
}

MeshPtr GetMesh(In& in)
{
    auto m = std::make_shared<Mesh>();
    m->vertices.resize(in.Count(3 * sizeof(double)));
    // Braces evaluate left to right, so x, y and z are read in the order they were written;
    // function arguments would not promise that.
    for (Vec3& v : m->vertices)
        v = {in.Finite(), in.Finite(), in.Finite()};
    m->triangles.resize(in.Count(sizeof m->triangles[0]));
    in.Raw(m->triangles.data(), m->triangles.size() * sizeof m->triangles[0]);
    for (const auto& t : m->triangles)
        for (uint32_t i : t)
            if (i >= m->vertices.size())
                throw Damaged{"a triangle names a vertex that is not there"};
    return m;
}

} // namespace

std::string EncodeImport(const ImportedFile& file)
{
    Out o;
    o.Raw(Magic, sizeof Magic);
    o.Count(file.parts.size());
    for (const ImportedPart& p : file.parts) {
        o.Text(p.name);
        // Each part must have a mesh; only the shape may be null, which the flag byte after it
        // records.
        PutMesh(o, *p.mesh);
        o.Put<uint8_t>(p.shape ? 1 : 0);
        if (p.shape) {
            o.Put<uint64_t>(p.shape->textSize);
            o.Count(p.shape->zlib.size());
            o.Raw(p.shape->zlib.data(), p.shape->zlib.size());
        }
    }
    o.Count(file.bodies.size());
    for (const ImportedBody& b : file.bodies) {
        o.Count(b.part);
        o.Text(b.name);
        // Only the upper three rows of four cross, 12 doubles row by row.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                o.Put(b.placement.m[r][c]);
        o.Put(b.colour);
    }
    // The tree in pre-order, each node followed by its children, without recursion.
    std::vector<const AssemblyNode*> todo{&file.tree};
    while (!todo.empty()) {
        const AssemblyNode* n = todo.back();
        todo.pop_back();
        o.Text(n->name);
        o.Count(n->bodies.size());
        for (uint64_t b : n->bodies)
            o.Put(b);
        o.Count(n->children.size());
        // Pushed last to first, so the first child is popped next. For a root with children A and
        // B the order is root, A, all below A, then B.
        for (auto c = n->children.rbegin(); c != n->children.rend(); ++c)
            todo.push_back(&*c);
    }
    for (const std::vector<std::string>* list : {&file.failedParts, &file.warnings}) {
        o.Count(list->size());
        for (const std::string& f : *list)
            o.Text(f);
    }
    o.Put(file.suggestedScale);
    o.Text(file.suggestedUnit);
    return o.Take();
}

bool DecodeImport(std::string_view bytes, ImportedFile& out, std::string* why)
{
    out = ImportedFile{};
    try {
        In in(bytes);
        char magic[sizeof Magic];
        in.Raw(magic, sizeof magic);
        if (std::memcmp(magic, Magic, sizeof Magic) != 0)
            throw Damaged{"not an import result"};
        // The smallest part is 25 bytes: three counts of 8 (name, vertices, triangles) and the
        // shape flag.
        out.parts.resize(in.Count(3 * 8 + 1));
        for (ImportedPart& p : out.parts) {
            p.name = in.Text();
            p.mesh = GetMesh(in);
            if (in.Get<uint8_t>()) {
                auto s = std::make_shared<ExactShape>();
                s->textSize = in.Get<uint64_t>();
                s->zlib.resize(in.Count(1));
                in.Raw(s->zlib.data(), s->zlib.size());
                p.shape = std::move(s);
            }
        }
        // The smallest body is 113 bytes: part index, name length, 12 doubles and the colour.
        out.bodies.resize(in.Count(8 + 8 + 12 * 8 + 1));
        for (ImportedBody& b : out.bodies) {
            b.part = in.Get<uint64_t>();
            if (b.part >= out.parts.size())
                throw Damaged{"a body names a part that is not there"};
            b.name = in.Text();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    b.placement.m[r][c] = in.Finite();
            b.colour = in.Get<uint8_t>();
        }
        // Each node: its name, bodies and how many children follow; `open` holds the nodes still
        // waiting for children, with how many.
        std::vector<std::pair<AssemblyNode*, size_t>> open;
        AssemblyNode* node = &out.tree;
        for (;;) {
            node->name = in.Text();
            node->bodies.resize(in.Count(8));
            for (uint64_t& b : node->bodies)
                if ((b = in.Get<uint64_t>()) >= out.bodies.size())
                    throw Damaged{"the tree names a body that is not there"};
            const size_t children = in.Count(8 + 8 + 8);
            // `open` and `node` point into these vectors. Reserving the full count keeps
            // emplace_back from moving the children and leaving those pointers dangling.
            node->children.reserve(children);
            open.emplace_back(node, children);
            // `open` holds the path from the root to this node, so its size is the node's depth
            // plus one.
            if (open.size() > static_cast<size_t>(limits::MaxAssemblyDepth) + 1) // the root is at depth 0
                throw Damaged{"assemblies nested deeper than " + std::to_string(limits::MaxAssemblyDepth)};
            // Closes finished nodes. With a root of two leaves, the first leaf is popped at once
            // (0 of 0) and the root stays at 1 of 2; after the second leaf both go, `open` is
            // empty and the loop ends.
            while (!open.empty() && open.back().first->children.size() == open.back().second)
                open.pop_back();
            if (open.empty())
                break;
            node = &open.back().first->children.emplace_back();
        }
        for (std::vector<std::string>* list : {&out.failedParts, &out.warnings}) {
            list->resize(in.Count(8));
            for (std::string& f : *list)
                f = in.Text();
        }
        out.suggestedScale = in.Finite();
        // Finite has already refused NaN and infinity, so this catches zero and negative factors.
        if (!(out.suggestedScale > 0))
            throw Damaged{"a scale that is not positive"};
        out.suggestedUnit = in.Text();
        if (in.Left() != 0)
            throw Damaged{"bytes after the end"};
        return true;
    } catch (const Damaged& d) {
        // Drops what was filled in before the fault, so the caller does not see half a result.
        out = ImportedFile{};
        if (why)
            *why = d.what;
        return false;
    } catch (const std::bad_alloc&) {
        // A count that fits the bytes can still need more memory than them, since items are larger
        // once decoded than at their smallest here.
        out = ImportedFile{};
        if (why)
            *why = "not enough memory";
        return false;
    }
}

} // namespace ostrana::cad
