/*
 * Drives the exploded-view dialog with clicks, keys, menu choices and scripted selections, and
 * checks what ends up in its widgets, in the set of variants and in the drawing. A test opens the
 * dialog through the host's command, queues the answers and loop steps it will need, and only then
 * presses the control, because a press on Play returns after the host loop has ended. The set of
 * variants is module-wide and outlives a dialog. Tests that open several dialogs therefore reset
 * the set or remove the stored entity between rounds, so that stored data can be told from data in
 * memory.
 */
#include "MainDialogFixture.h"

#include "platform/framework/DialogTemplate.h"
#include "platform/framework/HtmlHelp.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/gridkit/UGDefines.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/persistence/KeywordStream.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/ui/dialogs/DlgOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWindow>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// Controls that edit the data: usable while idle, disabled during a run. The button that adds to
// the current group is left out because its state also depends on the current entity being a group
// parent, which has a test of its own.
const int kAxisButtons[] = {IDC_ADD_AXIS,         IDC_OPTIONS,     IDC_VARIATIONS, IDC_SAVE_VARIATION,
                            IDC_DELETE_VARIATION, IDC_REMOVE_DATA, IDC_ADD_TO_AXIS};
// The counterpart of the list above: these act on a running animation, so they are enabled during
// a run and disabled again once it has ended.
const int kRunButtons[] = {IDC_STOP, IDC_SAVE_STATE, IDC_WORK_VIEW};
// Checked in the middle of a run. Close and Cancel belong here because the user can press them
// while the loop turns; the dialog then ends the run before it acts on them.
const int kAlwaysEnabled[] = {IDC_SLIDER, IDC_PLAY,     IDC_PAUSE,    IDC_HELP,
                              IDC_CLOSE,  fw::IDCANCEL, IDC_HIDE_USED};

} // namespace

// The window is modeless, so Enter must hide it without destroying the object or asking about
// unsaved data. Comparing the pointer with the first one shows that the second start reuses the
// dialog instead of building another.
TEST_F(MainDialogTest, CommandStartOpensOneDialogAndShowsItAgain)
{
    CDlgExplodeData* first = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(Widget(0), nullptr);
    EXPECT_TRUE(Widget(0)->isVisible());
    EXPECT_EQ(Widget(0)->windowTitle().toStdString(), "Exploded View");

    // Enter sends OK, which only hides the modeless window; the data stay.
    Click(IDC_ADD_AXIS);
    QTest::keyClick(Widget(0), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(Widget(0)->isVisible());
    EXPECT_EQ(GetMainDialog(), first);
    EXPECT_TRUE(m_responder.Messages().empty());
    EXPECT_TRUE(Variants().IsModified());
    EXPECT_EQ(Open(), first) << "a second start shows the same dialog";
    EXPECT_TRUE(Widget(0)->isVisible());
    // The application's top-level widgets include hidden ones, so a second window that was created
    // but not shown would be counted too.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == "3000";
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(Variants().GetSize(), 1) << "a drawing without explode data gives one default variation";
}

// Compares the built widgets with a table written out by hand instead of with the template, so an
// accidental change of the template shows up here.
TEST_F(MainDialogTest, TemplateControlsSitAtTheirIdsWithTheirTexts)
{
    ASSERT_NE(Open(), nullptr);
    // Positions and sizes are in dialog units and are converted to pixels before the comparison. A
    // null class means that only the place is checked, as for the two grids, whose widgets are not
    // standard ones.
    const struct {
        int id;
        const char* widgetClass;
        int x, y, w, h;
        const char* text; // nullptr: not looked at
    } controls[] = {
        {3020, "QLabel", 7, 7, 60, 8, "Variation"},
        {3021, "QComboBox", 73, 7, 124, 71, nullptr},
        {3022, "QPushButton", 207, 7, 104, 14, "Save as new variation"},
        {3024, "QPushButton", 321, 7, 104, 14, "Delete variation"},
        {3003, nullptr, 7, 40, 216, 139, nullptr},
        {3001, nullptr, 233, 40, 192, 118, nullptr},
        {3004, "QPushButton", 247, 166, 149, 14, "Add entities to current axis"},
        {3005, "QPushButton", 247, 183, 149, 14, "Add entities to current group"},
        {3012, "QPushButton", 64, 191, 103, 14, "Add axis/point"},
        {3032, "QCheckBox", 249, 202, 149, 15, "Make used entities invisible"},
        {3016, "QGroupBox", 7, 217, 418, 80, nullptr},
        {3002, "QSlider", 32, 230, 393, 15, nullptr},
        {3008, "QPushButton", 32, 253, 30, 14, "Stop"},
        {3010, "QPushButton", 76, 253, 30, 14, ">"},
        {3009, "QPushButton", 120, 253, 30, 14, "||"},
        {3011, "QPushButton", 182, 253, 149, 14, "Save current state as..."},
        {3023, "QPushButton", 342, 253, 83, 14, "Sanity Check"},
        {3013, "QPushButton", 182, 274, 149, 14, "Create work view"},
        {3014, "QPushButton", 7, 320, 110, 14, "Remove explode view data"},
        {3, "QPushButton", 134, 320, 50, 14, "Options"},
        {3026, "QPushButton", 229, 320, 50, 14, "Help"},
        {2, "QPushButton", 305, 320, 50, 14, "Cancel"},
        {3006, "QPushButton", 375, 320, 50, 14, "Close"},
    };
    // Makes the table complete: a control added to the template without a row here fails at this
    // line, before the loop looks at the individual controls.
    EXPECT_EQ(kExplodeDataTemplate.controls.size(), std::size(controls));
    EXPECT_EQ(kExplodeDataTemplate.w, 432);
    EXPECT_EQ(kExplodeDataTemplate.h, 341);
    EXPECT_EQ(kExplodeDataTemplate.style & fw::DialogSysMenu, 0u) << "no close box";
    for (const auto& c : controls) {
        SCOPED_TRACE(c.id);
        QWidget* w = Widget(c.id);
        ASSERT_NE(w, nullptr);
        if (c.widgetClass != nullptr) {
            EXPECT_TRUE(w->inherits(c.widgetClass)) << w->metaObject()->className();
        }
        // The conversion is the framework's own, so the comparison holds whatever pixel size a
        // dialog unit has with the current font.
        const fw::CRect r = fw::DialogUnitsToPixels(c.x, c.y, c.w, c.h);
        EXPECT_EQ(w->x(), r.left);
        EXPECT_EQ(w->y(), r.top);
        EXPECT_EQ(w->width(), r.Width());
        if (qobject_cast<QComboBox*>(w) != nullptr) { // the template's height is that of its open list
            EXPECT_EQ(w->property("fwListHeight").toInt(), r.Height());
        } else {
            EXPECT_EQ(w->height(), r.Height());
        }
        // Push buttons and check boxes share this base class, so one branch covers both. Labels
        // take the next one, and for the other widgets both casts give null and no text is
        // compared.
        if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && c.text != nullptr) {
            EXPECT_EQ(b->text().toStdString(), c.text);
        }
        if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && c.text != nullptr) {
            EXPECT_EQ(l->text().toStdString(), c.text);
        }
    }
    EXPECT_FALSE(Widget(IDC_SANITY_CHECK)->isVisible()) << "the sanity check button is never shown";
    EXPECT_TRUE(qobject_cast<QLabel*>(Widget(IDC_VARIATION_LABEL))->alignment() & Qt::AlignHCenter);
    auto* slider = qobject_cast<QSlider*>(Widget(IDC_SLIDER));
    EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->maximum(), 100);
    auto* box = qobject_cast<QComboBox*>(Widget(IDC_VARIATIONS));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0).toStdString(), kDefaultVariantName);
    EXPECT_EQ(box->currentIndex(), 0);
}

