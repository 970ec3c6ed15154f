#include "host/core/SampleAssembly.h"

#include <cmath>

namespace ostrana {

namespace {
constexpr double Pi = 3.14159265358979323846;

// Axis of a cylinder mesh (local z) along world x, starting at origin.
Mat4 AlongX(const Vec3& origin)
{
    return Mat4::Frame(origin, {0, 1, 0}, {0, 0, 1});
}
} // namespace

std::vector<SampleAssembly::Part> SampleAssembly::BuildGearbox(Drawing& d)
{
    std::vector<Part> parts;
    auto add = [&](const std::string& name, uint32_t h) {
        d.Find(h)->name = name;
        parts.push_back({name, h});
        return h;
    };
    // Housing: split at the shaft height z = 120, 300 long (x), 260 deep (y).
    add("housing lower", d.AddBody(MakeBox(300, 260, 120), Mat4::Translation({-150, -130, 0}), 8));
    add("housing upper", d.AddBody(MakeBox(300, 260, 80), Mat4::Translation({-150, -130, 120}), 9));
    // Shafts along x at y = -47 (input) and y = 47 (output); the gears' pitch radii add up to 94.
    add("input shaft", d.AddBody(MakeCylinder(15, 400, 24), AlongX({-200, -47, 120}), 4));
    add("output shaft", d.AddBody(MakeCylinder(18, 360, 24), AlongX({-180, 47, 120}), 4));
    add("pinion", d.AddBody(MakeGear(14, 30, 38, 30, 15), AlongX({-15, -47, 120}), 1));
    add("wheel", d.AddBody(MakeGear(26, 56, 64, 30, 18), AlongX({-15, 47, 120}), 1));
    MeshPtr bearing = MakeCylinder(34, 20, 32, 18);
    const double bearingX[2] = {-160, 140};
    const double shaftY[2] = {-47, 47};
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 2; ++k)
            add(std::string("bearing ") + (s ? "output " : "input ") + (k ? "right" : "left"),
                d.AddBody(bearing, AlongX({bearingX[k], shaftY[s], 120}), 5));
    add("cover", d.AddBody(MakeBox(300, 260, 10), Mat4::Translation({-150, -130, 200}), 3));
    MeshPtr bolt = MakeBolt(5, 60, 9, 8);
    const double boltX[4] = {-135, -45, 45, 135};
    const double boltY[2] = {-115, 115};
    int n = 0;
    for (double y : boltY)
        for (double x : boltX)
            add("bolt " + std::to_string(++n), d.AddBody(bolt, Mat4::Translation({x, y, 210}), 6));

    // Annotation on the cover's top face (local origin at its corner).
    Mat4 top = Mat4::Frame({-150, -130, 210}, {1, 0, 0}, {0, 1, 0});
    add("cover outline front", d.AddLine({10, 10}, {290, 10}, top));
    add("cover outline back", d.AddLine({10, 250}, {290, 250}, top));
    add("cover arc", d.AddArc({150, 130, 60, 0, Pi}, top));
    add("cover text", d.AddFlat(type::Text, {{110, 40}}, top, "GEARBOX GX-2"));
    // Front face (y = -130, facing -y): the shaft height and the housing's length.
    Mat4 front = Mat4::Frame({-150, -130, 0}, {1, 0, 0}, {0, 0, 1});
    add("shaft centre line", d.AddFlat(type::CentreLine, {{-20, 120}, {320, 120}}, front));
    add("length dimension", d.AddFlat(type::Dimension, {{0, 0}, {300, 0}, {150, -20}}, front));
    // Right face (x = 150, facing +x): circles around the shaft ends.
    Mat4 right = Mat4::Frame({150, 0, 0}, {0, 1, 0}, {0, 0, 1});
    add("input bore mark", d.AddFlat(type::Circle, {{-47, 120}, {-47 + 34, 120}}, right));
    add("output bore mark", d.AddFlat(type::Circle, {{47, 120}, {47 + 34, 120}}, right));
    // A path for the output shaft: out along x, then up and back over the housing, with arcs.
    Mat4 pathPlane = Mat4::Frame({0, 47, 0}, {1, 0, 0}, {0, 0, 1});
    add("output shaft path",
        d.AddPolyline(
            {{0, 180, 120}, {0, 300, 120}, {-35, 380, 200}, {0, 380, 320}, {25, 260, 400}, {0, 0, 400}},
            pathPlane, 2));
    return parts;
}

std::unique_ptr<Drawing> SampleAssembly::Gearbox()
{
    auto d = std::make_unique<Drawing>();
    BuildGearbox(*d);
    return d;
}

void SampleAssembly::BuildGrid(Drawing& d, size_t bodies)
{
    MeshPtr box = MakeBox(20, 20, 20);
    MeshPtr cylinder = MakeCylinder(10, 20, 16);
    const size_t side = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(bodies))));
    for (size_t i = 0; i < bodies; ++i) {
        double x = static_cast<double>(i % side) * 30, y = static_cast<double>(i / side) * 30;
        if (i % 2)
            d.AddBody(cylinder, Mat4::Translation({x + 10, y + 10, 0}), static_cast<uint8_t>(10 + i % 240));
        else
            d.AddBody(box, Mat4::Translation({x, y, 0}), static_cast<uint8_t>(10 + i % 240));
        if (i % 10 == 0)
            d.AddLine({0, 0}, {20, 20}, Mat4::Translation({x, y, 20}));
    }
}

std::unique_ptr<Drawing> SampleAssembly::Grid(size_t bodies)
{
    auto d = std::make_unique<Drawing>();
    BuildGrid(*d, bodies);
    return d;
}

} // namespace ostrana
