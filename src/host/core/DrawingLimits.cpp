/*
 * Tests drawing items field by field before they are stored or accepted, and works out how much
 * memory the process may still take. Each check stops at its first fault and returns a text naming
 * the field, so a later fault shows only once the earlier one is gone. The checks don't call one
 * another: a body's mesh, a camera and a snapshot entry each have to be passed to their own check.
 * MemoryLeft shares nothing with them and reads the system anew at each call.
 */
#include "host/core/DrawingLimits.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sys/resource.h>
#include <utility>

namespace ostrana::limits {

namespace {

bool Finite(const Mat4& m)
{
    for (const auto& row : m.m)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

const char* const kNotFinite = "expected a finite number";

} // namespace

std::string CheckEntity(const Entity& e)
{
    // Has to come first: the switch below sends types without a case of their own to the point
    // list branch, where an unknown type with finite points would pass.
    if (!IsKnownType(e.type))
        return "entity type " + std::to_string(e.type) + " is not one this host knows";
    if (!Finite(e.placement))
        return std::string("placement: ") + kNotFinite;
    switch (e.type) {
    case type::Body:
        break;
    case type::Arc:
        for (double v : {e.arc.cx, e.arc.cy, e.arc.radius, e.arc.start, e.arc.end})
            if (!std::isfinite(v))
                return std::string("arc: ") + kNotFinite;
        break;
    case type::Polyline:
        // 65535 vertices pass, 65536 are refused.
        if (e.vertices.size() > MaxPolylineVertices)
            return "vertices: more than " + std::to_string(MaxPolylineVertices) + " vertices";
        for (const PolyVertex& v : e.vertices)
            // A NaN bulge is a gap; an infinite one is nothing.
            if (std::isinf(v.h) || !std::isfinite(v.x) || !std::isfinite(v.y))
                return std::string("vertices: ") + kNotFinite;
        break;
    case type::EmbeddedFile:
        if (e.fileName.empty() || e.fileName.size() > MaxEmbeddedName)
            return "file.name: a name of 1 to " + std::to_string(MaxEmbeddedName) + " characters is needed";
        if (e.content.size() > MaxCount)
            return "file.content: larger than 4 GiB";
        break;
    default:
        // Lines share this branch with the point list types because they keep their ends in
        // `points` too, but only they need an exact count.
        if (e.type == type::Line && e.points.size() != 2)
            return "points: a line needs 2 points";
        for (const Vec2& p : e.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return std::string("points: ") + kNotFinite;
        break;
    }
    for (size_t i = 0; i < e.appData.size(); ++i) {
        const AppRecord& r = e.appData[i];
        const std::string where = "appData." + r.application + "[" + std::to_string(i) + "]";
        if (r.application.empty())
            return "appData: application data need an application name";
        // This must precede the copy of the tag below, which reads 4 bytes and would run past the
        // end of a shorter record.
        if (r.data.size() < MinAppRecord || r.data.size() > MaxAppRecord)
            return where + ": a record holds " + std::to_string(MinAppRecord) + " to " +
                   std::to_string(MaxAppRecord) + " bytes";
        uint32_t tag;
        // Copied rather than cast, since the byte buffer need not be aligned for a 32-bit number.
        // The bytes count in the machine's own order: on a little-endian one, 07 01 00 00 is tag
        // 0x107.
        std::memcpy(&tag, r.data.data(), 4);
        if (tag != r.tag)
            return where + ": the record's tag is not its first bytes";
        // Only earlier records are compared, so the second of a pair is the one reported. The same
        // tag under another application is allowed.
        for (size_t k = 0; k < i; ++k)
            if (e.appData[k].tag == r.tag && e.appData[k].application == r.application)
                return where + ": a second record with the same tag";
    }
    return {};
}

std::string CheckMesh(const Mesh& m)
{
    for (const Vec3& v : m.vertices)
        if (!Finite(v))
            return std::string("vertices: ") + kNotFinite;
    const size_t count = m.vertices.size();
    // With 3 vertices, index 3 gives "expected a number from 0 to 2, found 3". An empty mesh has
    // its own text because count - 1 would wrap around there.
    for (const auto& t : m.triangles)
        for (uint32_t k : t)
            if (k >= count)
                return count == 0 ? "triangles: refer to a vertex, but the mesh has none"
                                  : "triangles: expected a number from 0 to " + std::to_string(count - 1) +
                                        ", found " + std::to_string(k);
    if (count > MaxCount || m.triangles.size() > MaxCount)
        return "more than 2^32 vertices or triangles";
    return {};
}

std::string CheckCamera(const Camera& c)
{
    if (!Finite(c.eye) || !Finite(c.target) || !Finite(c.up) || !std::isfinite(c.height) ||
        !std::isfinite(c.nearPlane) || !std::isfinite(c.farPlane))
        return std::string("camera: ") + kNotFinite;
    if (c.projection > 1)
        return "camera.projection: expected a number from 0 to 1, found " + std::to_string(c.projection);
    return {};
}

std::string CheckSnapshotEntry(const ViewSnapshotEntry& s)
{
    if (!Finite(s.placement))
        return std::string("placement: ") + kNotFinite;
    // The same bound ExplodeRoutes keeps while recording, so a route it attached to a view fits.
    if (s.route.size() > MaxRoutePoints)
        return "route: an explode line has at most " + std::to_string(MaxRoutePoints) + " points";
    for (const Vec3& p : s.route)
        if (!Finite(p))
            return std::string("route: ") + kNotFinite;
    return {};
}

std::string CheckWorkView(const WorkView& v)
{
    for (double r : v.rectangle)
        if (!std::isfinite(r))
            return std::string("rectangle: ") + kNotFinite;
    return {};
}

uint64_t MemoryLeft()
{
    // Stays at the maximum when /proc/meminfo can't be read, which leaves the address space as the
    // only bound.
    uint64_t available = UINT64_MAX;
    uint64_t used = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    uint64_t memAvailable = 0, swapFree = 0;
    bool found = false;
    while (meminfo >> key >> kb) {
        if (key == "MemAvailable:")
            memAvailable = kb, found = true;
        else if (key == "SwapFree:")
            swapFree = kb;
        // Drops the unit after the number. Left in, "kB" would be taken as the next key and the
        // loop would end after the first line.
        meminfo.ignore(64, '\n');
    }
    if (found)
        available = (memAvailable + swapFree) * 1024;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            used = std::stoull(line.substr(7)) * 1024;
    // A 32-bit process can address 4 GiB whatever the machine has: with a VmSize of 1 GiB and no
    // lower limit, 3 GiB are left.
    uint64_t space = sizeof(void*) == 4 ? uint64_t{1} << 32 : UINT64_MAX;
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
        space = std::min<uint64_t>(space, as.rlim_cur);
    // Compared first because the unsigned difference would wrap to a huge number if more is in use
    // than the limit allows.
    const uint64_t spaceLeft = space > used ? space - used : 0;
    return std::min(available, spaceLeft);
}

} // namespace ostrana::limits
