// The grid control: layout in a dialog, cell display, and the order in which the user's actions
// reach the hooks.
#include "QtTestApp.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Messages.h"
#include "platform/framework/TestResponder.h"
#include "platform/gridkit/NumberFormat.h"
#include "platform/gridkit/UGCtrl.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <sstream>
#include <stdexcept>

using namespace fw;
using namespace ug;

namespace {

// The grid replaces placeholder 3001. Tests find the widgets by object name, which is the id as
// text: "3998" for the dialog and "3001" for the grid's view.
const DialogTemplate kGridDialog{3998,
                                 "Grid",
                                 240,
                                 160,
                                 DialogCaption | DialogModalFrame,
                                 {
                                     {3001, ControlKind::Placeholder, 7, 7, 200, 100},
                                     {1, ControlKind::DefPushButton, 150, 139, 50, 14, "OK"},
                                 }};

// Logs every hook; answers as the test says.
class LoggingGrid : public CUGCtrl {
public:
    // One line per hook call, its parts separated by single spaces. Tests clear it between actions
    // and compare it whole, so an unexpected extra call fails them too.
    std::vector<std::string> log;
    std::vector<bool> finishAnswers; // consumed in order; true when empty
    // These callbacks run after their hook has been logged, so the entry is there even when the
    // callback throws.
    std::function<void(int, long, int, const CPoint*)> onRClicked;
    std::function<void()> onDClicked;
    std::function<void(long, long)> onRowChange;
    std::function<void(int)> onLClicked;
    // Unlike the other callbacks, this one runs before the hook picks its answer and logs, so
    // entries caused by the callback come before the finish entry.
    std::function<void()> onEditFinish;
    bool setupRan = false;

    // Builds the 3 x 4 grid the tests count on: column 0 holds plain text, column 1 flat check
    // boxes and column 2 drop lists. Changing the sizes here shifts the expected rows, columns and
    // pixel positions throughout.
    void OnSetup() override
    {
        setupRan = true;
        SetNumberCols(3);
        SetSH_Width(20);
        SetNumberRows(4);
        for (long r = 0; r < 4; ++r) {
            QuickSetCellType(1, r, UGCT_CHECKBOX);
            QuickSetCellTypeEx(1, r, UGCT_CHECKBOXFLAT);
            QuickSetCellType(2, r, UGCT_DROPLIST);
            // Each choice ends with a newline. The last newline adds no empty fifth entry; the
            // drop list test counts four.
            QuickSetLabelText(2, r, "Axis\nPoint\nFixed\nPolyline\n");
            QuickSetText(2, r, "Axis");
        }
        // The one read-only check box, used to show that neither a click nor StartEdit changes it.
        QuickSetReadOnly(1, 3, true);
    }
    void OnRowChange(long o, long n) override
    {
        Log("row", o, n);
        if (onRowChange)
            onRowChange(o, n);
    }
    void OnLClicked(int c, long r, int updn, const CRect*, const CPoint*, bool) override
    {
        // The tick is read while the hook runs, which shows whether the box toggled before or
        // after the call. An unticked box or a plain cell adds nothing to the line.
        Log("L", c, r, updn ? "down" : "up", QuickGetBool(c, r) ? "ticked" : "");
        if (onLClicked)
            onLClicked(updn);
    }
    void OnRClicked(int c, long r, int updn, const CRect*, const CPoint* p, bool) override
    {
        Log("R", c, r, updn ? "down" : "up");
        if (onRClicked)
            onRClicked(c, r, updn, p);
    }
    void OnDClicked(int c, long r, const CRect*, const CPoint*, bool) override
    {
        Log("D", c, r);
        if (onDClicked)
            onDClicked();
    }
    void OnSH_LClicked(int c, long r, int updn, const CRect*, const CPoint*, bool) override
    {
        Log("SH", c, r, updn ? "down" : "up");
    }
    void OnSH_DClicked(int c, long r, const CRect*, const CPoint*, bool) override { Log("SHD", c, r); }
    void OnTH_LClicked(int c, long r, int updn, const CRect*, const CPoint*, bool) override
    {
        Log("TH", c, r, updn ? "down" : "up");
    }
    void OnTH_RClicked(int c, long r, int updn, const CRect*, const CPoint*, bool) override
    {
        Log("THR", c, r, updn ? "down" : "up");
    }
    bool OnEditStart(int c, long r) override
    {
        Log("edit", c, r);
        return true;
    }
    // Each queued answer serves one call and is then removed; with none left the edit may end. The
    // answer is logged last, so "finish 0 1 -5 false" is a refused "-5", and "cancelled" stands
    // before the answer when the edit was abandoned.
    bool OnEditFinish(int c, long r, const std::string& text, bool cancelled) override
    {
        if (onEditFinish)
            onEditFinish();
        bool answer = true;
        if (!finishAnswers.empty()) {
            answer = finishAnswers.front();
            finishAnswers.erase(finishAnswers.begin());
        }
        Log("finish", c, r, text, cancelled ? "cancelled" : "", answer ? "true" : "false");
        return answer;
    }
    // Answering false keeps the editor from moving on to another cell after a commit, so the tests
    // see one edit at a time.
    bool OnEditContinue(int c, long r, int*, long*) override
    {
        Log("continue", c, r);
        return false;
    }
    bool OnCellTypeNotify(long type, int c, long r, long msg, long) override
    {
        // The cell's text is read at the moment of the notification, to show whether the new
        // choice is already stored.
        Log("notify", type, c, r, msg, QuickGetText(c, r));
        return true;
    }
    bool OnCommand(int id) override
    {
        Log("command", id);
        return true;
    }

private:
    // Streams each part to text and leaves out those that come out empty, with no doubled space:
    // "L", 1, 0, "down", "" gives "L 1 0 down". An empty editor text would therefore vanish from a
    // finish entry as well.
    template <class... A> void Log(A&&... parts)
    {
        std::string line;
        auto add = [&line](const auto& part) {
            std::ostringstream s;
            s << part;
            if (!s.str().empty())
                line += (line.empty() ? "" : " ") + s.str();
        };
        (add(parts), ...);
        log.push_back(line);
    }
};

// Gives each test a fresh dialog with an attached grid. The grid is declared after the dialog and
// is therefore destroyed first, while the dialog it is attached to still exists.
struct GridFixture : ::testing::Test {
    CDialog dialog{kGridDialog};
    LoggingGrid grid;
    QWidget* view = nullptr;

