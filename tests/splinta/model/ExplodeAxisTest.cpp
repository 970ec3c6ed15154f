/*
 * Checks how an explode axis takes in, gives up, repairs and highlights its entities, and what a
 * copy or move of it carries along. Most tests create entities in the host's drawing, pass their
 * records to AppendSelection or the scripted selection, and then look them up by handle. The whole
 * set of axes goes into these calls because an entity taken by one axis has to leave the one that
 * held it. Group links are element IDs rather than indices or handles, so the tests read a
 * parent's ID before adding its children. Two tests replace the gate to the host, one to make an
 * operation fail and one to record the calls.
 */
#include "ModelFixture.h"
#include "splinta/plugin/RecordingGate.h"

#include <cstring>
#include <tuple>

#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/HostGate.h"

#include <stdexcept>

namespace {

// Keeps the order of the arguments, on which the index checks below depend.
CEntityRecordList Records(std::initializer_list<_entity> records)
{
    CEntityRecordList list;
    for (const _entity& r : records)
        list.Add(r);
    return list;
}

// A host that answers through the real gate but throws, once, out of one operation.
HostGateFn g_realGate = nullptr;
// Code of the operation that is to fail; 0 once the failure has happened, which tells a test that
// the operation was really reached.
uint32_t g_failingCode = 0;

// Disarms itself before throwing, so that cleanup calls made while the exception unwinds reach the
// real host even if they use the same operation. g_realGate must be set before this function is
// installed.
uint32_t GateThrowingOnce(void* block, uint32_t context, uint32_t code)
{
    if (code == g_failingCode) {
        g_failingCode = 0;
        throw std::invalid_argument("the host's answer is no entity record");
    }
    return g_realGate(block, context, code);
}

} // namespace

TEST_P(ModelTest, AddingSkipsEntitiesAlreadyOnTheAxisAndRefusesOtherTypes)
{
    CSetOfAxes axes;
    CExplodeAxis& axis = axes[0];
    // The marker has type 2, which is not among the accepted types.
    const uint32_t parentLine = AddLine(0), childLine = AddLine(20), marker = Drawing().AddFlat(2, {{0, 0}});

    axis.AppendSelection(Records({Record(parentLine)}), 0, axes);
    // The ID exists only once the entity has been added, so the parent goes in first, as a plain
    // entity with parent 0.
    const int32_t parentId = axis.m_entities[0].ElementId();
    // Three records go in but one entity comes out: the marker is refused and the second childLine
    // is a duplicate within the same list.
    axis.AppendSelection(Records({Record(childLine), Record(marker), Record(childLine)}), parentId, axes);
    ASSERT_EQ(axis.m_entities.GetSize(), 2);
    EXPECT_EQ(axis.m_entities[1].m_parentId, parentId);

    // Added again as a plain entity: skipped, it stays a child.
    axis.AppendSelection(Records({Record(childLine), Record(parentLine)}), 0, axes);
    ASSERT_EQ(axis.m_entities.GetSize(), 2);
    EXPECT_EQ(axis.m_entities[1].m_parentId, parentId);
    EXPECT_EQ(axis.FindByHandle(childLine), 1);
    EXPECT_EQ(axis.FindByHandle(marker), -1);
}

