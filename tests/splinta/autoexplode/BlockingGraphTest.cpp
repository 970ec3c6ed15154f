// Which bodies block which along each world direction, on fixtures where the answer is plain.
#include "TestAssemblies.h"
#include "splinta/engine/autoexplode/ExplodePlanner.h"

#include <gtest/gtest.h>

using namespace autoexplode_test;
using ostrana::MakeBox;
using ostrana::MakeCylinder;
using ostrana::Mat4;

namespace {

// Frames of the world directions, in CandidateDirections' order.
enum Dir { PlusZ, MinusZ, PlusX, MinusX, PlusY, MinusY };
// Opposite directions sit next to each other, an even index and the odd one after it, so flipping
// the lowest bit of an index turns a direction round: 2 (+X) becomes 3 (-X) and back. The test
// relies on this pairing to look at a motion from the other body's side.
const char* const DirName[] = {"+Z", "-Z", "+X", "-X", "+Y", "-Y"};

// Body 0 is the first part listed and body 1 the second, so swapping the two parts of a case also
// swaps which body moves.
struct BlockingCase {
    const char* what;
    std::vector<Part> parts;
    // For body 0 moving along each direction: is it blocked by body 1?
    std::array<bool, 6> blocked;
    // Set only where the solids share volume before anything moves. A case that leaves it out also
    // asserts that the pair is not reported as overlapping.
    bool overlapAtRest = false;
};

} // namespace

TEST(BlockingGraph, TellsBlockingFromRestingContact)
{
    // In the case with the gap, the boxes are offset by 2 in y and 3 in z, so seen along x they
    // still share an area of 8 by 7. That makes the far box a blocker although 290 of free space
    // lie between them.
    const std::vector<BlockingCase> cases = {
        {"a box resting on another slides off sideways and lifts off, but cannot go down",
         {{"top", MakeBox(10, 10, 10), Mat4::Translation({0, 0, 10}), {}},
          {"bottom", MakeBox(10, 10, 10), Mat4::Translation({0, 0, 0}), {}}},
         {false, true, false, false, false, false}},
        {"a peg in a bore of its own radius leaves only along the bore",
         {{"peg", MakeCylinder(5, 20, 32), Mat4::Translation({0, 0, 0}), {}},
          {"tube", MakeCylinder(10, 20, 32, 5), Mat4::Translation({0, 0, 0}), {}}},
         {false, false, true, true, true, true}},
        {"a big plate under a small cube is blocked upwards, though the cube lies within one face",
         {{"plate", MakeBox(1000, 1000, 10), Mat4::Translation({0, 0, 0}), {}},
          {"cube", MakeBox(10, 10, 10), Mat4::Translation({500, 500, 10}), {}}},
         {true, false, false, false, false, false}},
        {"a small cube on a big plate is blocked downwards only",
         {{"cube", MakeBox(10, 10, 10), Mat4::Translation({500, 500, 10}), {}},
          {"plate", MakeBox(1000, 1000, 10), Mat4::Translation({0, 0, 0}), {}}},
         {false, true, false, false, false, false}},
        {"a box far away along x blocks the move towards it, across a gap",
         {{"near", MakeBox(10, 10, 10), Mat4::Translation({0, 0, 0}), {}},
          {"far", MakeBox(10, 10, 10), Mat4::Translation({300, 2, 3}), {}}},
         {false, false, true, false, false, false}},
        {"boxes that overlap at rest are listed and block nothing",
         {{"a", MakeBox(10, 10, 10), Mat4::Translation({0, 0, 0}), {}},
          {"b", MakeBox(10, 10, 10), Mat4::Translation({5, 5, 5}), {}}},
         {false, false, false, false, false, false},
         true},
    };
    for (const BlockingCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPlanningScene scene(PlanBodies(c.parts));
        CBlockingGraph graph(scene, CandidateDirections(scene, false));
        // An empty callback means the build is never asked to stop. The blocker lists are read
        // only after a completed build, hence the assertion.
        ASSERT_TRUE(graph.Build({}));
        for (int k = 0; k < 6; ++k) {
            const auto& blockers = graph.Blockers(k, 0);
            const bool blocked = std::find(blockers.begin(), blockers.end(), 1u) != blockers.end();
            EXPECT_EQ(blocked, c.blocked[k]) << "body 0 moving " << DirName[k];
            // The same relative motion seen from the other body.
            const auto& back = graph.Blockers(k ^ 1, 1);
            // Body 0 moving up against body 1 is the same as body 1 moving down against body 0, so
            // the answer for k must match the answer for k ^ 1 with the bodies exchanged.
            EXPECT_EQ(std::find(back.begin(), back.end(), 0u) != back.end(), c.blocked[k])
                << "body 1 moving against " << DirName[k];
        }
        EXPECT_EQ(graph.OverlapsAtRest(0, 1), c.overlapAtRest);
    }
}

TEST(BlockingGraph, StopsWhenProgressSaysSo)
{
    CPlanningScene scene(PlanBodies(MotorStack()));
    CBlockingGraph graph(scene, CandidateDirections(scene, false));
    // Starts below any real progress value, so the later check that it is at least 0 also proves
    // the callback was called.
    double asked = -1;
    EXPECT_FALSE(graph.Build([&](double done) {
        asked = done;
        return false;
    }));
    EXPECT_GE(asked, 0.0);
    EXPECT_TRUE(graph.Build({})) << "a graph stopped once builds when asked again";
}
