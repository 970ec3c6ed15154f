#pragma once
// The host's entity record (_entity, 332 bytes) and the attribute record, byte for byte as the host
// reads and writes them. The module keeps records by value and copies them whole; it interprets only
// the fields named here. Addresses are 32-bit (the whole program is i386), so pointer fields keep
// their width on the wire.

#include <cstddef>
#include <cstdint>

struct MatrixRecord_t;

// Entity types the wrappers know by name.
enum EntityType : uint16_t {
    ENTITY_LINE = 3,
    ENTITY_ARC = 5,
    ENTITY_POLYLINE = 22,
    ENTITY_BODY = 27,
    ENTITY_EMBEDDED_FILE = 32,
};

#pragma pack(push, 1)

// One polyline vertex: the bulge height h of the segment that ends here (0 straight, NaN a gap),
// then the position in the polyline's own plane.
struct PolyVertex_t {
    double m_h;
    double m_x;
    double m_y;
};

// Line data (type 3): start and end point in the entity's own plane.
struct EntityLineData_t {
    double m_x1;
    double m_y1;
    double m_x2;
    double m_y2;
};

// Arc data (type 5): centre, radius, start and end angle in radians.
struct EntityArcData_t {
    double m_centreX;
    double m_centreY;
    double m_radius;
    double m_startAngle;
    double m_endAngle;
};

// Polyline data (type 22): the vertex count and the address of the vertex array.
struct EntityPolyLineData_t {
    uint8_t m_hostData[70];
    uint16_t m_vertexCount;
    PolyVertex_t* m_vertices;
};

struct _entity {
    uint16_t m_type;
    // Copied as one unit; byte 4 of the record (offset 2 here) is the entity's colour index.
    uint8_t m_attributes[10];
    uint32_t m_handle;
    uint8_t m_hostData[12];
    // Set before ReplaceEntity for every type but 27: the transform to apply.
    MatrixRecord_t* m_matrix;
    // Type-specific data from record offset 32.
    union {
        uint8_t m_data[300];
        EntityLineData_t m_line;
        EntityArcData_t m_arc;
        EntityPolyLineData_t m_polyline;
    };
};

// What GetDefaultAttributes fills: 12 bytes of room, the first 8 used.
struct AttributeRecord_t {
    uint8_t m_style;
    uint8_t m_pen;
    uint8_t m_colour;
    uint8_t m_width;
    uint16_t m_layer;
    uint16_t m_group;
    uint8_t m_spare[4];
};

#pragma pack(pop)

static_assert(sizeof(void*) == 4, "entity records carry 32-bit addresses");

static_assert(sizeof(PolyVertex_t) == 24);
static_assert(offsetof(PolyVertex_t, m_h) == 0);
static_assert(offsetof(PolyVertex_t, m_x) == 8);
static_assert(offsetof(PolyVertex_t, m_y) == 16);

static_assert(sizeof(_entity) == 332);
static_assert(offsetof(_entity, m_type) == 0);
static_assert(offsetof(_entity, m_attributes) == 2);
static_assert(offsetof(_entity, m_attributes) + 2 == 4, "colour index at record byte 4");
static_assert(offsetof(_entity, m_handle) == 12);
static_assert(offsetof(_entity, m_hostData) == 16);
static_assert(offsetof(_entity, m_matrix) == 28);
static_assert(offsetof(_entity, m_data) == 32);
static_assert(offsetof(_entity, m_line.m_x1) == 32);
static_assert(offsetof(_entity, m_line.m_y1) == 40);
static_assert(offsetof(_entity, m_line.m_x2) == 48);
static_assert(offsetof(_entity, m_line.m_y2) == 56);
static_assert(offsetof(_entity, m_arc.m_centreX) == 32);
static_assert(offsetof(_entity, m_arc.m_centreY) == 40);
static_assert(offsetof(_entity, m_arc.m_radius) == 48);
static_assert(offsetof(_entity, m_arc.m_startAngle) == 56);
static_assert(offsetof(_entity, m_arc.m_endAngle) == 64);
static_assert(offsetof(_entity, m_polyline.m_vertexCount) == 102);
static_assert(offsetof(_entity, m_polyline.m_vertices) == 104);

static_assert(sizeof(AttributeRecord_t) == 12);
static_assert(offsetof(AttributeRecord_t, m_style) == 0);
static_assert(offsetof(AttributeRecord_t, m_pen) == 1);
static_assert(offsetof(AttributeRecord_t, m_colour) == 2);
static_assert(offsetof(AttributeRecord_t, m_width) == 3);
static_assert(offsetof(AttributeRecord_t, m_layer) == 4);
static_assert(offsetof(AttributeRecord_t, m_group) == 6);
