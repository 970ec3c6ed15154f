// Choosing the group parent an entity joins, and renaming groups in the list.
#include "DialogFixture.h"

#include "platform/framework/MessageBox.h"
#include "platform/gridkit/UGCell.h"
#include "platform/gridkit/UGDefines.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/ui/dialogs/DlgSelectParent.h"

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// Drives the choice of a group parent through SelectGroupParent, on axes built by MakeAxis from
// small member tables. The helpers turn a grid column and row into a point and send real mouse and
// key events to the grid's widget, so selection, marker and renaming run as they do for a user.
// Actions are queued first and run while the modal list is open; the returned ID and the axis are
// checked afterwards. The parent ID starts at this value, which no member uses, so a call that
// chooses nothing must leave it standing.
constexpr int32_t kUntouched = 777;

struct Member {
    int32_t id;
    bool parent;
    const char* name;
    uint32_t colour;
};

// Entities are added in table order, so entity i belongs to members[i]; the checks after the
// dialog rely on that.
CExplodeAxis MakeAxis(const std::vector<Member>& members)
{
    CExplodeAxis axis;
    for (const Member& m : members) {
        CExplodingEntity e;
        e.SetElementId(m.id);
        e.m_groupParent = m.parent;
        e.m_groupName = m.name;
        e.m_groupColour = m.colour;
        axis.m_entities.Add(e);
    }
    return axis;
}

// A, B, C are group parents, with plain entities between them.
const std::vector<Member> kThreeGroups = {
    {11, false, "", 0},          {21, true, "A", 0x000000FF}, {12, false, "", 0},
    {22, true, "B", 0x0000FF00}, {13, false, "", 0},          {23, true, "C", 0x00FF0000},
};

// The cast is unchecked, so the dialog passed in has to be a CDlgSelectParent.
CMyGridSelectGroup& Grid(fw::CDialog& d)
{
    return static_cast<CDlgSelectParent&>(d).m_grid;
}

QWidget* GridView(fw::CDialog& d)
{
    return FindWidget(d, CDlgSelectParent::kGridPlaceholder);
}

// A negative column means the side heading. With a side heading 20 wide and a name column 180
// wide, x is 10 or 110; y starts below the top heading. Any column from 0 up gives the centre of
// column 0.
QPoint CellCentre(CMyGridSelectGroup& grid, int col, long row)
{
    const int x = col < 0 ? grid.GetSH_Width() / 2 : grid.GetSH_Width() + grid.GetColWidth(0) / 2;
    return QPoint(x, grid.GetTH_Height() + int(row) * grid.GetRowHeight() + grid.GetRowHeight() / 2);
}

void ClickCell(fw::CDialog& d, int col, long row)
{
    ClickAt(GridView(d), CellCentre(Grid(d), col, row));
}

void DoubleClickCell(fw::CDialog& d, int col, long row)
{
    DoubleClickAt(GridView(d), CellCentre(Grid(d), col, row));
}

// Looks for the arrow in the side heading, column -1. Gives -1 when no row is marked, and reports
// a failure when more than one is.
long MarkedRow(fw::CDialog& d)
{
    long marked = -1;
    ug::CUGCell cell;
    for (long r = 0; r < Grid(d).GetNumberRows(); ++r) {
        Grid(d).GetCell(-1, r, &cell);
        if (cell.GetCellType() == ug::UGCT_ARROW) {
            EXPECT_EQ(marked, -1) << "one marker only";
            marked = r;
        }
    }
    return marked;
}

void Rename(fw::CDialog& d, long row, const char* name)
{
    // Qt gives keyboard focus only inside the active window, and the inline editor needs it.
    QApplication::setActiveWindow(FindWidget(d, 0));
    DoubleClickCell(d, 0, row);
    auto* editor = GridView(d)->findChild<QLineEdit*>("GridEditor");
    // The ASSERTs return from Rename only; the action that called it carries on.
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Grid(d).IsEditing());
    editor->setText(name);
    // Return ends the edit and takes over the text, which setText has replaced as a whole.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(Grid(d).IsEditing());
}

} // namespace

