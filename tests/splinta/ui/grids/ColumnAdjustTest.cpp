// Column adjusting: fixed columns keep their width, shared ones divide what is left beside the side
// heading and the vertical scroll bar.
#include "QtTestApp.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/Messages.h"
#include "splinta/ui/grids/AxisGridColumns.h"
#include "splinta/ui/grids/EntityGridColumns.h"
#include "splinta/ui/grids/UGCtrlEx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds the rules ComputeColumnWidths takes, one per entry of widths, with index equal to
// position. A width of -1 marks a shared column and any other value a fixed one, so {-1, 25} gives
// one shared column and one fixed at 25. An empty visible list shows every column; a non-empty one
// must be at least as long as widths, because it is indexed without a check.
std::vector<ColumnAdjustData_t> Rules(std::vector<int> widths, std::vector<bool> visible = {})
{
    std::vector<ColumnAdjustData_t> rules;
    for (size_t i = 0; i < widths.size(); ++i) {
        ColumnAdjustData_t r;
        r.index = int(i);
        r.width = widths[i];
        r.fixed = widths[i] != -1;
        r.visible = visible.empty() || visible[i];
        rules.push_back(r);
    }
    return rules;
}

} // namespace

TEST(ColumnAdjust, SharedColumnsDivideTheFreeWidthAndTheRemainderStaysEmpty)
{
    struct Case {
        const char* what;
        std::vector<int> widths;
        std::vector<bool> visible;
        int window, scrollBar, side;
        std::vector<int> expected;
    };
    // Each shared width is (window - scrollBar - side - visible fixed widths) / number of shared
    // columns. The first case gives 300 - 17 - 20 - 100 = 163; the second leaves 101 for two
    // columns, so each gets 50 and one pixel stays unused. A hidden column reports 0, yet a hidden
    // shared one still counts in the divisor: (100 - 10) / 2 = 45. The result is not clamped,
    // hence 100 - 17 - 20 - 100 = -37.
    const std::vector<Case> cases = {
        {"one shared", {-1, 25, 25, 25, 25}, {}, 300, 17, 20, {163, 25, 25, 25, 25}},
        {"two shared, odd pixel dropped", {-1, 30, -1}, {}, 101 + 30 + 20, 0, 20, {50, 30, 50}},
        {"no scroll bar", {80, -1, 50, 25}, {}, 300, 0, 20, {80, 125, 50, 25}},
        {"hidden fixed column frees its width", {-1, 25, 25}, {true, false, true}, 100, 0, 20, {55, 0, 25}},
        {"hidden shared column still counts", {-1, -1, 10}, {false, true, true}, 100, 0, 0, {0, 45, 10}},
        {"narrower than the fixed columns", {-1, 25, 25, 25, 25}, {}, 100, 17, 20, {-37, 25, 25, 25, 25}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUGCtrlEx::ComputeColumnWidths(Rules(c.widths, c.visible), c.window, c.scrollBar, c.side),
                  c.expected)
            << c.what;
}

TEST(ColumnAdjust, RulesComeFromTheColumnTables)
{
    struct Grid : CUGCtrlEx {
        using CUGCtrlEx::CUGCtrlEx;
    };
    Grid entities(EntityGridColumns);
    Grid axes(AxisGridColumns);
    // The explicit spans give both pairs the same type, which the braced list needs even if the
    // tables differ in length.
    for (const auto& [grid, table] : {std::pair{&entities, std::span<const GridColumnDef>(EntityGridColumns)},
                                      std::pair{&axes, std::span<const GridColumnDef>(AxisGridColumns)}}) {
        // Must stop the test on a mismatch, since the loop below indexes the rules by table
        // position.
        ASSERT_EQ(grid->ColumnRules().size(), table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            const ColumnAdjustData_t& r = grid->ColumnRules()[i];
            EXPECT_EQ(r.index, int(i));
            EXPECT_EQ(r.width, table[i].width);
            EXPECT_EQ(r.fixed, table[i].width != -1);
            EXPECT_TRUE(r.visible);
            EXPECT_EQ(r.title, table[i].title); // no language set: the key itself
        }
    }
}

TEST(ColumnAdjust, AGridWindowGetsItsWidthsFromItsOwnSize)
{
    static const fw::DialogTemplate kDialog{3990,
                                            "Grid",
                                            240,
                                            160,
                                            fw::DialogCaption | fw::DialogModalFrame,
                                            {{3001, fw::ControlKind::Placeholder, 7, 7, 200, 100}}};
    struct Grid : CUGCtrlEx {
        Grid() : CUGCtrlEx(EntityGridColumnsShown(false)) {}
        void OnSetup() override
        {
            // The count comes from the same column list as the constructor's rules, so both calls
            // need the same argument.
            SetNumberCols(int(EntityGridColumnsShown(false).size()));
            // This 20 is the side heading width subtracted again in the expected width of column
            // 0.
            SetSH_Width(20);
        }
    } grid;
    grid.AdjustColumnWidths(); // no window yet: nothing happens
    // Zero columns also shows that construction alone does not run OnSetup.
    EXPECT_EQ(grid.GetNumberCols(), 0);

    fw::CDialog dialog(kDialog);
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(grid.AttachGrid(&dialog, 3001));
    dialog.ShowWindow(fw::SW_SHOW);
    for (long rows : {2L, 200L}) { // without and with the vertical scroll bar
        grid.SetNumberRows(rows);
        // The row count decides whether the scroll bar takes up width, so the components are sized
        // before the columns divide what is left.
        grid.AdjustComponentSizes();
        grid.AdjustColumnWidths();
        const int window = grid.GetWindowRect().Width();
        const int scrollBar = grid.GetVS_Width();
        EXPECT_EQ(rows > 100, scrollBar > 0);
        // Column 0 takes all that remains after the four fixed columns of 25.
        EXPECT_EQ(grid.GetColWidth(0), window - scrollBar - 20 - 4 * 25) << rows;
        for (int c = 1; c < 5; ++c)
            EXPECT_EQ(grid.GetColWidth(c), 25);
    }
}
