/*
 * Builds the parts that the tests explode and hands them over in the form each test needs. Block
 * shapes are meshed from a grid of filled cells, round ones come from the host's mesh makers, and
 * each part joins a mesh with a name, a placement and an assembly path. Instances of one part hold
 * the same mesh pointer, and that pointer is what identifies them later. A list of parts then
 * becomes either planner bodies in world coordinates or bodies in a host drawing with an assembly
 * tree. Both conversions keep the list's order, so an index stands for the same part throughout.
 */
#include "TestAssemblies.h"

#include <algorithm>
#include <map>

namespace autoexplode_test {

using ostrana::Mat4;
using ostrana::MeshPtr;
using ostrana::Vec3;

// Meshes the outer surface of the filled cells by giving each one only those faces that have no
// filled neighbour. Two filled cells side by side yield 10 faces, so 20 triangles on 12 shared
// vertices, with no wall between them. If no cell is filled the mesh is empty.
MeshPtr CellMesh(int nx, int ny, int nz, double cell, const std::function<bool(int, int, int)>& filled)
{
    auto mesh = std::make_shared<ostrana::Mesh>();
    // Keyed by whole grid coordinates rather than by positions, so corners shared by several faces
    // are matched exactly and become one vertex.
    std::map<std::array<int, 3>, uint32_t> corner;
    auto vertex = [&](int x, int y, int z) {
        // The vertex count before the insertion is the index the new corner will get, so the push
        // has to follow at once whenever the entry is new.
        auto [it, added] = corner.try_emplace({x, y, z}, static_cast<uint32_t>(mesh->vertices.size()));
        if (added)
            mesh->vertices.push_back({x * cell, y * cell, z * cell});
        return it->second;
    };
    // The range is tested first, so the callback is never asked about a cell outside the grid.
    // Everything outside counts as empty, which closes the surface at the grid's border.
    auto in = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < nx && y < ny && z < nz && filled(x, y, z);
    };
    // Each face: the neighbour's offset and the face's four corners, counter-clockwise seen from outside.
    struct Face {
        int dx, dy, dz;
        // Offsets of 0 or 1 from the cell's lowest corner. Their order sets the winding and with
        // it the side the face looks to, so a reordered row would turn its face inside out.
        int c[4][3];
    };
    static const Face faces[6] = {
        {1, 0, 0, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
        {-1, 0, 0, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
        {0, 1, 0, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
        {0, -1, 0, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
        {0, 0, 1, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
        {0, 0, -1, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
    };
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                if (!filled(x, y, z))
                    continue;
                for (const Face& f : faces) {
                    if (in(x + f.dx, y + f.dy, z + f.dz))
                        continue;
                    uint32_t v[4];
                    for (int k = 0; k < 4; ++k)
                        v[k] = vertex(x + f.c[k][0], y + f.c[k][1], z + f.c[k][2]);
                    // Both triangles run along the diagonal from corner 0 to corner 2 and keep the
                    // order of the four corners, so they face the same way.
                    mesh->triangles.push_back({v[0], v[1], v[2]});
                    mesh->triangles.push_back({v[0], v[2], v[3]});
                }
            }
    return mesh;
}

// The height is ignored in the test, so a hole goes through the full thickness. With cells of 10,
// the hole (3, 3) is a square opening from 30 to 40 in x and y.
MeshPtr HoledPlate(int nx, int ny, int nz, double cell, const std::vector<std::pair<int, int>>& holes)
{
    return CellMesh(nx, ny, nz, cell, [&](int x, int y, int) {
        return std::find(holes.begin(), holes.end(), std::make_pair(x, y)) == holes.end();
    });
}

std::vector<Part> BracketAssembly()
{
    // Cells of 10: the plate is 200 x 100 x 10 with four bolt holes; each bracket is an L of a foot
    // (40 x 60 x 10, two bolt holes) and an upright (10 x 60 x 60) with a 20 x 20 hole for its bushing.
    enum : uint32_t { Root = 1, Support = 2, LeftBracket = 3, RightBracket = 4 };
    const double c = 10;
    std::vector<Part> parts;
    // The openings are centred on x 35 and 165 and y 35 and 65, which are the positions the bolts
    // and nuts get below. Moving a hole means moving them as well.
    const std::vector<std::pair<int, int>> plateHoles = {{3, 3}, {3, 6}, {16, 3}, {16, 6}};
    parts.push_back({"plate", HoledPlate(20, 10, 1, c, plateHoles), Mat4::Translation({0, 0, 0}), {Root}});
    // Foot holes at cells (1, 0) and (1, 3) of the foot, matching the plate's holes below.
    MeshPtr foot = CellMesh(4, 10, 7, c, [](int x, int y, int z) {
        // The foot's holes lie in the grid's cells (1, 3) and (1, 6). The left placement adds 20
        // in x, so the first spans 30 to 40 in both directions, right over the plate's hole (3,
        // 3).
        if (z == 0)
            return !(x == 1 && (y == 3 || y == 6)) && y >= 2 && y <= 7;
        // The upright's hole spans 40 to 60 in y and in height, and 50 to 70 in height once the
        // bracket stands on the plate. A bushing of radius 9 centred on y 50 and height 60
        // therefore has a clearance of 1.
        return x == 3 && y >= 2 && y <= 7 && !((z == 4 || z == 5) && (y == 4 || y == 5));
    });
    // The right bracket is the left one turned round the vertical through the plate's middle.
    const Mat4 left = Mat4::Translation({20, 0, 10});
    // The half turn followed by the shift maps (x, y) to (180 - x, 100 - y). The foot hole over x
    // 10 to 20 lands on 160 to 170, over the plate's holes in column 16.
    const Mat4 right = Mat4::Translation({180, 100, 10}) * Mat4::RotationZ(3.14159265358979323846);
    parts.push_back({"bracket left", foot, left, {Root, Support, LeftBracket}});
    parts.push_back({"bracket right", foot, right, {Root, Support, RightBracket}});
    // Bushings: tubes along x in the uprights' holes, 14 long, bore 6.
    MeshPtr bushing = ostrana::MakeCylinder(9, 14, 24, 6);
    // The makers build along z, so this frame lays the axis along x; the translation multiplied in
    // front of it then sets where the tube starts.
    const Mat4 alongX = Mat4::Frame({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    parts.push_back(
        {"bushing left", bushing, Mat4::Translation({48, 50, 60}) * alongX, {Root, Support, LeftBracket}});
    // The turned upright fills x from 140 to 150, so a bushing that starts at 138 and is 14 long
    // stands out by 2 on either side, like the left one.
    parts.push_back(
        {"bushing right", bushing, Mat4::Translation({138, 50, 60}) * alongX, {Root, Support, RightBracket}});
    // The rod through both bushings.
    parts.push_back(
        {"rod", ostrana::MakeCylinder(5, 180, 24), Mat4::Translation({10, 50, 60}) * alongX, {Root}});
    // Bolts down through feet and plate (heads on the feet), nuts under the plate.
    MeshPtr bolt = ostrana::MakeBolt(3.5, 30, 8, 4);
    // All four nuts share this one mesh and so count as instances. Each is 5 high and placed at
    // -5, so its top meets the plate's underside at 0.
    MeshPtr nut = ostrana::MakeCylinder(8, 5, 6, 4.2);
    int n = 0;
    for (double x : {35.0, 165.0})
        for (double y : {35.0, 65.0}) {
            ++n;
            parts.push_back({"bolt " + std::to_string(n), bolt, Mat4::Translation({x, y, 20}), {Root}});
            parts.push_back({"nut " + std::to_string(n), nut, Mat4::Translation({x, y, -5}), {Root}});
        }
    return parts;
}

std::vector<Part> MotorStack()
{
    using ostrana::MakeCylinder;
    // One segment count for all the round parts, so that surfaces of equal radius, such as the
    // shaft and the bores around it, meet facet on facet instead of cutting into each other.
    const int s = 32;
    std::vector<Part> parts;
    // Takes the two ends along z instead of a length. Each call makes a mesh of its own, so the
    // two caps do not count as instances of one part although their sizes are equal.
    auto tube = [&](const std::string& name, double outer, double inner, double z0, double z1) {
        parts.push_back({name, MakeCylinder(outer, z1 - z0, s, inner), Mat4::Translation({0, 0, z0}), {}});
    };
    tube("housing", 60, 50, 0, 200);
    tube("stator", 50, 36, 30, 170);
    tube("rotor", 34, 10, 40, 160);
    tube("cap front", 60, 22, 200, 210);
    tube("cap rear", 60, 22, -10, 0);
    // Shared by both ends, which makes the front and rear bearings instances that the planner is
    // expected to treat alike.
    MeshPtr bearing = MakeCylinder(22, 10, s, 10);
    parts.push_back({"bearing front", bearing, Mat4::Translation({0, 0, 200}), {}});
    parts.push_back({"bearing rear", bearing, Mat4::Translation({0, 0, -10}), {}});
    // Front and rear: a washer, a nut, then a pulley in front and a fan in its cover behind.
    MeshPtr washer = MakeCylinder(16, 3, s, 10);
    MeshPtr nut = MakeCylinder(15, 8, s, 10);
    parts.push_back({"washer front", washer, Mat4::Translation({0, 0, 210}), {}});
    parts.push_back({"nut front", nut, Mat4::Translation({0, 0, 213}), {}});
    tube("pulley", 30, 10, 221, 241);
    parts.push_back({"washer rear", washer, Mat4::Translation({0, 0, -13}), {}});
    parts.push_back({"nut rear", nut, Mat4::Translation({0, 0, -21}), {}});
    tube("fan", 45, 10, -31, -21);
    // Its bore of 56 leaves room around the fan's radius of 45, and its front end meets the back
    // of the rear cap at -10.
    tube("fan cover", 62, 56, -50, -10);
    // A terminal box on top of the housing, and its lid.
    parts.push_back({"terminal box", ostrana::MakeBox(40, 20, 40), Mat4::Translation({-20, 60, 80}), {}});
    parts.push_back({"terminal lid", ostrana::MakeBox(40, 4, 40), Mat4::Translation({-20, 80, 80}), {}});
    // An inner radius of 0 makes it solid. Its radius of 10 equals the bore of the rotor,
    // bearings, washers, nuts, pulley and fan, so it touches them all.
    tube("shaft", 10, 0, -60, 260);
    return parts;
}

// The placement is applied to each vertex here, so the planner gets world coordinates and no
// transform. Instances therefore no longer look alike by their vertices, and the part key is what
// still links them.
std::vector<PlanBody_t> PlanBodies(const std::vector<Part>& parts, bool withPartKeys)
{
    std::vector<PlanBody_t> bodies;
    std::map<const ostrana::Mesh*, uint32_t> keys;
    for (const Part& p : parts) {
        PlanBody_t b;
        b.name = p.name;
        for (const Vec3& v : p.mesh->vertices) {
            const Vec3 w = p.placement.Apply(v);
            b.mesh.vertices.push_back({w.x, w.y, w.z});
        }
        for (const auto& t : p.mesh->triangles)
            b.mesh.triangles.push_back(t);
        // Keys count from 1 in the order in which meshes first appear, and a mesh seen before
        // returns its old key. In the motor stack, five tubes take 1 to 5 and both bearings get 6.
        // Without keys the field keeps its default.
        if (withPartKeys)
            b.partKey = keys.try_emplace(p.mesh.get(), static_cast<uint32_t>(keys.size() + 1)).first->second;
        b.assemblyPath = p.path;
        bodies.push_back(std::move(b));
    }
    return bodies;
}

std::vector<uint32_t> AddToDrawing(const std::vector<Part>& parts, ostrana::Drawing& drawing)
{
    std::vector<uint32_t> handles;
    // Gathers the bodies of each path before the tree is built. The tree refers to bodies by
    // serial, while the caller gets handles.
    std::map<std::vector<uint32_t>, std::vector<uint64_t>> bodiesAt;
    for (const Part& p : parts) {
        const uint32_t h = drawing.AddBody(p.mesh, p.placement);
        drawing.Find(h)->name = p.name;
        handles.push_back(h);
        // A part without a path stays out of the tree, and this also guarantees that the node
        // lookup below never sees an empty path, whose first element it would read.
        if (!p.path.empty())
            bodiesAt[p.path].push_back(drawing.Find(h)->serial);
    }
    // Each path names the nodes from the root down; nodes are made on first mention.
    std::function<ostrana::AssemblyNode*(std::vector<ostrana::AssemblyNode>&, const std::vector<uint32_t>&,
                                         size_t)>
        nodeAt = [&](std::vector<ostrana::AssemblyNode>& level, const std::vector<uint32_t>& path,
                     size_t depth) -> ostrana::AssemblyNode* {
        const std::string name = "node " + std::to_string(path[depth]);
        ostrana::AssemblyNode* node = nullptr;
        for (auto& n : level)
            if (n.name == name)
                node = &n;
        if (!node) {
            // Adding a node may move its siblings in memory, so the pointer is taken after the
            // push and not before.
            level.push_back({name, {}, {}});
            node = &level.back();
        }
        // Goes down one level per path element and stops at the last: {1, 2, 3} ends in \"node 3\"
        // under \"node 2\" under \"node 1\". Names are compared only among siblings.
        return depth + 1 == path.size() ? node : nodeAt(node->children, path, depth + 1);
    };
    for (const auto& [path, serials] : bodiesAt) {
        // The node is filled before the next lookup, because a later path may add siblings and
        // leave this pointer dangling.
        ostrana::AssemblyNode* node = nodeAt(drawing.Assemblies(), path, 0);
        node->bodies.insert(node->bodies.end(), serials.begin(), serials.end());
    }
    return handles;
}

} // namespace autoexplode_test
