// The plan on the test assemblies: it passes the proof in both kinds of run, the part that stays
// does not move, instances share a level, and no body travels through one still in its way.
#include "TestAssemblies.h"
#include "splinta/engine/autoexplode/ExplodePlanner.h"
#include "splinta/engine/autoexplode/ExplodeProof.h"

#include <gtest/gtest.h>

#include <map>

using namespace autoexplode_test;
using ostrana::MakeBox;
using ostrana::Mat4;

namespace {

// One vector per body in the plan's order, which is how the proof matches displacements to the
// scene's bodies and to the levels.
std::vector<PlanVector> Displacements(const Plan_t& plan)
{
    std::vector<PlanVector> d;
    for (const PlannedBody_t& b : plan.bodies)
        d.push_back(b.displacement);
    return d;
}

// PlanBodies keeps the order of the parts, so the index found here also addresses the body in the
// scene and in the plan. The first part with the name wins, and -1 means there is none.
int IndexOf(const std::vector<Part>& parts, const std::string& name)
{
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Text for failure messages: one entry for each clash, with its moment, and one for each pair left
// too close, with its distance. It is empty when the proof has neither.
std::string Describe(const CPlanningScene& scene, const ProofResult_t& proof)
{
    std::string s;
    for (const auto& c : proof.clashes)
        s += scene.Body(c.a).name + " into " + scene.Body(c.b).name + " at moment " +
             std::to_string(c.moment) + "; ";
    for (const auto& t : proof.tooClose)
        s += scene.Body(t.a).name + " and " + scene.Body(t.b).name + " only " + std::to_string(t.distance) +
             " apart; ";
    return s;
}

struct AssemblyCase {
    const char* what;
    std::vector<Part> parts;
    PlanOptions_t options;
    const char* base; // the part that must stay
};

} // namespace

TEST(ExplodePlanner, TestAssembliesComeApartCleanly)
{
    PlanOptions_t unitsFirst;
    unitsFirst.unitsFirst = true;
    PlanOptions_t principal;
    principal.principalAxes = true;
    PlanOptions_t pickedBase;
    const std::vector<Part> motor = MotorStack();
    // Names the part that stays instead of leaving the choice to the planner, which is expected to
    // keep the housing in the other motor cases.
    pickedBase.base = IndexOf(motor, "shaft");
    const std::vector<AssemblyCase> cases = {
        {"plate, brackets, bolts, nuts and rod, body by body", BracketAssembly(), {}, "plate"},
        {"the same with sub-assemblies as units first", BracketAssembly(), unitsFirst, "plate"},
        {"the motor stack", motor, {}, "housing"},
        {"the motor stack with principal axes too", motor, principal, "housing"},
        {"the motor stack around its shaft", motor, pickedBase, "shaft"},
    };
    for (const AssemblyCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPlanningScene scene(PlanBodies(c.parts));
        const Plan_t plan = PlanExplosion(scene, c.options);
        ASSERT_FALSE(plan.cancelled);
        const int base = IndexOf(c.parts, c.base);
        EXPECT_EQ(plan.base, base);
        // Compared with exactly zero, because the part that stays must not move at all, not even
        // by a rounding error.
        EXPECT_EQ(plan.bodies[base].displacement.norm(), 0.0);
        EXPECT_TRUE(plan.stuck.empty())
            << scene.Body(plan.stuck.empty() ? 0 : plan.stuck[0]).name << " stuck";
        EXPECT_TRUE(plan.restOverlaps.empty());
        const std::vector<int> levels = plan.LevelRanks();
        for (size_t i = 0; i < c.parts.size(); ++i) {
            if (static_cast<int>(i) != base) {
                // The factor leaves room for rounding where a body moves by just the gap.
                EXPECT_GT(plan.bodies[i].displacement.norm(), plan.gap * 0.999)
                    << c.parts[i].name << " stays";
            }
        }
        // Instances of one part (one mesh) share a level.
        std::map<const ostrana::Mesh*, int> levelOfPart;
        // Parts deeper in the assembly tree are left out, because they may travel with their own
        // sub-assembly. In the bracket assembly this skips the brackets and bushings but still
        // compares the four bolts and the four nuts.
        for (size_t i = 0; i < c.parts.size(); ++i)
            if (static_cast<int>(i) != base && c.parts[i].path.size() <= 1) {
                // The first instance met records its level and is compared with itself; later ones
                // with the same mesh are compared with that record.
                auto [it, added] = levelOfPart.try_emplace(c.parts[i].mesh.get(), levels[i]);
                EXPECT_EQ(it->second, levels[i]) << c.parts[i].name << " apart from its fellow instances";
            }
        // The same displacements and levels must hold in both modes, since bodies that clear each
        // other one level at a time may still collide when all move at once.
        for (RunMode_t mode : {RunMode_t::Simultaneous, RunMode_t::Steps}) {
            const ProofResult_t proof = ProveRun(scene, Displacements(plan), levels, mode, plan.gap);
            EXPECT_TRUE(proof.Passed())
                << (mode == RunMode_t::Steps ? "steps: " : "simultaneous: ") << Describe(scene, proof);
            // Keeps the proof from passing on nothing: if no contacts were found, no pair would
            // have to end up apart. The motor stack has 17 parts, so at least 9 touching pairs are
            // needed.
            EXPECT_GT(proof.touchingPairs, c.parts.size() / 2) << "the assembly's parts touch";
        }
    }
}

// The box is 50 wide with walls of 10, so its cavity runs from 10 to 40 on each axis. The cube
// spans 15 to 35, which leaves 5 free all round: it touches nothing, yet each straight way out
// meets a wall.
TEST(ExplodePlanner, BodiesNoStraightMoveFreesStayAndAreReported)
{
    // A cube shut in a hollow box (walls of one cell all round), and a lid lying on the box.
    const std::vector<Part> parts = {
        {"box",
         CellMesh(5, 5, 5, 10, [](int x, int y, int z) { return x % 4 == 0 || y % 4 == 0 || z % 4 == 0; }),
         Mat4::Translation({0, 0, 0}),
         {}},
        {"inner cube", MakeBox(20, 20, 20), Mat4::Translation({15, 15, 15}), {}},
        {"lid", MakeBox(50, 50, 5), Mat4::Translation({0, 0, 50}), {}},
    };
    CPlanningScene scene(PlanBodies(parts));
    const Plan_t plan = PlanExplosion(scene, {});
    ASSERT_EQ(plan.stuck, std::vector<size_t>{1});
    EXPECT_TRUE(plan.bodies[1].stuck);
    EXPECT_EQ(plan.bodies[1].displacement.norm(), 0.0);
    EXPECT_EQ(plan.base, 0);
    EXPECT_GT(plan.bodies[2].displacement.z(), 0.0) << "the lid still comes off";
    const ProofResult_t proof =
        ProveRun(scene, Displacements(plan), plan.LevelRanks(), RunMode_t::Simultaneous, plan.gap);
    // The run passes although the cube is still enclosed: it neither moves nor touched the box, so
    // it causes no clash and owes no gap.
    EXPECT_TRUE(proof.Passed()) << Describe(scene, proof);
}

TEST(ExplodePlanner, NoBodyTravelsThroughOneStillInItsWay)
{
    const std::vector<Part> parts = MotorStack();
    CPlanningScene scene(PlanBodies(parts));
    const Plan_t plan = PlanExplosion(scene, {});
    // Built on the plan's own directions, so that the direction of each planned move can be found
    // again among the graph's frames.
    CBlockingGraph graph(scene, plan.directions);
    ASSERT_TRUE(graph.Build({}));
    const std::vector<int> levels = plan.LevelRanks();
    for (size_t i = 0; i < parts.size(); ++i) {
        // A negative level marks a body that does not move, so it has no direction to look up.
        if (levels[i] < 0)
            continue;
        const PlanVector d = plan.bodies[i].displacement.normalized();
        for (size_t k = 0; k < graph.DirectionCount(); ++k) {
            // Keeps only the frame that points the way the body moves. The dot product of unit
            // vectors is 1 for the same direction, 0 for a perpendicular one and -1 for the
            // opposite, and the margin absorbs rounding.
            if (graph.Frame(k).d.dot(d) < 1 - 1e-9)
                continue;
            // Whatever is in its way came off before it (instances of one part may come off with it).
            for (uint32_t j : graph.Blockers(k, i)) {
                const bool instances = parts[i].mesh == parts[j].mesh;
                // A blocker with a negative level fails this check too: a body that stays put
                // would still be in the way when the other one moves.
                EXPECT_TRUE(levels[j] >= 0 &&
                            (levels[j] < levels[i] || (instances && levels[j] == levels[i])))
                    << parts[i].name << " passes " << parts[j].name;
            }
        }
    }
}

TEST(ExplodePlanner, StopsWhenAsked)
{
    CPlanningScene scene(PlanBodies(MotorStack()));
    // The callback refuses at its first call, and the plan must then say that it was cancelled.
    EXPECT_TRUE(PlanExplosion(scene, {}, [](double) { return false; }).cancelled);
}