TEST_P(ModelTest, AnEntityMovedToAnotherAxisLosesItsGroupLinks)
{
    CSetOfAxes axes;
    const uint32_t parent = AddBox(0), child1 = AddLine(1), child2 = AddLine(2), other = AddBox(50);
    CExplodeAxis& a = axes[0];
    a.AppendSelection(Records({Record(parent), Record(other)}), 0, axes);
    const int32_t parentId = a.m_entities[0].ElementId();
    // The flag and the children's parent ID are separate data; both are set here to form a
    // complete group.
    a.m_entities[0].m_groupParent = true;
    a.AppendSelection(Records({Record(child1), Record(child2)}), parentId, axes);
    ASSERT_EQ(a.m_entities.GetSize(), 4);

    // The group parent moves to B: its former children stay on A as plain entities.
    axes[1].AppendSelection(Records({Record(parent)}), 0, axes);
    ASSERT_EQ(a.m_entities.GetSize(), 3);
    EXPECT_EQ(a.FindByHandle(parent), -1);
    // Covers both former children and the unrelated box; a parent ID left behind would point to an
    // entity that is no longer on this axis.
    for (const CExplodingEntity& e : a.m_entities)
        EXPECT_EQ(e.m_parentId, 0);
    ASSERT_EQ(axes[1].m_entities.GetSize(), 1);
    // The element ID is attached to the drawing entity, so it is the same on the new axis.
    EXPECT_EQ(axes[1].m_entities[0].ElementId(), parentId);

    // A child moved to C (as a plain entity) is no child there.
    const int32_t otherId = a.m_entities[a.FindByHandle(other)].ElementId();
    a.AppendSelection(Records({Record(child1)}), otherId, axes);
    axes[2].AppendSelection(Records({Record(child1)}), 0, axes);
    EXPECT_EQ(a.FindByHandle(child1), -1);
    ASSERT_EQ(axes[2].m_entities.GetSize(), 1);
    EXPECT_EQ(axes[2].m_entities[0].m_parentId, 0);
}

TEST_P(ModelTest, AddSelectedEntitiesTakesTheScriptedSelectionInOrder)
{
    CSetOfAxes axes;
    const uint32_t line = AddLine(), box = AddBox();
    axes[0].AppendSelection(Records({Record(line)}), 0, axes);
    axes[0].m_entities[0].m_handle = line;
    bool hiddenWhileSelecting = false;
    // The callback runs while the host is asking for the selection, the only moment at which the
    // temporary hiding can be seen from outside. It returns the box first to fix the order checked
    // below.
    m_script.QueueSelection([&](const ostrana::Drawing& d) {
        hiddenWhileSelecting = !d.Find(line)->visible;
        return std::vector<uint32_t>{box, line};
    });
    axes[2].AddSelectedEntities(axes, 0, true);
    EXPECT_TRUE(hiddenWhileSelecting);

    ASSERT_EQ(axes[2].m_entities.GetSize(), 2);
    EXPECT_EQ(axes[2].FindByHandle(box), 0);
    EXPECT_EQ(axes[2].FindByHandle(line), 1);
    // The line was picked for axis 2 although axis 0 used it, so it has moved instead of being on
    // both.
    EXPECT_EQ(axes[0].m_entities.GetSize(), 0);
    ASSERT_FALSE(m_script.Requests().empty());
    // The request carries the type mask, so the host offers only types the model accepts.
    EXPECT_EQ(m_script.Requests().back().maskLow, TypeMask.m_low);
    EXPECT_EQ(m_script.Requests().back().maskHigh, TypeMask.m_high);
    EXPECT_TRUE(Drawing().Find(line)->visible) << "used entities shown again";
}

