// The entities grid: what its rows show, and what the user's clicks, edits and menu commands do
// to the current axis's entities.
#include "GridsFixture.h"

#include "platform/gridkit/NumberFormat.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/plugin/Refresh.h"

namespace {

constexpr int kValue = Col(EntityColumn::Value);
constexpr int kDynamic = Col(EntityColumn::Dynamic);
constexpr int kEnabled = Col(EntityColumn::Enabled);

class EntitiesGridTest : public GridsTest {
protected:
    // Axis 0 holds: box A (20 %), line L, box B (60 %), box C (80 %).
    void SetUp() override
    {
        m_a = AddBox(0);
        m_line = AddLine(50);
        m_b = AddBox(100);
        m_c = AddBox(200);
        for (auto [h, p] : {std::pair{m_a, 20.0}, {m_line, 50.0}, {m_b, 60.0}, {m_c, 80.0}})
            Attach(Axis(0), h, p);
        Open();
    }
    CExplodingEntity& Entity(int i) { return Axis(0).m_entities[i]; }
    CMyGridEntities& Grid() { return m_owner.entities; }
    ug::CUGCell Cell(int col, long row) { return CellOf(Grid(), col, row); }

    uint32_t m_a = 0, m_line = 0, m_b = 0, m_c = 0;
};

} // namespace

TEST_F(EntitiesGridTest, RowsShowTheAxisEntitiesAndTheFirstIsCurrentAndHighlighted)
{
    ASSERT_EQ(Grid().GetNumberRows(), 4);
    EXPECT_EQ(Grid().QuickGetText(kValue, 0), "20");
    EXPECT_EQ(Grid().QuickGetText(kValue, 1), "2D entity");
    EXPECT_EQ(Grid().QuickGetText(kValue, -1), "%");
    EXPECT_TRUE(Grid().QuickGetBool(Col(EntityColumn::Body), 0));
    EXPECT_FALSE(Grid().QuickGetBool(Col(EntityColumn::Body), 1));
    EXPECT_EQ(Grid().CurrentRow(), 0);
    EXPECT_EQ(Cell(-1, 0).GetCellType(), ug::UGCT_ARROW);
    EXPECT_EQ(m_host.HighlightColour(m_a), kEntityColour);
    EXPECT_EQ(m_host.HighlightColour(m_b), kAxisColour);

    // Every cell as its column is made: "3D" and "GL" only show, "Dyn" and "En" are flat check
    // boxes; the columns that no row rule recolours keep the host's colour 15.
    uint32_t palette15 = 0x00FFFFFF;
    GetColourRgb(15, &palette15);
    struct Column {
        int col;
        long type, typeEx;
        bool readOnly;
        fw::COLORREF back;
    };
    for (Column c : {Column{kValue, ug::UGCT_NORMAL, 0, false, 0x00FFFFFF},
                     Column{kDynamic, ug::UGCT_CHECKBOX, ug::UGCT_CHECKBOXFLAT, false, 0x00FFFFFF},
                     Column{Col(EntityColumn::Body), ug::UGCT_CHECKBOX, 0, true, palette15},
                     Column{Col(EntityColumn::GroupParent), ug::UGCT_CHECKBOX, 0, true, palette15},
                     Column{kEnabled, ug::UGCT_CHECKBOX, ug::UGCT_CHECKBOXFLAT, false, palette15}}) {
        EXPECT_EQ(Cell(c.col, 2).GetCellType(), c.type) << c.col;
        EXPECT_EQ(Cell(c.col, 2).GetCellTypeEx(), c.typeEx) << c.col;
        EXPECT_EQ(Cell(c.col, 2).GetReadOnly(), c.readOnly) << c.col;
        EXPECT_EQ(Cell(c.col, 2).GetBackColor(), c.back) << c.col;
        EXPECT_EQ(Cell(c.col, -1).GetBackColor(), 0x00E0B4B4u) << c.col;
    }
    EXPECT_EQ(Grid().GetSH_Width(), 20);
    EXPECT_EQ(Grid().QuickGetText(kEnabled, -1), "En");

    // A "Fixed" axis shows target positions under "Position".
    Axis(0).m_kind = KIND_FIXED;
    Entity(0).m_targetPos = CVector3D(1.5, -2, 300);
    Grid().ShowAxisEntities(Axis(0));
    EXPECT_EQ(Grid().QuickGetText(kValue, -1), "Position");
    EXPECT_EQ(Grid().QuickGetText(kValue, 0), " 1.50/-2.00/300.00");

    // An axis without entities: no rows, no current entity.
    Grid().ShowAxisEntities(Axis(1));
    EXPECT_EQ(Grid().GetNumberRows(), 0);
    EXPECT_EQ(Grid().CurrentRow(), -1);
}

