// The committed sample STEP assembly holds what the generator makes, and it imports as the gearbox:
// sub-assemblies, one bolt part used eight times, one bearing part used four times.
#include "host/cad/CadImport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>

using namespace ostrana;

namespace {
const std::string Committed = std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox.step";

// What a STEP assembly holds, as its import sees it: the tree's names, and per body its name,
// colour, part, placement and its part's mesh (triangles, extent), to the micrometre. The writer's
// order of colour styles and entity numbers, which follow the allocator, are left out.
std::string Content(const std::string& path)
{
    cad::ImportedFile file;
    std::string error;
    if (cad::ReadCadFile(path, {}, {}, file, &error) != cad::ReadResult::Read)
        return "not read: " + error;
    std::ostringstream out;
    out << std::fixed << std::setprecision(3);
    std::function<void(const AssemblyNode&, int)> tree = [&](const AssemblyNode& n, int depth) {
        out << std::string(depth * 2, ' ') << n.name << " [";
        for (uint64_t b : n.bodies)
            out << ' ' << b;
        out << " ]\n";
        for (const AssemblyNode& c : n.children)
            tree(c, depth + 1);
    };
    tree(file.tree, 0);
    for (const cad::ImportedBody& b : file.bodies) {
        out << b.name << " colour " << int(b.colour) << " part " << b.part << " placement";
        for (const auto& row : b.placement.m)
            for (double v : row)
                out << ' ' << v;
        const cad::ImportedPart& p = file.parts.at(b.part);
        Vec3 lo, hi;
        p.mesh->Extent(lo, hi);
        out << " | " << p.name << ": " << p.mesh->triangles.size() << " triangles, " << lo.x << ' ' << lo.y
            << ' ' << lo.z << " to " << hi.x << ' ' << hi.y << ' ' << hi.z << '\n';
    }
    return out.str();
}
} // namespace

TEST(GearboxStep, CommittedFileHoldsWhatTheGeneratorMakes)
{
    support::TempFolder folder("ostrana-cad");
    const std::string made = folder.File("gearbox.step");
    const std::string command = std::string(OSTRANA_BIN_DIR) + "/ostrana-samples gearbox-step '" + made + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string fresh = Content(made);
    ASSERT_NE(fresh.find(" triangles"), std::string::npos) << fresh;
    EXPECT_EQ(fresh, Content(Committed))
        << "samples/gearbox.step is out of date: build the target gearbox-step-sample";
}

TEST(GearboxStep, ImportsAsSubAssembliesWithSharedParts)
{
    cad::ImportedFile file;
    std::string error;
    ASSERT_EQ(cad::ReadCadFile(Committed, {}, {}, file, &error), cad::ReadResult::Read) << error;
    EXPECT_TRUE(file.failedParts.empty());
    EXPECT_EQ(file.bodies.size(), 18u);
    std::map<std::string, std::map<size_t, int>> partsByStem; // "bolt" -> part -> instances
    for (const cad::ImportedBody& b : file.bodies)
        ++partsByStem[b.name.substr(0, b.name.find(' '))][b.part];
    ASSERT_EQ(partsByStem["bolt"].size(), 1u) << "the eight bolts are one part";
    EXPECT_EQ(partsByStem["bolt"].begin()->second, 8);
    ASSERT_EQ(partsByStem["bearing"].size(), 1u);
    EXPECT_EQ(partsByStem["bearing"].begin()->second, 4);
    for (const cad::ImportedPart& p : file.parts)
        EXPECT_TRUE(p.shape) << p.name;

    EXPECT_EQ(file.tree.name, "gearbox");
    ASSERT_EQ(file.tree.children.size(), 3u);
    EXPECT_EQ(file.tree.children[0].name, "housing");
    EXPECT_EQ(file.tree.children[0].bodies.size(), 10u);
    EXPECT_EQ(file.tree.children[1].name, "input shaft assembly");
    EXPECT_EQ(file.tree.children[2].bodies.size(), 4u);
    // The housing is filleted, hollow and bored: far more than a box's twelve triangles.
    EXPECT_GT(file.parts[file.bodies[0].part].mesh->triangles.size(), 500u);
}