TEST_P(ModelTest, EntitiesHiddenForASelectionAreShownAgainWhenItFails)
{
    struct Case {
        const char* name;
        uint32_t failingCode;
    };
    // The two failures lie on either side of the user's answer: before any entity is returned, and
    // while the returned entities are being taken over. The hiding must be undone in both.
    const Case cases[] = {
        {"the selection fails", OP_SelectEntities},
        {"taking the selected entities fails", OP_GetEntityAppData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSetOfAxes axes;
        const uint32_t used = AddLine(), picked = AddBox();
        axes[0].AppendSelection(Records({Record(used)}), 0, axes);
        axes[0].m_entities[0].m_handle = used;
        if (c.failingCode != OP_SelectEntities) // else the host never gets to ask the user
            m_script.QueueSelection(std::vector<uint32_t>{picked});

        // The real gate is saved and the code armed before the replacement is installed, because
        // the replacement reads both from its first call.
        g_realGate = HostGate;
        g_failingCode = c.failingCode;
        HostGate = &GateThrowingOnce;
        EXPECT_THROW(axes[1].AddSelectedEntities(axes, 0, true), std::invalid_argument);
        // Put back before the checks, which together with the next case need the normal host.
        // EXPECT_THROW does not leave the test when it fails, so this line is reached in any case.
        HostGate = g_realGate;

        EXPECT_EQ(g_failingCode, 0u) << "the failing operation was reached";
        EXPECT_TRUE(Drawing().Find(used)->visible) << "used entities shown again";
        EXPECT_TRUE(m_host.HighlightSets().empty()) << "the hiding set is deleted";
    }
}

TEST_P(ModelTest, DropMissingRepairsTheAxis)
{
    CExplodeAxis axis;
    // The path handle keeps its default of 0, which marks the polyline as missing too, so one call
    // has to repair both the path and the entities.
    axis.m_kind = KIND_POLYLINE;
    axis.m_vector = {1.0, 2.0, 3.0};
    axis.m_pathId = 5;
    axis.m_entities.Add(StoredEntity(1)); // the group parent, missing
    axis.m_entities.Add(StoredEntity(2));
    axis.m_entities.Add(StoredEntity(3));
    axis.m_entities.Add(StoredEntity(4));
    axis.m_entities[1].m_parentId = 1;
    axis.m_entities[2].m_parentId = 1;
    // A handle of 0 means missing, so only entities 2 and 4 survive. Entity 2 loses its link
    // because its parent, entity 1, is dropped.
    axis.m_entities[1].m_handle = 20;
    axis.m_entities[3].m_handle = 40; // entity 3 missing too

    EXPECT_TRUE(axis.DropMissing());
    // Without its polyline the axis falls back to a straight one along z. The length becomes 50,
    // not the 500 of a newly built axis.
    EXPECT_EQ(axis.m_kind, KIND_AXIS);
    EXPECT_EQ(axis.m_vector.m_z, 1.0);
    EXPECT_EQ(axis.m_vector.m_x, 0.0);
    EXPECT_EQ(axis.m_length, 50.0);
    ASSERT_EQ(axis.m_entities.GetSize(), 2);
    EXPECT_EQ(axis.m_entities[0].ElementId(), 2);
    EXPECT_EQ(axis.m_entities[0].m_parentId, 0);
    EXPECT_EQ(axis.m_entities[1].ElementId(), 4);
    // The second call finds nothing left to repair and reports no change.
    EXPECT_FALSE(axis.DropMissing());
}

TEST_P(ModelTest, ChooseGroupColourTakesTheLeastUsedPaletteColour)
{
    struct Case {
        std::vector<uint32_t> parentColours;
        uint32_t expected;
    };
    // Ties go to the earlier palette colour. In the second case the first two colours count 2 and
    // 1 and the third 0, so the third wins. In the last case each colour is used once except the
    // first, used twice, so the second is the earliest with the lowest count.
    const Case cases[] = {
        {{}, 0xA0F0A0},
        {{0xA0F0A0, 0xA0F0A0, 0xA0A0F0}, 0xF0A0A0},
        {{0xA0F0A0, 0xA0A0F0, 0xF0A0A0, 0xF0F078, 0xF078F0, 0x78F0F0, 0xA0F0A0}, 0xA0A0F0},
    };
    for (const Case& c : cases) {
        CExplodeAxis axis;
        for (uint32_t colour : c.parentColours) {
            CExplodingEntity e;
            e.m_groupParent = true;
            e.m_groupColour = colour;
            axis.m_entities.Add(e);
        }
        // It carries the expected colour on purpose: if it were counted, that colour would have
        // one use more and, in each of these cases, another would win.
        CExplodingEntity notParent; // its colour does not count
        notParent.m_groupColour = c.expected;
        axis.m_entities.Add(notParent);
        EXPECT_EQ(axis.ChooseGroupColour(), c.expected);
    }
}

TEST_P(ModelTest, HighlightingShowsTheAxisAndItsCurrentEntity)
{
    CExplodeAxis axis;
    const uint32_t a = AddLine(0), b = AddLine(20);
    axis.m_entities.Add(EntityFor(a));
    axis.m_entities.Add(EntityFor(b));
    // The axis as a whole and its current entity are highlighted through two separate host sets,
    // so one entity can stand out in another colour.
    axis.HighlightEntities(3);
    EXPECT_EQ(m_host.HighlightColour(a), 3);
    axis.HighlightEntity(b, 5);
    EXPECT_EQ(m_host.HighlightColour(a), 3);
    EXPECT_EQ(m_host.HighlightColour(b), 5);
    // Changing the current entity must also give the previous one, b, back its axis colour 3.
    axis.HighlightEntity(a, 5);
    EXPECT_EQ(m_host.HighlightColour(a), 5);
    EXPECT_EQ(m_host.HighlightColour(b), 3);
    axis.HighlightEntity(a, 6); // already the current entity: nothing changes
    EXPECT_EQ(m_host.HighlightColour(a), 5);
    axis.ClearHighlights();
    EXPECT_FALSE(m_host.HighlightColour(a).has_value());
    EXPECT_FALSE(m_host.HighlightColour(b).has_value());
    EXPECT_TRUE(m_host.HighlightSets().empty()) << "both sets deleted in the host";
    EXPECT_EQ(axis.m_highlightedEntity, 0u);
}

TEST_P(ModelTest, CopiesTakeNoHighlightSetsButMovesKeepThem)
{
    CSetOfAxes axes;
    CExplodeAxis& axis = axes[1];
    axis.m_name = "Lift";
    axis.m_kind = KIND_POLYLINE;
    axis.m_pathId = 77;
    axis.m_pathHandle = 78;
    axis.m_entities.Add(EntityFor(AddLine(0)));
    axis.m_entities.Add(EntityFor(AddLine(20)));
    axis.HighlightEntities(3);
    axis.HighlightEntity(axis.m_entities[1].m_handle, 5);
    // Remembered by value, because the axis is copied and later relocated.
    const uint32_t entitySet = axis.m_entityHighlightSet, currentSet = axis.m_currentHighlightSet;
    ASSERT_NE(entitySet, 0u);
    ASSERT_NE(currentSet, 0u);

    // Clearing an axis deletes its host sets, so a copy holding the same handles would make two
    // axes responsible for one set. The copy therefore starts with none, while names, path and
    // entities come along.
    CExplodeAxis copy(axis);
    EXPECT_EQ(copy.m_name, "Lift");
    EXPECT_EQ(copy.m_kind, KIND_POLYLINE);
    EXPECT_EQ(copy.m_pathId, 77);
    EXPECT_EQ(copy.m_pathHandle, 78u);
    ASSERT_EQ(copy.m_entities.GetSize(), 2);
    EXPECT_EQ(copy.m_entities[1].m_handle, axis.m_entities[1].m_handle);
    EXPECT_EQ(copy.m_entityHighlightSet, 0u);
    EXPECT_EQ(copy.m_currentHighlightSet, 0u);
    EXPECT_EQ(copy.m_highlightedEntity, 0u);

    CExplodeAxis assigned;
    // A non-zero handle set beforehand shows that assignment neither takes the source's set nor
    // loses the target's own.
    assigned.m_entityHighlightSet = 901;
    assigned = axis;
    EXPECT_EQ(assigned.m_entityHighlightSet, 901u) << "assignment keeps the target's own sets";
    EXPECT_EQ(assigned.m_highlightedEntity, 0u);
    EXPECT_EQ(assigned.m_entities.GetSize(), 2);

    // Growing the set relocates its axes: they must keep their sets, or nobody could delete them.
    axes.InsertAt(0, CExplodeAxis());
    axes.SetSize(40);
    // The insertion at the front moved the axis from index 1 to 2. It is addressed by index from
    // here on, since the earlier reference no longer stands for it.
    EXPECT_EQ(axes[2].m_entityHighlightSet, entitySet);
    EXPECT_EQ(axes[2].m_currentHighlightSet, currentSet);
    // Works through the handles that were moved along; had they been lost, the entities would stay
    // highlighted in the host.
    axes.ClearHighlights();
    EXPECT_FALSE(m_host.HighlightColour(axes[2].m_entities[0].m_handle).has_value());

    // A copied set of axes leaves its own host set and paths behind.
    axes.m_usedEntitiesSet = 5;
    axes.m_lastExportPath = "/tmp/x.prt";
    CSetOfAxes copied(axes);
    EXPECT_EQ(copied.GetSize(), 40);
    EXPECT_EQ(copied.m_usedEntitiesSet, 0u);
    EXPECT_TRUE(copied.m_lastExportPath.empty());
}

// Clearing an axis's highlights switches each of its sets off (colour 0, flag 0) before it deletes it.
TEST(ExplodeAxisHighlights, ClearingSwitchesEachSetOffBeforeDeletingIt)
{
    // No host is running in this test: the recording gate answers everything, so plain numbers
    // serve as entity handles.
    RecordingGate gate;
    uint32_t nextSet = 0x51;
    bool clearing = false;
    std::vector<std::tuple<uint32_t, uint32_t, uint16_t, uint16_t>> seen; // code, set, colour, flag
    gate.answer = [&](uint32_t code, void* block) -> uint32_t {
        // Only the highlight-set blocks start with the address of the set's handle.
        const bool setOperation = code == OP_CreateHighlightSet || code == OP_DeleteHighlightSet ||
                                  code == OP_AddToHighlightSet || code == OP_RemoveFromHighlightSet ||
                                  code == OP_ShowHighlightSet;
        if (!setOperation)
            return 1;
        // The block stores the address in 4 bytes. It is copied out and widened to a pointer, so
        // the handle variable it refers to must lie within the 32-bit address range.
        uint32_t address = 0;
        std::memcpy(&address, block, 4);
        uint32_t& set = *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address));
        // Creation writes the new handle through that address, so the first set becomes 0x51 and
        // the second 0x52.
        if (code == OP_CreateHighlightSet)
            set = nextSet++;
        // Calls made while the highlights are built up are left out, so the record holds the
        // clearing sequence alone.
        if (clearing) {
            // Only the show block has colour and flag, two 16-bit values behind the address; the
            // other operations are recorded with zeros. The set's handle is read during the call,
            // before the axis can reset it.
            uint16_t colourAndFlag[2] = {0, 0};
            if (code == OP_ShowHighlightSet)
                std::memcpy(colourAndFlag, static_cast<const uint8_t*>(block) + 4, 4);
            seen.emplace_back(code, set, colourAndFlag[0], colourAndFlag[1]);
        }
        return 1;
    };
    CExplodeAxis axis;
    for (uint32_t handle : {11u, 12u}) {
        CExplodingEntity e;
        e.m_handle = handle;
        axis.m_entities.Add(e);
    }
    axis.HighlightEntities(5);
    axis.HighlightEntity(12, 7);
    clearing = true;
    axis.ClearHighlights();

    // HighlightEntities ran first, so 0x51 is the set of all entities and 0x52 that of the current
    // one. The order is part of the check: each set is switched off and deleted before the next is
    // touched.
    const std::vector<std::tuple<uint32_t, uint32_t, uint16_t, uint16_t>> expected = {
        {OP_ShowHighlightSet, 0x51, 0, 0},
        {OP_DeleteHighlightSet, 0x51, 0, 0},
        {OP_ShowHighlightSet, 0x52, 0, 0},
        {OP_DeleteHighlightSet, 0x52, 0, 0},
    };
    EXPECT_EQ(seen, expected);
}
