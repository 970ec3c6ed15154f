/*
 * Checks what an exploding entity holds when new, how it is filled from a drawing record, and how
 * a set of them keeps its parent links and finds members. InitFromRecord first decides by type;
 * for an accepted entity it takes over type and reference point and uses the element ID in the
 * drawing, attaching one if there is none. Later lookups and parent links rest on that ID, whereas
 * the handle stays 0 until the entity is reconnected. The tests of the set need no drawing and
 * assign IDs by hand.
 */
#include "ModelFixture.h"

#include "splinta/model/AcceptedTypes.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/model/SetOfExplodingEntities.h"

#include <set>

TEST_P(ModelTest, NewEntitiesAndAxesCarryTheirDefaults)
{
    const CExplodingEntity e;
    EXPECT_EQ(e.m_idRecord.appDataId, AppDataId);
    EXPECT_EQ(e.m_idRecord.zero, 0);
    EXPECT_EQ(e.m_idRecord.length, 8u);
    EXPECT_EQ(e.m_idRecord.tag, 0x006144ECu);
    EXPECT_EQ(e.ElementId(), 0);
    EXPECT_EQ(e.m_percentage, 50.0);
    EXPECT_TRUE(e.m_dynamic);
    EXPECT_TRUE(e.m_enabled);
    EXPECT_EQ(e.m_animIndex, 0);
    EXPECT_EQ(e.m_handle, 0u);
    // In a 4 x 4 matrix stored as 16 values the diagonal lies at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e.m_transform.m_elements[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    EXPECT_EQ(e.m_transform.m_reserved, 0u);
    EXPECT_EQ(e.m_entityType, 0);
    EXPECT_FALSE(e.m_groupParent);
    EXPECT_EQ(e.m_groupColour, 0x00A0E6A0u);
    EXPECT_TRUE(e.m_groupName.empty());
    EXPECT_EQ(e.m_parentId, 0);
    for (const CVector3D& v : {e.m_refPoint, e.m_targetPos})
        EXPECT_TRUE(v.m_x == 0.0 && v.m_y == 0.0 && v.m_z == 0.0);

    // A new axis has a length of 500 and no path; only its kind decides whether the missing path
    // matters.
    const CExplodeAxis axis;
    EXPECT_TRUE(axis.m_name.empty());
    EXPECT_TRUE(axis.m_vector.m_x == 0.0 && axis.m_vector.m_y == 0.0 && axis.m_vector.m_z == 1.0);
    EXPECT_TRUE(axis.m_active);
    EXPECT_EQ(axis.m_kind, KIND_AXIS);
    EXPECT_EQ(axis.m_length, 500.0);
    EXPECT_EQ(axis.m_entities.GetSize(), 0);
    EXPECT_FALSE(axis.m_standard);
    EXPECT_EQ(axis.m_pathHandle, 0u);
    EXPECT_EQ(axis.m_pathId, 0);
    EXPECT_EQ(axis.m_entityHighlightSet, 0u);
    EXPECT_EQ(axis.m_currentHighlightSet, 0u);
    EXPECT_EQ(axis.m_highlightedEntity, 0u);
}

TEST(AcceptedTypes, TheMaskAdmitsExactlyTheFourteenTypes)
{
    // The list is written out here instead of being derived from the mask, so a changed bit shows
    // up. Extending the accepted types means changing this list as well.
    const std::set<unsigned> accepted = {1, 3, 4, 5, 13, 15, 18, 19, 20, 22, 23, 24, 27, 38};
    for (unsigned t = 0; t < 64; ++t) {
        // The 64 types are spread over two 32-bit words: type 27 is bit 27 of the low word, type
        // 38 is bit 6 of the high word.
        const uint32_t word = t < 32 ? TypeMask.m_low : TypeMask.m_high;
        const bool admitted = ((word >> (t % 32)) & 1u) != 0;
        EXPECT_EQ(admitted, accepted.count(t) == 1) << "type " << t;
        // The mask filters in the host and this function in the module; testing both against one
        // list keeps them in agreement.
        EXPECT_EQ(IsAcceptedType(static_cast<uint16_t>(t)), accepted.count(t) == 1) << "type " << t;
    }
}