// Goes the whole way of the data: edit, Close, save the drawing to a file, open that file and read
// it with a new dialog. Each stage is checked separately, so a failure tells which one lost
// something.
TEST_F(MainDialogTest, CloseSavesIntoTheDrawingAndANewDialogReadsItBack)
{
    ASSERT_NE(Open(), nullptr);
    Click(IDC_SAVE_VARIATION);
    Click(IDC_ADD_AXIS);
    ASSERT_EQ(Variants().GetSize(), 2);
    // Saving as a new variation makes the copy at index 1 current, so the added axis lands there.
    // A default variation has six axes, which makes this count 7, while index 0 must still have 6
    // after the reading.
    const int axes = Variants()[1].m_axes.GetSize();
    EXPECT_TRUE(Variants().IsModified());
    EXPECT_TRUE(ExplodeDataEntities().empty()) << "nothing is stored before Close";

    Click(IDC_CLOSE);
    EXPECT_EQ(GetMainDialog(), nullptr);
    EXPECT_EQ(Widget(0), nullptr) << "the window is gone";
    EXPECT_TRUE(m_responder.Messages().empty()) << "Close asks nothing when the save works";
    ASSERT_EQ(ExplodeDataEntities().size(), 1u);

    // The data travel with the drawing: saved, opened again, read by a fresh dialog.
    const std::string path = (m_folder.Path() / "saved.prt").string();
    std::string error;
    ASSERT_EQ(m_host.SaveDrawing(path, &error), ostrana::SaveResult::Written) << error;
    ASSERT_TRUE(m_host.OpenDrawing(path, &error)) << error;
    // The set still holds both variations from before Close. Resetting it leaves the drawing as
    // the only source of the second one, so finding two again proves that they were read.
    Variants().ResetVariations();
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Variants().GetSize(), 2);
    EXPECT_EQ(Variants()[0].m_name, kDefaultVariantName);
    EXPECT_EQ(Variants()[1].m_name, "Variation-2");
    EXPECT_EQ(Variants()[1].m_axes.GetSize(), axes);
    EXPECT_EQ(Variants()[0].m_axes.GetSize(), axes - 1) << "the new axis went into the new variation";
    EXPECT_FALSE(Variants().IsModified());
    auto* box = qobject_cast<QComboBox*>(Widget(IDC_VARIATIONS));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
}

// The rows run in order on shared state. A row that leaves the dialog open, such as the first
// Cancel, hands it to the next row, which then adds one more axis to the same variation.
TEST_F(MainDialogTest, CancelWithChangesAsksAndHonoursTheAnswer)
{
    // Unmodified data: Cancel closes without a question.
    ASSERT_NE(Open(), nullptr);
    m_responder.ClearRecords();
    Click(fw::IDCANCEL);
    EXPECT_TRUE(m_responder.Messages().empty());
    EXPECT_EQ(GetMainDialog(), nullptr);
    const struct {
        int answer;
        bool closed, saved;
        bool escape; // the Escape key instead of the button
    } cases[] = {
        {fw::IDYES, true, true, false},      {fw::IDNO, true, false, false},
        {fw::IDCANCEL, false, false, false}, {fw::IDCANCEL, false, false, true},
        {fw::IDYES, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.escape ? " Escape" : ""));
        if (GetMainDialog() == nullptr) {
            ASSERT_NE(Open(), nullptr);
        }
        Click(IDC_ADD_AXIS);
        // Taken anew in every round, after the edit, because the number of axes depends on what
        // the earlier rows left behind.
        const int axes = Variants()[0].m_axes.GetSize();
        m_responder.ClearRecords();
        m_responder.QueueMessageBoxAnswer(c.answer);
        if (c.escape) {
            QTest::keyClick(Widget(0), Qt::Key_Escape);
            QApplication::processEvents();
        } else {
            Click(fw::IDCANCEL);
        }
        ASSERT_EQ(m_responder.Messages().size(), 1u);
        EXPECT_EQ(m_responder.Messages()[0].text, "Explode data has not been saved, save now?");
        // As with Windows message box flags, the low four bits hold the set of buttons. The mask
        // drops the icon and other bits, which this test does not fix.
        EXPECT_EQ(m_responder.Messages()[0].type & 0xF, fw::MB_YESNOCANCEL);
        EXPECT_EQ(GetMainDialog() == nullptr, c.closed);
        EXPECT_EQ(ExplodeDataEntities().size(), c.saved ? 1u : 0u);
        EXPECT_EQ(Variants()[0].m_axes.GetSize(), axes) << "nothing in memory is lost";
        EXPECT_EQ(Variants().IsModified(), !c.saved);
        // Empties the drawing for the next row, whose count of stored entities must start at 0.
        // The loop goes over a separate vector of pointers, so removing entities from the drawing
        // does not disturb it.
        for (const ostrana::Entity* e : ExplodeDataEntities())
            m_host.GetDrawing().Remove(e->handle);
    }
}

// A save that fails must leave the edits in memory, marked as modified, whichever answer is given.
// Yes in the error dialog means closing all the same; No and Cancel keep the dialog open for
// another try.
TEST_F(MainDialogTest, AFailedSaveAsksWhetherToCloseAndLosesNothing)
{
    // The folder stays in place for the whole test, so the save fails in all five rows and not
    // just in the first.
    BlockFirstSave();
    const struct {
        int command;
        int fileErrorAnswer;
        bool closed;
    } cases[] = {
        {IDC_CLOSE, fw::IDNO, false},    {IDC_CLOSE, fw::IDCANCEL, false}, {IDC_CLOSE, fw::IDYES, true},
        {fw::IDCANCEL, fw::IDNO, false}, // Cancel, then Yes to saving: the failure is not passed over
        {fw::IDCANCEL, fw::IDYES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + std::to_string(c.fileErrorAnswer));
        if (GetMainDialog() == nullptr) {
            ASSERT_NE(Open(), nullptr);
        }
        Click(IDC_ADD_AXIS);
        const int axes = Variants()[0].m_axes.GetSize();
        m_responder.ClearRecords();
        // Cancel leads through two questions. The message box asks whether to save and takes its
        // answer from one queue; the error dialog that follows the failed save takes its action
        // from the other. Close skips the first question.
        if (c.command == fw::IDCANCEL)
            m_responder.QueueMessageBoxAnswer(fw::IDYES);
        AnswerFileError(c.fileErrorAnswer);
        Click(c.command);
        // Comparing the whole list also rules out a second dialog, for instance an error reported
        // twice for the same save.
        EXPECT_EQ(m_responder.Dialogs(), std::vector<int>{3005}) << "the output file error dialog";
        EXPECT_EQ(GetMainDialog() == nullptr, c.closed);
        EXPECT_TRUE(Variants().IsModified());
        EXPECT_EQ(Variants()[0].m_axes.GetSize(), axes);
        EXPECT_TRUE(ExplodeDataEntities().empty());
        EXPECT_FALSE(LastExplodeDataSave().m_succeeded);
    }
}

// Unlike Close and Cancel, this notification leaves no room for the user: the pending edit is
// dropped, nothing is written and the set itself is emptied. The size of 0 is what distinguishes
// it from a Cancel answered with No, which keeps the data in memory.
TEST_F(MainDialogTest, NotificationFiveDestroysTheDialogWithoutAQuestion)
{
    ASSERT_NE(Open(), nullptr);
    Click(IDC_ADD_AXIS);
    m_responder.ClearRecords();
    m_host.NotifyModules(5, 0);
    QApplication::processEvents();
    EXPECT_EQ(GetMainDialog(), nullptr);
    EXPECT_EQ(Widget(0), nullptr);
    EXPECT_TRUE(m_responder.Messages().empty());
    EXPECT_TRUE(m_responder.Dialogs().empty());
    EXPECT_TRUE(ExplodeDataEntities().empty()) << "nothing is saved";
    EXPECT_EQ(Variants().GetSize(), 0);
    ASSERT_NE(Open(), nullptr) << "the next start builds a fresh dialog";
    EXPECT_EQ(Variants().GetSize(), 1);
}

