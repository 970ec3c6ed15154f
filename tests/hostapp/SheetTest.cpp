// The drawing sheet: hidden lines removed from meshes, balloons placed around the picture, the
// parts list, and the sheet as SVG and PDF (read back as text) from the module's run.
#include "AppTestSupport.h"

#include "host/app/output/OutputExports.h"
#include "host/app/output/OutputOptions.h"
#include "host/app/output/PartList.h"
#include "host/app/output/sheet/Balloons.h"
#include "host/app/output/sheet/LineArt.h"
#include "host/app/output/sheet/SheetLayout.h"
#include "host/core/SampleAssembly.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

using namespace ostrana;
using apptest::AppTest;

namespace {

// Adds up lengths, not segments, so the checks below hold however an edge is cut into pieces when
// parts of it are hidden.
double Length(const std::vector<LineArt::Segment>& segments)
{
    double sum = 0;
    for (const auto& s : segments)
        sum += std::hypot(s[1].x - s[0].x, s[1].y - s[0].y);
    return sum;
}

// The view runs from the given point to the origin with z up, so the point must lie off the z
// axis; otherwise up would be parallel to the line of sight.
Camera Looking(const Vec3& from, double height = 100)
{
    Camera c;
    c.target = {0, 0, 0};
    c.eye = from;
    c.up = {0, 0, 1};
    c.height = height;
    return c;
}

TEST(LineArt, EdgesBehindTheBodiesAreHiddenAndSilhouettesAreDrawn)
{
    // Seen along a cube's diagonal, an edge meets the line of sight at a cosine of 1/sqrt(3), so
    // its picture shrinks by sqrt(1 - 1/3): 10 becomes about 8.165. Nine seen edges then come to
    // about 73.5 and three hidden ones to about 24.5.
    const double side = 10, projected = side * std::sqrt(2.0 / 3.0);
    const MeshPtr cube = MakeBox(side, side, side);
    const Camera iso = Looking({100, -100, 100});
    {
        SCOPED_TRACE("a cube seen from a corner: nine edges seen, three behind it");
        const LineArt art = DrawLineArt({{cube, Mat4::Translation({-5, -5, -5})}}, iso);
        EXPECT_NEAR(Length(art.visible), 9 * projected, 0.03 * 9 * projected);
        EXPECT_NEAR(Length(art.hidden), 3 * projected, 0.05 * 3 * projected);
        ASSERT_TRUE(art.anchors[0].has_value());
        EXPECT_LT(std::hypot(art.anchors[0]->x, art.anchors[0]->y), side / 2)
            << "well inside the cube's picture";
    }
    {
        SCOPED_TRACE("a small cube right behind a large one, seen from the front: nothing of it shows");
        const Camera front = Looking({0, -100, 0});
        // The large box spans x and z from -20 to 20 and y from -5 to 5. The small cube lies at y
        // from 20 to 30, behind it for a camera at y = -100, and is narrower on both sides. The
        // large outline is 4 * 40 = 160 long.
        const LineArt art = DrawLineArt({{MakeBox(40, 10, 40), Mat4::Translation({-20, -5, -20})},
                                         {cube, Mat4::Translation({-5, 20, -5})}},
                                        front);
        EXPECT_GE(Length(art.visible), 160 * 0.98) << "the large one's outline";
        for (const auto& seg : art.visible)
            for (const Vec2& p : seg)
                EXPECT_GT(std::max(std::abs(p.x), std::abs(p.y)), 19.9)
                    << "seen inside the outline: " << p.x << " " << p.y;
        EXPECT_GE(Length(art.hidden), 40 * 0.95) << "the small one's squares";
        EXPECT_TRUE(art.anchors[0].has_value());
        EXPECT_FALSE(art.anchors[1].has_value());
        EXPECT_EQ(art.seenPixels[1], 0u);
    }
    {
        SCOPED_TRACE("a cylinder from the side: its two silhouette lines, though its mantle is smooth");
        // The frame turns the cylinder's axis along x, so it lies from -30 to 30 with radius 10.
        // Two silhouette lines of 60 make the 120 expected below.
        const LineArt art =
            DrawLineArt({{MakeCylinder(10, 60, 48), Mat4::Frame({-30, 0, 0}, {0, 1, 0}, {0, 0, 1})}},
                        Looking({0, -100, 0}));
        double along = 0; // seen length of lines parallel to the axis at the radius
        for (const auto& s : art.visible)
            if (std::abs(s[0].y - s[1].y) < 1e-6 && std::abs(std::abs(s[0].y) - 10) < 0.2)
                along += std::abs(s[1].x - s[0].x);
        EXPECT_NEAR(along, 120, 3);
    }
}

TEST(Balloons, NoneOverlapAndNoLeadersCross)
{
    // A fixed seed repeats the same points from run to run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> within(0, 100);
    auto scattered = [&](int n) {
        std::vector<Vec2> a;
        for (int i = 0; i < n; ++i)
            a.push_back({within(random), within(random)});
        return a;
    };
    std::vector<Vec2> circle, line, cluster;
    // Sixteen steps of 0.39 radians stay just under a full turn, so no point of the circle
    // repeats. The row runs from 5 to 95, and the cluster is 0.15 wide, far less than one balloon
    // spacing.
    for (int i = 0; i < 16; ++i) {
        circle.push_back({50 + 40 * std::cos(i * 0.39), 50 + 40 * std::sin(i * 0.39)});
        line.push_back({5.0 + i * 6, 50});
        cluster.push_back({60 + 0.01 * i, 40});
    }
    const struct {
        const char* name;
        std::vector<Vec2> anchors;
    } cases[] = {{"round", circle},        {"in a row", line},
                 {"at one spot", cluster}, {"scattered", scattered(25)},
                 {"many", scattered(80)},  {"one", {{10, 90}}}};
    const SheetRect around{0, 0, 100, 100};
    const double spacing = 9.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vec2> b = PlaceBalloons(c.anchors, around, 9, spacing);
        ASSERT_EQ(b.size(), c.anchors.size());
        for (size_t i = 0; i < b.size(); ++i) {
            // The comparisons are strict: a centre exactly on the picture's border counts as
            // outside.
            EXPECT_FALSE(b[i].x > around.left && b[i].x < around.right && b[i].y > around.top &&
                         b[i].y < around.bottom)
                << "balloon " << i << " sits on the picture";
            // Starting at i + 1 compares a pair once. The leader runs from anchor i to balloon i,
            // so the result must keep the order of the anchors.
            for (size_t j = i + 1; j < b.size(); ++j) {
                EXPECT_GE(std::hypot(b[i].x - b[j].x, b[i].y - b[j].y), spacing - 1e-6) << i << " and " << j;
                EXPECT_FALSE(SegmentsCross(c.anchors[i], b[i], c.anchors[j], b[j])) << i << " and " << j;
            }
        }
    }
}

