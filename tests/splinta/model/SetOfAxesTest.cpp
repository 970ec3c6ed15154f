/*
 * Checks the six standard axes of a new CSetOfAxes and, above all, UpgradeNegativePercentages,
 * which turns older data into the layout where indexes 3 to 5 hold the negative X, Y and Z axes.
 * An entity with a negative percentage on axis 0 ends up on axis 3 with its sign flipped. The
 * upgrade tests build an old set by hand, run the upgrade once, then compare names, order, flags
 * and entities by index.
 */
#include "ModelFixture.h"

#include "splinta/model/SetOfAxes.h"

#include <string>
#include <vector>

namespace {

// m_standard stays as the constructor sets it, which is what makes the axis look like old data;
// the upgrade has to set the flag.
CExplodeAxis PlainAxis(const std::string& name, CVector3D vector, int32_t kind = KIND_AXIS)
{
    CExplodeAxis axis;
    axis.m_name = name;
    axis.m_vector = vector;
    axis.m_kind = kind;
    return axis;
}

// Older data: plain axes X, Y, Z (no standard flags), then whatever follows.
CSetOfAxes OldSet(std::initializer_list<CExplodeAxis> more)
{
    // A new set already holds the six standard axes, so it has to be emptied first, or X would
    // land at index 6.
    CSetOfAxes set;
    set.RemoveAll();
    set.Add(PlainAxis("X", {1, 0, 0}));
    set.Add(PlainAxis("Y", {0, 1, 0}));
    set.Add(PlainAxis("Z", {0, 0, 1}));
    for (const CExplodeAxis& axis : more)
        set.Add(axis);
    return set;
}

void ExpectVector(const CVector3D& v, double x, double y, double z)
{
    // Exact comparison works because the tests use whole numbers and sign changes; a -0.0 from
    // negating a zero also compares equal to 0.
    EXPECT_EQ(v.m_x, x);
    EXPECT_EQ(v.m_y, y);
    EXPECT_EQ(v.m_z, z);
}

} // namespace