// Follows one box through selecting, playing, pausing, continuing and stopping. The step actions
// are registered first, because the press on Play runs the whole loop before it returns.
TEST_F(MainDialogTest, AddedEntitiesAnimateThroughTheButtonsInTheHostLoop)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const uint32_t box = AddBox({0, 0, 0});
    dialog->Variation().Axes()[0].m_length = 100; // the first standard axis, along x
    bool hiddenWhileSelecting = false;
    // The function runs inside the click below, so its references to local variables are still
    // good when it is called. It also looks at the window at the one moment when it should be
    // hidden.
    m_script.QueueSelection([&](const ostrana::Drawing&) {
        hiddenWhileSelecting = !Widget(0)->isVisible();
        return std::vector<uint32_t>{box};
    });
    Click(IDC_ADD_TO_AXIS);
    EXPECT_TRUE(hiddenWhileSelecting) << "the dialog steps aside while the user selects";
    ASSERT_EQ(Variants()[0].m_axes[0].m_entities.GetSize(), 1) << "the selection went onto the current axis";
    // Set after the selection, since the entity does not exist on the axis before. With a length
    // of 100 and a share of 100 percent, an animation at 5 percent moves the box 5 units, so the
    // drawn x can be read directly as the percentage.
    Variants()[0].m_axes[0].m_entities[0].m_percentage = 100; // drawn as many units along x as the percentage
    EXPECT_TRUE(Widget(0)->isVisible());

    std::vector<int> drawn;
    auto drawnX = [&] {
        const auto d = m_host.LastDrawnDisplacement(Variants()[0].m_axes[0].m_entities[0].m_handle);
        // Adding 0.5 before the cast rounds a non-negative displacement to the nearest whole
        // number, so a value like 4.9999 counts as 5. The -1 marks an entity that was not drawn
        // displaced, which no expected value equals.
        return d ? static_cast<int>(d->x + 0.5) : -1;
    };
    // Step 5 draws 5 and then pauses. Step 8 still finds 5 and plays on, so step 9 draws 6 and
    // step 10 draws 7. That gives the expected 5, 5, 7.
    m_script.AtStep(5, [&] {
        EXPECT_EQ(dialog->AnimState(), ANIM_PLAYING);
        for (int id : kRunButtons)
            EXPECT_TRUE(Enabled(id)) << id;
        for (int id : kAxisButtons)
            EXPECT_FALSE(Enabled(id)) << id;
        for (int id : kAlwaysEnabled)
            EXPECT_TRUE(Enabled(id)) << id;
        drawn.push_back(drawnX());
        Click(IDC_PAUSE);
    });
    m_script.AtStep(8, [&] {
        EXPECT_EQ(dialog->AnimState(), ANIM_PAUSED);
        drawn.push_back(drawnX());
        Click(IDC_PLAY);
    });
    m_script.AtStep(10, [&] {
        drawn.push_back(drawnX());
        Click(IDC_STOP);
    });
    Click(IDC_PLAY);
    // The host breaks off a loop after the 1000 steps set by the fixture. Without this check, a
    // Stop that did nothing would look like a run that ended properly.
    EXPECT_EQ(m_host.GetCounters().stepLimitHits, 0) << "Stop ended the loop";
    EXPECT_EQ(drawn, (std::vector<int>{5, 5, 7})) << "play advances one per step, pause holds";
    EXPECT_EQ(dialog->Animation().LastAnimState(), ANIM_STOP);
    EXPECT_EQ(dialog->AnimState(), ANIM_IDLE);
    EXPECT_EQ(qobject_cast<QSlider*>(Widget(IDC_SLIDER))->value(), 0) << "the slider goes back";
    EXPECT_TRUE(m_host.DynamicEntities().empty());
    for (int id : kRunButtons)
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : kAxisButtons)
        EXPECT_TRUE(Enabled(id)) << id;
}

// A line has no volume and belongs to no group here, which is what brings up the warning. The rows
// go Cancel, OK, Cancel to show that accepting it once does not silence it for the next start.
TEST_F(MainDialogTest, AFlatEntityOutsideAGroupIsWarnedAboutBeforeEveryStart)
{
    ASSERT_NE(Open(), nullptr);
    m_script.QueueSelection({m_host.GetDrawing().AddLine({0, 0}, {10, 0})});
    Click(IDC_ADD_TO_AXIS);
    ASSERT_EQ(Variants()[0].m_axes[0].m_entities.GetSize(), 1);
    const struct {
        int answer; // how the "2D Elements" warning is left
        bool runs;
    } cases[] = {{fw::IDCANCEL, false}, {fw::IDOK, true}, {fw::IDCANCEL, false}};
    int loops = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        m_responder.ClearRecords();
        m_responder.QueueDialogAction([&c](fw::CDialog& d) { d.EndDialog(c.answer); });
        // The step action is queued only for the row that runs. In the other rows no loop starts,
        // so the action would wait and fire in a later one.
        if (c.runs)
            m_script.AtStep(2, [] { Click(IDC_STOP); });
        Click(IDC_PLAY);
        EXPECT_EQ(m_responder.Dialogs(), std::vector<int>{3004});
        // The host's counter adds up over the whole test, so the expected values are 0, 1 and 1. A
        // refused start must leave it where it was.
        loops += c.runs ? 1 : 0;
        EXPECT_EQ(m_host.GetCounters().loops, loops);
        EXPECT_EQ(Dialog()->AnimState(), ANIM_IDLE);
    }
    EXPECT_EQ(m_host.GetCounters().stepLimitHits, 0);
}

