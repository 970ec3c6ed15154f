/*
 * Checks the travel ComputeTransform writes into an entity's matrix for axes along a vector, from
 * a point, fixed and along a path, and which matrix it returns for children and idle entities. A
 * table of cases runs one axis with one entity in both matrix conventions. A child gets its
 * parent's matrix as it stands, so the parent has to be computed before it. The last test checks
 * the parent lookup against FindById.
 */
#include "EngineFixture.h"

#include "splinta/engine/ExplosionComputation.h"
#include "splinta/model/ExplodeAxis.h"

#include <cmath>
#include <vector>

namespace {

// One axis, its single entity, the slider position s and the travel expected. On a KIND_AXIS axis
// the travel is length * percentage * s: 500 at 50 % and s = 40 gives 100.
struct DisplacementCase {
    const char* name;
    int32_t kind;
    // The direction on a KIND_AXIS axis, used at its own length ((0, 0, 2) doubles the travel),
    // and the centre on a KIND_POINT axis.
    CVector3D vector;
    double length;
    std::vector<PolyVertex_t> path;
    // The fixed kind goes from refPoint to target: from x = 1 to 11 at s = 50 is 5, and the 20 %
    // does not count. The point kind takes its direction from refPoint.
    CVector3D refPoint, target;
    double percentage;
    // When false, a KIND_AXIS axis goes its full way even at s = 0 (250 of 500 at 50 %), but a
    // path still follows s.
    bool dynamic;
    int s;
    CVector3D expected;
};

class ExplosionComputation : public EngineTest {};

TEST_P(ExplosionComputation, DisplacementOfEveryKindInBothConventions)
{
    // Travel is measured along the path, not by the axis length 500: 75 % of 20 is 15, which is 10
    // in x and 5 up the second leg. Beyond the end, at 150 %, the expected travel is 0.
    const std::vector<PolyVertex_t> lShape = {{0, 0, 0}, {0, 10, 0}, {0, 10, 10}}; // length 20
    const DisplacementCase cases[] = {
        {"axis full", KIND_AXIS, {1, 0, 0}, 500, {}, {}, {}, 50, true, 100, {250, 0, 0}},
        {"axis 40", KIND_AXIS, {1, 0, 0}, 500, {}, {}, {}, 50, true, 40, {100, 0, 0}},
        {"axis 0", KIND_AXIS, {1, 0, 0}, 500, {}, {}, {}, 50, true, 0, {0, 0, 0}},
        {"axis not dynamic", KIND_AXIS, {1, 0, 0}, 500, {}, {}, {}, 50, false, 0, {250, 0, 0}},
        {"axis vector not normalised", KIND_AXIS, {0, 0, 2}, 100, {}, {}, {}, 100, true, 100, {0, 0, 200}},
        {"point", KIND_POINT, {0, 0, 0}, 100, {}, {3, 4, 0}, {}, 100, true, 50, {30, 40, 0}},
        {"point at the centre", KIND_POINT, {1, 2, 3}, 100, {}, {1, 2, 3}, {}, 100, true, 100, {0, 0, 0}},
        // Within 1e-5 of the centre the difference is not normalised: practically no move.
        {"near the centre", KIND_POINT, {0, 0, 0}, 100, {}, {8e-6, 0, 0}, {}, 100, true, 100, {8e-4, 0, 0}},
        {"fixed ignores percentage", KIND_FIXED, {}, 500, {}, {1, 1, 1}, {11, 1, 1}, 20, true, 50, {5, 0, 0}},
        {"path 75", KIND_POLYLINE, {}, 500, lShape, {}, {}, 100, true, 75, {10, 5, 0}},
        {"path half", KIND_POLYLINE, {}, 500, lShape, {}, {}, 50, true, 100, {10, 0, 0}},
        {"path not dynamic follows the slider",
         KIND_POLYLINE,
         {},
         500,
         lShape,
         {},
         {},
         100,
         false,
         50,
         {10, 0, 0}},
        {"path beyond its end", KIND_POLYLINE, {}, 500, lShape, {}, {}, 150, true, 100, {0, 0, 0}},
        {"path of one vertex", KIND_POLYLINE, {}, 500, {{0, 5, 5}}, {}, {}, 50, true, 100, {0, 0, 0}},
        {"path without vertices", KIND_POLYLINE, {}, 500, {}, {}, {}, 50, true, 100, {0, 0, 0}},
        // Its start lies on the gap: no start point, so nothing moves, though later points exist.
        {"path starting on a gap",
         KIND_POLYLINE,
         {},
         500,
         {{0, 0, 0}, {NAN, 0, 10}, {0, 10, 10}},
         {},
         {},
         50,
         true,
         100,
         {0, 0, 0}},
    };
    for (const DisplacementCase& c : cases) {
        for (const bool row : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (row ? " (row)" : " (column)"));
            CExplodeAxis axis;
            axis.m_kind = c.kind;
            axis.m_vector = c.vector;
            axis.m_length = c.length;
            axis.m_pathPolyline.SetVertices(c.path.data(), static_cast<int>(c.path.size()));
            CExplodingEntity e;
            e.m_refPoint = c.refPoint;
            e.m_targetPos = c.target;
            e.m_percentage = c.percentage;
            e.m_dynamic = c.dynamic;
            for (int i = 0; i < 16; ++i)
                e.m_transform.m_elements[i] = 1000.0 + i; // marks what must stay
            axis.m_entities.Add(e);

            const MatrixRecord_t* t = ComputeTransform(axis, 0, c.s, row);
            ASSERT_EQ(t, &axis.m_entities[0].m_transform);
            // The three cells that hold x, y and z, in the last row or the last column of a 4 x 4
            // matrix stored row by row. The other 13 must keep their marks.
            const int written[3] = {row ? 12 : 3, row ? 13 : 7, row ? 14 : 11};
            EXPECT_NEAR(t->m_elements[written[0]], c.expected.m_x, 1e-9);
            EXPECT_NEAR(t->m_elements[written[1]], c.expected.m_y, 1e-9);
            EXPECT_NEAR(t->m_elements[written[2]], c.expected.m_z, 1e-9);
            for (int i = 0; i < 16; ++i) {
                if (i != written[0] && i != written[1] && i != written[2]) {
                    EXPECT_EQ(t->m_elements[i], 1000.0 + i) << "element " << i;
                }
            }
        }
    }
}