TEST_F(DialogTest, SelectGroupParentAsksOnlyWithNoneOrSeveralAndJoinsTheChosenOne)
{
    using Act = std::function<void(fw::CDialog&)>;
    struct Case {
        const char* what;
        std::vector<Member> members;
        // Also decides whether a dialog is expected at all: with null nothing is queued, and no
        // dialog may be recorded.
        Act act; // null: no dialog expected
        bool chosen;
        int32_t parentId;
        std::vector<std::string> names; // group names afterwards, in row order
    };
    const Case cases[] = {
        {"one group parent",
         {{11, false, "", 0}, {22, true, "B", 0}, {13, false, "", 0}},
         nullptr,
         true,
         22,
         {"B"}},
        {"click the second name, OK",
         kThreeGroups,
         [](fw::CDialog& d) {
             // Rows count group parents only: row 1 is "B", which is entity 3 of the axis and has
             // ID 22.
             ClickCell(d, 0, 1);
             EXPECT_EQ(MarkedRow(d), 1);
             Click(d, fw::IDOK);
         },
         true,
         22,
         {"A", "B", "C"}},
        {"another row moves the marker, side heading double click closes as OK",
         kThreeGroups,
         [](fw::CDialog& d) {
             ClickCell(d, -1, 0);
             // The second click must take the arrow away from row 0, as MarkedRow accepts a single
             // marker.
             ClickCell(d, -1, 2);
             EXPECT_EQ(MarkedRow(d), 2);
             // No button is pressed after this; the double click itself has to close the dialog
             // with row 2, ID 23, chosen.
             DoubleClickCell(d, -1, 2);
         },
         true,
         23,
         {"A", "B", "C"}},
        {"OK without a selection",
         kThreeGroups,
         [](fw::CDialog& d) { Click(d, fw::IDOK); },
         false,
         kUntouched,
         {"A", "B", "C"}},
        {"selected, then Cancel",
         kThreeGroups,
         [](fw::CDialog& d) {
             ClickCell(d, 0, 0);
             Click(d, fw::IDCANCEL);
         },
         false,
         kUntouched,
         {"A", "B", "C"}},
        {"rename, then Cancel keeps the name",
         kThreeGroups,
         [](fw::CDialog& d) {
             // The new name goes into the axis when the edit ends, so the Cancel below drops the
             // choice of parent but not the name.
             Rename(d, 1, "Gear");
             EXPECT_EQ(Grid(d).QuickGetText(0, 1), "Gear");
             Click(d, fw::IDCANCEL);
         },
         false,
         kUntouched,
         {"A", "Gear", "C"}},
        {"rename, then OK joins the renamed group",
         kThreeGroups,
         [](fw::CDialog& d) {
             // The double click that opens the editor also selects row 2, so OK joins ID 23
             // without a further click.
             Rename(d, 2, "Shaft");
             Click(d, fw::IDOK);
         },
         true,
         23,
         {"A", "B", "Shaft"}},
        {"no group parent: the empty list still opens",
         {{11, false, "", 0}},
         [](fw::CDialog& d) {
             // The only entity is not a parent, so there is nothing to select and even OK answers
             // false.
             EXPECT_EQ(Grid(d).GetNumberRows(), 0);
             Click(d, fw::IDOK);
         },
         false,
         kUntouched,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::TestResponder responder;
        CExplodeAxis axis = MakeAxis(c.members);
        std::vector<std::string> shownNames;
        std::vector<uint32_t> shownColours;
        if (c.act)
            responder.QueueDialogAction([&](fw::CDialog& d) {
                ug::CUGCell cell;
                // Read before the case acts, so these are the names and colours as first shown,
                // ahead of any renaming.
                for (long r = 0; r < Grid(d).GetNumberRows(); ++r) {
                    shownNames.push_back(Grid(d).QuickGetText(0, r));
                    Grid(d).GetCell(0, r, &cell);
                    shownColours.push_back(cell.GetBackColor());
                }
                c.act(d);
            });
        int32_t parentId = kUntouched;
        EXPECT_EQ(SelectGroupParent(axis, parentId), c.chosen);
        EXPECT_EQ(parentId, c.parentId);
        EXPECT_EQ(responder.Dialogs(), c.act ? std::vector<int>{3002} : std::vector<int>{});

        std::vector<std::string> names;
        std::vector<std::string> originalNames;
        std::vector<uint32_t> colours;
        // Walks the axis in entity order, which is also the row order of the list, so the vectors
        // can be compared directly.
        for (int i = 0; i < axis.m_entities.GetSize(); ++i)
            if (axis.m_entities[i].m_groupParent) {
                names.push_back(axis.m_entities[i].m_groupName);
                colours.push_back(axis.m_entities[i].m_groupColour);
                originalNames.push_back(c.members[i].name);
            }
        EXPECT_EQ(names, c.names);
        if (c.act) {
            // Compared with the names from the table, not those now in the axis, because a case
            // may have renamed a group since.
            EXPECT_EQ(shownNames, originalNames);
            EXPECT_EQ(shownColours, colours);
        }
    }
}

TEST_F(DialogTest, SelectParentListHasOneTranslatedNameColumn)
{
    // Covers the column heading, the window title and the Cancel button; the group names are data
    // and are not looked at here.
    support::TranslatedTexts texts{
        {"Name", "Gruppe"}, {"Select Parent", "Gruppe waehlen"}, {"Abbrechen", "Abbruch"}};
    CExplodeAxis axis = MakeAxis(kThreeGroups);
    m_responder.QueueDialogAction([&](fw::CDialog& d) {
        CMyGridSelectGroup& grid = Grid(d);
        EXPECT_EQ(grid.GetNumberCols(), 1);
        EXPECT_EQ(grid.GetSH_Width(), 20);
        EXPECT_EQ(grid.GetColWidth(0), 180);
        // Row -1 is the top heading, just as column -1 is the side heading.
        EXPECT_EQ(grid.QuickGetText(0, -1), "Gruppe");
        ug::CUGCell heading;
        grid.GetCell(0, -1, &heading);
        EXPECT_EQ(heading.GetBackColor(), 0x00E0B4B4u);
        EXPECT_EQ(d.GetWindowText(), "Gruppe waehlen");
        EXPECT_EQ(d.GetDlgItemText(fw::IDCANCEL), "Abbruch");
        Click(d, fw::IDCANCEL);
    });
    int32_t parentId = kUntouched;
    EXPECT_FALSE(SelectGroupParent(axis, parentId));
    EXPECT_EQ(m_responder.Dialogs(), std::vector<int>{3002});
}