    // The dialog has to be created before AttachGrid can find the placeholder in it, and shown
    // before the window can be activated.
    void SetUp() override
    {
        ASSERT_TRUE(dialog.Create());
        ASSERT_TRUE(grid.AttachGrid(&dialog, 3001));
        dialog.ShowWindow(SW_SHOW);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "3998")
                view = w->findChild<QWidget*>("3001");
        ASSERT_NE(view, nullptr);
        // Active, as for a user: the editor then really holds the keyboard focus.
        QApplication::setActiveWindow(view->window());
        // Drops whatever creating and showing the grid logged, so each test starts from an empty
        // log.
        grid.log.clear();
    }
    // Qt sends the second press of a double click as MouseButtonDblClick, not as another press.
    // The hooks therefore see down, up, double click, up, with no second down.
    void DoubleClick(QPoint p)
    {
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, p);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, p);
        Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, p);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, p);
    }
    // Centre of a cell in grid coordinates (side heading 20, top heading 20, rows 20).
    QPoint CellCentre(int col, long row) const
    {
        // Column -1 is the side heading, which starts at x = 0; the other columns start after it
        // and the widths to their left. CellCentre(-1, 1) is x = 20 / 2 = 10, y = 20 + 20 + 10 =
        // 50. Scrolling is not taken into account.
        int x = grid.GetSH_Width();
        for (int c = 0; c < col; ++c)
            x += grid.GetColWidth(c);
        int w = col < 0 ? grid.GetSH_Width() : grid.GetColWidth(col);
        if (col < 0)
            x = 0;
        // Row -1 gives the top heading because that is as high as a row: 20 - 20 + 10 = 10, its
        // middle.
        int y = grid.GetTH_Height() + int(row) * grid.GetRowHeight();
        return QPoint(x + w / 2, y + grid.GetRowHeight() / 2);
    }
    // Sends the event straight to the view, whichever widget has the focus, and returns after it
    // has been handled, so the log can be checked at once. Qt expects the held buttons as they are
    // after the event, hence none for a release.
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint p)
    {
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, p, view->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, b, p);
        Mouse(QEvent::MouseButtonRelease, b, p);
    }
    // Looked up anew on each call, since the editor exists only during an edit; null otherwise. A
    // pointer kept from an earlier edit must not be reused.
    QLineEdit* Editor() const { return view->findChild<QLineEdit*>("GridEditor"); }
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(GridFixture, TakesThePlaceholdersPlaceAndIdAndRunsItsSetup)
{
    EXPECT_TRUE(grid.setupRan);
    // The expected pixels come to 1.5 per unit across and 1.625 down: 7 x 1.5 = 10.5 becomes 11,
    // 200 x 1.5 = 300, and 100 x 1.625 = 162.5 becomes 163.
    EXPECT_EQ(view->geometry(), QRect(11, 11, 300, 163)); // 7..207 x 7..107 units
    EXPECT_EQ(dialog.GetDlgItem(3001)->GetDlgCtrlID(), 3001);
    EXPECT_EQ(grid.GetVS_Width(), 0); // four rows fit
    // Four rows end at 20 + 4 x 20 = 100, within the height of 163. Forty would need 820, so the
    // vertical bar appears.
    grid.SetNumberRows(40);
    EXPECT_GT(grid.GetVS_Width(), 0);
    CRect r = grid.GetClientRect();
    // The client width still includes the scroll bar, so it does not shrink when the bar shows.
    EXPECT_EQ(r.Width(), 300);
}