TEST_P(ExplosionComputation, ChildTakesItsParentsTransformAndANonParticipantKeepsItsOwn)
{
    CExplodeAxis axis;
    axis.m_vector = {1, 0, 0};
    axis.m_length = 100;
    CExplodingEntity child, parent, idle;
    parent.SetElementId(7);
    parent.m_groupParent = true;
    parent.m_percentage = 100;
    child.SetElementId(8);
    child.m_parentId = 7;
    child.m_percentage = 10; // ignored: a child moves with its parent
    idle.SetElementId(9);
    // With -1 the entity takes no part in the run, and its matrix stays without travel.
    idle.m_animIndex = -1;
    axis.m_entities.Add(child);
    axis.m_entities.Add(parent);
    axis.m_entities.Add(idle);

    // The parent is computed at 30 and the child asked for at 60, yet 30 comes back: a child's
    // call recomputes nothing, so callers have to do the parent first.
    ComputeTransform(axis, 1, 30, false);
    const MatrixRecord_t* t = ComputeTransform(axis, 0, 60, false);
    EXPECT_EQ(t, &axis.m_entities[1].m_transform);
    EXPECT_EQ(t->Get(0, 3), 30.0) << "nothing is computed for a child";
    EXPECT_EQ(axis.m_entities[0].m_transform.Get(0, 3), 0.0);

    const MatrixRecord_t* own = ComputeTransform(axis, 2, 100, false);
    EXPECT_EQ(own, &axis.m_entities[2].m_transform);
    EXPECT_EQ(own->Get(0, 3), 0.0);

    // A child whose parent is not on the axis gets its own transform, unmoved.
    axis.m_entities[0].m_parentId = 99;
    for (const bool row : {false, true}) {
        const MatrixRecord_t* orphan = ComputeTransform(axis, 0, 100, row);
        EXPECT_EQ(orphan, &axis.m_entities[0].m_transform);
        EXPECT_EQ(orphan->Get(0, 3), 0.0);
        EXPECT_EQ(orphan->Get(3, 0), 0.0);
    }
    EXPECT_THROW(ComputeTransform(axis, 3, 100, false), std::invalid_argument);
}

// Ids 5 and 6 appear twice. The lookup takes the first match, so parent id 6 gives index 1 and not
// 4; id 9 is missing and gives -1.
TEST(ParentIndices, AgreeWithFindByIdAlsoForRepeatedIds)
{
    CSetOfExplodingEntities set;
    const int32_t ids[] = {5, 6, 5, 7, 6};
    const int32_t parentIds[] = {0, 5, 6, 9, 7};
    for (int i = 0; i < 5; ++i) {
        CExplodingEntity e;
        e.SetElementId(ids[i]);
        e.m_parentId = parentIds[i];
        set.Add(e);
    }
    const std::vector<int> parents = ParentIndices(set);
    ASSERT_EQ(parents.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parents[i], set[i].m_parentId == 0 ? -1 : set.FindById(set[i].m_parentId)) << i;
    EXPECT_EQ(parents[2], 1);
    EXPECT_EQ(parents[3], -1);
}

} // namespace

SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(ExplosionComputation);
