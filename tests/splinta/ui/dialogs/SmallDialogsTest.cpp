// The point, percentage-range, 2D warning and output file error dialogs.
#include "DialogFixture.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/DialogTemplate.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "splinta/persistence/FileLayer.h"
#include "splinta/ui/dialogs/Dlg2dElementsNoGroup.h"
#include "splinta/ui/dialogs/DlgAssignOptions.h"
#include "splinta/ui/dialogs/DlgDefinePointData.h"
#include "splinta/ui/dialogs/DlgFileError.h"

#include <QLineEdit>
#include <QTest>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Action = std::function<void(fw::CDialog&)>;
using Point = std::array<double, 3>;

// Runs four small modal dialogs with scripted user input and checks what each caller gets back.
// Every test queues an action in a TestResponder before the opening call; the action reads the
// dialog's texts, then types and clicks until it closes, and the results are checked once the call
// returns. Each table row gets its own responder, so its records of dialogs and messages cover
// that row alone. The point test also answers picks through the fixture's script, which lives on
// across its rows.
const fw::DialogTemplate kOwnerTemplate{3990, "Owner", 100, 60, fw::DialogCaption, {}};

// The key goes to id 0, the dialog's own window, so no button has to hold the focus for Escape to
// close it.
void PressEscape(fw::CDialog& d)
{
    QTest::keyClick(FindWidget(d, 0), Qt::Key_Escape);
}

// Fills the fields without closing the dialog, so the action still has to click a button.
void Type(fw::CDialog& d, const Point& p)
{
    d.SetDlgItemText(CDlgDefinePointData::kEditX, fw::FormatDouble(p[0]));
    d.SetDlgItemText(CDlgDefinePointData::kEditY, fw::FormatDouble(p[1]));
    d.SetDlgItemText(CDlgDefinePointData::kEditZ, fw::FormatDouble(p[2]));
}

// Uses EXPECT rather than ASSERT, so a field that is no number is reported with its text and the
// remaining fields are still read.
Point Shown(fw::CDialog& d)
{
    Point p{};
    const int ids[] = {CDlgDefinePointData::kEditX, CDlgDefinePointData::kEditY, CDlgDefinePointData::kEditZ};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fw::ParseDouble(d.GetDlgItemText(ids[i]), p[i])) << d.GetDlgItemText(ids[i]);
    return p;
}

// Gives the point dialog a real, visible owner window, so that hiding and showing it around a pick
// can be observed.
class PointDialogTest : public DialogTest {
protected:
    PointDialogTest()
    {
        EXPECT_TRUE(m_owner.Create());
        m_owner.ShowWindow(fw::SW_SHOW);
        // The owner is visible again once the edit call returns, so its hidden state can only be
        // sampled at the moment of the pick.
        m_script.onPick = [this] { m_ownerVisibleAtPicks.push_back(m_owner.IsWindowVisible()); };
    }
    fw::CDialog m_owner{kOwnerTemplate};
    std::vector<bool> m_ownerVisibleAtPicks;
};

} // namespace