TEST_P(ModelTest, InitFromRecordTakesTypeRefPointAndElementId)
{
    const uint32_t construction = Drawing().AddFlat(1, {{0, 0}, {1, 1}});
    const uint32_t body = Drawing().AddBody(ostrana::MakeBox(10, 20, 30), ostrana::Mat4::Identity());

    CExplodingEntity line;
    ASSERT_TRUE(line.InitFromRecord(Record(construction)));
    EXPECT_EQ(line.m_entityType, 1);
    EXPECT_EQ(line.m_refPoint.m_x, 0.0);
    EXPECT_EQ(line.m_handle, 0u); // reconnection fills it in
    int32_t attached = 0;
    // Asks the drawing itself, not the entity, so the check shows that the ID was written there
    // and is the one the entity holds.
    MyAppData_t record = MakeElementIdRecord();
    ASSERT_NE(GetEntityAppData(construction, AppDataId, &record, 8), 0u) << "ID attached to the drawing";
    attached = static_cast<int32_t>(record.elementId);
    EXPECT_EQ(line.ElementId(), attached);

    CExplodingEntity box;
    ASSERT_TRUE(box.InitFromRecord(Record(body)));
    EXPECT_EQ(box.m_entityType, 27);
    // The reference point is the centre of the 10 x 20 x 30 box.
    EXPECT_DOUBLE_EQ(box.m_refPoint.m_x, 5.0);
    EXPECT_DOUBLE_EQ(box.m_refPoint.m_y, 10.0);
    EXPECT_DOUBLE_EQ(box.m_refPoint.m_z, 15.0);

    // A drawing entity that already carries an ID keeps it.
    SetId(body, 4711);
    // The first call had already attached an ID to the body; 4711 replaced it, and a fresh entity
    // must read that instead of creating another.
    CExplodingEntity again;
    ASSERT_TRUE(again.InitFromRecord(Record(body)));
    EXPECT_EQ(again.ElementId(), 4711);
}

TEST_P(ModelTest, InitFromRecordRefusesTypesOutsideTheAcceptedOnes)
{
    const uint32_t marker = Drawing().AddFlat(2, {{0, 0}});
    CExplodingEntity entity;
    entity.m_handle = 99;
    EXPECT_FALSE(entity.InitFromRecord(Record(marker)));
    // A refusal leaves type and ID at their defaults, and the type is rejected before anything is
    // written to the drawing.
    EXPECT_EQ(entity.m_entityType, 0);
    EXPECT_EQ(entity.ElementId(), 0);
    MyAppData_t record = MakeElementIdRecord();
    EXPECT_EQ(GetEntityAppData(marker, AppDataId, &record, 8), 0u) << "no ID attached to a refused entity";
}

TEST(SetOfExplodingEntities, DetachThenRemoveParentLeavesPlainEntities)
{
    CSetOfExplodingEntities set;
    // Four entities: 11 and 12 are children of 10, and 13 is a child of 12, so 12 is both a child
    // and a parent.
    set.SetSize(4);
    set[0].SetElementId(10);
    set[0].m_groupParent = true;
    set[1].SetElementId(11);
    set[1].m_parentId = 10;
    set[2].SetElementId(12);
    set[2].m_parentId = 10;
    set[3].SetElementId(13);
    set[3].m_parentId = 12; // a child of another parent stays one
    // Detaching must come before removal, because it takes the parent's index and needs its ID to
    // find the children; after RemoveAt index 0 would be a different entity.
    set.DetachChildren(0);
    set.RemoveAt(0);
    ASSERT_EQ(set.GetSize(), 3);
    EXPECT_EQ(set[0].m_parentId, 0);
    EXPECT_EQ(set[1].m_parentId, 0);
    // The link from 12 to 10 is gone, but 13 still names 12. Links hold IDs, so they stay valid
    // although the removal shifted each index down by one.
    EXPECT_EQ(set[2].m_parentId, 12);
    EXPECT_EQ(set.FindById(12), 1);
    EXPECT_EQ(set.FindEntityById(13), &set[2]);
    EXPECT_EQ(set.FindById(10), -1);
    EXPECT_EQ(set.FindEntityById(10), nullptr);
}

TEST(SetOfExplodingEntities, OnlyGroupParent)
{
    struct Case {
        std::vector<bool> parents;
        int expected; // index, -1 = null
    };
    // Two parents give null just like none: the function answers only when the choice is
    // unambiguous.
    const Case cases[] = {
        {{}, -1}, {{false, false}, -1}, {{false, true, false}, 1}, {{true, false, true}, -1}};
    for (const Case& c : cases) {
        CSetOfExplodingEntities set;
        for (bool parent : c.parents) {
            CExplodingEntity e;
            e.m_groupParent = parent;
            set.Add(e);
        }
        // Compared by address, so the result has to be the element inside the set and not a copy
        // of it.
        EXPECT_EQ(set.GetOnlyGroupParent(), c.expected < 0 ? nullptr : &set[c.expected]);
    }
}