TEST_F(EntitiesGridTest, EditingAPercentageStoresItOrKeepsTheEditorOpen)
{
    struct Case {
        const char* text;
        bool accepted;
        double stored;
        const char* shown; // the cell afterwards shows what is stored, as a number
    };
    // The grid reads "," as a thousands separator (an English user), and what is no finite number
    // as 0.
    for (Case c : std::vector<Case>{{"12.5", true, 12.5, "12.5"},
                                    {"0", true, 0.0, "0"},
                                    {"abc", true, 0.0, "0"},
                                    {"1,5", true, 15.0, "15"},
                                    {"inf", true, 0.0, "0"},
                                    {"nan", true, 0.0, "0"},
                                    {"1e999", true, 0.0, "0"},
                                    {"-5", false, 80.0, nullptr}}) {
        Entity(3).m_percentage = 80.0;
        Variants().SetModified(false);
        m_responder.ClearRecords();
        DoubleClick(kEntitiesPlaceholder, CellCentre(Grid(), kValue, 3));
        ASSERT_TRUE(Grid().IsEditing()) << c.text;
        Type(kEntitiesPlaceholder, c.text);
        EXPECT_EQ(Entity(3).m_percentage, c.stored) << c.text;
        EXPECT_EQ(Grid().IsEditing(), !c.accepted) << c.text;
        EXPECT_EQ(Variants().IsModified(), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(m_responder.Messages().empty()) << c.text;
            EXPECT_EQ(Grid().QuickGetText(kValue, 3), c.shown) << c.text;
            EXPECT_TRUE(CellOf(Grid(), kValue, 3).IsNumber()) << c.text;
        } else {
            ASSERT_EQ(m_responder.Messages().size(), 1u) << c.text;
            EXPECT_EQ(m_responder.Messages()[0].text, "Percentage must be a positive value");
            EXPECT_EQ(m_responder.Messages()[0].type, fw::MB_OK);
            Type(kEntitiesPlaceholder, "7"); // the open editor takes a good value
            EXPECT_EQ(Entity(3).m_percentage, 7.0);
            EXPECT_FALSE(Grid().IsEditing());
        }
    }
}