TEST_F(PointDialogTest, TypedPickedAndCancelledPaths)
{
    // Deliberately not of length 1: in vector mode it shows whether an untouched direction is left
    // alone or normalised.
    const Point start{1, 2, 3};
    const Action ok = [](fw::CDialog& d) { Click(d, fw::IDOK); };
    const Action cancel = [](fw::CDialog& d) { Click(d, fw::IDCANCEL); };
    const Action pick = [](fw::CDialog& d) { Click(d, CDlgDefinePointData::kPickCommandId); };
    struct Case {
        const char* what;
        bool vectorMode;
        std::vector<Action> dialogs; // one per opening of the dialog
        // Answers in the order they are asked for; nullopt cancels that pick. In vector mode one
        // press of "Pick..." asks for two points, or for one if the first is cancelled.
        std::vector<std::optional<ostrana::Vec3>> picks;
        // Cancel on the first opening gives false. Once a pick has been started the result is
        // true, even when the reopened dialog is cancelled and the values stay as they were.
        bool expectedResult;
        Point expected;       // x, y, z afterwards
        Point shownAfterPick; // what the reopened dialog shows (checked when there was a pick)
        // The mode of each pick request: 0 for a point, 1 for both ends of a direction. Its size
        // is also the number of times the owner must be found hidden.
        std::vector<uint16_t> modes;
    };
    // A picked direction is the second point minus the first, scaled to length 1: (0,0,0) to
    // (3,4,0) has length 5 and gives (0.6, 0.8, 0). Points that coincide or lie only 1e-5 apart
    // give +Z instead.
    const Case cases[] = {
        {"typed, OK",
         false,
         {[](fw::CDialog& d) {
             // One third has no finite decimal form, so a match within 1e-12 shows that typed
             // values are not cut to the six digits a picked point is shown with.
             Type(d, {-0.1, 2.5e6, 1.0 / 3.0});
             Click(d, fw::IDOK);
         }},
         {},
         true,
         {-0.1, 2.5e6, 1.0 / 3.0},
         {},
         {}},
        {"typed, Cancel",
         false,
         {[](fw::CDialog& d) {
             Type(d, {9, 9, 9});
             Click(d, fw::IDCANCEL);
         }},
         {},
         false,
         start,
         {},
         {}},
        {"Escape", false, {PressEscape}, {}, false, start, {}, {}},
        // Any other result (a dialog that could not be opened) ends the loop instead of reopening.
        {"other result", false, {[](fw::CDialog& d) { d.EndDialog(-1); }}, {}, false, start, {}, {}},
        {"pick, OK",
         false,
         {pick, ok},
         {ostrana::Vec3{4, -5, 6.25}},
         true,
         {4, -5, 6.25},
         {4, -5, 6.25},
         {0}},
        {"pick, Cancel", false, {pick, cancel}, {ostrana::Vec3{4, 5, 6}}, true, start, {4, 5, 6}, {0}},
        {"pick cancelled, OK", false, {pick, ok}, {std::nullopt}, true, start, start, {0}},
        {"direction",
         true,
         {pick, ok},
         {ostrana::Vec3{0, 0, 0}, ostrana::Vec3{3, 4, 0}},
         true,
         {0.6, 0.8, 0},
         {0.6, 0.8, 0},
         {1, 1}},
        {"same point twice",
         true,
         {pick, ok},
         {ostrana::Vec3{7, 7, 7}, ostrana::Vec3{7, 7, 7}},
         true,
         {0, 0, 1},
         {0, 0, 1},
         {1, 1}},
        {"points 1e-5 apart",
         true,
         {pick, ok},
         {ostrana::Vec3{1, 0, 0}, ostrana::Vec3{1, 1e-5, 0}},
         true,
         {0, 0, 1},
         {0, 0, 1},
         {1, 1}},
        {"first point cancelled", true, {pick, ok}, {std::nullopt}, true, start, start, {1}},
        {"second point cancelled",
         true,
         {pick, ok},
         {ostrana::Vec3{0, 0, 0}, std::nullopt},
         true,
         start,
         start,
         {1, 1}},
        {"typed direction, OK: a unit vector",
         true,
         {[](fw::CDialog& d) {
             // The length is the square root of 2, so each 1 becomes 1/sqrt(2), about 0.7071,
             // which is sqrt(0.5).
             Type(d, {1, 0, 1});
             Click(d, fw::IDOK);
         }},
         {},
         true,
         {std::sqrt(0.5), 0, std::sqrt(0.5)},
         {},
         {}},
        {"stored direction left as it is, OK: kept", true, {ok}, {}, true, start, {}, {}},
        {"typed direction without length, OK: +Z",
         true,
         {[](fw::CDialog& d) {
             // A zero vector cannot be divided by its length, so +Z takes its place.
             Type(d, {0, 0, 0});
             Click(d, fw::IDOK);
         }},
         {},
         true,
         {0, 0, 1},
         {},
         {}},
        {"picked point, shown rounded",
         false,
         {pick, ok},
         {ostrana::Vec3{2.169820203413138e-16, 1.0000000001, -3.333333333}},
         true,
         {0, 1, -3.33333},
         {0, 1, -3.33333},
         {0}},
        {"two picks, the second counts",
         false,
         {pick, pick, ok},
         {ostrana::Vec3{1, 1, 1}, ostrana::Vec3{2, 2, 2}},
         true,
         {2, 2, 2},
         {2, 2, 2},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::TestResponder responder;
        m_ownerVisibleAtPicks.clear();
        // Requests and interaction counts add up over all rows, so each row is judged by the
        // difference from these starting values.
        const size_t requestsBefore = m_script.Requests().size();
        const int interactionsBefore = m_host.GetCounters().interactions;
        // The answers must be queued before the dialog opens, because the picks happen inside the
        // EditPointData call.
        for (const auto& p : c.picks)
            p ? m_script.QueuePoint(*p) : m_script.QueuePointCancel();
        std::vector<Point> shown;
        for (const Action& act : c.dialogs)
            responder.QueueDialogAction([&shown, act](fw::CDialog& d) {
                // Read before the action types or closes, so shown[0] holds the values passed in
                // and later entries hold what a pick left in the fields.
                shown.push_back(Shown(d));
                act(d);
            });
        Point v = start;
        // The coordinates are passed in and changed in place, so v starts as a fresh copy for
        // every row.
        EXPECT_EQ(EditPointData(&m_owner, c.vectorMode, v[0], v[1], v[2]), c.expectedResult);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], c.expected[i], 1e-12) << i;
        // One entry per queued action, so both a missing and an additional opening fail here.
        EXPECT_EQ(responder.Dialogs(), std::vector<int>(c.dialogs.size(), 3001));
        // Stops the test on a mismatch, since shown[0] is read next.
        ASSERT_EQ(shown.size(), c.dialogs.size());
        EXPECT_EQ(shown[0], start);
        if (shown.size() > 1) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(shown.back()[i], c.shownAfterPick[i], 1e-12) << i;
        }
        std::vector<uint16_t> modes;
        for (size_t i = requestsBefore; i < m_script.Requests().size(); ++i)
            modes.push_back(m_script.Requests()[i].mode);
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(m_ownerVisibleAtPicks, std::vector<bool>(c.modes.size(), false)) << "hidden while picking";
        EXPECT_TRUE(m_owner.IsWindowVisible()) << "shown again afterwards";
        // An answer left over would mean fewer picks than the row describes, and the next row
        // would receive it.
        EXPECT_EQ(m_script.PendingAnswers(), 0u);
        // Every opening but the last ended with "Pick...": one host interaction each.
        EXPECT_EQ(m_host.GetCounters().interactions - interactionsBefore, int(c.dialogs.size()) - 1);
    }
}

