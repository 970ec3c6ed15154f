// The highlight colours: the profile, the options dialog with its colour grid and the host's chooser.
#include "DialogFixture.h"

#include "platform/framework/MessageBox.h"
#include "platform/gridkit/UGCell.h"
#include "splinta/engine/LevelSteps.h"
#include "splinta/ui/dialogs/DlgOptions.h"

#include <optional>

namespace {

// Checks how the options dialog, the caller's colour records and the stored profile stay in step.
// LoadColourOptions fills the records from the profile, EditColourOptions runs the dialog on them,
// and the tests then compare records, profile and grid. The answers of the user and of the host's
// colour chooser are queued before the dialog opens, since it is modal. The tables of cases share
// one profile and one set of records, so their rows depend on their order.
class OptionsTest : public DialogTest {
protected:
    // The index is narrowed to eight bits, so only 0 to 255 are meaningful here; 300 would wrap
    // round to 44.
    uint32_t Rgb(int index) const { return m_host.GetPalette().Rgb(static_cast<uint8_t>(index)); }
    // Answers -1 for a key that is not stored, which tells a missing value from a stored 0 and
    // from the defaults.
    int Profile(const char* key) { return m_profile.App().GetProfileInt("Options", key, -1); }

    // Destroyed before the members of DialogTest; its destructor deletes the profile file, so the
    // next test begins without stored values.
    TestProfile m_profile;
};

// Centre of a row of the colour grid (no headings).
QPoint RowCentre(CMyGridColourOptions& grid, long row)
{
    // Row 1 of a grid 180 wide with rows 20 high gives the point (90, 30).
    return QPoint(grid.GetColWidth(0) / 2, int(row) * grid.GetRowHeight() + grid.GetRowHeight() / 2);
}

} // namespace

TEST_F(OptionsTest, FreshProfileGivesTheDefaultsAndAStoredIndexWins)
{
    CColourData options[kColourOptionCount];
    LoadColourOptions(options);
    EXPECT_EQ(options[kColourAxis].m_colour, 228);
    EXPECT_EQ(options[kColourEntity].m_colour, 167);
    EXPECT_EQ(options[kColourAxis].m_key, "ColHilightAxis");
    EXPECT_EQ(options[kColourEntity].m_key, "ColHilightEntity");

    // Only one key is stored, so the axis colour must still come from its default.
    m_profile.App().WriteProfileInt("Options", "ColHilightEntity", 12);
    LoadColourOptions(options);
    EXPECT_EQ(options[kColourAxis].m_colour, 228);
    EXPECT_EQ(options[kColourEntity].m_colour, 12);
}