TEST_F(EntitiesGridTest, OnlyThePercentageOfAFreeBodyOpensTheEditor)
{
    Entity(2).m_parentId = Entity(0).ElementId();
    Entity(0).m_groupParent = true;
    Grid().ShowAxisEntities(Axis(0));
    struct Case {
        int col;
        long row;
        bool edits;
    };
    // A double click, a typed digit and F2 all open the editor, where the cell edits.
    QWidget* view = View(kEntitiesPlaceholder);
    const std::vector<std::function<void(const Case&)>> starts = {
        [&](const Case& c) { DoubleClick(kEntitiesPlaceholder, CellCentre(Grid(), c.col, c.row)); },
        [&](const Case& c) {
            Grid().GotoCell(c.col, c.row);
            QTest::keyClicks(view, "4");
        },
        [&](const Case& c) {
            Grid().GotoCell(c.col, c.row);
            QTest::keyClick(view, Qt::Key_F2);
        },
    };
    for (size_t start = 0; start < starts.size(); ++start) {
        for (Case c : std::vector<Case>{
                 {kValue, 0, true}, {kValue, 1, false}, {kValue, 2, false}, {kDynamic, 3, false}}) {
            view->setFocus();
            starts[start](c);
            EXPECT_EQ(Grid().IsEditing(), c.edits) << "start " << start << " at " << c.col << "," << c.row;
            Grid().CancelEdit();
        }
    }
    // On a "Fixed" axis the double click edits the target position in the point dialog; typing
    // opens no editor there.
    Axis(0).m_kind = KIND_FIXED;
    Grid().ShowAxisEntities(Axis(0));
    Grid().GotoCell(kValue, 3);
    QTest::keyClicks(view, "4");
    EXPECT_FALSE(Grid().IsEditing());
    m_owner.pointAnswer = CVector3D(4, 5, 6);
    DoubleClick(kEntitiesPlaceholder, CellCentre(Grid(), kValue, 3));
    EXPECT_FALSE(Grid().IsEditing());
    EXPECT_EQ(m_owner.pointModes, std::vector<bool>{false});
    EXPECT_EQ(Entity(3).m_targetPos.m_z, 6.0);
    EXPECT_EQ(Grid().QuickGetText(kValue, 3), " 4.00/ 5.00/ 6.00");
    EXPECT_TRUE(Variants().IsModified());
    // "Enter geometry" from the menu does the same for the menu row.
    m_owner.pointAnswer = CVector3D(7, 8, 9);
    EntityMenu(0, ID_ENTITY_GEOMETRY);
    EXPECT_EQ(Entity(0).m_targetPos.m_x, 7.0);
    EXPECT_EQ(m_owner.pointModes.size(), 2u);

    // On another kind the command edits the percentage of the menu row, wherever the cursor is.
    Axis(0).m_kind = KIND_AXIS;
    Grid().ShowAxisEntities(Axis(0));
    ClickEntity(kValue, 3);
    Grid().OnRClicked(kValue, 0, ug::UG_BUTTONDOWN, nullptr, nullptr, false);
    Grid().OnRClicked(kValue, 0, ug::UG_BUTTONUP, nullptr, nullptr, false);
    Grid().OnCommand(ID_ENTITY_GEOMETRY);
    ASSERT_TRUE(Grid().IsEditing());
    Type(kEntitiesPlaceholder, "33");
    EXPECT_EQ(Entity(0).m_percentage, 33.0);
    EXPECT_EQ(Entity(3).m_percentage, 80.0);
}

TEST_F(EntitiesGridTest, DynAndEnCheckBoxesSelectTheRowAndStoreTheirState)
{
    struct Case {
        int col;
        bool CExplodingEntity::*flag;
        bool CExplodingEntity::*other;
    };
    for (Case c : {Case{kDynamic, &CExplodingEntity::m_dynamic, &CExplodingEntity::m_enabled},
                   Case{kEnabled, &CExplodingEntity::m_enabled, &CExplodingEntity::m_dynamic}}) {
        for (long row : {2L, 3L}) {
            Variants().SetModified(false);
            ClickEntity(c.col, row);
            EXPECT_EQ(Grid().CurrentRow(), row);
            EXPECT_EQ(m_host.HighlightColour(Entity(int(row)).m_handle), kEntityColour);
            EXPECT_FALSE(Entity(int(row)).*c.flag) << c.col;
            EXPECT_TRUE(Entity(int(row)).*c.other) << c.col;
            EXPECT_TRUE(Variants().IsModified());
            ClickEntity(c.col, row);
            EXPECT_TRUE(Entity(int(row)).*c.flag) << c.col;
        }
    }
    EXPECT_EQ(m_host.HighlightColour(m_a), kAxisColour); // the earlier current entity
}