TEST(PartList, OneItemPerDistinctPartNumberedAndNamedEvenWithoutNames)
{
    Drawing d;
    SampleAssembly::BuildGrid(d, 10); // unnamed boxes and cylinders
    std::vector<uint64_t> bodies;
    for (const auto& [serial, e] : d.Entities())
        if (e.type == type::Body)
            bodies.push_back(serial);
    std::vector<PartItem> items = ListParts(d, bodies);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Part 1");
    EXPECT_EQ(items[1].name, "Part 2");
    // The grid's ten bodies must be counted once each: five of one part and five of the other.
    EXPECT_EQ(items[0].Quantity() + items[1].Quantity(), 10u);
    EXPECT_EQ(items[0].Quantity(), 5u);

    // Names shared by the instances as whole words; an assembly; CSV quoting.
    const struct {
        // "bolt 1" and "bolt 12" share more letters than "bolt", but the cut falls between words.
        // "gear12" and "gear13" have no whole word in common, so the first name stands. An unnamed
        // instance does not take the name from its part.
        std::vector<std::string> names;
        std::string part;
    } cases[] = {{{"bolt 1", "bolt 2", "bolt 12"}, "bolt"},
                 {{"bearing input left", "bearing output right"}, "bearing"},
                 {{"gear12", "gear13"}, "gear12"},
                 {{"shaft", "shaft"}, "shaft"},
                 {{"cap, \"red\"", ""}, "cap, \"red\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        Drawing named;
        const MeshPtr mesh = MakeBox(1, 1, 1);
        std::vector<uint64_t> serials;
        for (const std::string& n : c.names) {
            // Adding a body gives a handle, while the parts list and the assemblies go by serial,
            // hence the lookup. The bodies share one mesh, which makes them instances of one part.
            const uint32_t h = named.AddBody(mesh, Mat4::Identity(), 1);
            named.Find(h)->name = n;
            serials.push_back(named.Find(h)->serial);
        }
        named.Assemblies().push_back({"rig", {}, {serials}});
        items = ListParts(named, serials);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].name, c.part);
        EXPECT_EQ(items[0].assembly, "rig");
        EXPECT_EQ(items[0].Quantity(), c.names.size());
    }
    // This uses the items left by the last case, so that case must stay last. Its name holds a
    // comma and quotes: the field is quoted and its inner quotes are doubled.
    EXPECT_EQ(PartsCsv(items), "Item,Name,Quantity,Assembly\r\n1,\"cap, \"\"red\"\"\",2,rig\r\n");
}

} // namespace