// A refused entry must show one message, leave the dialog open and leave the caller's numbers
// alone.
TEST_F(DialogTest, PercentageRangeIsCheckedOnOk)
{
    struct Case {
        const char* start;
        const char* end;
        bool accepted;
        const char* message; // the refusal shown, or null
    };
    // Both limits belong to the range: 0 and 1000 pass. "-1" is read as an integer and fails the
    // range, while "abc" and an empty field get the other message.
    const Case cases[] = {
        {"0", "1000", true, nullptr},
        {"20", "80", true, nullptr},
        {"50", "1500", false, "Please enter an integer between 0 and 1000."},
        {"-1", "100", false, "Please enter an integer between 0 and 1000."},
        {"abc", "100", false, "Please enter an integer."},
        {"50", "", false, "Please enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.end);
        fw::TestResponder responder;
        bool openAfterRefusal = false;
        std::string shownStart, shownEnd;
        responder.QueueDialogAction([&](fw::CDialog& d) {
            shownStart = d.GetDlgItemText(CDlgAssignOptions::kEditStart);
            shownEnd = d.GetDlgItemText(CDlgAssignOptions::kEditEnd);
            d.SetDlgItemText(CDlgAssignOptions::kEditStart, c.start);
            d.SetDlgItemText(CDlgAssignOptions::kEditEnd, c.end);
            Click(d, fw::IDOK);
            // After a refusal the dialog is still running, so the action has to close it with
            // Cancel for the call to return.
            if (!c.accepted) {
                openAfterRefusal = d.IsWindowVisible();
                Click(d, fw::IDCANCEL);
            }
        });
        CDlgAssignOptions dlg;
        // Both are passed in and changed in place; the dialog must open showing them as 50 and
        // 100.
        int start = kAssignStartDefault, end = kAssignEndDefault;
        EXPECT_EQ(dlg.AskStartAndEnd(start, end), c.accepted);
        EXPECT_EQ(shownStart, "50");
        EXPECT_EQ(shownEnd, "100");
        if (c.accepted) {
            EXPECT_EQ(start, std::stoi(c.start));
            EXPECT_EQ(end, std::stoi(c.end));
            EXPECT_TRUE(responder.Messages().empty());
        } else {
            EXPECT_TRUE(openAfterRefusal);
            // Neither number may change when just one is bad: with "50" / "1500" the end stays
            // 100.
            EXPECT_EQ(start, 50);
            EXPECT_EQ(end, 100);
            ASSERT_EQ(responder.Messages().size(), 1u);
            EXPECT_EQ(responder.Messages()[0].text, c.message);
        }
    }
}

TEST_F(DialogTest, TwoDElementsWarningAnswersOkOnly)
{
    // Set before the dialog is built, so that its message and title are looked up in the
    // translated language.
    support::TranslatedTexts texts{{"INFO:2D - NoGroup", "2D-Elemente ohne Gruppe"},
                                   {"2D Elements", "2D-Elemente"}};
    struct Case {
        Action act;
        bool expected;
    };
    const Case cases[] = {
        {[](fw::CDialog& d) { Click(d, fw::IDOK); }, true},
        {[](fw::CDialog& d) { Click(d, fw::IDCANCEL); }, false},
        {PressEscape, false},
    };
    for (const Case& c : cases) {
        fw::TestResponder responder;
        std::string message, title;
        responder.QueueDialogAction([&](fw::CDialog& d) {
            // Copied before the action runs, because the action closes the dialog.
            message = d.GetDlgItemText(CDlg2dElementsNoGroup::kMessage);
            title = d.GetWindowText();
            c.act(d);
        });
        EXPECT_EQ(CDlg2dElementsNoGroup::Confirm(nullptr), c.expected);
        EXPECT_EQ(responder.Dialogs(), std::vector<int>{3004});
        EXPECT_EQ(message, "2D-Elemente ohne Gruppe");
        EXPECT_EQ(title, "2D-Elemente");
    }
}

TEST_F(DialogTest, OutputFileErrorNamesFileDirectoryAndErrorAndAsks)
{
    // Only some texts are translated; "No", "Current Dir:" and the title have no entry and must
    // appear unchanged.
    support::TranslatedTexts texts{
        {"Couldn't open output file, close anyway?", "Datei nicht offen, trotzdem schliessen?"},
        {"File name:", "Dateiname:"},
        {"Yes", "Ja"}};
    // A failed open stores the system's reason as the last error.
    FileSlot_t* slot = nullptr;
    ASSERT_FALSE(FileOpen(slot, "missing-folder/$$Splinta$$.splx", 0));
    // Kept for the comparison below, because the dialog's message ends with this number in
    // brackets.
    const int lastError = FileLastError();
    ASSERT_NE(lastError, 0);

    struct Case {
        const char* what;
        std::string fileText;
        Action act;
        int expected;
    };
    // Buttons 6 and 7 answer IDYES and IDNO. Escape gives IDCANCEL, a third answer that callers
    // must tell apart from "No".
    const Case cases[] = {
        {"yes", CDlgFileError::EmbeddedFileText("w123.tmp", "$$Splinta$$.splx"),
         [](fw::CDialog& d) { Click(d, 6); }, fw::IDYES},
        {"no", CDlgFileError::EmbeddedFileText("", "$$Splinta$$.splx"), [](fw::CDialog& d) { Click(d, 7); },
         fw::IDNO},
        {"Escape", "x", PressEscape, fw::IDCANCEL},
    };
    EXPECT_EQ(cases[0].fileText, "w123.tmp ($$Splinta$$.splx)");
    // An empty first name leaves the leading space in place.
    EXPECT_EQ(cases[1].fileText, " ($$Splinta$$.splx)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::TestResponder responder;
        // Hides the translation object of the same name, which stays alive in the outer scope.
        std::vector<std::string> texts;
        responder.QueueDialogAction([&](fw::CDialog& d) {
            // The order of the ids must match the expected list below: message, file label and
            // text, directory label and text, then the two buttons. The window title is added
            // last.
            for (int id : {3027, 3030, 3028, 3031, 3029, 6, 7})
                texts.push_back(d.GetDlgItemText(id));
            texts.push_back(d.GetWindowText());
            c.act(d);
        });
        EXPECT_EQ(ShowFileError(c.fileText), c.expected);
        EXPECT_EQ(responder.Dialogs(), std::vector<int>{3005});
        const std::vector<std::string> expected{"Datei nicht offen, trotzdem schliessen? (" +
                                                    std::to_string(lastError) + ")",
                                                "Dateiname:",
                                                c.fileText,
                                                "Current Dir:",
                                                std::filesystem::current_path().string(),
                                                "Ja",
                                                "No",
                                                "Open File Error"};
        EXPECT_EQ(texts, expected);
    }
}