TEST_P(ModelTest, NewSetHoldsTheSixStandardAxes)
{
    const struct {
        const char* name;
        double x, y, z;
    } table[] = {{"X-Axis", 1, 0, 0},           {"Y-Axis", 0, 1, 0},           {"Z-Axis", 0, 0, 1},
                 {"Negative X-Axis", -1, 0, 0}, {"Negative Y-Axis", 0, -1, 0}, {"Negative Z-Axis", 0, 0, -1}};
    CSetOfAxes set;
    ASSERT_EQ(set.GetSize(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(set[i].m_name, table[i].name);
        ExpectVector(set[i].m_vector, table[i].x, table[i].y, table[i].z);
        EXPECT_TRUE(set[i].m_standard);
        EXPECT_EQ(set[i].m_kind, KIND_AXIS);
        EXPECT_EQ(set[i].m_length, 500.0);
        EXPECT_TRUE(set[i].m_active);
        EXPECT_EQ(set[i].m_entities.GetSize(), 0);
    }

    // The names are looked up when the axes are made.
    TranslatedTexts german({{"X-Axis", "X-Achse"}, {"Negative Z-Axis", "Negative Z-Achse"}});
    // Only names with an entry in the table change; Y-Axis has none and comes out as the key
    // itself.
    set.CreateStandardAxes();
    EXPECT_EQ(set[0].m_name, "X-Achse");
    EXPECT_EQ(set[1].m_name, "Y-Axis");
    EXPECT_EQ(set[5].m_name, "Negative Z-Achse");
}

TEST_P(ModelTest, UpgradeMovesANegativeEntityToANewNegativeAxis)
{
    CSetOfAxes set = OldSet({PlainAxis("Lift", {0, 0, 0}, KIND_POINT)});
    set[0].m_entities.Add(StoredEntity(1, -30.0));
    set[0].m_entities.Add(StoredEntity(2, 40.0));
    // The -30 on X becomes 30 on the new axis at index 3, while the 40 stays put. Lift stood at
    // index 3 and moves to 6, behind the three inserted axes.
    set.UpgradeNegativePercentages();

    ASSERT_EQ(set.GetSize(), 7);
    const char* names[] = {"X", "Y", "Z", "Negative X-Axis", "Negative Y-Axis", "Negative Z-Axis", "Lift"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(set[i].m_name, names[i]);
        EXPECT_EQ(set[i].m_standard, i < 6) << i;
    }
    ExpectVector(set[3].m_vector, -1, 0, 0);
    ASSERT_EQ(set[3].m_entities.GetSize(), 1);
    EXPECT_EQ(set[3].m_entities[0].ElementId(), 1);
    EXPECT_EQ(set[3].m_entities[0].m_percentage, 30.0);
    ASSERT_EQ(set[0].m_entities.GetSize(), 1);
    EXPECT_EQ(set[0].m_entities[0].ElementId(), 2);
}

TEST_P(ModelTest, UpgradeSwapsAnExistingOppositeAxisIntoPlace)
{
    CSetOfAxes set = OldSet({PlainAxis("A", {0, 0, 5}, KIND_POINT), PlainAxis("B", {0, 0, 6}, KIND_POINT),
                             PlainAxis("Minus X", {-1, 0, 0})});
    set[5].m_entities.Add(StoredEntity(9, 10.0));
    set[0].m_entities.Add(StoredEntity(1, -30.0));
    // Minus X points opposite to X, so it is reused rather than duplicated: it trades places with
    // A, giving X, Y, Z, Minus X, B, A. Y and Z have no opposite yet, so new axes go in at 4 and 5
    // and push B and A to 6 and 7.
    set.UpgradeNegativePercentages();

    const char* names[] = {"X", "Y", "Z", "Minus X", "Negative Y-Axis", "Negative Z-Axis", "B", "A"};
    ASSERT_EQ(set.GetSize(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(set[i].m_name, names[i]);
    // The reused axis keeps its own entity 9 in front, and the moved one is appended.
    ASSERT_EQ(set[3].m_entities.GetSize(), 2);
    EXPECT_EQ(set[3].m_entities[0].ElementId(), 9);
    EXPECT_EQ(set[3].m_entities[1].ElementId(), 1);
    EXPECT_EQ(set[3].m_entities[1].m_percentage, 30.0);
    EXPECT_EQ(set[0].m_entities.GetSize(), 0);
}

TEST_P(ModelTest, UpgradeMovesAGroupWithItsChildren)
{
    CSetOfAxes set = OldSet({});
    CSetOfExplodingEntities& x = set[0].m_entities;
    x.Add(StoredEntity(2, 50.0)); // child listed before its parent
    x.Add(StoredEntity(1, -30.0));
    x.Add(StoredEntity(3, -30.0)); // child listed after it
    x.Add(StoredEntity(4, 20.0));  // not in the group
    // The index is a position in the list, while m_parentId holds an element id; element 1 happens
    // to sit at position 1 as well.
    x[1].m_groupParent = true;
    x[0].m_parentId = 1;
    x[2].m_parentId = 1;
    // The parent's sign decides for the whole group. The parent goes first, then the children in
    // list order, and all three percentages are negated: the child's 50 becomes -50 on the
    // opposite axis and must not send it back.
    set.UpgradeNegativePercentages();

    ASSERT_EQ(set[3].m_entities.GetSize(), 3);
    const struct {
        int32_t id;
        double percentage;
    } expected[] = {{1, 30.0}, {2, -50.0}, {3, 30.0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set[3].m_entities[i].ElementId(), expected[i].id);
        EXPECT_EQ(set[3].m_entities[i].m_percentage, expected[i].percentage);
    }
    ASSERT_EQ(set[0].m_entities.GetSize(), 1);
    EXPECT_EQ(set[0].m_entities[0].ElementId(), 4);
}

TEST_P(ModelTest, UpgradeOfASetShorterThanTheStandardAxesCreatesThem)
{
    // Damaged or very old data with fewer axes than the standard ones: the missing ones are made,
    // so that every set comes out with indexes 0 to 5, and a negative entity finds its target.
    const struct {
        std::vector<CExplodeAxis> axes;
        bool negativeEntity;
        const char* first;
        bool firstStandard;
    } cases[] = {
        {{PlainAxis("X", {1, 0, 0})}, true, "X", true},
        {{PlainAxis("Centre", {0, 0, 0}, KIND_POINT)}, true, "Centre", false},
        {{PlainAxis("Centre", {0, 0, 0}, KIND_POINT)}, false, "Centre", false},
        {{}, false, "X-Axis", true},
    };
    // Index 0 is compared with c.first instead, so its entry here is only a filler.
    const char* names[] = {"", "Y-Axis", "Z-Axis", "Negative X-Axis", "Negative Y-Axis", "Negative Z-Axis"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        CSetOfAxes set;
        set.RemoveAll();
        for (const CExplodeAxis& axis : c.axes)
            set.Add(axis);
        // set[0] needs an axis to exist, so the row without axes keeps negativeEntity false.
        if (c.negativeEntity)
            set[0].m_entities.Add(StoredEntity(1, -30.0));
        set.UpgradeNegativePercentages();

        ASSERT_EQ(set.GetSize(), 6);
        // Whatever stood at index 0 stays there. X is recognised and marked standard, Centre is
        // neither replaced nor marked, and only the empty set gets a new X-Axis.
        EXPECT_EQ(set[0].m_name, c.first);
        EXPECT_EQ(set[0].m_standard, c.firstStandard);
        for (int i = 1; i < 6; ++i) {
            EXPECT_EQ(set[i].m_name, names[i]);
            EXPECT_TRUE(set[i].m_standard);
        }
        ExpectVector(set[3].m_vector, -1, 0, 0);
        ExpectVector(set[5].m_vector, 0, 0, -1);
        EXPECT_EQ(set[0].m_entities.GetSize(), 0);
        // Even from Centre, whose vector is zero, the entity goes to index 3, so the target cannot
        // be derived from the vector.
        ASSERT_EQ(set[3].m_entities.GetSize(), c.negativeEntity ? 1 : 0);
        if (c.negativeEntity) {
            EXPECT_EQ(set[3].m_entities[0].m_percentage, 30.0);
        }
    }
}