TEST(GridNumbers, ShownWithAtMostFiveDecimalsTrailingZerosDroppedAndTheUsersSeparator)
{
    const NumberFormat english;
    // The order is decimal separator, thousands separator, currency sign.
    const NumberFormat german{",", ".", "\x80"};
    struct Case {
        double value;
        const char* en;
        const char* de;
    };
    // Halfway digits and up round away: 12.345678 shows as 12.34568. Large values get no thousands
    // separator, and a value that rounds to zero loses its minus sign as well.
    for (Case c : std::vector<Case>{{50, "50", "50"},
                                    {0.5, "0.5", "0,5"},
                                    {100.25, "100.25", "100,25"},
                                    {33.3333333, "33.33333", "33,33333"},
                                    {12.345678, "12.34568", "12,34568"},
                                    {-2.25, "-2.25", "-2,25"},
                                    {1234567.5, "1234567.5", "1234567,5"},
                                    {0.000001, "0", "0"},
                                    {-0.000001, "0", "0"}}) {
        EXPECT_EQ(FormatNumber(c.value, english), c.en) << c.value;
        EXPECT_EQ(FormatNumber(c.value, german), c.de) << c.value;
    }
    // A cell keeps the stored value exactly and shows it in the user's format.
    CUGCell cell;
    cell.SetNumber(1.0 / 3.0);
    EXPECT_EQ(cell.GetNumber(), 1.0 / 3.0);
    // Formatted with the same default settings the cell uses, so the test holds whatever separator
    // the user has set.
    EXPECT_EQ(cell.GetText(), FormatNumber(1.0 / 3.0));
    EXPECT_TRUE(cell.IsNumber());
}

TEST(GridNumbers, TextIsReadWithoutTheUsersThousandsSeparatorsAndCurrency)
{
    const NumberFormat english;
    const NumberFormat german{",", ".", "\x80"};
    struct Case {
        const char* text;
        double en;
        double de;
    };
    // Thousands separators are removed wherever they stand, without checking groups of three: in
    // German "12.5" reads as 125 and "1,234.5" as 1.2345. Reading stops at the first character
    // that does not fit, so "12abc" is 12. No leading number, infinity, NaN, and values too large
    // or too small for a double all give 0.
    for (Case c : std::vector<Case>{{"12.5", 12.5, 125},
                                    {"12,5", 125, 12.5},
                                    {"1,234.5", 1234.5, 1.2345},
                                    {"1.234,5", 1.2345, 1234.5},
                                    {"\x80 7,25", 0, 7.25},
                                    {"  -3", -3, -3},
                                    {"0", 0, 0},
                                    {"abc", 0, 0},
                                    {"12abc", 12, 12},
                                    {"inf", 0, 0},
                                    {"-nan", 0, 0},
                                    {"1e999", 0, 0},
                                    {"1e-999", 0, 0},
                                    {"", 0, 0}}) {
        EXPECT_DOUBLE_EQ(ReadNumber(c.text, english), c.en) << c.text;
        EXPECT_DOUBLE_EQ(ReadNumber(c.text, german), c.de) << c.text;
    }
    CUGCell text;
    text.SetText("abc");
    EXPECT_EQ(text.GetNumber(), 0.0);
    // Goes through FormatNumber because a literal "12.5" would read as 125 where the dot separates
    // thousands.
    text.SetText(FormatNumber(12.5));
    EXPECT_EQ(text.GetNumber(), 12.5); // what the grid shows reads back
    // Text that reads as a number is still text; only SetNumber made the cell in the previous test
    // a number.
    EXPECT_FALSE(text.IsNumber());
}