TEST_F(EntitiesGridTest, TheMenuOffersWhatFitsTheEntity)
{
    Entity(3).m_parentId = Entity(2).ElementId();
    Entity(2).m_groupParent = true;
    Grid().ShowAxisEntities(Axis(0));
    struct Case {
        int kind;
        long row;
        std::vector<int> menu;
    };
    const std::vector<Case> cases = {
        {KIND_AXIS, 0, {4050, 4052, 4053}}, // free body
        {KIND_AXIS, 1, {4050, 4053}},       // 2D entity: never a group parent
        {KIND_AXIS, 2, {4050, 4055}},       // group parent
        {KIND_AXIS, 3, {4050, 4054}},       // group member
        {KIND_AXIS, -1, {4056}},            // below the rows
        {KIND_FIXED, 0, {4050, 4052, 4053, 4051}},
        {KIND_FIXED, -1, {}}, // nothing to offer: no menu
    };
    for (const Case& c : cases) {
        Axis(0).m_kind = c.kind;
        m_responder.ClearRecords();
        if (c.row >= 0)
            EntityMenu(c.row, std::nullopt);
        else {
            m_responder.QueueMenuChoice(std::nullopt);
            Click(kEntitiesPlaceholder, QPoint(CellCentre(Grid(), 0, 0).x(), 170), Qt::RightButton);
        }
        EXPECT_EQ(LastMenu(), c.menu) << c.kind << " row " << c.row;
        EXPECT_EQ(m_responder.Menus().size(), c.menu.empty() ? 0u : 1u);
        EXPECT_EQ(Grid().CurrentRow(), c.row); // the clicked row became current
    }
    // The "%" heading offers sorting and the assignment.
    Axis(0).m_kind = KIND_AXIS;
    m_responder.QueueMenuChoice(std::nullopt);
    ClickEntity(kValue, -1, Qt::RightButton);
    EXPECT_EQ(LastMenu(), (std::vector<int>{4057, 4056}));
}

TEST_F(EntitiesGridTest, GroupCommandsBuildAndDissolveGroups)
{
    // Box B becomes a group parent in the first palette colour.
    EntityMenu(2, ID_ENTITY_SET_PARENT);
    EXPECT_TRUE(Entity(2).m_groupParent);
    EXPECT_EQ(Entity(2).m_groupColour, GroupPalette[0]);
    EXPECT_EQ(Cell(kValue, 2).GetBackColor(), GroupPalette[0]);
    EXPECT_TRUE(Grid().QuickGetBool(Col(EntityColumn::GroupParent), 2));
    EXPECT_TRUE(Variants().IsModified());

    // The line and box C join it: "Parallel with 3", the parent's colour, a grey "Dyn".
    m_owner.parentAnswer = Entity(2).ElementId();
    EntityMenu(1, ID_ENTITY_ADD_TO_GROUP);
    EntityMenu(3, ID_ENTITY_ADD_TO_GROUP);
    for (int row : {1, 3}) {
        EXPECT_EQ(Entity(row).m_parentId, Entity(2).ElementId());
        EXPECT_EQ(Grid().QuickGetText(kValue, row), "Parallel with 3");
        EXPECT_EQ(Cell(kValue, row).GetBackColor(), GroupPalette[0]);
        EXPECT_EQ(Cell(kDynamic, row).GetBackColor(), 0x00A0A0A0u);
    }
    // A refused choice changes nothing.
    m_owner.parentAnswer.reset();
    Variants().SetModified(false);
    EntityMenu(0, ID_ENTITY_ADD_TO_GROUP);
    EXPECT_EQ(Entity(0).m_parentId, 0);
    EXPECT_FALSE(Variants().IsModified());
    // A group renamed in the parent choice is an edit that Cancel must ask about, also when no
    // parent is chosen in the end.
    m_owner.renameGroupTo = "Gearbox";
    EntityMenu(0, ID_ENTITY_ADD_TO_GROUP);
    EXPECT_EQ(Entity(0).m_parentId, 0);
    EXPECT_EQ(Entity(2).m_groupName, "Gearbox");
    EXPECT_TRUE(Variants().IsModified());
    m_owner.renameGroupTo.reset();

    // Taking one member out leaves the other in.
    EntityMenu(3, ID_ENTITY_REMOVE_FROM_GROUP);
    EXPECT_EQ(Entity(3).m_parentId, 0);
    EXPECT_EQ(Grid().QuickGetText(kValue, 3), "80");
    EXPECT_EQ(Cell(kDynamic, 3).GetBackColor(), 0x00FFFFFFu);
    EXPECT_EQ(Entity(1).m_parentId, Entity(2).ElementId());

    // Dissolving the group releases every member.
    EntityMenu(2, ID_ENTITY_NOT_PARENT);
    EXPECT_FALSE(Entity(2).m_groupParent);
    EXPECT_EQ(Entity(2).m_groupColour, 0u);
    EXPECT_EQ(Entity(1).m_parentId, 0);
    EXPECT_EQ(Grid().QuickGetText(kValue, 1), "2D entity");
    EXPECT_EQ(Cell(kValue, 1).GetBackColor(), 0x00FFFFFFu);
}

