// The axes grid: kinds, names and lengths, path picking, inserting and deleting axes, and the
// current axis that fills the entities grid.
#include "GridsFixture.h"

#include "splinta/plugin/ElementId.h"

namespace {

constexpr int kKind = Col(AxisColumn::Kind);
constexpr int kName = Col(AxisColumn::Name);
constexpr int kLength = Col(AxisColumn::Length);
constexpr int kActive = Col(AxisColumn::Active);

class AxesGridTest : public GridsTest {
protected:
    void SetUp() override
    {
        m_box1 = AddBox(0);
        m_box2 = AddBox(100);
        m_box3 = AddBox(200);
        Attach(Axis(1), m_box1);
        Attach(Axis(1), m_box2);
        Attach(Axis(2), m_box3);
        Open();
    }
    CMyGridAxes& Grid() { return m_owner.axes; }
    ug::CUGCell Cell(int col, long row) { return CellOf(Grid(), col, row); }
    // Chooses a kind from the drop list of the row's "Type" cell, as the user does.
    void ChooseKind(long row, int kind)
    {
        const QPoint centre = CellCentre(Grid(), kKind, row);
        Click(kAxesPlaceholder, QPoint(centre.x() + Grid().GetColWidth(kKind) / 2 - 4, centre.y()));
        QListWidget* list = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "GridDropList" && w->isVisible())
                list = qobject_cast<QListWidget*>(w);
        ASSERT_NE(list, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(kind)).center());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed list goes
    }
    // Below the last row.
    QPoint Outside()
    {
        return QPoint(CellCentre(Grid(), kName, 0).x(), View(kAxesPlaceholder)->height() - 25);
    }

    uint32_t m_box1 = 0, m_box2 = 0, m_box3 = 0;
};

} // namespace

TEST_F(AxesGridTest, ChoosingAKindLocksAndShadesTheCellsItDoesNotUse)
{
    struct Case {
        int kind;
        bool lengthLocked;
        fw::COLORREF name;
    };
    const fw::COLORREF white = 0x00FFFFFF, grey = 0x00C8C8C8, lightRed = 0x00C8C8FF;
    for (Case c : {Case{KIND_POLYLINE, true, lightRed}, Case{KIND_FIXED, true, white},
                   Case{KIND_POINT, false, white}, Case{KIND_AXIS, false, white}}) {
        Variants().SetModified(false);
        ChooseKind(3, c.kind);
        EXPECT_EQ(Axis(3).m_kind, c.kind);
        EXPECT_EQ(Grid().QuickGetText(kKind, 3), Grid().KindNames()[size_t(c.kind)]);
        EXPECT_EQ(Cell(kLength, 3).GetReadOnly(), c.lengthLocked) << c.kind;
        EXPECT_EQ(Cell(kLength, 3).GetBackColor(), c.lengthLocked ? grey : white) << c.kind;
        EXPECT_EQ(Cell(kName, 3).GetBackColor(), c.name) << c.kind;
        EXPECT_TRUE(Variants().IsModified());
        EXPECT_EQ(Grid().CurrentRow(), 3);
    }
    // The kind is chosen from the kind names in their order; "En" is a flat check box.
    EXPECT_EQ(Cell(kKind, 4).GetCellType(), ug::UGCT_DROPLIST);
    EXPECT_EQ(Cell(kKind, 4).GetLabelText(), "Axis\nPoint\nFixed\nPolyline\n");
    EXPECT_EQ(Cell(kActive, 4).GetCellType(), ug::UGCT_CHECKBOX);
    EXPECT_EQ(Cell(kActive, 4).GetCellTypeEx(), ug::UGCT_CHECKBOXFLAT);
    EXPECT_EQ(Cell(kName, -1).GetBackColor(), 0x00E0B4B4u);
    EXPECT_EQ(Grid().QuickGetText(kLength, -1), "Length");
    // The "En" check box stores the active flag.
    ClickAxis(kActive, 4);
    EXPECT_FALSE(Axis(4).m_active);
    EXPECT_EQ(Grid().CurrentRow(), 4);
}

