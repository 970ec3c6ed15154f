/*
 * Writes a drawing's bodies as a binary glTF file with one animation per variation of a run. The
 * JSON tree and the binary data grow together: BinaryBuilder appends numbers and returns accessor
 * indices, which meshes and samplers then refer to. Nodes come first, because the animation
 * channels point at them by index. Materials, geometry, coloured meshes and key times are each
 * looked up in a map before being written, so equal ones are stored once. The header and chunk
 * lengths come last, when both parts are complete.
 */
#include "host/app/output/AnimatedGltf.h"

#include "host/app/Renderer.h"
#include "host/core/CodePage.h"
#include "host/core/Drawing.h"
#include "host/core/Palette.h"

#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace ostrana {

using nlohmann::json;

namespace {

constexpr int Float = 5126, UnsignedInt = 5125;
constexpr int ArrayBuffer = 34962, ElementArrayBuffer = 34963;

// glTF takes base colour factors as linear values, while the palette's bytes are treated as sRGB:
// 0.5 becomes about 0.214.
double SrgbToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The binary chunk and the views and accessors that point into it.
class BinaryBuilder {
public:
    // Keeps a reference to the root, which must outlive the builder. Both arrays are created here
    // because the later calls append to them.
    explicit BinaryBuilder(json& root) : m_root(root)
    {
        m_root["bufferViews"] = json::array();
        m_root["accessors"] = json::array();
    }

    // Stores tuples of 1 to 4 floats and returns the accessor's index; nine floats with three
    // components make a count of 3. At least one whole tuple is needed, since the bounds start
    // from the first. glTF demands these bounds for vertex positions and for animation times.
    int Floats(const std::vector<float>& values, int components, int target)
    {
        static const char* types[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
        const size_t count = values.size() / components;
        json min = json::array(), max = json::array();
        for (int c = 0; c < components; ++c) {
            float lo = values[c], hi = values[c];
            for (size_t i = 0; i < count; ++i) {
                lo = std::min(lo, values[i * components + c]);
                hi = std::max(hi, values[i * components + c]);
            }
            min.push_back(lo);
            max.push_back(hi);
        }
        const int view = View(values.data(), values.size() * sizeof(float), target);
        json accessor = {{"bufferView", view}, {"componentType", Float},
                         {"count", count},     {"type", types[components]},
                         {"min", min},         {"max", max}};
        m_root["accessors"].push_back(accessor);
        return static_cast<int>(m_root["accessors"].size()) - 1;
    }

    int Indices(const std::vector<uint32_t>& values)
    {
        const int view = View(values.data(), values.size() * sizeof(uint32_t), ElementArrayBuffer);
        m_root["accessors"].push_back({{"bufferView", view},
                                       {"componentType", UnsignedInt},
                                       {"count", values.size()},
                                       {"type", "SCALAR"}});
        return static_cast<int>(m_root["accessors"].size()) - 1;
    }

    std::string& Bytes() { return m_bytes; }

private:
    int View(const void* data, size_t size, int target)
    {
        json view = {{"buffer", 0}, {"byteOffset", m_bytes.size()}, {"byteLength", size}};
        // Zero means no target: animation data is neither a vertex nor an index buffer.
        if (target)
            view["target"] = target;
        m_bytes.append(static_cast<const char*>(data), size);
        // Padding to a multiple of four lets the next view start aligned, and the finished block
        // needs no padding of its own as a chunk. The view's byteLength was taken before it and
        // leaves it out.
        m_bytes.append((4 - m_bytes.size() % 4) % 4, '\0');
        m_root["bufferViews"].push_back(view);
        return static_cast<int>(m_root["bufferViews"].size()) - 1;
    }

    json& m_root;
    std::string m_bytes;
};

// Marks the samples needed between two kept ones. Each sample is compared with where linear
// interpolation would put the body at that same state, not with the nearest point of the line, so
// a straight move at uneven speed gets keys too: for 0, 1, 4 the middle is expected at 2 and is
// off by 1.
void Douglas(const std::vector<Vec3>& s, int first, int last, double tolerance, std::vector<bool>& keep)
{
    double worst = 0;
    int at = -1;
    for (int i = first + 1; i < last; ++i) {
        const double t = double(i - first) / double(last - first);
        const Vec3 line = s[first] + (s[last] - s[first]) * t;
        const double d = (s[i] - line).Length();
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    // No index is found when nothing lies between the ends or when each sample is exactly on the
    // line.
    if (at < 0 || worst <= tolerance)
        return;
    // The worst sample lies strictly between the ends, so both halves are shorter and the
    // recursion ends.
    keep[at] = true;
    Douglas(s, first, at, tolerance, keep);
    Douglas(s, at, last, tolerance, keep);
}

// Lowest byte first, as the container wants it whatever the machine's own order: 0x46546C67 comes
// out as the letters g, l, T, F.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Compares the whole matrix, so the caller has to clear the translation first.
bool IsIdentity(const Mat4& linear)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::abs(linear.m[i][j] - (i == j ? 1.0 : 0.0)) > 1e-12)
                return false;
    return true;
}

} // namespace