TEST_F(GridFixture, OperationsOutsideTheCellsAnswerErrorAndTheRowCountMovesTheCursor)
{
    // Columns run from 0 to 2 and rows from 0 to 3, so 3 and 4 are each one past the end. Index -1
    // is a heading and can be written; -2 is nothing.
    EXPECT_EQ(grid.QuickSetText(3, 0, "x"), UG_ERROR);
    EXPECT_EQ(grid.QuickSetText(0, 4, "x"), UG_ERROR);
    EXPECT_EQ(grid.QuickSetText(-2, 0, "x"), UG_ERROR);
    EXPECT_EQ(grid.QuickSetText(0, -1, "Title"), UG_SUCCESS); // top heading
    EXPECT_EQ(grid.QuickGetText(0, -1), "Title");
    EXPECT_EQ(grid.DeleteRow(4), UG_ERROR);

    grid.QuickSetText(0, 2, "third");
    // Inserting at row 1 pushes "third" from row 2 to 3; deleting row 0 then brings it back to 2.
    ASSERT_EQ(grid.InsertRow(1), UG_SUCCESS);
    EXPECT_EQ(grid.QuickGetText(0, 3), "third");
    EXPECT_EQ(grid.GetNumberRows(), 5);
    ASSERT_EQ(grid.DeleteRow(0), UG_SUCCESS);
    EXPECT_EQ(grid.QuickGetText(0, 2), "third");

    // Row 3 is the last of the four rows left. Cutting to two moves the cursor to the new last
    // row, 1, and cutting to none moves it to -1, no row. Both moves are announced through the row
    // hook.
    grid.GotoRow(3);
    grid.log.clear();
    grid.SetNumberRows(2);
    EXPECT_EQ(grid.log, (Log{"row 3 1"}));
    grid.SetNumberRows(0);
    EXPECT_EQ(grid.log, (Log{"row 3 1", "row 1 -1"}));
}

TEST_F(GridFixture, ClickMovesTheRowThenReachesTheClickHook)
{
    Click(CellCentre(0, 2));
    // The old row is -1 because no row is current in a new grid.
    EXPECT_EQ(grid.log, (Log{"row -1 2", "L 0 2 down", "L 0 2 up"}));
    grid.log.clear();
    Click(CellCentre(0, 2)); // the same row again: no row change
    EXPECT_EQ(grid.log, (Log{"L 0 2 down", "L 0 2 up"}));
    grid.log.clear();
    Click(CellCentre(-1, 1));
    EXPECT_EQ(grid.log, (Log{"row 2 1", "SH -1 1 down", "SH -1 1 up"}));
    grid.log.clear();
    DoubleClick(CellCentre(-1, 3));
    // The final "up" belongs to the second press, which arrived as the double click and so has no
    // "down" of its own.
    EXPECT_EQ(grid.log, (Log{"row 1 3", "SH -1 3 down", "SH -1 3 up", "SHD -1 3", "SH -1 3 up"}));
    grid.log.clear();
    Click(CellCentre(1, -1));
    Click(CellCentre(1, -1), Qt::RightButton);
    // No row entry here: clicking a top heading leaves the current row alone, while the side
    // heading above moved it.
    EXPECT_EQ(grid.log, (Log{"TH 1 -1 down", "TH 1 -1 up", "THR 1 -1 down", "THR 1 -1 up"}));
    grid.log.clear();
    // The rows end at y = 100 and the view at 163, so 150 hits the empty area. The cell hook gets
    // row -1 there, the same number as the top heading, and the current row does not change.
    Click(QPoint(CellCentre(0, 0).x(), 150)); // below the last row
    EXPECT_EQ(grid.log, (Log{"L 0 -1 down", "L 0 -1 up"}));
}

