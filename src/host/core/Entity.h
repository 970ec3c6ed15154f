// One drawing entity as the host keeps it: the record fields, a placement (entity plane or body
// coordinates -> world), the geometry of its type, application data and a visible flag.
//
// Entity types of this host:
//   27  3D body: a triangle mesh in body coordinates with its local extent, placed by `placement`.
//    3  line: points[0] to points[1] in the entity's plane.
//    5  arc: centre, radius, start and end angle (radians, counter-clockwise) in the plane.
//   22  polyline: vertices (h, x, y); h is the bulge of the segment ending at the vertex, NaN a gap.
//   32  embedded file: a named file's bytes, offered to modules as a working file on disk.
// Flat entities with a point list in their plane (the record carries up to 12 points):
//    1  construction line: an unbounded line through points[0] and points[1].
//    2  point marker: points[0]. Exists in drawings but is not one of the types modules work with.
//    4  circle: centre points[0], points[1] on the circle.
//   13  ellipse: centre points[0], end of the major axis points[1], end of the minor axis points[2].
//   15  text: insertion point points[0]; `text` holds the string.
//   18  linear dimension: the two measured points, then a point on the dimension line.
//   19  hatch: the boundary polygon (closed).
//   20  spline: control points.
//   23  symbol: insertion point, then a point giving the symbol's direction.
//   24  leader: arrow tip, then the bend points.
//   38  centre line: start and end of a dash-dot line.
//
// Texts (name, text, file and application names) are Windows-1252 bytes, as modules pass them;
// drawing files hold them as UTF-8 (CodePage.h). Coordinates are always finite numbers.
#pragma once

#include "host/core/Geometry.h"
#include "host/core/Mesh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrana {

namespace type {
constexpr uint16_t ConstructionLine = 1;
constexpr uint16_t PointMarker = 2;
constexpr uint16_t Line = 3;
constexpr uint16_t Circle = 4;
constexpr uint16_t Arc = 5;
constexpr uint16_t Ellipse = 13;
constexpr uint16_t Text = 15;
constexpr uint16_t Dimension = 18;
constexpr uint16_t Hatch = 19;
constexpr uint16_t Spline = 20;
constexpr uint16_t Polyline = 22;
constexpr uint16_t Symbol = 23;
constexpr uint16_t Leader = 24;
constexpr uint16_t Body = 27;
constexpr uint16_t EmbeddedFile = 32;
constexpr uint16_t CentreLine = 38;
} // namespace type

// True for every type this host keeps; false for anything else (AddEntity and loading refuse it).
bool IsKnownType(uint16_t t);
// True for the types kept as a plain point list (1, 2, 4, 13, 15, 18, 19, 20, 23, 24, 38).
bool IsPointListType(uint16_t t);
// Short English name of a type ("body", "line", ...), "type N" for unknown ones.
std::string TypeName(uint16_t t);

// A part's exact shape as the CAD library stores it: compressed BREP text, opaque to the core.
struct ExactShape {
    uint64_t textSize = 0;     // length of the BREP text once inflated
    std::vector<uint8_t> zlib; // the text, zlib-compressed
};
using ShapePtr = std::shared_ptr<const ExactShape>;

struct PolyVertex {
    double h = 0, x = 0, y = 0;
};

struct ArcGeometry {
    double cx = 0, cy = 0, radius = 0, start = 0, end = 0;
};

// Application data: one record per (application, tag); `data` is what follows the 8-byte header.
struct AppRecord {
    std::string application;
    uint32_t tag = 0;
    std::vector<uint8_t> data;
};

struct Entity {
    uint64_t serial = 0; // the host's own stable number; order of enumeration
    uint32_t handle = 0; // changes on every replacement and load
    uint16_t type = 0;
    std::array<uint8_t, 10> attributes{};
    bool visible = true;
    Mat4 placement;
    std::string name; // the host's label for people (inspector, views, the name query 0x201)

    MeshPtr mesh;                     // 27
    ShapePtr shape;                   // 27 imported from CAD: the part's exact shape (shared like the mesh)
    std::vector<Vec2> points;         // 3 and the point-list types
    ArcGeometry arc;                  // 5
    std::vector<PolyVertex> vertices; // 22
    std::string text;                 // 15

    std::string fileName;         // 32: the embedded file's name
    std::vector<uint8_t> content; // 32: its bytes as last taken into the drawing
    std::string workingName;      // 32: working file in the working folder (empty while not offered)

    std::vector<AppRecord> appData;

    uint8_t Colour() const { return attributes[2]; }
    const AppRecord* FindAppData(const std::string& application, uint32_t tag) const;
    // World position of the entity's reference: a body's extent centre, a flat entity's first point
    // (an arc's centre), the plane origin when there is no point.
    Vec3 WorldReference() const;
};

// The name the user sees: the entity's own, or its kind and handle ("body 0x10007") for an unnamed
// one. Lists, exports and the module's name query all use it.
std::string ShownName(const Entity& e);

} // namespace ostrana
