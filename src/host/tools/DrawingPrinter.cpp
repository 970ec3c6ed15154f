/*
 * Writes a drawing as readable text: a heading, a line for each entity with its application data
 * below, then embedded files, layouts and, if present, the assembly tree. Print sets the order,
 * Geometry words the part that depends on the entity type, and PrintNode walks the tree. Names and
 * texts stored in the drawing pass through AnsiToUtf8 on the way out, while the drawing's file
 * name is written as it is.
 */
#include "host/tools/DrawingPrinter.h"

#include "host/core/CodePage.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace ostrana {

namespace {

// The attribute has the compiler check the arguments against the format string; it stands on a
// separate declaration.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...)
{
    // Results are cut at 511 bytes, so text of unknown length, such as names or Hex output, is
    // joined on outside Format.
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

std::string Point(const Vec3& p)
{
    return Format("(%.3f, %.3f, %.3f)", p.x, p.y, p.z);
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    // Two digits a byte, with no separator: 10 and 255 give "0aff".
    for (uint8_t b : bytes)
        s += Format("%02x", b);
    return s;
}

std::string Geometry(const Entity& e)
{
    switch (e.type) {
    case type::Body: {
        Vec3 lo, hi;
        if (e.mesh)
            e.mesh->Extent(lo, hi);
        // Each corner of the mesh's own extent is moved by the placement. After a rotation these
        // are opposite corners of the turned box, not the lowest and highest world coordinates.
        return "extent " + Point(e.placement.Apply(lo)) + " - " + Point(e.placement.Apply(hi)) +
               Format(", %zu triangles", e.mesh ? e.mesh->triangles.size() : size_t{0});
    }
    case type::Arc:
        // Only the centre is moved by the placement; radius and angles are printed as stored.
        return "centre " + Point(e.placement.Apply(Vec2{e.arc.cx, e.arc.cy})) +
               Format(", radius %.3f, %.4f to %.4f rad", e.arc.radius, e.arc.start, e.arc.end);
    case type::Polyline:
        return Format("%zu vertices, from ", e.vertices.size()) + Point(e.WorldReference());
    case type::EmbeddedFile:
        return "\"" + AnsiToUtf8(e.fileName) + Format("\", %zu bytes", e.content.size());
    default: {
        std::string s = Format("%zu points, at ", e.points.size()) + Point(e.WorldReference());
        if (!e.text.empty())
            s += ", \"" + AnsiToUtf8(e.text) + "\"";
        return s;
    }
    }
}

void PrintNode(const Drawing& d, const AssemblyNode& n, int depth, std::ostream& out)
{
    size_t shaped = 0;
    const std::vector<uint32_t> bodies = d.BodyHandles(n);
    // The comparison adds 1 or 0, so three bodies of which two have a shape print as "3 bodies, 2
    // with exact shapes". Each handle must belong to an entity of d.
    for (uint32_t h : bodies)
        shaped += d.Find(h)->shape != nullptr;
    out << std::string(2 * depth, ' ') << AnsiToUtf8(n.name) << ": " << bodies.size() << " bodies, " << shaped
        << " with exact shapes\n";
    // Children follow their parent, two spaces further in.
    for (const AssemblyNode& c : n.children)
        PrintNode(d, c, depth + 1, out);
}

} // namespace

void DrawingPrinter::Print(const Drawing& d, std::ostream& out)
{
    out << "drawing " << (d.FileName().empty() ? "(unnamed)" : d.FileName()) << ": " << d.Count()
        << " entities\n";
    size_t index = 0;
    // The index is a running number from 0 in the order of the container, not the serial.
    for (auto& [serial, e] : d.Entities()) {
        out << Format("%5zu  %-15s handle 0x%08" PRIX32 "  colour %3u  ", index++, TypeName(e.type).c_str(),
                      e.handle, e.Colour());
        if (!e.name.empty())
            out << "[" << AnsiToUtf8(e.name) << "] ";
        out << Geometry(e);
        if (!e.visible)
            out << "  (hidden)";
        out << "\n";
        for (const AppRecord& a : e.appData)
            out << "       application data " << AnsiToUtf8(a.application)
                << Format(" tag 0x%08" PRIX32 ": ", a.tag) << Hex(a.data) << "\n";
    }
    out << "embedded files:";
    // The heading has no line end yet: each file starts its own line, and any decides whether the
    // list closes with a line end or with " none".
    bool any = false;
    for (auto& [serial, e] : d.Entities())
        if (e.type == type::EmbeddedFile) {
            out << "\n  " << AnsiToUtf8(e.fileName) << "  " << e.content.size() << " bytes";
            any = true;
        }
    out << (any ? "\n" : " none\n");
    out << "layouts:\n";
    for (const ViewLayout& l : d.Layouts()) {
        // The current layout is recognised by address, not by name, so l must stay a reference; a
        // copy would never match.
        out << "  " << AnsiToUtf8(l.name) << (&l == &d.CurrentLayout() ? " (current)" : "") << ": "
            << l.views.size() << " views\n";
        for (const WorkView& v : l.views)
            out << "    " << AnsiToUtf8(v.name)
                << Format("  rectangle (%.1f, %.1f) - (%.1f, %.1f), %zu entities pictured\n", v.rectangle[0],
                          v.rectangle[1], v.rectangle[2], v.rectangle[3], v.snapshot.size());
    }
    // Imported files only: the assembly tree.
    if (!d.Assemblies().empty()) {
        out << "assemblies:\n";
        for (const AssemblyNode& n : d.Assemblies())
            PrintNode(d, n, 1, out);
    }
}

} // namespace ostrana