TEST_F(GridFixture, CheckBoxTogglesBeforeTheClickHooksUnlessReadOnly)
{
    Click(CellCentre(1, 0));
    // "ticked" is already in the down entry: the box changes on the press, after the row move and
    // before the hook. The release does not toggle it again.
    EXPECT_EQ(grid.log, (Log{"row -1 0", "L 1 0 down ticked", "L 1 0 up ticked"}));
    EXPECT_TRUE(grid.QuickGetBool(1, 0));
    grid.log.clear();
    Click(CellCentre(1, 0));
    EXPECT_EQ(grid.log, (Log{"L 1 0 down", "L 1 0 up"}));
    grid.log.clear();
    Click(CellCentre(1, 3)); // read-only
    // Read-only blocks just the toggle; the row still moves and both click hooks still run.
    EXPECT_EQ(grid.log, (Log{"row 0 3", "L 1 3 down", "L 1 3 up"}));
    EXPECT_FALSE(grid.QuickGetBool(1, 3));
}

TEST_F(GridFixture, EditorStaysOpenWhileTheFinishHookAnswersFalse)
{
    // StartEdit without arguments edits the current cell, which the first press of the double
    // click has already set.
    grid.onDClicked = [&] { grid.StartEdit(); };
    DoubleClick(CellCentre(0, 1));
    // The release of the double click still arrives, although the editor has the focus by then.
    EXPECT_EQ(grid.log, (Log{"row -1 1", "L 0 1 down", "L 0 1 up", "D 0 1", "edit 0 1", "L 0 1 up"}));
    ASSERT_NE(Editor(), nullptr);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_TRUE(Editor()->hasFocus());

    grid.log.clear();
    // The first Return is refused and the second accepted. After the refusal the editor stays open
    // and the cell is still empty; the text is stored only on acceptance, and OnEditContinue
    // follows only then.
    grid.finishAnswers = {false, true};
    Editor()->setText("-5");
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(grid.log, (Log{"finish 0 1 -5 false"}));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.QuickGetText(0, 1), "");

    Editor()->setText("12.5");
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(grid.log, (Log{"finish 0 1 -5 false", "finish 0 1 12.5 true", "continue 0 1"}));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.QuickGetText(0, 1), "12.5");

    // Escape cancels: the hook hears of it and the cell keeps its text.
    grid.log.clear();
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    Editor()->setText("99");
    // A refusal has no effect on Escape: the hook answers false, yet the editor closes. A
    // cancelled edit does not call OnEditContinue either.
    grid.finishAnswers = {false};
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(grid.log, (Log{"edit 0 1", "finish 0 1 99 cancelled false"}));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.QuickGetText(0, 1), "12.5");

    // A read-only cell does not edit.
    grid.GotoCell(1, 3);
    EXPECT_EQ(grid.StartEdit(), UG_ERROR);
}

TEST_F(GridFixture, RightClickMenuCommandReachesTheGrid)
{
    TestResponder responder;
    responder.QueueMenuChoice(4050);
    grid.onRClicked = [&](int, long, int updn, const CPoint* p) {
        // The hook runs for the press and the release. Opening the menu on the release alone uses
        // the single queued choice once.
        if (updn)
            return;
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 4050, "Delete row");
        // The hook's point is relative to the grid, while TrackPopupMenu takes screen coordinates;
        // ClientToScreen converts the copy in place.
        CPoint screen = *p;
        grid.ClientToScreen(screen);
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, &grid);
    };
    Click(CellCentre(0, 2), Qt::RightButton);
    QApplication::processEvents();
    // The command is posted, so it comes after the hook that opened the menu has returned, and
    // only once events are processed.
    EXPECT_EQ(grid.log, (Log{"R 0 2 down", "R 0 2 up", "command 4050"}));
    EXPECT_EQ(grid.GetCurrentRow(), -1); // a right click leaves the cursor
}

