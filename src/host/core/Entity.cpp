/*
 * Answers questions about an entity from its type and fields: whether the type is known, what to
 * call it, which application record it has and where it stands in the world. IsKnownType builds on
 * IsPointListType, and ShownName falls back on TypeName, so a new type needs an entry in these
 * lists.
 */
#include "host/core/Entity.h"

#include <cstdio>

namespace ostrana {

bool IsPointListType(uint16_t t)
{
    switch (t) {
    case type::ConstructionLine:
    case type::PointMarker:
    case type::Circle:
    case type::Ellipse:
    case type::Text:
    case type::Dimension:
    case type::Hatch:
    case type::Spline:
    case type::Symbol:
    case type::Leader:
    case type::CentreLine:
        return true;
    default:
        return false;
    }
}

bool IsKnownType(uint16_t t)
{
    return IsPointListType(t) || t == type::Line || t == type::Arc || t == type::Polyline ||
           t == type::Body || t == type::EmbeddedFile;
}

std::string ShownName(const Entity& e)
{
    if (!e.name.empty())
        return e.name;
    // Room enough: the prefix, 8 hex digits and the closing zero take 12 characters.
    char hex[16];
    std::snprintf(hex, sizeof hex, " 0x%x", e.handle);
    return TypeName(e.type) + hex;
}

std::string TypeName(uint16_t t)
{
    switch (t) {
    case type::ConstructionLine:
        return "construction line";
    case type::PointMarker:
        return "point";
    case type::Line:
        return "line";
    case type::Circle:
        return "circle";
    case type::Arc:
        return "arc";
    case type::Ellipse:
        return "ellipse";
    case type::Text:
        return "text";
    case type::Dimension:
        return "dimension";
    case type::Hatch:
        return "hatch";
    case type::Spline:
        return "spline";
    case type::Polyline:
        return "polyline";
    case type::Symbol:
        return "symbol";
    case type::Leader:
        return "leader";
    case type::Body:
        return "body";
    case type::EmbeddedFile:
        return "embedded file";
    case type::CentreLine:
        return "centre line";
    default:
        return "type " + std::to_string(t);
    }
}

// Returns a pointer into appData, which no longer holds once records are added or removed.
const AppRecord* Entity::FindAppData(const std::string& application, uint32_t tag) const
{
    for (const AppRecord& r : appData)
        if (r.application == application && r.tag == tag)
            return &r;
    return nullptr;
}

// The tests run from the most specific geometry to none, and a body without a mesh falls through
// to the later ones.
Vec3 Entity::WorldReference() const
{
    if (type == type::Body && mesh) {
        Vec3 lo, hi;
        mesh->Extent(lo, hi);
        // The centre is taken in body coordinates and then placed: an extent from (0, 0, 0) to (2,
        // 4, 6) gives (1, 2, 3) before the placement.
        return placement.Apply((lo + hi) * 0.5);
    }
    if (type == type::Arc)
        return placement.Apply(Vec2{arc.cx, arc.cy});
    if (type == type::Polyline && !vertices.empty())
        return placement.Apply(Vec2{vertices.front().x, vertices.front().y});
    if (!points.empty())
        return placement.Apply(points.front());
    return placement.GetTranslation();
}

} // namespace ostrana