// Destroying the window from inside the loop that it is running would pull the dialog away under
// its own code. The press therefore only ends the run, and the same command is repeated
// afterwards, with the effect it has when idle.
TEST_F(MainDialogTest, CloseOrCancelDuringARunEndsItThenActsAsIfPressedIdle)
{
    const struct {
        int command;
        bool saved; // Close saves; Cancel asks first (answered No here)
    } cases[] = {{IDC_CLOSE, true}, {fw::IDCANCEL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CDlgExplodeData* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        m_script.QueueSelection({AddBox({0, 0, 0})});
        Click(IDC_ADD_TO_AXIS);
        m_responder.ClearRecords();
        if (c.command == fw::IDCANCEL)
            m_responder.QueueMessageBoxAnswer(fw::IDNO);
        // Starts with the wrong value on purpose: if the step action never ran, the check after
        // the run would fail instead of passing unnoticed.
        bool askedDuringRun = true;
        m_script.AtStep(3, [&] {
            Click(c.command);
            EXPECT_NE(GetMainDialog(), nullptr) << "the run ends first";
            askedDuringRun = !m_responder.Messages().empty();
        });
        Click(IDC_PLAY);
        QApplication::processEvents(); // the repeated command
        EXPECT_FALSE(askedDuringRun);
        EXPECT_EQ(m_host.GetCounters().stepLimitHits, 0);
        EXPECT_EQ(GetMainDialog(), nullptr);
        EXPECT_EQ(ExplodeDataEntities().size(), c.saved ? 1u : 0u);
        EXPECT_EQ(Variants().IsModified(), !c.saved);
        EXPECT_EQ(m_responder.Messages().size(), c.saved ? 0u : 1u);
        for (const ostrana::Entity* e : ExplodeDataEntities())
            m_host.GetDrawing().Remove(e->handle);
    }

    // The command the run repeats is posted: it arrives after the caller has returned.
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    static_cast<IAnimationDialog*>(dialog)->PostCommand(IDC_CLOSE);
    EXPECT_EQ(GetMainDialog(), dialog);
    QApplication::processEvents(); // the command, which destroys the window
    QApplication::processEvents(); // the destruction, deferred past that handler
    EXPECT_EQ(GetMainDialog(), nullptr);
}

// Removing deletes the stored copy but not the data in memory, and closes the dialog without the
// usual question about saving. No comes first, because it leaves the dialog and the embedded file
// for the Yes round to work on.
TEST_F(MainDialogTest, RemoveExplodeDataAsksThenDeletesTheEmbeddedFileWithoutSaving)
{
    ASSERT_NE(Open(), nullptr);
    m_script.QueueSelection({AddBox({0, 0, 0})});
    Click(IDC_ADD_TO_AXIS);
    ASSERT_FALSE(m_host.HighlightSets().empty());
    Click(IDC_CLOSE);
    ASSERT_EQ(ExplodeDataEntities().size(), 1u);
    EXPECT_TRUE(m_host.HighlightSets().empty()) << "closing deletes every highlight";
    for (int answer : {fw::IDNO, fw::IDYES}) {
        SCOPED_TRACE(answer);
        if (GetMainDialog() == nullptr) {
            ASSERT_NE(Open(), nullptr);
        }
        // Makes the data in memory differ from what is stored, so the final comparison of the axis
        // count can tell whether they were reloaded or kept.
        Click(IDC_ADD_AXIS);
        const int axes = Variants()[0].m_axes.GetSize();
        // The added axis has become current and has no entities to highlight. Releasing the button
        // on the side heading, column -1, of row 0 makes the first axis current again and brings
        // its highlight back.
        Dialog()->AxesGrid().OnSH_LClicked(-1, 0, ug::UG_BUTTONUP, nullptr, nullptr, false);
        ASSERT_FALSE(m_host.HighlightSets().empty()) << "the first axis with its entity highlighted";
        m_responder.ClearRecords();
        m_responder.QueueMessageBoxAnswer(answer);
        Click(IDC_REMOVE_DATA);
        ASSERT_EQ(m_responder.Messages().size(), 1u);
        EXPECT_EQ(m_responder.Messages()[0].text, "Query: Remove from file");
        EXPECT_EQ(m_responder.Messages()[0].type & 0xF, fw::MB_YESNO);
        EXPECT_EQ(ExplodeDataEntities().size(), answer == fw::IDYES ? 0u : 1u);
        EXPECT_EQ(GetMainDialog() == nullptr, answer == fw::IDYES);
        EXPECT_EQ(m_host.HighlightSets().empty(), answer == fw::IDYES);
        EXPECT_EQ(Variants()[0].m_axes.GetSize(), axes) << "the data in memory stay as they are";
    }
}

// The position in the box is the index of the variation in the set, so any sorting of the list
// would make a choice open the wrong one.
TEST_F(MainDialogTest, VariationBoxListsInStoredOrderAndSwitchesByPosition)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Click(IDC_SAVE_VARIATION);
    auto* box = qobject_cast<QComboBox*>(Widget(IDC_VARIATIONS));
    ASSERT_NE(box, nullptr);
    // The list is refilled when it opens and when the box gets or loses the focus.
    const struct {
        const char* trigger;
        std::function<void()> run;
    } refreshes[] = {
        {"list opens", [box] { box->showPopup(); }},
        {"focus in",
         [box] {
             QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
             QApplication::sendEvent(box, &e);
         }},
        {"focus out",
         [box] {
             QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(box, &e);
         }},
    };
    // The name is changed behind the dialog's back and differs in every round. The box can show it
    // only if this very trigger refilled the list, not through a refresh left from the round
    // before.
    for (const auto& r : refreshes) {
        SCOPED_TRACE(r.trigger);
        Variants()[0].m_name = std::string("Zebra ") + r.trigger;
        r.run();
        QApplication::processEvents();
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(0).toStdString(), Variants()[0].m_name);
        box->hidePopup();
        QApplication::processEvents();
    }
    // The names are chosen against the alphabet: a sorted list would put Apple first. The current
    // index must stay 1, because saving as a new variation made the second one current.
    Variants()[0].m_name = "Zebra";
    Variants()[1].m_name = "Apple";
    dialog->UpdateControls();
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0).toStdString(), "Zebra");
    EXPECT_EQ(box->currentIndex(), 1);
    Variants().SetModified(false); // "Save as new variation" above marked the data
    box->setCurrentIndex(0);       // the user's choice
    // In Qt, setting the index from code does not emit this signal, which stands for a choice made
    // by the user. It is raised by hand so that the dialog's handler for the switch runs.
    box->activated(0);
    QApplication::processEvents();
    EXPECT_EQ(dialog->Variation().Index(), 0);
    EXPECT_EQ(dialog->AxesGrid().CurrentRow(), 0) << "the first axis of the variation is current";
    EXPECT_FALSE(Widget(IDC_SANITY_CHECK)->isVisible()) << "not after a switch either";
    EXPECT_FALSE(Variants().IsModified()) << "switching is no edit";

    // Typing into the edit field renames the current variation at once, without switching.
    ASSERT_NE(box->lineEdit(), nullptr);
    // Selecting the old name first lets the typed letters replace it, so the result is the new
    // name alone and not both joined.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "Exploded");
    QApplication::processEvents();
    EXPECT_EQ(Variants()[0].m_name, "Exploded");
    EXPECT_EQ(Variants()[1].m_name, "Apple");
    EXPECT_EQ(dialog->Variation().Index(), 0);
    EXPECT_TRUE(Variants().IsModified());
}

TEST_F(MainDialogTest, AddingToAGroupNeedsACurrentGroupParent)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const uint32_t first = AddBox({0, 0, 0}), second = AddBox({20, 0, 0}), third = AddBox({40, 0, 0});
    m_script.QueueSelection({first, second});
    Click(IDC_ADD_TO_AXIS);
    // A reference to the live set, so the sizes checked further down follow what the buttons add.
    CSetOfExplodingEntities& entities = Variants()[0].m_axes[0].m_entities;
    ASSERT_EQ(entities.GetSize(), 2);
    ASSERT_EQ(dialog->EntitiesGrid().CurrentRow(), 0);
    EXPECT_FALSE(Enabled(IDC_ADD_TO_GROUP)) << "the current entity is no group parent";

    // Writing the flag directly into the data does not refresh the controls. The clicks on row 1
    // and back on row 0 make the dialog judge the current entity again: row 1 is no parent, row 0
    // now is.
    entities[0].m_groupParent = true;
    dialog->EntitiesGrid().OnSH_LClicked(0, 1, ug::UG_BUTTONUP, nullptr, nullptr, false);
    EXPECT_FALSE(Enabled(IDC_ADD_TO_GROUP));
    dialog->EntitiesGrid().OnSH_LClicked(0, 0, ug::UG_BUTTONUP, nullptr, nullptr, false);
    ASSERT_TRUE(Enabled(IDC_ADD_TO_GROUP));

    m_script.QueueSelection({third});
    Click(IDC_ADD_TO_GROUP);
    ASSERT_EQ(entities.GetSize(), 3);
    // Membership is stored on the child as the element id of its parent, while the parent keeps 0
    // because it belongs to no group itself.
    EXPECT_EQ(entities[2].m_parentId, entities[0].ElementId()) << "the new entity joined the group";
    EXPECT_EQ(entities[0].m_parentId, 0);

    // No group parent current (a run of the button from code): a message, nothing added, modified.
    dialog->EntitiesGrid().OnSH_LClicked(0, 1, ug::UG_BUTTONUP, nullptr, nullptr, false);
    Variants().SetModified(false);
    m_responder.ClearRecords();
    m_script.QueueSelection({AddBox({60, 0, 0})});
    // The button is disabled in this state and would ignore a click, so the function behind it is
    // called directly. The argument true asks for adding to the group instead of to the axis.
    dialog->AddEntities(true);
    ASSERT_EQ(m_responder.Messages().size(), 1u);
    EXPECT_EQ(m_responder.Messages()[0].text, "A group leader is not selected");
    EXPECT_EQ(entities.GetSize(), 3);
    EXPECT_TRUE(Variants().IsModified());
    EXPECT_TRUE(Widget(0)->isVisible()) << "the dialog is shown again";
}