TEST_F(GridFixture, DropListChoiceIsInTheCellWhenNotification103Arrives)
{
    // Rebuilds the cell's rectangle from its centre: half the column width to the left and 10 up,
    // half of the row height of 20.
    QRect cell(CellCentre(2, 1) - QPoint(grid.GetColWidth(2) / 2, 10), QSize(grid.GetColWidth(2), 20));
    Click(QPoint(cell.right() - 4, cell.center().y())); // the drop button
    // The list is a window of its own, not a child of the view, so it is searched for among the
    // top-level widgets; the visibility check passes over a list that is already closed.
    QListWidget* list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "GridDropList" && w->isVisible())
            list = qobject_cast<QListWidget*>(w);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4);
    // Index 2 is "Fixed" in "Axis, Point, Fixed, Polyline". Item rectangles are relative to the
    // viewport, so the click has to go there and not to the list itself.
    QRect item = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    // Each entry reads type, column, row, notification, cell text. The cell still holds "Axis" at
    // 100 and 101 and has the choice by 103, so a handler of 103 can read it from the cell.
    EXPECT_EQ(grid.log, (Log{"row -1 1", "L 2 1 down", "L 2 1 up", "notify 1 2 1 100 Axis",
                             "notify 1 2 1 101 Axis", "notify 1 2 1 103 Fixed"}));
    EXPECT_EQ(grid.QuickGetText(2, 1), "Fixed");
}

TEST_F(GridFixture, ArrowKeysMoveTheCurrentCell)
{
    view->setFocus();
    grid.GotoCell(0, 0);
    grid.log.clear();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Up);
    // Right changes only the column, so it leaves no entry: the row hook reports rows and nothing
    // else.
    EXPECT_EQ(grid.log, (Log{"row 0 1", "row 1 2", "row 2 1"}));
    EXPECT_EQ(grid.GetCurrentCol(), 1);
    // The cursor is on row 1, from which Down alone would reach 2; arriving at 3 shows that End
    // moves down the rows.
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Down); // stays on the last row
    EXPECT_EQ(grid.GetCurrentRow(), 3);
}

TEST_F(GridFixture, AnEditEndsCancelledBeforeTheRowsChangeUnderIt)
{
    // Otherwise the text typed for one row would end up in whatever row has its place afterwards.
    struct Case {
        const char* what;
        std::function<void(CUGCtrl&)> change;
    };
    const std::vector<Case> cases = {
        {"row count", [](CUGCtrl& g) { g.SetNumberRows(6); }},
        {"insert", [](CUGCtrl& g) { g.InsertRow(0); }},
        {"delete", [](CUGCtrl& g) { g.DeleteRow(0); }},
        {"column count", [](CUGCtrl& g) { g.SetNumberCols(4); }},
    };
    for (const Case& c : cases) {
        // Each change leaves another size behind, 6 rows or 4 columns for instance, so every pass
        // starts again from 3 x 4.
        grid.SetNumberCols(3);
        grid.SetNumberRows(4);
        grid.QuickSetText(0, 2, "old");
        grid.GotoCell(0, 2);
        ASSERT_EQ(grid.StartEdit(), UG_SUCCESS) << c.what;
        Editor()->setText("typed");
        grid.log.clear();
        c.change(grid);
        // The entry names row 2, the place the edit had before the change: inserting at 0 would
        // make it row 3 and deleting 0 row 1. Text is dropped even though the hook answers true,
        // because the edit is cancelled.
        EXPECT_EQ(grid.log, (Log{"finish 0 2 typed cancelled true"})) << c.what;
        EXPECT_FALSE(grid.IsEditing()) << c.what;
        for (long r = 0; r < grid.GetNumberRows(); ++r)
            EXPECT_NE(grid.QuickGetText(0, r), "typed") << c.what;
    }
    // Nor when the finish hook itself changes the rows and then lets the edit end.
    grid.GotoCell(0, 0);
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    Editor()->setText("typed");
    grid.finishAnswers = {true};
    // Runs inside the finish hook, before it answers true. The row that moves up into the edited
    // place must not receive the typed text.
    grid.onEditFinish = [&] { grid.DeleteRow(0); };
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_FALSE(grid.IsEditing());
    for (long r = 0; r < grid.GetNumberRows(); ++r)
        EXPECT_NE(grid.QuickGetText(0, r), "typed");
}

