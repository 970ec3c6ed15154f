/*
 * Checks how percentages are spread over the entities of an axis and how entities are ordered by
 * them. Bodies of known extent are attached at 50, AssignPercentages runs, and the values are read
 * back in attach order. Other tests call the comparison functions directly, where nearly equal
 * values must count as a tie. The sorting tests build their entities from plain numbers and need
 * no drawing.
 */
#include "EngineFixture.h"

#include "splinta/engine/AutoPercentages.h"

#include <vector>

namespace {

using ostrana::Vec3;

class AutoPercentagesTest : public EngineTest {
protected:
    // A body whose extent runs from low to high.
    uint32_t AddExtent(Vec3 low, Vec3 high)
    {
        // The box starts with its low corner at the origin, so moving it by low makes it end at
        // high. Equal coordinates give a side of length 0.
        return Drawing().AddBody(ostrana::MakeBox(high.x - low.x, high.y - low.y, high.z - low.z),
                                 ostrana::Mat4::Translation(low));
    }
    std::vector<double> Percentages(const CExplodeAxis& axis) const
    {
        std::vector<double> result;
        for (const CExplodingEntity& e : axis.m_entities)
            result.push_back(e.m_percentage);
        return result;
    }
};

TEST_P(AutoPercentagesTest, SpreadsPercentagesOverTheDistinctLevels)
{
    struct Span {
        double from, to; // along x
    };
    // Path axes measure along their first segment: along x, and against x.
    const std::vector<PolyVertex_t> alongX = {{0, 0, 0}, {0, 3, 0}, {0, 3, 8}};
    // The second and third numbers are x and y, so the first segment runs from x = 5 down to 1.
    // Measured that way {20, 40} reaches -20 at most, {5, 30} -5 and {0, 10} 0, hence 0, 100, 50
    // in body order.
    const std::vector<PolyVertex_t> againstX = {{0, 5, 0}, {0, 1, 0}};
    const struct {
        const char* name;
        std::vector<Span> bodies;
        double start, end;
        // In the order of bodies. Three levels from 0 to 100 make a step of 50, so far ends 40, 10
        // and 30 give 100, 0 and 50.
        std::vector<double> expected;
        const std::vector<PolyVertex_t>* path; // null: kind "Axis" along (2, 0, 0)
    } cases[] = {
        {"two levels", {{0, 10}, {20, 40}, {20, 40}}, 50, 100, {50, 100, 100}, nullptr},
        {"three levels", {{20, 40}, {0, 10}, {5, 30}}, 0, 100, {100, 0, 50}, nullptr},
        {"negative side first", {{5, 10}, {-30, -20}}, 0, 100, {100, 0}, nullptr},
        {"equal within the tolerance",
         {{0, 10}, {0.00005, 10.00005}, {1, 12}},
         10,
         20,
         {10, 10, 20},
         nullptr},
        {"start above end", {{0, 10}, {5, 30}, {20, 40}}, 100, 0, {100, 50, 0}, nullptr},
        {"one level changes nothing", {{0, 10}, {0, 10}}, 0, 100, {50, 50}, nullptr},
        // Each level is start plus its number of steps, the last one end itself: summing the step
        // level by level would end one rounding above 100, or a residue below 0.
        {"seven levels",
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}},
         0,
         100,
         {0, 16.666666666666668, 33.333333333333336, 50, 66.66666666666667, 83.33333333333334, 100},
         nullptr},
        {"falling to zero",
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}},
         100,
         0,
         {100, 66.66666666666666, 33.33333333333333, 0},
         nullptr},
        {"path along x", {{20, 40}, {0, 10}, {5, 30}}, 0, 100, {100, 0, 50}, &alongX},
        {"path against x", {{20, 40}, {0, 10}, {5, 30}}, 0, 100, {0, 100, 50}, &againstX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExplodeAxis axis;
        axis.m_vector = {2, 0, 0}; // measured along the normalised direction
        if (c.path != nullptr) {
            axis.m_kind = KIND_POLYLINE;
            axis.m_vector = {0, 1, 0}; // not what a path axis measures along
            axis.m_pathPolyline.SetVertices(c.path->data(), static_cast<int>(c.path->size()));
        }
        // The 50 is a mark that the case with one level expects to find unchanged.
        for (const Span& b : c.bodies)
            Attach(axis, AddExtent({b.from, 0, 0}, {b.to, 5, 5}), 0, 50);
        AssignPercentages(axis, c.start, c.end);
        EXPECT_EQ(Percentages(axis), c.expected);
    }
}

