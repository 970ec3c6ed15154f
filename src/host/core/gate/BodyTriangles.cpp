// Operation 0x200, beyond the catalogue: a body's triangles in world coordinates, in pieces of the
// caller's size, with what the host knows about the body besides (its part, whether it is shown,
// the sub-assemblies that hold it). Nothing is kept after the call.
#include "host/core/Host.h"
#include "host/core/gate/BlockDecoder.h"
#include "host/core/gate/Blocks.h"

#include <functional>

namespace ostrana {

namespace {

// Keys of the assembly nodes that hold the body, outermost first: a node's key is its place in a
// walk of every tree, from 1.
bool PathTo(const std::vector<AssemblyNode>& nodes, uint64_t serial, uint32_t& next,
            std::vector<uint32_t>& path)
{
    for (const AssemblyNode& node : nodes) {
        const uint32_t key = next++;
        path.push_back(key);
        for (uint64_t body : node.bodies)
            if (body == serial)
                return true;
        if (PathTo(node.children, serial, next, path))
            return true;
        path.pop_back();
    }
    return false;
}

} // namespace

uint32_t BlockDecoder::OpBodyTriangles(uint8_t* b)
{
    namespace f = blk::GetBodyTriangles;
    const Entity* e = m_host.GetDrawing().Find(Get32(b, f::Handle));
    if (!e || e->type != type::Body || !e->mesh)
        return 0;
    const Mesh& mesh = *e->mesh;
    const uint32_t total = static_cast<uint32_t>(mesh.triangles.size());
    const uint32_t first = Get32(b, f::First);
    const uint32_t capacity = Get32(b, f::Capacity);
    uint8_t* buffer = AddressOf(Get32(b, f::Buffer));
    // A buffer the 32-bit address space cannot hold, or none for what is asked, is refused.
    if (capacity > 0 && (!buffer || capacity > UINT32_MAX / f::TriangleBytes))
        return 0;
    uint32_t written = 0;
    if (buffer && first < total) {
        written = std::min(capacity, total - first);
        for (uint32_t t = 0; t < written; ++t) {
            const auto& tri = mesh.triangles[first + t];
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = tri[c];
                const Vec3 w = v < mesh.vertices.size() ? e->placement.Apply(mesh.vertices[v]) : Vec3{};
                uint8_t* out = buffer + size_t(t) * f::TriangleBytes + size_t(c) * 24;
                PutF64(out, 0, w.x);
                PutF64(out, 8, w.y);
                PutF64(out, 16, w.z);
            }
        }
    }
    uint8_t* info = AddressOf(Get32(b, f::Info));
    const uint32_t infoSize = Get32(b, f::InfoSize);
    if (info) {
        std::vector<uint32_t> path;
        uint32_t next = 1;
        PathTo(m_host.GetDrawing().Assemblies(), e->serial, next, path);
        uint8_t record[f::InfoBytes] = {};
        Put32(record, f::InfoTotal, total);
        Put32(record, f::InfoWritten, written);
        // Instances share their mesh; its address is a number that names it for the call.
        Put32(record, f::InfoPart, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e->mesh.get())));
        Put32(record, f::InfoFlags, e->visible ? 1u : 0u);
        Put32(record, f::InfoDepth, static_cast<uint32_t>(path.size()));
        for (size_t k = 0; k < path.size() && k < f::InfoPathMost; ++k)
            Put32(record, f::InfoPath + 4 * k, path[k]);
        std::memcpy(info, record, std::min<size_t>(infoSize, sizeof record));
    }
    return 1;
}

} // namespace ostrana