TEST_F(OptionsTest, ChosenColoursRoundTripThroughTheProfileOnOkOnly)
{
    // The text of the axis row gets no translation, so that row is expected in English next to a
    // translated one.
    support::TranslatedTexts texts{{"Colour current entity", "Farbe aktuelles Element"},
                                   {"Colours", "Farben"}};
    struct Case {
        const char* what;
        long row;                  // double-clicked row, -1 none
        std::optional<int> chosen; // the user's answer in the host's chooser (none: cancelled)
        int button;                // how the dialog is left
        int axis, entity;          // colour indices afterwards, in the records and the profile
    };
    // Each row starts from what the one before left. The first stores entity 42, the second picks
    // axis 5 but cancels and stays at 228, the third stores axis 3, and the last two keep 3 and
    // 42.
    const Case cases[] = {
        {"entity colour, OK", 1, 42, fw::IDOK, 228, 42},
        {"axis colour, Cancel", 0, 5, fw::IDCANCEL, 228, 42},
        {"axis colour, OK", 0, 3, fw::IDOK, 3, 42},
        {"chooser cancelled, OK", 1, std::nullopt, fw::IDOK, 3, 42},
        {"no change, Cancel", -1, std::nullopt, fw::IDCANCEL, 3, 42},
    };
    CColourData options[kColourOptionCount];
    LoadColourOptions(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::TestResponder responder;
        // Queued only when a row will be double-clicked, because an answer nobody asks for would
        // still be pending at the end of the case.
        if (c.row >= 0)
            c.chosen ? m_script.QueueColour(static_cast<uint8_t>(*c.chosen)) : m_script.QueueColourCancel();
        // A copy, because the dialog may change the records before the colours first shown are
        // compared.
        const CColourData before[kColourOptionCount] = {options[0], options[1]};
        std::vector<std::string> rowTexts;
        std::vector<uint32_t> backgrounds, backgroundsAfterChoice;
        std::string groupBox;
        responder.QueueDialogAction([&](fw::CDialog& d) {
            auto& grid = static_cast<CDlgOptions&>(d).m_grid;
            // A failing ASSERT leaves only this lambda, not the test around it.
            ASSERT_EQ(grid.GetNumberRows(), 2);
            EXPECT_EQ(grid.GetColWidth(0), grid.GetWindowRect().Width());
            groupBox = d.GetDlgItemText(CDlgOptions::kGroupBox);
            ug::CUGCell cell;
            for (long r = 0; r < 2; ++r) {
                rowTexts.push_back(grid.QuickGetText(0, r));
                grid.GetCell(0, r, &cell);
                backgrounds.push_back(cell.GetBackColor());
            }
            // The mouse events are delivered synchronously and the chooser is answered from the
            // script, so the new background can be read straight afterwards.
            if (c.row >= 0)
                DoubleClickAt(FindWidget(d, CDlgOptions::kGridPlaceholder), RowCentre(grid, c.row));
            for (long r = 0; r < 2; ++r) {
                grid.GetCell(0, r, &cell);
                backgroundsAfterChoice.push_back(cell.GetBackColor());
            }
            Click(d, c.button);
        });
        int rehighlights = 0;
        // Taken before the dialog opens; the callback must still see this count, and exactly one
        // rebuild must follow it.
        const int rebuilds = m_host.GetCounters().rebuilds;
        // The caller highlights again in the colours now set, before the display is rebuilt.
        const auto rehighlight = [&] {
            ++rehighlights;
            EXPECT_EQ(options[kColourAxis].m_colour, c.axis);
            EXPECT_EQ(options[kColourEntity].m_colour, c.entity);
            EXPECT_EQ(m_host.GetCounters().rebuilds, rebuilds);
        };
        EXPECT_EQ(EditColourOptions(nullptr, options, rehighlight), c.button);

        EXPECT_EQ(responder.Dialogs(), std::vector<int>{3003});
        EXPECT_EQ(groupBox, "Farben");
        EXPECT_EQ(rowTexts, (std::vector<std::string>{"Colour associated with current axis",
                                                      "Farbe aktuelles Element"}));
        EXPECT_EQ(backgrounds, (std::vector<uint32_t>{Rgb(before[0].m_colour), Rgb(before[1].m_colour)}));
        std::vector<uint32_t> expectedAfterChoice = backgrounds;
        // Does not depend on the button: in the second case the grid shows colour 5 although
        // Cancel drops it afterwards.
        if (c.row >= 0 && c.chosen)
            expectedAfterChoice[c.row] = Rgb(*c.chosen);
        EXPECT_EQ(backgroundsAfterChoice, expectedAfterChoice) << "the chosen colour shows at once";

        EXPECT_EQ(options[kColourAxis].m_colour, c.axis);
        EXPECT_EQ(options[kColourEntity].m_colour, c.entity);
        EXPECT_EQ(Profile("ColHilightAxis"), c.axis);
        EXPECT_EQ(Profile("ColHilightEntity"), c.entity);
        EXPECT_EQ(options[kColourAxis].m_key, "ColHilightAxis");
        // The record keeps the English text while the grid shows the German one, so translation
        // happens only for display.
        EXPECT_EQ(options[kColourEntity].m_description, "Colour current entity");
        // Holds for Cancel too: either way of leaving the dialog highlights once and rebuilds
        // once.
        EXPECT_EQ(rehighlights, 1);
        EXPECT_EQ(m_host.GetCounters().rebuilds, rebuilds + 1);
        EXPECT_EQ(m_script.PendingAnswers(), 0u);
    }
    // What a new main dialog reads.
    CColourData reloaded[kColourOptionCount];
    LoadColourOptions(reloaded);
    EXPECT_EQ(reloaded[kColourAxis].m_colour, 3);
    EXPECT_EQ(reloaded[kColourEntity].m_colour, 42);
}