TEST_F(AxesGridTest, NameAndLengthEditsAreStoredOrKeepTheEditorOpen)
{
    struct Case {
        int col;
        const char* text;
        bool accepted;
        double length;     // stored afterwards
        const char* shown; // in the cell afterwards
    };
    // What is no finite number is refused like a non-number.
    const std::vector<Case> cases = {
        {kName, "Left side", true, 500.0, "Left side"}, {kLength, "120.5", true, 120.5, "120.5"},
        {kLength, "1,205", true, 1205.0, "1205"},       {kLength, "0", false, 500.0, "500"},
        {kLength, "-3", false, 500.0, "500"},           {kLength, "abc", false, 500.0, "500"},
        {kLength, "inf", false, 500.0, "500"},          {kLength, "nan", false, 500.0, "500"},
        {kLength, "1e999", false, 500.0, "500"},
    };
    for (const Case& c : cases) {
        Axis(0).m_length = 500.0;
        Axis(0).m_name = "X";
        Grid().QuickSetNumber(kLength, 0, 500.0);
        DoubleClick(kAxesPlaceholder, CellCentre(Grid(), c.col, 0));
        ASSERT_TRUE(Grid().IsEditing()) << c.text;
        Type(kAxesPlaceholder, c.text);
        EXPECT_EQ(Grid().IsEditing(), !c.accepted) << c.text;
        if (c.col == kName) {
            EXPECT_EQ(Axis(0).m_name, c.text);
        }
        EXPECT_EQ(Axis(0).m_length, c.length) << c.text;
        Grid().CancelEdit();
        EXPECT_EQ(Grid().QuickGetText(c.col, 0), c.shown) << c.text;
    }
    EXPECT_TRUE(m_responder.Messages().empty()); // refused without a message

    // The locked length of a "Fixed" axis does not edit.
    ChooseKind(0, KIND_FIXED);
    DoubleClick(kAxesPlaceholder, CellCentre(Grid(), kLength, 0));
    EXPECT_FALSE(Grid().IsEditing());
}

TEST_F(AxesGridTest, SelectPolylinePicksThePathOfTheCurrentAxis)
{
    const uint32_t path = Drawing().AddPolyline({{0, 0, 0}, {0, 100, 0}, {0, 100, 50}});
    ChooseKind(2, KIND_POLYLINE);
    // Cancelled: unchanged, the dialog shown again.
    m_script.QueueEntityCancel();
    AxisMenu(2, ID_AXIS_SELECT_POLYLINE);
    EXPECT_EQ(Axis(2).m_pathId, 0);
    EXPECT_EQ(m_owner.windowShown, (std::vector<bool>{false, true}));
    EXPECT_EQ(Cell(kName, 2).GetBackColor(), 0x00C8C8FFu);

    Variants().SetModified(false);
    m_script.QueueEntity(path);
    AxisMenu(2, ID_AXIS_SELECT_POLYLINE);
    EXPECT_EQ(Axis(2).m_pathHandle, path);
    EXPECT_NE(Axis(2).m_pathId, 0);
    EXPECT_EQ(uint32_t(Axis(2).m_pathId), GetOrCreateElementId(path)); // the one now on the polyline
    EXPECT_EQ(Cell(kName, 2).GetBackColor(), 0x00FFFFFFu);
    EXPECT_EQ(m_owner.windowShown.size(), 4u);
    EXPECT_TRUE(m_owner.windowShown.back());
    EXPECT_TRUE(Variants().IsModified());
}

TEST_F(AxesGridTest, TheMenuOffersWhatFitsTheAxis)
{
    m_responder.QueueMenuChoice(ID_AXIS_INSERT);
    Click(kAxesPlaceholder, Outside(), Qt::RightButton); // "Add row": a seventh, non-standard axis
    ASSERT_EQ(Axes().GetSize(), 7);
    struct Case {
        int row;
        int kind;
        std::vector<int> menu;
    };
    const std::vector<Case> cases = {
        {0, KIND_AXIS, {4049, 4058, 4051}},             // standard, no entities
        {1, KIND_AXIS, {4049, 4053, 4054, 4058, 4051}}, // two entities
        {2, KIND_POINT, {4049, 4058, 4051}},            // one entity
        {1, KIND_POLYLINE, {4052, 4053, 4054, 4058, 4051}},
        {1, KIND_FIXED, {4058, 4051}},
        {6, KIND_FIXED, {4058, 4051, 4050}},
        {6, KIND_AXIS, {4049, 4058, 4051, 4050}},
        {-1, KIND_AXIS, {4051, 4058}},
    };
    for (const Case& c : cases) {
        if (c.row >= 0)
            Axis(c.row).m_kind = c.kind;
        m_responder.ClearRecords();
        if (c.row >= 0)
            AxisMenu(c.row, std::nullopt);
        else
            Click(kAxesPlaceholder, Outside(), Qt::RightButton);
        EXPECT_EQ(LastMenu(), c.menu) << "row " << c.row << " kind " << c.kind;
    }
    ASSERT_EQ(m_responder.Menus().size(), 1u);
    EXPECT_EQ(m_responder.Menus()[0][0].second, "Add row");
    // "Explode automatically..." is the dialog's business.
    AxisMenu(0, ID_AXIS_EXPLODE_AUTOMATICALLY);
    EXPECT_EQ(m_owner.autoExplodeRequests, 1);
}

