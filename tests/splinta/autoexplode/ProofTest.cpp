// The proof finds what is wrong with a run: bodies moved into each other, bodies that touched and
// are not apart by the gap at the end, and the difference between moving together and level by level.
#include "TestAssemblies.h"
#include "splinta/engine/autoexplode/ExplodeProof.h"

#include <gtest/gtest.h>

using namespace autoexplode_test;
using ostrana::MakeBox;
using ostrana::Mat4;

namespace {

struct ProofCase {
    const char* what;
    std::vector<Part> parts;
    std::vector<PlanVector> displacements;
    std::vector<int> levels;
    RunMode_t mode;
    double gap;
    bool clash;
    bool tooClose;
};

// A slider in a channel along x, and a lid over both: the lid slides off along x (level 0), then
// the slider lifts out (level 1).
std::vector<Part> Channel()
{
    return {
        {"channel",
         CellMesh(3, 1, 2, 10, [](int x, int, int z) { return z == 0 || x != 1; }),
         Mat4::Translation({0, 0, 0}),
         {}},
        {"slider", MakeBox(10, 10, 10), Mat4::Translation({10, 0, 10}), {}},
        {"lid", MakeBox(30, 10, 5), Mat4::Translation({0, 0, 20}), {}},
    };
}

} // namespace

TEST(ExplodeProof, FindsWhatIsWrongWithARun)
{
    const std::vector<Part> stack = {
        {"bottom", MakeBox(10, 10, 10), Mat4::Translation({0, 0, 0}), {}},
        {"top", MakeBox(10, 10, 10), Mat4::Translation({0, 0, 10}), {}},
    };
    const std::vector<Part> apart = {
        {"left", MakeBox(10, 10, 10), Mat4::Translation({0, 0, 0}), {}},
        {"right", MakeBox(10, 10, 10), Mat4::Translation({50, 0, 0}), {}},
    };
    const PlanVector none = PlanVector::Zero();
    const std::vector<ProofCase> cases = {
        {"lifting the top box clear",
         stack,
         {none, {0, 0, 15}},
         {-1, 0},
         RunMode_t::Simultaneous,
         5,
         false,
         false},
        {"lifting it less than the gap",
         stack,
         {none, {0, 0, 3}},
         {-1, 0},
         RunMode_t::Simultaneous,
         5,
         false,
         true},
        {"pushing it down into the bottom box",
         stack,
         {none, {0, 0, -5}},
         {-1, 0},
         RunMode_t::Simultaneous,
         5,
         true,
         true},
        {"sliding it off sideways", stack, {none, {20, 0, 0}}, {-1, 0}, RunMode_t::Steps, 5, false, false},
        {"moving a box through another that did not touch it",
         apart,
         {{100, 0, 0}, none},
         {0, -1},
         RunMode_t::Simultaneous,
         5,
         true,
         false},
        {"both lifting off the channel together",
         Channel(),
         {none, {0, 0, 30}, {0, 0, 40}},
         {-1, 1, 0},
         RunMode_t::Simultaneous,
         2,
         false,
         false},
        {"the lid sliding off while the slider lifts",
         Channel(),
         {none, {0, 0, 30}, {40, 0, 0}},
         {-1, 1, 0},
         RunMode_t::Simultaneous,
         2,
         true,
         false},
        {"the lid sliding off first, then the slider lifting",
         Channel(),
         {none, {0, 0, 30}, {40, 0, 0}},
         {-1, 1, 0},
         RunMode_t::Steps,
         2,
         false,
         false},
    };
    for (const ProofCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPlanningScene scene(PlanBodies(c.parts));
        const ProofResult_t proof = ProveRun(scene, c.displacements, c.levels, c.mode, c.gap);
        EXPECT_EQ(!proof.clashes.empty(), c.clash);
        EXPECT_EQ(!proof.tooClose.empty(), c.tooClose);
        EXPECT_EQ(proof.Passed(), !c.clash && !c.tooClose);
        EXPECT_EQ(proof.restOverlaps, 0u);
    }
}

TEST(ExplodeProof, StepsMoveLevelAfterLevel)
{
    const PlanVector d(0, 0, 10);
    // Three levels share the run: level 1 waits for the first third, then moves in the second.
    EXPECT_EQ(RunOffset(d, 1, 3, RunMode_t::Steps, 100.0 / 3), PlanVector::Zero());
    EXPECT_NEAR(RunOffset(d, 1, 3, RunMode_t::Steps, 50).z(), 5.0, 1e-12);
    EXPECT_EQ(RunOffset(d, 1, 3, RunMode_t::Steps, 80), d);
    EXPECT_NEAR(RunOffset(d, 1, 3, RunMode_t::Simultaneous, 50).z(), 5.0, 1e-12);
    EXPECT_EQ(RunOffset(d, -1, 3, RunMode_t::Simultaneous, 100), PlanVector::Zero());
}