TEST_F(OptionsTest, CancelStillWritesTheUnchangedIndicesToAFreshProfile)
{
    CColourData options[kColourOptionCount];
    LoadColourOptions(options);
    m_script.QueueColour(9);
    m_responder.QueueDialogAction([&](fw::CDialog& d) {
        auto& grid = static_cast<CDlgOptions&>(d).m_grid;
        DoubleClickAt(FindWidget(d, CDlgOptions::kGridPlaceholder), RowCentre(grid, 0));
        // The choice lives in the grid's own records until OK; the caller's record is still 228
        // after Cancel.
        EXPECT_EQ(grid.Options()[0].m_colour, 9);
        Click(d, fw::IDCANCEL);
    });
    EXPECT_EQ(EditColourOptions(nullptr, options, nullptr), fw::IDCANCEL);
    EXPECT_EQ(options[kColourAxis].m_colour, 228);
    EXPECT_EQ(options[kColourAxis].m_rgb, Rgb(228));
    // Profile would give -1 for a missing key, so 228 proves that the value was written even on
    // Cancel.
    EXPECT_EQ(Profile("ColHilightAxis"), 228);
    EXPECT_EQ(Profile("ColHilightEntity"), 167);
}

TEST_F(OptionsTest, AColourTheHostCannotNameShowsWhite)
{
    CColourData options[kColourOptionCount];
    LoadColourOptions(options);
    options[kColourAxis].m_colour = 300; // outside the host's palette: it leaves the answer unset
    options[kColourEntity].m_colour = 1;
    // A value that is neither expected result, so both colours checked below must have been set by
    // FillColourRgb.
    for (CColourData& option : options)
        option.m_rgb = 0x00123456;
    FillColourRgb(options);
    EXPECT_EQ(options[kColourAxis].m_rgb, 0x00FFFFFFu);
    EXPECT_EQ(options[kColourEntity].m_rgb, Rgb(1));
    // Makes sure that index 1 is not white itself, otherwise the two outcomes could not be told
    // apart.
    EXPECT_NE(Rgb(1), 0x00FFFFFFu);
}

TEST_F(OptionsTest, LevelsOneAfterAnotherIsOffAtFirstAndOkAloneStoresTheCheckBox)
{
    EXPECT_FALSE(LevelsOneAfterAnother()) << "off in a fresh profile: every level moves at once";
    // The rows build on each other: the first stores true, Cancel in the second and no click in
    // the third keep it, and the last stores false.
    const struct {
        const char* what;
        bool click;  // the check box is clicked
        int button;  // how the dialog is left
        bool stored; // the profile's value afterwards
    } cases[] = {
        {"checked, OK", true, fw::IDOK, true},
        {"unchecked, Cancel", true, fw::IDCANCEL, true},
        {"unchanged, OK", false, fw::IDOK, true},
        {"unchecked, OK", true, fw::IDOK, false},
    };
    CColourData options[kColourOptionCount];
    LoadColourOptions(options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fw::TestResponder responder;
        bool shown = !c.stored;
        responder.QueueDialogAction([&](fw::CDialog& d) {
            shown = d.IsDlgButtonChecked(CDlgOptions::kLevelsInTurn) != 0;
            // A click toggles the box, so its effect depends on the stored value: on in the first
            // case, off in the second and fourth.
            if (c.click)
                Click(d, CDlgOptions::kLevelsInTurn);
            Click(d, c.button);
        });
        // Has to be read before the dialog runs, since OK may change it.
        const bool before = LevelsOneAfterAnother();
        EditColourOptions(nullptr, options, nullptr);
        EXPECT_EQ(shown, before) << "the dialog shows the stored value";
        EXPECT_EQ(LevelsOneAfterAnother(), c.stored);
        EXPECT_EQ(Profile("LevelsOneAfterAnother"), c.stored ? 1 : 0);
    }
}
