// The settings of "Explode automatically...": shown as passed, answered on OK, nothing on Cancel.
#include "DialogFixture.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/TestResponder.h"
#include "splinta/ui/dialogs/DlgAutoExplode.h"

// Runs the dialog twice with a queued user, once left by OK and once by Cancel. The queued action
// runs inside the modal Ask call, so it records the controls in locals before changing them, and
// the checks follow once Ask has returned.
TEST_F(DialogTest, AutoExplodeSettingsAreShownAndAnswered)
{
    fw::TestResponder responder;
    std::string shownName, shownGap;
    // Neither 0 nor 1, so a control that was never read fails the checks below.
    int shownUnits = -1, shownSelected = -1;
    responder.QueueDialogAction([&](fw::CDialog& d) {
        shownName = d.GetDlgItemText(CDlgAutoExplode::kName);
        shownGap = d.GetDlgItemText(CDlgAutoExplode::kGap);
        shownUnits = d.IsDlgButtonChecked(CDlgAutoExplode::kUnitsFirst);
        shownSelected = d.IsDlgButtonChecked(CDlgAutoExplode::kSelectedOnly);
        d.CheckDlgButton(CDlgAutoExplode::kSelectedOnly, 1);
        d.CheckDlgButton(CDlgAutoExplode::kPickBase, 1);
        d.CheckDlgButton(CDlgAutoExplode::kPrincipalAxes, 1);
        d.CheckDlgButton(CDlgAutoExplode::kUnitsFirst, 0);
        d.SetDlgItemText(CDlgAutoExplode::kGap, "12.5");
        d.SetDlgItemText(CDlgAutoExplode::kName, "Service");
        Click(d, fw::IDOK);
    });
    AutoExplodeSettings_t settings;
    settings.name = "Automatic-2";
    bool pickBase = false;
    {
        CDlgAutoExplode dlg;
        ASSERT_TRUE(dlg.Ask(settings, pickBase));
    }
    EXPECT_EQ(shownName, "Automatic-2");
    // Compared as a number, so the way the dialog formats the default gap of 5 does not matter.
    EXPECT_EQ(std::stod(shownGap), 5.0);
    EXPECT_EQ(shownUnits, 1);
    EXPECT_EQ(shownSelected, 0);
    EXPECT_TRUE(settings.selectionOnly);
    EXPECT_TRUE(pickBase);
    EXPECT_TRUE(settings.principalAxes);
    EXPECT_FALSE(settings.unitsFirst);
    EXPECT_DOUBLE_EQ(settings.gapPercent, 12.5);
    EXPECT_EQ(settings.name, "Service");
    // Cancel answers nothing.
    responder.QueueDialogAction([&](fw::CDialog& d) { Click(d, fw::IDCANCEL); });
    // Fresh settings hold "Automatic" and units first, which differ from the answers of the first
    // run, so a leftover value would show.
    AutoExplodeSettings_t untouched;
    CDlgAutoExplode dlg;
    EXPECT_FALSE(dlg.Ask(untouched, pickBase));
    EXPECT_EQ(untouched.name, "Automatic");
    EXPECT_TRUE(untouched.unitsFirst);
}