// Covers both buttons, each with a selection and with a cancelled one, because the entities have
// to reappear on either way out.
TEST_F(MainDialogTest, MakeUsedEntitiesInvisibleHidesThemOnlyWhileEitherButtonSelects)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    m_script.QueueSelection({AddBox({0, 0, 0}), AddBox({20, 0, 0})});
    Click(IDC_ADD_TO_AXIS);
    CSetOfExplodingEntities& entities = Variants()[0].m_axes[0].m_entities;
    ASSERT_EQ(entities.GetSize(), 2);
    entities[0].m_groupParent = true;
    dialog->EntitiesGrid().OnSH_LClicked(0, 0, ug::UG_BUTTONUP, nullptr, nullptr, false);
    Click(IDC_HIDE_USED);
    ASSERT_TRUE(qobject_cast<QCheckBox*>(Widget(IDC_HIDE_USED))->isChecked());

    const struct {
        int button;
        bool select; // false: the user cancels the selection
    } cases[] = {{IDC_ADD_TO_AXIS, true},
                 {IDC_ADD_TO_AXIS, false},
                 {IDC_ADD_TO_GROUP, true},
                 {IDC_ADD_TO_GROUP, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + (c.select ? " select" : " cancel"));
        ASSERT_TRUE(Enabled(c.button));
        // Runs through 2, 3, 3 and 4: a completed selection adds one entity and a cancelled one
        // adds none, so the last two rows hide what the earlier rows have added as well.
        const int before = entities.GetSize();
        const uint32_t fresh = AddBox({100.0 * before, 0, 0});
        std::vector<bool> visibleWhileSelecting;
        m_script.QueueSelection([&](const ostrana::Drawing& d) {
            for (int i = 0; i < before; ++i) {
                const ostrana::Entity* e = d.Find(entities[i].m_handle);
                visibleWhileSelecting.push_back(e != nullptr && e->visible);
            }
            // An empty list is how the script expresses that the user gave up the selection.
            return c.select ? std::vector<uint32_t>{fresh} : std::vector<uint32_t>{};
        });
        Click(c.button);
        // The expected vector has one entry for each entity already used, so the comparison also
        // fails if the selection never took place and nothing was recorded.
        EXPECT_EQ(visibleWhileSelecting, std::vector<bool>(before, false));
        ASSERT_EQ(entities.GetSize(), before + (c.select ? 1 : 0));
        // Goes over the size after the click and thus includes the newly added entity, which must
        // not be left hidden either.
        for (int i = 0; i < entities.GetSize(); ++i)
            EXPECT_TRUE(m_host.GetDrawing().Find(entities[i].m_handle)->visible)
                << "visible again, entity " << i;
    }
}

// The colour is changed inside the open dialog in both rounds, and only the button that leaves it
// differs. Cancel has to come first: after an OK the colour would already be 42 and a Cancel round
// would prove nothing.
TEST_F(MainDialogTest, OptionsRecolourTheCurrentHighlightsAtOnceOnlyOnOk)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const uint32_t box = AddBox({0, 0, 0});
    m_script.QueueSelection({box});
    Click(IDC_ADD_TO_AXIS);
    const uint32_t handle = Variants()[0].m_axes[0].m_entities[0].m_handle;
    ASSERT_EQ(m_host.HighlightColour(handle), 167) << "the current entity in the default colour";

    for (int button : {fw::IDCANCEL, fw::IDOK}) {
        SCOPED_TRACE(button);
        m_script.QueueColour(42);
        m_responder.ClearRecords();
        m_responder.QueueDialogAction([button](fw::CDialog& d) {
            // The cast relies on the options dialog being the one that opens, which the check of
            // the recorded dialog id confirms afterwards. The double click on the colour's row
            // takes 42 from the script.
            static_cast<CDlgOptions&>(d).m_grid.OnDClicked(0, kColourEntity, nullptr, nullptr, false);
            // Presses the real button instead of ending the dialog from code, so that its own
            // handling of OK and Cancel runs. The axes grid also has the id 3003, but as a child
            // control it is not among the top-level widgets.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "3003" && w->isVisible())
                    if (auto* b = w->findChild<QAbstractButton*>(QString::number(button)))
                        b->click();
        });
        Click(IDC_OPTIONS);
        EXPECT_EQ(m_responder.Dialogs(), std::vector<int>{3003});
        const uint8_t expected = button == fw::IDOK ? 42 : 167;
        EXPECT_EQ(dialog->EntityHighlightColour(), expected);
        EXPECT_EQ(m_host.HighlightColour(handle), expected);
    }
}

// Separates two kinds of deactivation: the module's own modal dialog must leave the highlights
// alone, while another window taking the focus must remove them. Colours tell what is shown, and
// set handles tell whether it was built again.
TEST_F(MainDialogTest, LosingTheFocusSwitchesEveryHighlightOff)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    m_script.QueueSelection({AddBox({0, 0, 0}), AddBox({20, 0, 0})});
    Click(IDC_ADD_TO_AXIS);
    const CSetOfExplodingEntities& entities = Variants()[0].m_axes[0].m_entities;
    ASSERT_EQ(entities.GetSize(), 2);
    const uint32_t current = entities[0].m_handle, other = entities[1].m_handle;
    auto colours = [&] { return std::pair(m_host.HighlightColour(current), m_host.HighlightColour(other)); };
    const auto shown = colours();
    // Both colours must really be there before they serve as the reference. Two missing values
    // would compare equal later and hide a loss of the highlights.
    ASSERT_TRUE(shown.first.has_value() && shown.second.has_value());
    ASSERT_NE(*shown.first, *shown.second) << "the current entity in its own colour";
    // Every highlighting creates its sets afresh: their handles tell whether it happened.
    auto setHandles = [&] {
        std::vector<uint32_t> handles;
        for (const auto& [handle, set] : m_host.HighlightSets())
            handles.push_back(handle);
        return handles;
    };

    // The focus going to the module's own modal dialog stays within the module.
    QWidget drawingWindow; // the host's window, where the user clicks next
    // A second top-level window is needed because the focus must have somewhere to go outside the
    // dialog for a real deactivation to happen.
    drawingWindow.show();
    Widget(0)->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Widget(0)->isActiveWindow());
    const std::vector<uint32_t> shownSets = setHandles();
    bool modalActive = false;
    std::pair<std::optional<uint8_t>, std::optional<uint8_t>> duringModal;
    // Looks at the highlights while the modal dialog is active, after the pending focus events
    // have been handled. It records whether that dialog really had the focus, since the colours
    // would mean nothing otherwise.
    m_responder.QueueDialogAction([&](fw::CDialog& d) {
        QApplication::processEvents();
        modalActive = QApplication::activeWindow() != nullptr &&
                      QApplication::activeWindow()->objectName() == QString::number(d.Template().id);
        duringModal = colours();
        d.EndDialog(fw::IDCANCEL);
    });
    int start = 50, end = 100;
    // Called only because it opens a modal dialog of the module. The dialog is left with Cancel
    // and the two numbers play no part in the checks.
    static_cast<IAssignOptions*>(dialog)->AskStartAndEnd(start, end);
    QApplication::processEvents();
    EXPECT_TRUE(modalActive);
    EXPECT_EQ(duringModal, shown) << "no focus loss for the module's own dialog";

    // Coming back from it finds the highlights standing: none is built again.
    Widget(0)->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Widget(0)->isActiveWindow());
    EXPECT_EQ(setHandles(), shownSets) << "an activation without a focus loss highlights nothing again";

    // The focus leaving for the drawing's window switches every highlight off.
    drawingWindow.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(drawingWindow.isActiveWindow());
    EXPECT_FALSE(m_host.HighlightColour(current).has_value());
    EXPECT_FALSE(m_host.HighlightColour(other).has_value());
    EXPECT_TRUE(m_host.HighlightSets().empty()) << "the sets are deleted, not only hidden";

    // Coming back shows the current axis and entity again.
    Widget(0)->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Widget(0)->isActiveWindow());
    EXPECT_EQ(colours(), shown);
    EXPECT_NE(GetMainDialog(), nullptr);
}

TEST_F(MainDialogTest, HelpOpensTheContentsPage)
{
    ASSERT_NE(Open(), nullptr);
    Click(IDC_HELP);
    ASSERT_EQ(m_responder.HelpRequests().size(), 1u);
    // Compared as paths and not as strings, so a doubled separator between the folder and the file
    // name makes no difference.
    EXPECT_EQ(std::filesystem::path(m_responder.HelpRequests()[0]),
              std::filesystem::path(fw::HelpFolder()) / "Contents.htm");
}