TEST_F(AxesGridTest, InsertingAndDeletingAxesKeepRowsAndAxesInStep)
{
    std::vector<std::string> names;
    for (const CExplodeAxis& a : Axes())
        names.push_back(a.m_name);
    AxisMenu(2, ID_AXIS_INSERT);
    ASSERT_EQ(Axes().GetSize(), 7);
    ASSERT_EQ(Grid().GetNumberRows(), 7);
    EXPECT_FALSE(Axis(2).m_standard);
    EXPECT_EQ(Axis(2).m_entities.GetSize(), 0);
    for (int i = 0; i < 7; ++i) {
        const std::string expected = i < 2    ? names[size_t(i)]
                                     : i == 2 ? Axis(2).m_name
                                              : names[size_t(i - 1)];
        EXPECT_EQ(Axis(i).m_name, expected) << i;
        EXPECT_EQ(Grid().QuickGetText(kName, i), expected) << i;
    }
    EXPECT_EQ(Axis(3).m_entities.GetSize(), 1); // the former row 2 with its entity
    EXPECT_EQ(Grid().CurrentRow(), 2);
    EXPECT_EQ(m_owner.entities.GetNumberRows(), 0);
    EXPECT_TRUE(Variants().IsModified());

    // Deleting it: no axis current, the entities grid empty, nothing highlighted.
    ClickAxis(kName, 3);
    EXPECT_EQ(m_host.HighlightColour(m_box3), kEntityColour); // the axis's one and current entity
    AxisMenu(2, ID_AXIS_DELETE);
    ASSERT_EQ(Axes().GetSize(), 6);
    ASSERT_EQ(Grid().GetNumberRows(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Grid().QuickGetText(kName, i), names[size_t(i)]) << i;
    EXPECT_EQ(Grid().CurrentRow(), -1);
    EXPECT_EQ(m_owner.entities.GetNumberRows(), 0);
    EXPECT_FALSE(m_host.HighlightColour(m_box3).has_value());

    // Appending: a new last row, current.
    Grid().AppendAxis();
    EXPECT_EQ(Axes().GetSize(), 7);
    EXPECT_EQ(Grid().GetNumberRows(), 7);
    EXPECT_EQ(Grid().CurrentRow(), 6);
    EXPECT_EQ(Grid().QuickGetText(kKind, 6), Grid().KindNames()[0]);

    // Deleting the last row while it is current: the kit's cursor moves up, yet no axis is chosen.
    Attach(Axis(5), m_box1);
    ClickAxis(kName, 6);
    AxisMenu(6, ID_AXIS_DELETE);
    ASSERT_EQ(Axes().GetSize(), 6);
    EXPECT_EQ(Grid().CurrentRow(), -1);
    EXPECT_EQ(m_owner.entities.GetNumberRows(), 0);
    EXPECT_FALSE(m_host.HighlightColour(m_box1).has_value());
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(Cell(-1, r).GetCellType(), ug::UGCT_NORMAL) << r;
}

TEST_F(AxesGridTest, ChoosingAnAxisFillsTheEntitiesGridAndMovesTheHighlight)
{
    EXPECT_EQ(Grid().CurrentRow(), 0);
    ClickAxis(kName, 1);
    EXPECT_EQ(Grid().CurrentRow(), 1);
    EXPECT_EQ(Cell(-1, 1).GetCellType(), ug::UGCT_ARROW);
    EXPECT_EQ(m_owner.entities.GetNumberRows(), 2);
    EXPECT_EQ(m_owner.entities.CurrentRow(), 0);
    EXPECT_EQ(m_host.HighlightColour(m_box1), kEntityColour);
    EXPECT_EQ(m_host.HighlightColour(m_box2), kAxisColour);

    ClickAxis(kName, 2);
    EXPECT_EQ(Cell(-1, 1).GetCellType(), ug::UGCT_NORMAL);
    EXPECT_EQ(m_owner.entities.GetNumberRows(), 1);
    EXPECT_FALSE(m_host.HighlightColour(m_box1).has_value());
    EXPECT_EQ(m_host.HighlightColour(m_box3), kEntityColour);

    // The same row again changes nothing but still updates the dialog's controls.
    const int updates = m_owner.controlUpdates;
    ClickAxis(kName, 2);
    EXPECT_GT(m_owner.controlUpdates, updates);
    EXPECT_EQ(m_owner.entities.GetNumberRows(), 1);

    // DeselectAxis drops the highlight and markers but keeps the row.
    EXPECT_EQ(Grid().DeselectAxis(), 2);
    EXPECT_FALSE(m_host.HighlightColour(m_box3).has_value());
    EXPECT_EQ(Cell(-1, 2).GetCellType(), ug::UGCT_NORMAL);
    EXPECT_EQ(Grid().CurrentRow(), 2);
}

TEST_F(AxesGridTest, AVariationOperationShowsTheNewVariationFromItsFirstRow)
{
    // "Save as new variation" grows the set of variations (the axes move in memory); the grid
    // reaches them afresh.
    ClickAxis(kName, 1);
    Grid().DeselectAxis();
    m_current.SaveAsNewVariation();
    Grid().ShowVariation();
    EXPECT_EQ(m_current.Index(), 1);
    EXPECT_EQ(Grid().CurrentRow(), 0);
    ClickAxis(kName, 1);
    EXPECT_EQ(m_owner.entities.GetNumberRows(), 2);
    EXPECT_EQ(m_host.HighlightColour(m_box2), kAxisColour);

    // A variation with fewer axes than the row that was current.
    ClickAxis(kName, 5);
    Grid().DeselectAxis();
    Axes().RemoveAt(5);
    Grid().ShowVariation();
    EXPECT_EQ(Grid().GetNumberRows(), 5);
    EXPECT_EQ(Grid().CurrentRow(), 0);
    EXPECT_EQ(Cell(-1, 0).GetCellType(), ug::UGCT_ARROW);
    for (int r = 1; r < 5; ++r)
        EXPECT_EQ(Cell(-1, r).GetCellType(), ug::UGCT_NORMAL) << r;
}

TEST_F(AxesGridTest, WhileARunIsInProgressAClickOnlyStopsIt)
{
    const std::vector<std::function<void()>> actions = {
        [&] { ClickAxis(kActive, 0); },
        [&] { DoubleClick(kAxesPlaceholder, CellCentre(Grid(), kName, 0)); },
        [&] { AxisMenu(0, ID_AXIS_INSERT); },
    };
    for (int state : {2, 3, 9}) {
        for (size_t i = 0; i < actions.size(); ++i) {
            m_owner.animState = state;
            actions[i]();
            EXPECT_EQ(m_owner.animState, 4) << state << " action " << i;
            EXPECT_FALSE(Grid().IsEditing());
            EXPECT_TRUE(m_responder.Menus().empty());
        }
    }
    EXPECT_EQ(Axes().GetSize(), 6);
    EXPECT_TRUE(Axis(0).m_active);
    EXPECT_TRUE(CellOf(Grid(), kActive, 0).GetBool()) << "the box shows what is stored";
    EXPECT_FALSE(Variants().IsModified());
}

TEST_F(AxesGridTest, DefineGeometryEditsTheDirectionOrTheCentre)
{
    struct Case {
        int kind;
        bool vectorMode;
    };
    for (Case c : {Case{KIND_AXIS, true}, Case{KIND_POINT, false}}) {
        Axis(4).m_kind = c.kind;
        Variants().SetModified(false);
        m_owner.pointModes.clear();
        m_owner.pointAnswer.reset(); // cancelled: nothing changes
        AxisMenu(4, ID_AXIS_GEOMETRY);
        EXPECT_EQ(m_owner.pointModes, std::vector<bool>{c.vectorMode}) << c.kind;
        EXPECT_FALSE(Variants().IsModified());
        m_owner.pointAnswer = CVector3D(0, 0.6, 0.8);
        AxisMenu(4, ID_AXIS_GEOMETRY);
        EXPECT_EQ(Axis(4).m_vector.m_y, 0.6) << c.kind;
        EXPECT_EQ(Axis(4).m_vector.m_z, 0.8) << c.kind;
        EXPECT_TRUE(Variants().IsModified());
    }
}

TEST_F(AxesGridTest, SortingFromTheAxisMenuReordersAndReloadsTheEntitiesGrid)
{
    Axis(1).m_entities[0].m_percentage = 90.0;
    Axis(1).m_entities[1].m_percentage = 10.0;
    AxisMenu(1, ID_AXIS_SORT);
    EXPECT_EQ(Axis(1).m_entities[0].m_handle, m_box2);
    EXPECT_EQ(m_owner.entities.QuickGetText(0, 0), "10");
    EXPECT_EQ(m_owner.entities.QuickGetText(0, 1), "90");
    EXPECT_EQ(m_owner.entities.CurrentRow(), 0);
}

TEST_F(AxesGridTest, AddedEntitiesJoinTheCurrentAxisWithTheirHandles)
{
    const uint32_t box = AddBox(300);
    ClickAxis(kName, 4);
    m_script.QueueSelection({box, m_box1});
    Variants().SetModified(false);
    Grid().AddEntitiesToCurrentAxis(0, false);
    ASSERT_EQ(Axis(4).m_entities.GetSize(), 2);
    EXPECT_NE(Axis(4).m_entities[0].m_handle, 0u);
    EXPECT_NE(Axis(4).m_entities[1].m_handle, 0u);
    EXPECT_EQ(Axis(1).m_entities.GetSize(), 1); // box 1 moved over
    EXPECT_TRUE(Variants().IsModified());

    // Without a current axis nothing is asked.
    AxisMenu(4, ID_AXIS_INSERT);
    AxisMenu(4, ID_AXIS_DELETE);
    ASSERT_EQ(Grid().CurrentRow(), -1);
    m_script.QueueSelection({box});
    Grid().AddEntitiesToCurrentAxis(0, false);
    EXPECT_EQ(Axis(4).m_entities.GetSize(), 2);
}

TEST_F(AxesGridTest, TextsAreShownInTheUsersLanguage)
{
    support::TranslatedTexts texts{{"Type", "Typ"},
                                   {"Length", "L\xe4nge"},
                                   {"Point", "Punkt"},
                                   {"Axis", "Achse"},
                                   {"Delete row", "Zeile l\xf6schen"},
                                   {"Insert row", "Zeile einf\xfcgen"},
                                   {"2D entity", "2D-Element"},
                                   {"%", "Prozent"},
                                   {"Parallel with %d", "Parallel %s zu %d"}};
    // Grids made now take the translated titles and kind names.
    FakeOwner owner(m_current);
    fw::CDialog dialog(kGridsDialog);
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(owner.entities.AttachGrid(&dialog, kEntitiesPlaceholder));
    ASSERT_TRUE(owner.axes.AttachGrid(&dialog, kAxesPlaceholder));
    const uint32_t line = AddLine(0);
    Attach(Axis(0), line);
    Attach(Axis(0), m_box2, 50.0, Axis(0).m_entities[0].ElementId());
    Axis(1).m_kind = KIND_POINT;
    owner.axes.ShowVariation();
    EXPECT_EQ(owner.axes.QuickGetText(kKind, -1), "Typ");
    EXPECT_EQ(owner.axes.QuickGetText(kLength, -1), "L\xe4nge");
    EXPECT_EQ(owner.axes.QuickGetText(kKind, 0), "Achse");
    EXPECT_EQ(owner.axes.QuickGetText(kKind, 1), "Punkt");
    EXPECT_EQ(owner.entities.QuickGetText(0, -1), "Prozent");
    EXPECT_EQ(owner.entities.QuickGetText(0, 0), "2D-Element");
    // The translation is shown, never used as a format: its stray "%s" stays as it is.
    EXPECT_EQ(owner.entities.QuickGetText(0, 1), "Parallel %s zu 1");
    // A kind chosen by its translated name is found again (case ignored).
    owner.axes.QuickSetText(kKind, 2, "PUNKT");
    owner.axes.OnSH_LClicked(kKind, 2, ug::UG_BUTTONUP, nullptr, nullptr, false);
    EXPECT_EQ(Axis(2).m_kind, KIND_POINT);
    owner.axes.QuickSetText(kKind, 2, "Point");
    owner.axes.OnSH_LClicked(kKind, 2, ug::UG_BUTTONUP, nullptr, nullptr, false);
    EXPECT_EQ(Axis(2).m_kind, -1); // the English name is not a choice any more

    // Menus are built when they are shown, so the grids made before take the language too.
    m_owner.axes.ShowVariation();
    EntityMenu(0, std::nullopt);
    AxisMenu(4, std::nullopt);
    ASSERT_EQ(m_responder.Menus().size(), 2u);
    EXPECT_EQ(m_responder.Menus()[0].front().second, "Zeile l\xf6schen");
    ASSERT_EQ(m_responder.Menus()[1].size(), 3u);
    EXPECT_EQ(m_responder.Menus()[1][2].second, "Zeile einf\xfcgen");
}
