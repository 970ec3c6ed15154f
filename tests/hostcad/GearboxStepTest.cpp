// The committed sample STEP assembly is what the generator makes, and it imports as the gearbox:
// sub-assemblies, one bolt part used eight times, one bearing part used four times.
#include "host/cad/CadImport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace ostrana;

namespace {
const std::string Committed = std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox.step";
}

TEST(GearboxStep, CommittedFileIsWhatTheGeneratorMakes)
{
#if defined(__SANITIZE_ADDRESS__)
    // The STEP writer orders colour styles by their addresses, and the sanitizer's allocator lays
    // them out differently: the committed file is the one the plain build makes.
    GTEST_SKIP() << "compared in the plain build only";
#endif
    support::TempFolder folder("ostrana-cad");
    const std::string made = folder.File("gearbox.step");
    const std::string command = std::string(OSTRANA_BIN_DIR) + "/ostrana-samples gearbox-step '" + made + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string fresh = support::TempFolder::Read(made),
                      committed = support::TempFolder::Read(Committed);
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == committed)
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