TEST_F(MainDialogTest, OpeningTranslatesTheListedTextsAndTheTitleOnly)
{
    const std::filesystem::path ini = m_folder.Path() / "texts.ini";
    {
        // The inner scope closes the stream, which writes the text out before the settings below
        // are made from the file.
        std::ofstream out(ini, std::ios::binary);
        out << "[Settings]\nLanguage=German\n[German]\n";
        // The file offers translations for the two symbols and for the hidden button as well. Only
        // so does their unchanged text prove that they are left out of translation, and not merely
        // that no entry was found.
        for (const char* key : {"Exploded View", "Close", "Variation", "Make used entities invisible",
                                "Explode", ">", "||", "Sanity Check"})
            out << '"' << key << "\" = \"T:" << key << "\"\n";
    }
    CAppSettings settings(ini.string());
    CAppSettings* previous = GetAppSettings();
    SetAppSettings(&settings);
    ASSERT_NE(Open(), nullptr);
    // The settings object is local to this test, so the global pointer must not keep its address.
    // The dialog has taken its texts while opening, and the checks below need the file no longer.
    SetAppSettings(previous);

    EXPECT_EQ(Widget(0)->windowTitle().toStdString(), "T:Exploded View");
    const struct {
        int id;
        const char* text;
    } texts[] = {
        {IDC_CLOSE, "T:Close"},
        {IDC_VARIATION_LABEL, "T:Variation"},
        {IDC_HIDE_USED, "T:Make used entities invisible"},
        {IDC_PLAY, ">"}, // symbols keep their template texts
        {IDC_PAUSE, "||"},
        {IDC_SANITY_CHECK, "Sanity Check"},
        {IDC_HELP, "Help"}, // no translation: the text itself
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.id);
        QWidget* w = Widget(t.id);
        ASSERT_NE(w, nullptr);
        // A check box or push button goes through the first branch and a label through the second.
        // A listed control of another kind fails outright instead of being skipped; the group box
        // has its title checked separately below.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text().toStdString(), t.text);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text().toStdString(), t.text);
        } else {
            ADD_FAILURE() << "no text control";
        }
    }
    auto* group = qobject_cast<QGroupBox*>(Widget(IDC_EXPLODE_GROUP));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title().toStdString(), "T:Explode");
    EXPECT_FALSE(Widget(IDC_SANITY_CHECK)->isVisible()) << "not after translation either";
}

// Dragging uses the same host loop as Play but holds the percentage at the slider's place. Letting
// go must keep that percentage, and only Stop brings the slider back to 0.
TEST_F(MainDialogTest, DraggingTheSliderRunsPausedAtTheDraggedPercentage)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    m_script.QueueSelection({AddBox({0, 0, 0})});
    Click(IDC_ADD_TO_AXIS);
    // Taken after the entity was added and used while nothing more is added to the axis, so the
    // reference stays good into the last step action.
    CExplodingEntity& entity = Variants()[0].m_axes[0].m_entities[0];
    entity.m_percentage = 100;
    Variants()[0].m_axes[0].m_length = 100;
    auto* slider = qobject_cast<QSlider*>(Widget(IDC_SLIDER));
    ASSERT_NE(slider, nullptr);

    std::vector<int> drawn;
    m_script.AtStep(2, [&] {
        EXPECT_EQ(dialog->AnimState(), ANIM_PAUSED);
        slider->setSliderPosition(40);
    });
    m_script.AtStep(3, [&] { slider->setSliderDown(false); }); // let go: the percentage stays
    m_script.AtStep(4, [&] {
        EXPECT_EQ(dialog->AnimState(), ANIM_RELEASED);
        // Length and share are both 100, so the slider at 40 gives a displacement of 40 units. The
        // value is read one step after the release, which shows that letting go did not reset it.
        const auto d = m_host.LastDrawnDisplacement(entity.m_handle);
        drawn.push_back(d ? static_cast<int>(d->x + 0.5) : -1);
        Click(IDC_STOP);
    });
    // Qt reports a position set from code as a drag only while the slider counts as held down.
    // Without this line the move below would not look like the user's.
    slider->setSliderDown(true);
    slider->setSliderPosition(10); // the first move starts the run, paused at 0
    QApplication::processEvents();
    EXPECT_EQ(m_host.GetCounters().loops, 1);
    EXPECT_EQ(m_host.GetCounters().stepLimitHits, 0) << "Stop ended the loop";
    EXPECT_EQ(drawn, std::vector<int>{40});
    EXPECT_EQ(dialog->Animation().LastAnimState(), ANIM_STOP);
    EXPECT_EQ(slider->value(), 0);
}

TEST_F(MainDialogTest, TheHostsModalDialogsDisableTheWindowMeanwhile)
{
    ASSERT_NE(Open(), nullptr);
    // Begins as true so that the check after the call fails if the function passed to the host is
    // not run at all.
    bool enabledDuring = true;
    m_host.RunModal([&] { enabledDuring = Widget(0)->isEnabled(); });
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(Widget(0)->isEnabled());
}

// Both buttons need the exploded state of the moment they are pressed, yet may work on the drawing
// only once the loop has ended. The last animation state tells which button ended it.
TEST_F(MainDialogTest, SaveStateAndWorkViewPressedDuringARunActAfterItAndPutEverythingBack)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const uint32_t box = AddBox({0, 0, 0});
    m_script.QueueSelection({box});
    Click(IDC_ADD_TO_AXIS);
    // Remembered so that the box can be looked up after each run without relying on its handle
    // still being the same.
    const uint64_t serial = m_host.GetDrawing().Find(Variants()[0].m_axes[0].m_entities[0].m_handle)->serial;
    const std::string part = (m_folder.Path() / "state.prt").string();

    for (int button : {IDC_WORK_VIEW, IDC_SAVE_STATE}) {
        SCOPED_TRACE(button);
        // Only saving the state asks for a file name; the work view would leave the answer unused.
        if (button == IDC_SAVE_STATE)
            m_responder.QueueSaveFileAnswer(part);
        m_script.AtStep(5, [&] { Click(button); });
        Click(IDC_PLAY);
        EXPECT_EQ(dialog->Animation().LastAnimState(),
                  button == IDC_WORK_VIEW ? ANIM_WORK_VIEW : ANIM_SAVE_STATE);
        // The box was added at x 0, so exactly 0 shows that the displacement needed for the view
        // or the file was taken back.
        EXPECT_EQ(m_host.GetDrawing().FindSerial(serial)->placement.GetTranslation().x, 0.0)
            << "the drawing shows the assembled state again";
    }
    const ostrana::Drawing& d = m_host.GetDrawing();
    EXPECT_EQ(d.CurrentLayout().name, "Explosion");
    EXPECT_NE(d.CurrentLayout().Find("Explosion-View-1"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(part)) << "the state was written as a part file";
    EXPECT_EQ(m_responder.SaveFileRequests().size(), 1u);
}

// Starts with three variations and the last one current. No changes nothing; the first Yes deletes
// Variation-3 and shows First; the second Yes deletes First and leaves Second, which is then at
// index 0.
TEST_F(MainDialogTest, DeleteVariationAsksThenShowsTheFirstVariation)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Click(IDC_SAVE_VARIATION);
    Click(IDC_SAVE_VARIATION);
    ASSERT_EQ(Variants().GetSize(), 3);
    Variants()[0].m_name = "First";
    Variants()[1].m_name = "Second";
    ASSERT_EQ(dialog->Variation().Index(), 2);
    auto* box = qobject_cast<QComboBox*>(Widget(IDC_VARIATIONS));
    ASSERT_NE(box, nullptr);
    const struct {
        int answer;
        int count;
        const char* current;
    } cases[] = {{fw::IDNO, 3, "Variation-3"}, {fw::IDYES, 2, "First"}, {fw::IDYES, 1, "Second"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        m_responder.ClearRecords();
        m_responder.QueueMessageBoxAnswer(c.answer);
        Click(IDC_DELETE_VARIATION);
        ASSERT_EQ(m_responder.Messages().size(), 1u);
        EXPECT_EQ(m_responder.Messages()[0].text, "Query: Delete Variation");
        EXPECT_EQ(Variants().GetSize(), c.count);
        EXPECT_EQ(dialog->Variation().Current().m_name, c.current);
        EXPECT_EQ(box->count(), c.count);
        EXPECT_EQ(box->currentText().toStdString(), c.current);
        EXPECT_EQ(dialog->AxesGrid().CurrentRow(), 0);
    }
    EXPECT_TRUE(Variants().IsModified());
}