// Returns the indices of the samples to keep, in ascending order. The first and last are kept
// whatever the tolerance, so a body at rest still gets two keys and its track spans the whole run.
std::vector<int> KeyStates(const std::vector<Vec3>& samples, double tolerance)
{
    if (samples.empty())
        return {};
    std::vector<bool> keep(samples.size(), false);
    keep.front() = keep.back() = true;
    Douglas(samples, 0, static_cast<int>(samples.size()) - 1, tolerance, keep);
    std::vector<int> kept;
    for (size_t i = 0; i < keep.size(); ++i)
        if (keep[i])
            kept.push_back(static_cast<int>(i));
    return kept;
}

// Diagonal of the box around the bodies in the states of all variations, so the travel counts as
// well as the parts. Positions are indexed like states.bodies. Gives 0 when no body with a mesh
// was found.
double AssemblySize(const Drawing& drawing, const RunStates& states)
{
    // The box starts inside out; if nothing widens it, hi stays below lo and the size is 0.
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (size_t b = 0; b < states.bodies.size(); ++b) {
        const Entity* e = drawing.FindSerial(states.bodies[b]);
        if (!e || !e->mesh)
            continue;
        Vec3 mn, mx;
        e->mesh->Extent(mn, mx);
        const Vec3 rest = e->placement.GetTranslation();
        for (const RunStates::Variation& v : states.variations)
            for (const std::vector<Vec3>& at : v.positions)
                for (int corner = 0; corner < 8; ++corner) {
                    // The three bits of the corner number choose between minimum and maximum:
                    // corner 5 is maximum x, minimum y, maximum z.
                    const Vec3 local{corner & 1 ? mx.x : mn.x, corner & 2 ? mx.y : mn.y,
                                     corner & 4 ? mx.z : mn.z};
                    // The state's position replaces the translation already in the placement, so
                    // only the difference is added: at rest in x 10 and now at 12, the body shifts
                    // by 2.
                    const Vec3 p = e->placement.Apply(local) + (at[b] - rest);
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
    }
    return hi.x >= lo.x ? (hi - lo).Length() : 0.0;
}

std::string AnimatedGlb(const Drawing& drawing, const Palette& palette, const RunStates& states,
                        const AnimatedGltfOptions& options, std::vector<int>* bodyNodes)
{
    json root;
    root["asset"] = {{"version", "2.0"}, {"generator", "ostrana-host"}};
    BinaryBuilder bin(root);
    root["materials"] = json::array();
    root["meshes"] = json::array();
    root["nodes"] = json::array();
    // This reference survives the keys added to root later, because json keeps objects in a
    // std::map. The nodes themselves can move when the array grows, so they are addressed by
    // index.
    json& nodes = root["nodes"];
    // Node 0 is the root of the scene; bodies that belong to no assembly hang directly under it.
    nodes.push_back(
        {{"name", options.title.empty() ? "Assembly" : options.title}, {"children", json::array()}});

    // The assembly tree: a node per assembly, the bodies under the innermost one holding them.
    std::unordered_map<uint64_t, int> parentOf;
    std::function<int(const AssemblyNode&)> addAssembly = [&](const AssemblyNode& a) {
        const int index = static_cast<int>(nodes.size());
        nodes.push_back({{"name", AnsiToUtf8(a.name)}});
        // Children are visited after this loop, so a body listed in both an assembly and one
        // inside it ends up with the inner one.
        for (uint64_t serial : a.bodies)
            parentOf[serial] = index;
        json children = json::array();
        for (const AssemblyNode& child : a.children)
            children.push_back(addAssembly(child));
        if (!children.empty())
            nodes[index]["children"] = children;
        return index;
    };
    for (const AssemblyNode& a : drawing.Assemblies())
        nodes[0]["children"].push_back(addAssembly(a));

    std::map<uint32_t, int> materialOf;
    struct Geometry {
        int positions = -1, indices = -1;
    };
    // Keyed by the mesh's address: bodies that share a mesh share its vertices and indices in the
    // file.
    std::unordered_map<const Mesh*, Geometry> geometryOf;
    // In glTF the material belongs to the mesh's primitive, so one mesh in two colours needs two
    // glTF meshes, both referring to the same accessors.
    std::map<std::pair<const Mesh*, uint32_t>, int> meshOf;
    // Parallel to states.bodies; -1 marks a body that gets no node and therefore no animation
    // channel.
    std::vector<int> bodyNode(states.bodies.size(), -1);
    for (size_t b = 0; b < states.bodies.size(); ++b) {
        const Entity* e = drawing.FindSerial(states.bodies[b]);
        if (!e || !e->mesh || e->mesh->triangles.empty() || e->mesh->vertices.empty())
            continue;
        const uint32_t rgb = PaletteToRgb(palette.Rgb(e->Colour()));
        auto material = materialOf.find(rgb);
        if (material == materialOf.end()) {
            const json colour = {SrgbToLinear(((rgb >> 16) & 0xFF) / 255.0),
                                 SrgbToLinear(((rgb >> 8) & 0xFF) / 255.0),
                                 SrgbToLinear((rgb & 0xFF) / 255.0), 1.0};
            char name[16];
            std::snprintf(name, sizeof name, "#%06X", rgb);
            root["materials"].push_back(
                {{"name", name},
                 {"pbrMetallicRoughness",
                  {{"baseColorFactor", colour}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.7}}}});
            material = materialOf.emplace(rgb, static_cast<int>(root["materials"].size()) - 1).first;
        }
        const Mesh* mesh = e->mesh.get();
        auto geometry = geometryOf.find(mesh);
        if (geometry == geometryOf.end()) {
            std::vector<float> positions;
            positions.reserve(mesh->vertices.size() * 3);
            for (const Vec3& v : mesh->vertices)
                positions.insert(positions.end(), {float(v.x), float(v.y), float(v.z)});
            std::vector<uint32_t> indices;
            indices.reserve(mesh->triangles.size() * 3);
            // A triangle that names a vertex beyond the list is left out, as it would make the
            // file invalid.
            for (const auto& t : mesh->triangles)
                if (t[0] < mesh->vertices.size() && t[1] < mesh->vertices.size() &&
                    t[2] < mesh->vertices.size())
                    indices.insert(indices.end(), t.begin(), t.end());
            Geometry g;
            g.positions = bin.Floats(positions, 3, ArrayBuffer);
            // The -1 is remembered with the mesh, so further bodies using it are skipped without
            // converting it again.
            g.indices = indices.empty() ? -1 : bin.Indices(indices);
            geometry = geometryOf.emplace(mesh, g).first;
        }
        if (geometry->second.indices < 0)
            continue;
        auto gltfMesh = meshOf.find({mesh, rgb});
        if (gltfMesh == meshOf.end()) {
            root["meshes"].push_back({{"primitives",
                                       {{{"attributes", {{"POSITION", geometry->second.positions}}},
                                         {"indices", geometry->second.indices},
                                         {"material", material->second}}}}});
            gltfMesh =
                meshOf.emplace(std::make_pair(mesh, rgb), static_cast<int>(root["meshes"].size()) - 1).first;
        }

        // The node that moves carries the translation; its orientation and scale stay with the mesh.
        Mat4 linear = e->placement;
        const Vec3 rest = linear.GetTranslation();
        linear.m[0][3] = linear.m[1][3] = linear.m[2][3] = 0;
        const int index = static_cast<int>(nodes.size());
        json node = {{"name", e->name.empty() ? "body " + std::to_string(e->serial) : AnsiToUtf8(e->name)},
                     {"translation", {rest.x, rest.y, rest.z}}};
        // An animated glTF node may not carry a matrix. With a plain placement the mesh sits on
        // the moving node itself; otherwise a child holds the orientation and scale along with the
        // mesh. The child is pushed right after its parent, which is why its index is already
        // known to be index + 1.
        if (IsIdentity(linear)) {
            node["mesh"] = gltfMesh->second;
            nodes.push_back(node);
        } else {
            node["children"] = {index + 1};
            nodes.push_back(node);
            json matrix = json::array();
            // glTF stores matrices column by column, while m is indexed by row first.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    matrix.push_back(linear.m[r][c]);
            nodes.push_back({{"matrix", matrix}, {"mesh", gltfMesh->second}});
        }
        // The channels must aim at the translating node, not at the child with the matrix.
        bodyNode[b] = index;
        auto parent = parentOf.find(e->serial);
        // The children array comes into being with the first push if the assembly has none yet.
        nodes[parent == parentOf.end() ? 0 : parent->second]["children"].push_back(index);
    }

    // One animation per variation; states with the same keys share their times.
    const double tolerance = AnimatedGltfOptions::KeyTolerance * AssemblySize(drawing, states);
    // Lives outside the loop over variations, so tracks share times across them as well as across
    // bodies.
    std::map<std::vector<int>, int> timesOf;
    // The run is divided by the gaps between states, not by the states: 11 states over 5 seconds
    // would lie 0.5 seconds apart.
    const double secondsPerState = options.secondsPerRun / (RunStates::Percentages - 1);
    root["animations"] = json::array();
    for (const RunStates::Variation& v : states.variations) {
        json channels = json::array(), samplers = json::array();
        for (size_t b = 0; b < states.bodies.size(); ++b) {
            if (bodyNode[b] < 0)
                continue;
            std::vector<Vec3> track;
            for (const std::vector<Vec3>& at : v.positions)
                track.push_back(at[b]);
            const std::vector<int> keys = KeyStates(track, tolerance);
            auto times = timesOf.find(keys);
            if (times == timesOf.end()) {
                std::vector<float> t;
                for (int k : keys)
                    t.push_back(float(k * secondsPerState));
                times = timesOf.emplace(keys, bin.Floats(t, 1, 0)).first;
            }
            std::vector<float> values;
            // The same keys in the same order as the times, since a sampler pairs input and output
            // one to one.
            for (int k : keys)
                values.insert(values.end(), {float(track[k].x), float(track[k].y), float(track[k].z)});
            const int output = bin.Floats(values, 3, 0);
            // The sampler's index is the size before it is added, so the channel has to be pushed
            // first.
            channels.push_back(
                {{"sampler", samplers.size()}, {"target", {{"node", bodyNode[b]}, {"path", "translation"}}}});
            samplers.push_back({{"input", times->second}, {"output", output}, {"interpolation", "LINEAR"}});
        }
        // glTF requires at least one channel in an animation, so a variation without any is left
        // out.
        if (!channels.empty())
            root["animations"].push_back({{"name", v.name}, {"channels", channels}, {"samplers", samplers}});
    }
    // glTF does not allow these arrays to be empty; the key has to go instead.
    if (root["animations"].empty())
        root.erase("animations");
    if (root["materials"].empty())
        root.erase("materials");
    if (root["meshes"].empty())
        root.erase("meshes");
    if (nodes[0]["children"].empty())
        nodes[0].erase("children");
    root["scene"] = 0;
    root["scenes"] = {{{"nodes", {0}}}};

    if (bodyNodes)
        *bodyNodes = bodyNode;
    std::string& bytes = bin.Bytes();
    if (bytes.empty())
        root.erase("bufferViews"), root.erase("accessors");
    else
        root["buffers"] = {{{"byteLength", bytes.size()}}};
    std::string text = root.dump();
    // The JSON chunk must fill a multiple of four bytes and is padded with spaces: 101 characters
    // gain three, 100 none. This has to happen before the lengths are written.
    text.append((4 - text.size() % 4) % 4, ' ');
    std::string out;
    Put32(out, 0x46546C67); // "glTF"
    Put32(out, 2);
    // 12 bytes of file header and 8 for each chunk's length and type: 200 bytes of text and 96 of
    // data make 324.
    Put32(out, static_cast<uint32_t>(12 + 8 + text.size() + (bytes.empty() ? 0 : 8 + bytes.size())));
    Put32(out, static_cast<uint32_t>(text.size()));
    Put32(out, 0x4E4F534A); // "JSON"
    out += text;
    if (!bytes.empty()) {
        Put32(out, static_cast<uint32_t>(bytes.size()));
        Put32(out, 0x004E4942); // "BIN"
        out += bytes;
    }
    return out;
}

} // namespace ostrana