TEST_F(EntitiesGridTest, DeletingAGroupParentReleasesItsMembersFirst)
{
    Entity(2).m_groupParent = true;
    Entity(3).m_parentId = Entity(2).ElementId();
    Entity(1).m_parentId = Entity(2).ElementId();
    Grid().ShowAxisEntities(Axis(0));
    EntityMenu(2, ID_ENTITY_DELETE);
    ASSERT_EQ(Axis(0).m_entities.GetSize(), 3);
    EXPECT_EQ(Grid().GetNumberRows(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Entity(i).m_parentId, 0) << i;
    EXPECT_EQ(Entity(2).m_handle, m_c);
    EXPECT_EQ(Grid().QuickGetText(kValue, 2), "80");
    EXPECT_TRUE(Variants().IsModified());
    // The axis is current again and the grid reloaded with row 0 current.
    EXPECT_EQ(m_owner.axes.CurrentRow(), 0);
    EXPECT_EQ(Grid().CurrentRow(), 0);
    EXPECT_FALSE(m_host.HighlightColour(m_b).has_value());

    // The last row, current when deleted: the kit's cursor moves up, but the reload decides.
    ClickEntity(kDynamic, 2);
    ClickEntity(kDynamic, 2);
    EntityMenu(2, ID_ENTITY_DELETE);
    ASSERT_EQ(Axis(0).m_entities.GetSize(), 2);
    EXPECT_EQ(Grid().CurrentRow(), 0);
    EXPECT_EQ(m_host.HighlightColour(m_a), kEntityColour);
    EXPECT_EQ(m_host.HighlightColour(m_line), kAxisColour);
    EXPECT_FALSE(m_host.HighlightColour(m_c).has_value());
    ug::CUGCell marker;
    Grid().GetCell(-1, 1, &marker);
    EXPECT_EQ(marker.GetCellType(), ug::UGCT_NORMAL);
}

TEST_F(EntitiesGridTest, AssignAndSortWorkOnTheCurrentAxis)
{
    // Cancelled: nothing changes.
    EntityMenu(-1, std::nullopt);
    m_responder.QueueMenuChoice(ID_ENTITY_ASSIGN_PERCENTAGES);
    Click(kEntitiesPlaceholder, QPoint(CellCentre(Grid(), 0, 0).x(), 170), Qt::RightButton);
    EXPECT_EQ(m_owner.askedWith, (std::pair{50, 100}));
    EXPECT_EQ(Entity(0).m_percentage, 20.0);
    EXPECT_FALSE(Variants().IsModified());

    // OK: the axis gets what the assignment gives for 10 to 30, and the rows show it.
    Axis(0).m_vector = CVector3D(1, 0, 0);
    CExplodeAxis expected = Axis(0);
    AssignPercentages(expected, 10.0, 30.0);
    m_owner.assignAnswer = std::pair{10, 30};
    m_responder.QueueMenuChoice(ID_ENTITY_ASSIGN_PERCENTAGES);
    Click(kEntitiesPlaceholder, QPoint(CellCentre(Grid(), 0, 0).x(), 170), Qt::RightButton);
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(Entity(i).m_percentage, expected.m_entities[i].m_percentage) << i;
        EXPECT_EQ(Grid().QuickGetText(kValue, i), ug::FormatNumber(expected.m_entities[i].m_percentage)) << i;
    }
    EXPECT_NE(Entity(0).m_percentage, 20.0); // the assignment did change something
    EXPECT_TRUE(Variants().IsModified());

    // A click on the "%" heading sorts by percentage and reloads.
    Entity(0).m_percentage = 90.0;
    Click(kEntitiesPlaceholder, CellCentre(Grid(), kValue, -1));
    EXPECT_EQ(Entity(3).m_handle, m_a);
    EXPECT_EQ(Grid().QuickGetText(kValue, 3), "90");
}