// Enter hides the window, but a hidden dialog has no Stop button to press. The run must therefore
// end with it, or the loop would go on until the step limit.
TEST_F(MainDialogTest, EnterDuringARunEndsItBeforeHidingAndTheNextStartBringsTheWindowBack)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    m_script.QueueSelection({AddBox({0, 0, 0})});
    Click(IDC_ADD_TO_AXIS);
    m_script.AtStep(3, [&] {
        Widget(IDC_SLIDER)->setFocus(); // Enter on a focused button would press that button
        QTest::keyClick(Widget(0), Qt::Key_Return);
    });
    Click(IDC_PLAY);
    EXPECT_EQ(m_host.GetCounters().stepLimitHits, 0) << "the run ended with the window hidden";
    EXPECT_EQ(dialog->Animation().LastAnimState(), ANIM_STOP);
    EXPECT_EQ(dialog->AnimState(), ANIM_IDLE);
    EXPECT_TRUE(m_host.DynamicEntities().empty()) << "the drawing is drawn as it is again";
    EXPECT_FALSE(Widget(0)->isVisible());
    EXPECT_EQ(GetMainDialog(), dialog);

    // The user works in the drawing's window; the command start brings the dialog to the front,
    // whether Enter hid it or it only lies behind.
    QWidget drawingWindow;
    drawingWindow.show();
    // The order matters: Enter has just hidden the window, and the first round shows it again, so
    // the second round finds it visible but behind the other one. The visibility check confirms
    // each starting point.
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "behind");
        drawingWindow.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(drawingWindow.isActiveWindow());
        EXPECT_EQ(Widget(0)->isVisible(), !hidden);
        EXPECT_EQ(Open(), dialog);
        ASSERT_TRUE(Widget(0)->isVisible());
        EXPECT_TRUE(Widget(0)->isActiveWindow()) << "shown in front, with the focus";
    }
    EXPECT_TRUE(Enabled(IDC_ADD_AXIS)) << "idle again";
}

// Two presses arrive before the loop has had a turn to end. The second one must not be taken for a
// press in the idle state, since it would destroy the window while the loop is still using it.
TEST_F(MainDialogTest, ASecondCloseOrCancelInTheSameLoopTurnWaitsForTheRunToo)
{
    const struct {
        int first, second;
        bool saved; // the last press is the one repeated after the run
    } cases[] = {
        {IDC_CLOSE, fw::IDCANCEL, false}, {fw::IDCANCEL, IDC_CLOSE, true}, {IDC_CLOSE, IDC_CLOSE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        ASSERT_NE(Open(), nullptr);
        m_script.QueueSelection({AddBox({0, 0, 0})});
        Click(IDC_ADD_TO_AXIS);
        m_responder.ClearRecords();
        m_responder.QueueMessageBoxAnswer(fw::IDNO); // Cancel's question, after the run
        bool openAfterBoth = false, askedDuringRun = true;
        m_script.AtStep(3, [&] {
            Click(c.first);
            Click(c.second);
            // Looks at the dialog object and at its window, because either of them could be gone
            // without the other.
            openAfterBoth = GetMainDialog() != nullptr && Widget(0) != nullptr;
            askedDuringRun = !m_responder.Messages().empty();
        });
        Click(IDC_PLAY);
        QApplication::processEvents(); // the repeated command
        EXPECT_TRUE(openAfterBoth) << "the window must outlive the loop it runs in";
        EXPECT_FALSE(askedDuringRun);
        EXPECT_EQ(m_host.GetCounters().stepLimitHits, 0);
        EXPECT_EQ(GetMainDialog(), nullptr);
        EXPECT_EQ(ExplodeDataEntities().size(), c.saved ? 1u : 0u);
        for (const ostrana::Entity* e : ExplodeDataEntities())
            m_host.GetDrawing().Remove(e->handle);
    }
}

// A dialog that could read only part of the stored data must not overwrite them silently. Yes
// replaces them with what is in memory, No closes and keeps them, and Cancel returns to the
// dialog.
TEST_F(MainDialogTest, DataReadInPartAreReplacedOnlyWhenTheUserSaysSo)
{
    // Two variations stored; the stream is cut inside the second, so only the first is read.
    CSetOfVariants stored;
    stored.ResetVariations();
    stored.SetSize(2);
    stored[1].m_name = "Lost";
    std::vector<uint8_t> bytes;
    {
        FileStream_t out(bytes);
        stored.Write(out);
    }
    bytes.resize(bytes.size() - 40);
    const uint32_t handle = m_host.GetDrawing().AddEmbeddedFile(kExplodeDataFileName, bytes);
    // Reads the entity's working file afresh at every call, so the comparisons are about what the
    // drawing holds now. The entity with this handle has to exist whenever it is called.
    auto storedBytes = [&] {
        const ostrana::Entity* e = m_host.GetDrawing().Find(handle);
        std::ifstream in(m_host.GetDrawing().WorkingPath(*e), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_EQ(storedBytes(), bytes);
    const std::string question =
        "The explode data could only be read in part. Saving replaces them with what was read. Save anyway?";

    const struct {
        int command; // Close, or Cancel after an edit (answered Yes to saving)
        int answer;  // to the question about the part read
        bool closed, replaced;
    } cases[] = {
        {IDC_CLOSE, fw::IDCANCEL, false, false}, {IDC_CLOSE, fw::IDNO, true, false},
        {fw::IDCANCEL, fw::IDNO, true, false},   {fw::IDCANCEL, fw::IDCANCEL, false, false},
        {IDC_CLOSE, fw::IDYES, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + std::to_string(c.answer));
        // Rows that end in Cancel pass the open dialog on. The first two rows thus share one
        // dialog, the third opens another, and the last two share a third one.
        if (GetMainDialog() == nullptr) {
            m_responder.ClearRecords();
            ASSERT_NE(Open(), nullptr);
            ASSERT_EQ(m_responder.Messages().size(), 1u) << "the reader's own message";
            ASSERT_TRUE(Dialog()->ReadInPart());
            // Editing goes on as usual; only replacing the stored data asks.
            const int read = Variants().GetSize();
            Click(IDC_SAVE_VARIATION);
            ASSERT_EQ(Variants().GetSize(), read + 1);
            EXPECT_TRUE(m_responder.Messages().size() == 1u);
        }
        const int inMemory = Variants().GetSize();
        m_responder.ClearRecords();
        if (c.command == fw::IDCANCEL) {
            Click(IDC_ADD_AXIS);
            // Message box answers are used in the order they are queued. After Cancel the question
            // about saving comes first, so its Yes has to stand ahead of the answer about the
            // partly read data.
            m_responder.QueueMessageBoxAnswer(fw::IDYES);
        }
        m_responder.QueueMessageBoxAnswer(c.answer);
        Click(c.command);
        ASSERT_FALSE(m_responder.Messages().empty());
        // The last message is the one to look at, because a round started with Cancel has already
        // shown the question about saving before it.
        EXPECT_EQ(m_responder.Messages().back().text, question);
        EXPECT_EQ(m_responder.Messages().back().type & 0xF, fw::MB_YESNOCANCEL);
        EXPECT_EQ(GetMainDialog() == nullptr, c.closed);
        if (c.replaced) {
            EXPECT_NE(storedBytes(), bytes);
            // Clears the memory so that the variations counted after the next opening can only
            // come from the replaced file.
            Variants().ResetVariations();
            m_responder.ClearRecords();
            ASSERT_NE(Open(), nullptr);
            EXPECT_TRUE(m_responder.Messages().empty()) << "what was saved reads whole";
            EXPECT_FALSE(Dialog()->ReadInPart());
            EXPECT_EQ(Variants().GetSize(), inMemory);
        } else {
            EXPECT_EQ(storedBytes(), bytes) << "the stored data stay byte for byte";
        }
    }
}

// Two rules in one test: a new variation marks the data as modified, and the button that adds
// entities needs a current axis to add them to.
TEST_F(MainDialogTest, ChangesCancelWouldDropAreMarkedAndAddingNeedsACurrentAxis)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(Variants().IsModified());
    Click(IDC_SAVE_VARIATION);
    EXPECT_TRUE(Variants().IsModified()) << "the new variation is stored data";

    // Deleting the current axis leaves none current: there is nowhere to add entities to.
    Click(IDC_ADD_AXIS);
    CMyGridAxes& axes = dialog->AxesGrid();
    const int added = axes.CurrentRow();
    // The six standard axes take rows 0 to 5, so the new one gets row 6 and becomes current.
    ASSERT_EQ(added, 6);
    EXPECT_TRUE(Enabled(IDC_ADD_TO_AXIS));
    const fw::CPoint at{10, 10};
    m_responder.QueueMenuChoice(ID_AXIS_DELETE);
    // Press and release are sent to the grid directly, with the menu choice already queued. The
    // delete command is posted, so the axis goes only when the events are processed below.
    axes.OnRClicked(1, added, ug::UG_BUTTONDOWN, nullptr, &at, false);
    axes.OnRClicked(1, added, ug::UG_BUTTONUP, nullptr, &at, false);
    QApplication::processEvents(); // the menu's command
    ASSERT_EQ(Variants()[1].m_axes.GetSize(), 6);
    // The value -1 means that no row is current. The grid does not move on to a neighbour after a
    // deletion, so the button has to be disabled until the user picks an axis.
    EXPECT_EQ(axes.CurrentRow(), -1);
    EXPECT_FALSE(Enabled(IDC_ADD_TO_AXIS));
    axes.OnSH_LClicked(-1, 2, ug::UG_BUTTONUP, nullptr, nullptr, false);
    EXPECT_TRUE(Enabled(IDC_ADD_TO_AXIS)) << "an axis is current again";
}

// Checks three things about the window: which window owns it, whether it returns to the place
// where the user put it, and how extra room is shared out when it grows.
TEST_F(MainDialogTest, TheDialogBelongsToTheHostWindowKeepsItsPlaceAndGivesTheGridsTheRoom)
{
    // The command starts from the host's window, which then owns the dialog (it stays above it).
    QMainWindow hostWindow;
    hostWindow.show();
    hostWindow.activateWindow();
    QApplication::processEvents();
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    QWidget* window = Widget(0);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), hostWindow.windowHandle());
    EXPECT_EQ(window->parentWidget(), nullptr) << "owned, not a child: its life is the module's";

    // Moved by its title bar (the window manager's move marks nothing), then hidden for a
    // selection: it comes back where the user put it.
    window->move(13, 17);
    window->setAttribute(Qt::WA_Moved, false);
    const QPoint placed = window->pos();
    m_script.QueueSelection({AddBox({0, 0, 0})});
    Click(IDC_ADD_TO_AXIS);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), placed);

    // The template's size is the smallest; more room goes to the grids.
    const fw::CRect client = fw::DialogUnitsToPixels(0, 0, kExplodeDataTemplate.w, kExplodeDataTemplate.h);
    EXPECT_EQ(window->minimumSize(), QSize(client.Width(), client.Height()));
    EXPECT_GT(window->maximumWidth(), client.Width());
    // Gives the place of a control in the template's own size, in pixels, as the starting point
    // for the shifts below. The id must be one of the template's, since the result is used without
    // a check.
    auto rectOf = [](int id) {
        const fw::ControlTemplate* c = nullptr;
        for (const fw::ControlTemplate& t : kExplodeDataTemplate.controls)
            if (t.id == id)
                c = &t;
        const fw::CRect r = fw::DialogUnitsToPixels(c->x, c->y, c->w, c->h);
        return QRect(r.left, r.top, r.Width(), r.Height());
    };
    CMyGridAxes& axes = dialog->AxesGrid();
    const int nameColumn = 1;
    const int nameWidth = axes.GetColWidth(nameColumn);
    const int dx = 200, dy = 120;
    window->resize(client.Width() + dx, client.Height() + dy);
    QApplication::processEvents();
    const QRect axesRect = rectOf(IDC_AXES_GRID), entitiesRect = rectOf(IDC_ENTITIES_GRID);
    // With 200 pixels more in width and 120 in height, each grid becomes 100 wider and 120 taller.
    // The entities grid also starts 100 further right, so the gap between the two stays the same.
    EXPECT_EQ(Widget(IDC_AXES_GRID)->geometry(), axesRect.adjusted(0, 0, dx / 2, dy));
    EXPECT_EQ(Widget(IDC_ENTITIES_GRID)->geometry(), entitiesRect.adjusted(dx / 2, 0, dx, dy));
    // Controls below the grids move down by the full 120. Sideways, Close follows the right edge
    // by 200, the button under the entities grid follows that grid by 100, and the slider stays at
    // the left and becomes 200 wider.
    EXPECT_EQ(Widget(IDC_CLOSE)->geometry(), rectOf(IDC_CLOSE).translated(dx, dy));
    EXPECT_EQ(Widget(IDC_ADD_TO_AXIS)->geometry(), rectOf(IDC_ADD_TO_AXIS).translated(dx / 2, dy));
    EXPECT_EQ(Widget(IDC_SLIDER)->geometry(), rectOf(IDC_SLIDER).translated(0, dy).adjusted(0, 0, dx, 0));
    EXPECT_EQ(Widget(IDC_VARIATIONS)->pos(), rectOf(IDC_VARIATIONS).topLeft()) << "the top row stays";
    EXPECT_GT(axes.GetColWidth(nameColumn), nameWidth) << "the shared columns take the new width";
    // The side heading and the vertical scroll bar take their width first; the columns share what
    // is left.
    int used = axes.GetSH_Width() + axes.GetVS_Width();
    for (const ColumnAdjustData_t& column : axes.ColumnRules())
        used += axes.GetColWidth(column.index);
    EXPECT_LE(used, Widget(IDC_AXES_GRID)->width());
    // Whole-pixel widths may leave a small rest, but it has to be smaller than the number of
    // columns: with five columns, at most 4 pixels.
    EXPECT_GT(used, Widget(IDC_AXES_GRID)->width() - static_cast<int>(axes.ColumnRules().size()));
}

