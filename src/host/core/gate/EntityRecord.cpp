/*
 * Translates between an Entity and the byte layout modules see. Fill goes outward and writes a
 * whole record, while Decode comes back from the type-specific data alone, which is why it runs
 * record offsets through D. Both choose the fields by entity type, with points and a text as the
 * default case. Polyline vertices travel outside the record, in a buffer the record names by
 * address. No state is kept between calls.
 */
#include "host/core/gate/EntityRecord.h"

#include "host/core/gate/Blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace ostrana {

namespace {
// Offset inside the type-specific data of a record offset.
constexpr size_t D(size_t recordOffset)
{
    // Lets Decode use the same offset constants as Fill: with the data at 32, record offset 40
    // becomes 8. An offset below rec::Data would wrap round to a huge number.
    return recordOffset - rec::Data;
}

// Cuts a text that does not fit, counting bytes and not characters. The field must have at least
// one byte, since room - 1 would wrap at 0.
void PutText(uint8_t* record, size_t off, size_t room, const std::string& s)
{
    // One byte stays free for the NUL: a field of 8 takes at most 7 bytes of text.
    size_t n = std::min(s.size(), room - 1);
    std::memcpy(record + off, s.data(), n);
    record[off + n] = 0;
}
} // namespace

void EntityRecord::Fill(const Entity& e, uint8_t* r, uint8_t* buffer, uint32_t bufferSize)
{
    // Clears the record first, so fields the type does not use read 0 and nothing from an earlier
    // use of the memory remains.
    std::memset(r, 0, rec::Size);
    Put16(r, rec::Type, e.type);
    std::memcpy(r + rec::Attributes, e.attributes.data(), rec::AttributesSize);
    Put32(r, rec::Handle, e.handle);
    Put32(r, rec::HostSerial, static_cast<uint32_t>(e.serial));
    Put32(r, rec::HostFlags, e.visible ? 1u : 0u);

    switch (e.type) {
    case type::Line: {
        Vec2 a = e.points.size() > 0 ? e.points[0] : Vec2{};
        // With one point the line ends where it starts; with none both ends are the origin.
        Vec2 b = e.points.size() > 1 ? e.points[1] : a;
        PutF64(r, rec::LineX1, a.x);
        PutF64(r, rec::LineY1, a.y);
        PutF64(r, rec::LineX2, b.x);
        PutF64(r, rec::LineY2, b.y);
        break;
    }
    case type::Arc:
        PutF64(r, rec::ArcCx, e.arc.cx);
        PutF64(r, rec::ArcCy, e.arc.cy);
        PutF64(r, rec::ArcRadius, e.arc.radius);
        PutF64(r, rec::ArcStart, e.arc.start);
        PutF64(r, rec::ArcEnd, e.arc.end);
        break;
    case type::Polyline: {
        // Whole vertices only: the division drops a remainder too small for another one.
        size_t fit = buffer ? bufferSize / rec::PolyVertexSize : 0;
        // The 0xFFFF limit is there because PolyCount is a 16-bit field; a larger count would
        // wrap.
        size_t n = std::min({e.vertices.size(), fit, size_t{0xFFFF}});
        for (size_t i = 0; i < n; ++i) {
            // Three doubles to a vertex, h before x and y. Decode reads them in the same order.
            PutF64(buffer, i * 24, e.vertices[i].h);
            PutF64(buffer, i * 24 + 8, e.vertices[i].x);
            PutF64(buffer, i * 24 + 16, e.vertices[i].y);
        }
        Put16(r, rec::PolyCount, static_cast<uint16_t>(n));
        Put32(r, rec::PolyVertices, n ? AddressField(buffer) : 0);
        // The full count, whatever was written. With 10 vertices and room for 4, PolyCount is 4
        // and this is 10, which shows the caller that some were left out.
        Put32(r, rec::HostCount, static_cast<uint32_t>(e.vertices.size()));
        break;
    }
    case type::Body: {
        Vec3 lo, hi;
        if (e.mesh)
            e.mesh->Extent(lo, hi);
        // The mark BodySerial looks for before it trusts the serial next to it.
        Put32(r, rec::BodyMagic, rec::BodyMagicValue);
        Put32(r, rec::BodySerial, static_cast<uint32_t>(e.serial));
        // Lowest corner, then highest, as six doubles in a row: hi.x lands 24 bytes after BodyMin.
        // The placement is not applied to them.
        const double c[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        for (int i = 0; i < 6; ++i)
            PutF64(r, rec::BodyMin + i * 8, c[i]);
        Put32(r, rec::BodyVertexCount, e.mesh ? static_cast<uint32_t>(e.mesh->vertices.size()) : 0);
        Put32(r, rec::BodyTriangleCount, e.mesh ? static_cast<uint32_t>(e.mesh->triangles.size()) : 0);
        break;
    }
    case type::EmbeddedFile:
        PutText(r, rec::EmbeddedWorkingName, rec::EmbeddedWorkingNameSize, e.workingName);
        PutText(r, rec::EmbeddedName, rec::EmbeddedNameSize, e.fileName);
        break;
    default: {
        // Points beyond the record's fixed room are dropped here, whereas Decode refuses a count
        // that is too high.
        size_t n = std::min(e.points.size(), rec::FlatMaxPoints);
        Put32(r, rec::FlatCount, static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            PutF64(r, rec::FlatPoints + i * 16, e.points[i].x);
            PutF64(r, rec::FlatPoints + i * 16 + 8, e.points[i].y);
        }
        PutText(r, rec::FlatText, rec::FlatTextSize, e.text);
        break;
    }
    }
}

bool EntityRecord::Decode(uint16_t t, const uint8_t* data, Entity& out, std::string* why)
{
    // Gives the reason only if the caller wants one, and returns false so that a refusal is a
    // single return statement.
    auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Set before any check, so after a refusal out may be partly filled and should not be used.
    out.type = t;
    // Coordinates must be finite: a drawing file cannot hold anything else. (A NaN bulge is a gap.)
    auto finite = [](std::initializer_list<double> values) {
        for (double v : values)
            if (!std::isfinite(v))
                return false;
        return true;
    };
    switch (t) {
    case type::Line:
        out.points = {{GetF64(data, D(rec::LineX1)), GetF64(data, D(rec::LineY1))},
                      {GetF64(data, D(rec::LineX2)), GetF64(data, D(rec::LineY2))}};
        if (!finite({out.points[0].x, out.points[0].y, out.points[1].x, out.points[1].y}))
            return fail("a line with a coordinate that is not a finite number");
        break;
    case type::Arc:
        out.arc = {GetF64(data, D(rec::ArcCx)), GetF64(data, D(rec::ArcCy)), GetF64(data, D(rec::ArcRadius)),
                   GetF64(data, D(rec::ArcStart)), GetF64(data, D(rec::ArcEnd))};
        if (!finite({out.arc.cx, out.arc.cy, out.arc.radius, out.arc.start, out.arc.end}))
            return fail("an arc with a value that is not a finite number");
        break;
    case type::Polyline: {
        uint16_t n = Get16(data, D(rec::PolyCount));
        const uint8_t* v = AddressOf(Get32(data, D(rec::PolyVertices)));
        // A count of 0 needs no array and gives an empty polyline.
        if (n && !v)
            return fail("polyline without a vertex array");
        out.vertices.resize(n);
        for (uint16_t i = 0; i < n; ++i) {
            PolyVertex& p = out.vertices[i];
            p = {GetF64(v, i * 24u), GetF64(v, i * 24u + 8), GetF64(v, i * 24u + 16)};
            // Only an infinite h is refused; isinf lets a NaN through, which finite would not.
            if (!finite({p.x, p.y}) || std::isinf(p.h))
                return fail("a polyline vertex that is not a finite point");
        }
        break;
    }
    case type::Body:
    case type::EmbeddedFile:
        return fail("bodies and embedded files are not decoded from data");
    default: {
        // The default case also catches types nobody knows, so the type is checked before its data
        // is read as points.
        if (!IsPointListType(t))
            return fail("unknown entity type");
        uint32_t n = Get32(data, D(rec::FlatCount));
        // Checked before the loop, which keeps the reads inside the record's point area.
        if (n > rec::FlatMaxPoints)
            return fail("too many points");
        for (uint32_t i = 0; i < n; ++i) {
            Vec2 p{GetF64(data, D(rec::FlatPoints) + i * 16), GetF64(data, D(rec::FlatPoints) + i * 16 + 8)};
            if (!finite({p.x, p.y}))
                return fail("a point that is not finite");
            // Points are appended, so out must arrive without any.
            out.points.push_back(p);
        }
        // The length is bounded by the field, so a text that fills it without a NUL is taken
        // whole.
        out.text.assign(reinterpret_cast<const char*>(data + D(rec::FlatText)),
                        strnlen(reinterpret_cast<const char*>(data + D(rec::FlatText)), rec::FlatTextSize));
        break;
    }
    }
    return true;
}

uint64_t EntityRecord::BodySerial(const uint8_t* data)
{
    if (Get32(data, D(rec::BodyMagic)) != rec::BodyMagicValue)
        return 0;
    // Only the low 32 bits of the entity's serial, as Fill stored them.
    return Get32(data, D(rec::BodySerial));
}

std::string EntityRecord::Text(uint32_t address, size_t max)
{
    const char* p = AddressOf<const char>(address);
    if (!p)
        return {};
    // Stops at the NUL or after max bytes, whichever comes first: "abc" with max 2 gives "ab".
    return std::string(p, strnlen(p, max));
}

} // namespace ostrana