// Answers the options question as a user would, recording what it was shown.
class AnsweringOptions : public IAssignOptions {
public:
    // Notes the proposed values before answering. A refusal returns false and leaves both
    // arguments as they came in.
    bool AskStartAndEnd(int& start, int& end) override
    {
        shown.push_back({start, end});
        if (!ok)
            return false;
        start = answerStart;
        end = answerEnd;
        return true;
    }
    bool ok = true;
    int answerStart = 0, answerEnd = 1000;
    std::vector<std::pair<int, int>> shown;
};

// A refusal must leave the 50s in place, and the next question must propose 50 and 100 again. The
// answer 0 and 1000 goes to the two levels as given, not capped at 100.
TEST_P(AutoPercentagesTest, TheCommandAsksWithFiftyAndHundredEveryTime)
{
    CExplodeAxis axis;
    axis.m_vector = {1, 0, 0};
    Attach(axis, AddExtent({0, 0, 0}, {10, 1, 1}), 0, 50);
    Attach(axis, AddExtent({20, 0, 0}, {40, 1, 1}), 0, 50);
    AnsweringOptions options;
    options.ok = false;
    EXPECT_FALSE(AssignPercentagesAsked(axis, options));
    EXPECT_EQ(Percentages(axis), (std::vector<double>{50, 50}));
    options.ok = true;
    EXPECT_TRUE(AssignPercentagesAsked(axis, options));
    EXPECT_EQ(Percentages(axis), (std::vector<double>{0, 1000}));
    EXPECT_EQ(options.shown, (std::vector<std::pair<int, int>>{{50, 100}, {50, 100}}));
}

// The far distances 6, 5 and 0 from the centre make three levels, so the line gets 0, the second
// box 50 and the first 100.
TEST_P(AutoPercentagesTest, PointAxesMeasureFromTheCentreAndSomeAxesAreLeftAlone)
{
    CExplodeAxis point;
    point.m_kind = KIND_POINT;
    point.m_vector = {0, 0, 0};
    Attach(point, AddExtent({0, 0, 1}, {0, 0, 6}), 0, 50); // distances 1 and 6
    Attach(point, AddExtent({0, 0, 3}, {0, 3, 4}), 0, 50); // distances 3 and 5: far 5 < 6
    Attach(point, AddLine({0, 0}, {1, 1}), 0, 50);         // flat: 0, 0
    AssignPercentages(point, 0, 100);
    EXPECT_EQ(Percentages(point), (std::vector<double>{100, 50, 0}));

    // None of these has levels to spread over: BuildSortList must return false and
    // AssignPercentages must leave the 50s.
    CExplodeAxis fixed, single, path;
    fixed.m_kind = KIND_FIXED;
    path.m_kind = KIND_POLYLINE; // its path copy is empty until a run is prepared
    for (CExplodeAxis* axis : {&fixed, &path}) {
        Attach(*axis, AddExtent({0, 0, 0}, {1, 1, 1}), 0, 50);
        Attach(*axis, AddExtent({5, 0, 0}, {9, 1, 1}), 0, 50);
    }
    Attach(single, AddExtent({5, 0, 0}, {9, 1, 1}), 0, 50);
    for (CExplodeAxis* axis : {&fixed, &single, &path}) {
        CSortList list;
        EXPECT_FALSE(BuildSortList(*axis, list));
        AssignPercentages(*axis, 0, 100);
        for (double p : Percentages(*axis))
            EXPECT_EQ(p, 50.0);
    }
}