// Keeps the help page in step with the dialog. Names of buttons and columns come from the template
// and the grids, so a new or renamed one fails here until the page mentions it.
TEST_F(MainDialogTest, TheHelpPageNamesEveryButtonColumnAndMenuCommand)
{
    std::ifstream in(std::string(SPLINTA_SOURCE_DIR) + "/samples/help/Contents.htm");
    ASSERT_TRUE(in.good());
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    // Takes a copy of the text, because angle brackets must be turned into the form they have in
    // the page source before the search. Including the bold marks makes the whole name match, so
    // Close inside a longer sentence does not count.
    auto named = [&page](std::string text) {
        for (auto [raw, html] : {std::pair<std::string, std::string>{">", "&gt;"}, {"<", "&lt;"}})
            for (auto at = text.find(raw); at != std::string::npos; at = text.find(raw, at + html.size()))
                text.replace(at, raw.size(), html);
        return page.find("<b>" + text + "</b>") != std::string::npos;
    };
    for (const fw::ControlTemplate& c : kExplodeDataTemplate.controls) {
        const bool pressable = c.kind == fw::ControlKind::PushButton || c.kind == fw::ControlKind::CheckBox;
        if (pressable && c.id != IDC_SANITY_CHECK) { // the hidden button is no part of the dialog's face
            EXPECT_TRUE(named(c.text)) << c.text;
        }
    }
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // The two grids have different types, so both are cast to their common base to stand in one
    // list. Columns without a title have nothing to explain and are passed over.
    for (const CUGCtrlEx* grid :
         {static_cast<CUGCtrlEx*>(&dialog->AxesGrid()), static_cast<CUGCtrlEx*>(&dialog->EntitiesGrid())})
        for (const ColumnAdjustData_t& column : grid->ColumnRules())
            if (!column.title.empty()) {
                EXPECT_TRUE(named(column.title)) << column.title;
            }
    // Unlike the buttons and columns, the menu commands are written out here, so a new one has to
    // be added to this list by hand to be checked.
    for (const char* command :
         {"Delete row", "Enter geometry", "Set as group parent", "Add to group", "Remove from group",
          "Set as not a group parent", "Automatically assign percentages", "Sort elements by percentages",
          "Define geometry", "Select polyline", "Automatically assign percentages (in list on right)",
          "Sort elements by percentages (in list on right)", "Insert row", "Add row", "Position"})
        EXPECT_TRUE(named(command)) << command;
    // What the percentage means: a share of the length, travelled by every part from 0.
    EXPECT_NE(page.find("share of its axis's <b>Length</b>"), std::string::npos);
    // The search is for the exact characters, so rewording this sentence or breaking it over two
    // lines in the page makes the test fail.
    EXPECT_NE(page.find("All parts start moving at once, from 0"), std::string::npos);
}