TEST_F(EntitiesGridTest, WhileARunIsInProgressAClickOnlyStopsIt)
{
    const std::vector<std::function<void()>> actions = {
        [&] { ClickEntity(kEnabled, 2); },
        [&] { DoubleClick(kEntitiesPlaceholder, CellCentre(Grid(), kValue, 0)); },
        [&] { EntityMenu(2, ID_ENTITY_DELETE); },
        [&] { Click(kEntitiesPlaceholder, CellCentre(Grid(), kValue, -1)); },
    };
    for (int state : {2, 3, 9}) {
        for (size_t i = 0; i < actions.size(); ++i) {
            m_owner.animState = state;
            m_owner.stopRequests = 0;
            m_responder.ClearRecords();
            actions[i]();
            EXPECT_EQ(m_owner.animState, 4) << state << " action " << i;
            EXPECT_GE(m_owner.stopRequests, 1);
            EXPECT_EQ(Grid().CurrentRow(), 0);
            EXPECT_FALSE(Grid().IsEditing());
            EXPECT_TRUE(m_responder.Menus().empty());
        }
    }
    EXPECT_EQ(Axis(0).m_entities.GetSize(), 4);
    EXPECT_TRUE(Entity(2).m_enabled);
    EXPECT_TRUE(CellOf(Grid(), kEnabled, 2).GetBool()) << "the box shows what is stored";
    EXPECT_FALSE(Variants().IsModified());
}

TEST_F(EntitiesGridTest, WithoutACurrentAxisTheGridOffersNothing)
{
    m_owner.axes.OnSH_LClicked(-1, -1, ug::UG_BUTTONUP, nullptr, nullptr, false);
    ASSERT_EQ(m_owner.axes.CurrentRow(), -1);
    ASSERT_EQ(Grid().GetNumberRows(), 0);
    m_owner.assignAnswer = std::pair{10, 30};
    m_responder.QueueMenuChoice(ID_ENTITY_SORT);
    Click(kEntitiesPlaceholder, QPoint(CellCentre(Grid(), 0, 0).x(), 100), Qt::RightButton);
    Click(kEntitiesPlaceholder, CellCentre(Grid(), kValue, -1));
    Click(kEntitiesPlaceholder, CellCentre(Grid(), kValue, -1), Qt::RightButton);
    Grid().AssignPercentagesCommand();
    Grid().SortCommand();
    EXPECT_TRUE(m_responder.Menus().empty());
    EXPECT_FALSE(m_owner.askedWith.has_value());
    EXPECT_EQ(RedrawSuspendCount, 0u); // every suspension ended
    EXPECT_EQ(Entity(0).m_handle, m_a);
}

namespace {

HostGateFn g_realGate = nullptr;

// A host that does not know the name query.
uint32_t GateWithoutNames(void* block, uint32_t context, uint32_t code)
{
    return code == OP_GetEntityName ? 0 : g_realGate(block, context, code);
}

} // namespace

TEST_F(EntitiesGridTest, TheNameColumnShowsTheHostsNamesAndIsAbsentWhereTheHostTellsNone)
{
    Drawing().Find(m_a)->name = "PLATE";
    Drawing().Find(m_b)->name = "BOLT";
    Entity(3).m_handle = 0; // box C no longer found in the drawing
    Grid().ShowAxisEntities(Axis(0));
    constexpr int kName = Col(EntityColumn::Name);
    ASSERT_TRUE(Grid().ShowsNames());
    EXPECT_EQ(Grid().GetNumberCols(), int(EntityColumn::Count));
    EXPECT_EQ(Grid().QuickGetText(kName, -1), "Name");
    char line[32];
    std::snprintf(line, sizeof line, "line 0x%x", m_line);
    const std::string names[] = {"PLATE", line, "BOLT", ""};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(Grid().QuickGetText(kName, row), names[row]) << row;
        EXPECT_TRUE(Cell(kName, row).GetReadOnly()) << row;
    }
    EXPECT_GT(Grid().GetColWidth(kName), 0);
    EXPECT_EQ(Grid().QuickGetText(kValue, 0), "20") << "the percentage stays where it was";

    g_realGate = HostGate;
    HostGate = &GateWithoutNames;
    CMyGridEntities plain(m_owner);
    HostGate = g_realGate;
    EXPECT_FALSE(plain.ShowsNames());
    EXPECT_EQ(plain.ColumnRules().size(), size_t(EntityColumn::Name)) << "today's columns";
}