// The far distance decides and near breaks a tie: (3, 5) precedes (1, 6) because 5 < 6, while far
// 6 and 6.00005 count as equal and near 1 < 3 decides.
TEST_P(AutoPercentagesTest, CompareSortElementsByFarThenNear)
{
    const struct {
        SortElement_t a, b;
        int expected;
    } cases[] = {
        {{nullptr, 3, 5}, {nullptr, 1, 6}, -1},
        {{nullptr, 1, 6}, {nullptr, 3, 5}, 1},
        {{nullptr, 1, 6}, {nullptr, 3, 6.00005}, -1},
        {{nullptr, 3, 6}, {nullptr, 1, 6}, 1},
        {{nullptr, 1, 6}, {nullptr, 1.00009, 5.99991}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareSortElements(c.a, c.b), c.expected) << c.a.m_near << " " << c.a.m_far;
}

// Builds an axis from (id, parent id, percentage) triples.
CExplodeAxis AxisOf(const std::vector<std::array<double, 3>>& entities)
{
    CExplodeAxis axis;
    for (const auto& [id, parent, percentage] : entities) {
        CExplodingEntity e;
        e.SetElementId(static_cast<int32_t>(id));
        e.m_parentId = static_cast<int32_t>(parent);
        e.m_groupParent = false;
        e.m_percentage = percentage;
        axis.m_entities.Add(e);
    }
    // A second pass, because a child may be listed before its parent. Parent ids that match no
    // entity, such as 42, mark nothing.
    for (CExplodingEntity& e : axis.m_entities)
        if (e.m_parentId != 0 && axis.m_entities.FindEntityById(e.m_parentId) != nullptr)
            axis.m_entities.FindEntityById(e.m_parentId)->m_groupParent = true;
    return axis;
}

std::vector<int32_t> Ids(const CExplodeAxis& axis)
{
    std::vector<int32_t> ids;
    for (const CExplodingEntity& e : axis.m_entities)
        ids.push_back(e.ElementId());
    return ids;
}

// A child ranks by its parent's percentage, not its own: child 2 with 10 stays behind parent 1 at
// 80, so entity 3 at 30 comes first.
TEST(SortByPercentage, GroupsFollowTheirParentsPercentageWithChildrenBehind)
{
    const struct {
        const char* name;
        std::vector<std::array<double, 3>> entities;
        std::vector<int32_t> expected;
    } cases[] = {
        {"parent 80, its child 10, other 30", {{1, 0, 80}, {2, 1, 10}, {3, 0, 30}}, {3, 1, 2}},
        {"child listed before its parent", {{2, 1, 10}, {3, 0, 50}, {1, 0, 20}}, {1, 2, 3}},
        {"siblings keep their order", {{5, 4, 0}, {4, 0, 40}, {6, 4, 99}, {7, 0, 40.005}}, {4, 5, 6, 7}},
        {"equal percentages keep their order", {{9, 0, 10}, {8, 0, 10}, {7, 0, 5}}, {7, 9, 8}},
        {"a child whose parent is gone goes last", {{1, 0, 50}, {2, 42, 0}, {3, 0, 60}}, {1, 3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExplodeAxis axis = AxisOf(c.entities);
        SortByPercentage(axis);
        EXPECT_EQ(Ids(axis), c.expected);
    }
}

TEST(CompareByPercentage, ComparesByTheGroupParentAndPutsAParentFirst)
{
    CExplodeAxis axis = AxisOf({{1, 0, 80}, {2, 1, 10}, {3, 0, 30}, {4, 0, 80.005}, {5, 99, 0}});
    const auto& e = axis.m_entities;
    const struct {
        // Positions in the set, not ids. Position 1 is a child that counts as its parent's 80 and
        // so follows position 2 with 30; position 4 has no parent on the axis and sorts behind 30
        // despite its own 0.
        int a, b, expected;
    } cases[] = {
        {0, 2, 1}, {2, 0, -1}, {1, 0, 1}, {0, 1, -1}, {1, 2, 1}, {2, 1, -1}, {0, 3, 0}, {1, 3, 0}, {4, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareByPercentage(axis, e[c.a], e[c.b]), c.expected) << c.a << " vs " << c.b;
}

} // namespace

SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(AutoPercentagesTest);