TEST_F(GridFixture, ScrollingEndsAnEditThroughTheFinishHook)
{
    for (bool answer : {true, false}) {
        // Forty rows do not fit, which brings up the vertical scroll bar.
        grid.SetNumberRows(40);
        grid.GotoCell(0, 1);
        ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
        Editor()->setText("7");
        grid.log.clear();
        grid.finishAnswers = {answer};
        // The view can have a horizontal bar as well; the loop replaces the first one found with
        // the vertical one.
        auto* bar = view->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
        for (QScrollBar* b : view->findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->orientation() == Qt::Vertical)
                bar = b;
        ASSERT_TRUE(bar->isVisible());
        bar->setValue(3);
        // Scrolling commits, it does not cancel: the entry lacks "cancelled", and the answer
        // decides as it does for Return. True stores "7" and closes the editor; false keeps it
        // open and the cell empty, though the rows have still scrolled.
        EXPECT_EQ(grid.log, (Log{std::string("finish 0 1 7 ") + (answer ? "true" : "false")})) << answer;
        EXPECT_EQ(grid.IsEditing(), !answer);
        EXPECT_EQ(grid.QuickGetText(0, 1), answer ? "7" : "");
        if (!answer) {
            // Still over its cell, which has moved up with the rows.
            EXPECT_EQ(Editor()->geometry().top(), grid.GetTH_Height() + (1 - 3) * grid.GetRowHeight() + 1);
            grid.CancelEdit();
        }
        bar->setValue(0);
        // The accepted pass left "7" in the cell; the refused one expects to find it empty.
        grid.QuickSetText(0, 1, "");
    }
}

TEST_F(GridFixture, AnErrorInAHookIsReportedOnceAndAbandonsTheRestOfItsAction)
{
    TestResponder responder;
    grid.onRowChange = [](long, long) { throw std::invalid_argument("index 9 outside the array"); };
    // From the user: the click's later hooks do not run, the grid goes on.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, CellCentre(0, 2));
    // The row entry was logged before the callback threw; "L 0 2 down" is missing because the rest
    // of the press was abandoned. The exception does not leave the event handler but turns into a
    // message.
    EXPECT_EQ(grid.log, (Log{"row -1 2"}));
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].text, "index 9 outside the array");
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, CellCentre(0, 2));
    EXPECT_EQ(grid.log.back(), "L 0 2 up");

    // From an operation the grid's code calls inside a handler: the error reaches that handler,
    // whose remaining steps do not run.
    bool handlerGoesOn = false;
    // Stands for a window whose command handler works on the grid. It is called from the event
    // loop, so an exception passing through it ends up in the framework.
    struct Owner : CWnd {
        std::function<void()> run;
        bool OnCommand(int) override
        {
            run();
            return true;
        }
    } owner;
    owner.run = [&] {
        grid.SetNumberRows(1); // the current row 2 goes away: a row change
        handlerGoesOn = true;
    };
    owner.PostCommand(4050);
    QApplication::processEvents();
    EXPECT_FALSE(handlerGoesOn);
    // One message more than before: the error is not reported inside SetNumberRows and then again
    // for the handler.
    EXPECT_EQ(responder.Messages().size(), 2u);
    // The new row count was in place before the hook threw and is not rolled back.
    EXPECT_EQ(grid.GetNumberRows(), 1);
}

TEST(GridLifetime, AGridDeletedInsideItsOwnHookLeavesNothingBehindThatIsStillUsed)
{
    // The host may close the module's dialog while one of its grid's hooks waits in a host call.
    struct Holder {
        CDialog dialog{kGridDialog};
        LoggingGrid grid;
    };
    // On the heap, so that a hook can destroy the dialog and the grid together while the grid is
    // still handling the click.
    auto* holder = new Holder;
    ASSERT_TRUE(holder->dialog.Create());
    ASSERT_TRUE(holder->grid.AttachGrid(&holder->dialog, 3001));
    holder->dialog.ShowWindow(SW_SHOW);
    // Turns null by itself when the widget is destroyed, so the test can look at it afterwards.
    QPointer<QWidget> view;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "3998" && w->isVisible())
            view = w->findChild<QWidget*>("3001");
    ASSERT_FALSE(view.isNull());
    // Runs on the press and destroys the grid along with this very callback, so nothing may follow
    // the delete. The release that comes next must not reach the hook, or the holder would be
    // deleted twice.
    holder->grid.onLClicked = [&](int) { delete holder; };
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(60, 30));
    // The view may outlive the grid until its deferred deletion is handled; no event loop runs
    // here, so that is done by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST_F(GridFixture, KeysEditLikeADesktopGrid)
{
    grid.QuickSetText(0, 0, "old");
    grid.QuickSetNumber(0, 2, 5.0);
    const struct {
        const char* what;
        long row;
        std::function<void()> start;
        const char* editorText; // nullptr: no editor opens
        bool selected;          // the editor's text is selected, to be typed over
    } starts[] = {
        {"a typed character", 0, [&] { QTest::keyClicks(view, "x"); }, "x", false},
        {"F2", 0, [&] { QTest::keyClick(view, Qt::Key_F2); }, "old", true},
        {"Enter", 0, [&] { QTest::keyClick(view, Qt::Key_Return); }, "old", true},
        {"a digit on a number", 2, [&] { QTest::keyClicks(view, "7"); }, "7", false},
        {"a character on a check box", 1, [&] { grid.GotoCell(1, 1), QTest::keyClicks(view, "x"); }, nullptr,
         false},
        {"a character on a drop list", 1, [&] { grid.GotoCell(2, 1), QTest::keyClicks(view, "x"); }, nullptr,
         false},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.what);
        // The editor of the previous case held the focus, so the view takes it back before the
        // keys are sent.
        view->setFocus();
        grid.GotoCell(0, s.row);
        grid.log.clear();
        s.start();
        if (s.editorText == nullptr) {
            EXPECT_EQ(Editor(), nullptr);
            EXPECT_FALSE(grid.IsEditing());
            continue;
        }
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(grid.log, (Log{"edit 0 " + std::to_string(s.row)}));
        EXPECT_EQ(Editor()->text().toStdString(), s.editorText);
        EXPECT_EQ(Editor()->hasSelectedText(), s.selected);
        QTest::keyClick(Editor(), Qt::Key_Escape); // cancelled: the cell keeps its text
        EXPECT_FALSE(grid.IsEditing());
        // No answers are queued, so the hook answers true; the cell keeps its text because the
        // edit was cancelled.
        EXPECT_EQ(grid.log.back(),
                  "finish 0 " + std::to_string(s.row) + " " + s.editorText + " cancelled true");
    }
    EXPECT_EQ(grid.QuickGetText(0, 0), "old");

    // Typing, then Enter commits: a number cell stays a number, shown as the grid shows numbers.
    view->setFocus();
    grid.GotoCell(0, 2);
    grid.log.clear();
    // This key opens the editor with "1" in it, and the keys sent to the editor complete it to
    // "12.500". The hook sees that text as typed, while the cell stores the number and shows
    // "12.5".
    QTest::keyClicks(view, "1");
    ASSERT_NE(Editor(), nullptr);
    ASSERT_TRUE(Editor()->hasFocus()) << "the next keys go to the editor";
    QTest::keyClicks(Editor(), "2.500");
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(grid.log, (Log{"edit 0 2", "finish 0 2 12.500 true", "continue 0 2"}));
    ug::CUGCell cell;
    grid.GetCell(0, 2, &cell);
    EXPECT_TRUE(cell.IsNumber()) << "still drawn right-aligned";
    EXPECT_EQ(grid.QuickGetText(0, 2), "12.5");

    // Tab and Shift+Tab move cell by cell, row by row; from the last cell the focus moves on.
    view->setFocus();
    grid.GotoCell(1, 0);
    grid.log.clear();
    // From column 1 Tab goes to 2, then wraps to column 0 of row 1, and Shift+Tab goes back to
    // column 2 of row 0. Only the two wraps change the row, hence two entries.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(grid.GetCurrentCol(), 2);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(grid.GetCurrentCol(), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 1);
    QTest::keyClick(view, Qt::Key_Backtab);
    EXPECT_EQ(grid.GetCurrentCol(), 2);
    EXPECT_EQ(grid.GetCurrentRow(), 0);
    EXPECT_EQ(grid.log, (Log{"row 0 1", "row 1 0"}));
    // Column 2 of row 3 is the last cell, so Tab has nowhere left to go in the grid and does not
    // wrap to the first cell.
    grid.GotoCell(2, 3);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(grid.GetCurrentRow(), 3);
    EXPECT_FALSE(view->hasFocus()) << "the dialog's next control has it";
}
