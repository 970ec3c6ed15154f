// Dialogs from templates: geometry and ids, routing of commands, scroll codes and combo
// notifications, modal codes, modeless lifetime, data exchange and the error boundary.
#include "QtTestApp.h"

#include "platform/framework/ComboBox.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/Edit.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/framework/SliderCtrl.h"
#include "platform/framework/TestResponder.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>

#include <stdexcept>
#include <string>
#include <vector>

using namespace fw;

namespace {

// Drives dialogs built from one template through their real Qt widgets and checks what the
// handlers, the data exchange and the message boxes received. RecordingDialog turns the handler
// calls it overrides into log strings, and Find gives the widget behind a control id so a test can
// click or type as a user would. Most tests create the dialog, clear the log, act, and compare the
// log in order. Modal tests queue an action on a TestResponder before DoModal, because DoModal
// returns only once the dialog has ended.
const DialogTemplate kTemplate{
    3990,
    "Every control",
    200,
    120,
    DialogCaption | DialogModalFrame | DialogSysMenu,
    {
        {1, ControlKind::DefPushButton, 7, 99, 50, 14, "OK"},
        {2, ControlKind::PushButton, 61, 99, 50, 14, "Cancel"},
        {3011, ControlKind::PushButton, 143, 36, 50, 14, "Pick..."},
        {3020, ControlKind::Static, 7, 7, 60, 8, "Variation", StyleCenter},
        {3021, ControlKind::ComboBox, 73, 7, 124, 71, "", StyleVScroll},
        {3032, ControlKind::CheckBox, 7, 20, 100, 10, "Hide"},
        {3016, ControlKind::GroupBox, 3, 33, 135, 40, "Explode"},
        {3002, ControlKind::Slider, 7, 45, 120, 15, "", StyleNoTicks | StyleBoth},
        {3033, ControlKind::Edit, 143, 60, 40, 14, "", StyleAutoHScroll},
        {3027, ControlKind::Edit, 7, 75, 100, 20, "", StyleMultiLine | StyleReadOnly | StyleCenter},
        {3001, ControlKind::Placeholder, 143, 75, 50, 20},
    }};

// Records what reaches the handlers.
class RecordingDialog : public CDialog {
public:
    explicit RecordingDialog(CWnd* parent = nullptr) : CDialog(kTemplate, parent) {}

    std::vector<std::string> log;
    // Exchanged with edit 3033 and limited to 0 to 1000 by DoDataExchange.
    int start = 50;
    double value = 0.1 + 0.2;
    int check = 1;
    CSliderCtrl slider;
    CComboBox combo;
    // When set, this replaces the default command handling altogether, so a test that still wants
    // OK or Cancel to work must call CDialog::OnCommand itself.
    std::function<void(int)> onCommand;
    // Points at a flag owned by the test, which must outlive the dialog. Null means nobody is
    // watching.
    bool* postNcDestroyed = nullptr;

    bool OnCommand(int id) override
    {
        log.push_back("command " + std::to_string(id));
        if (onCommand) {
            // The hook may delete this very dialog, as the modeless test does, so no member may be
            // touched once it returns.
            onCommand(id);
            return true;
        }
        return CDialog::OnCommand(id);
    }
    // Logs the scroll code alone and adds a question mark when the sender is neither the bound
    // slider nor a control with id 3002. Comparing the log with plain codes thus checks the sender
    // too.
    void OnHScroll(unsigned code, unsigned, CWnd* bar) override
    {
        log.push_back(std::to_string(code) +
                      (bar == &slider || (bar && bar->GetDlgCtrlID() == 3002) ? "" : "?"));
    }
    void OnComboNotify(int id, unsigned code) override
    {
        log.push_back("combo " + std::to_string(id) + " " + std::to_string(code));
    }
    void OnSetFocus() override { log.push_back("focus"); }
    void OnKillFocus() override { log.push_back("kill focus"); }

protected:
    // Serves both directions: UpdateData(true) reads the controls into the members and
    // UpdateData(false) writes them back. The range check must follow DDX_Text, because it tests
    // start, which that line has just filled when reading.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, 3002, slider);
        DDX_Control(dx, 3021, combo);
        DDX_Text(dx, 3033, start);
        DDV_MinMaxInt(dx, start, 0, 1000);
        DDX_Check(dx, 3032, check);
    }
    // Only raises the flag and does not delete the object. That lets dialogs live on the stack,
    // and a test that uses new must also delete.
    void PostNcDestroy() override
    {
        if (postNcDestroyed)
            *postNcDestroyed = true;
    }
};

// Finds the window by its object name, which is the template id, then the control by its own id;
// id 0 gives the window itself. Every RecordingDialog has the same template id, so a visible
// window is preferred and two visible ones cannot be told apart. The result is null when the
// window or the control does not exist.
QWidget* Find(CDialog& d, int id)
{
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QString::number(d.Template().id) && w->isVisible())
            top = w;
    // Dialogs that were created but not shown, or hidden since, are only found by this second
    // pass.
    if (!top)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::number(d.Template().id))
                top = w;
    return top ? (id == 0 ? top : top->findChild<QWidget*>(QString::number(id))) : nullptr;
}

void Key(QWidget* w, int key)
{
    QTest::keyClick(w, Qt::Key(key));
}

} // namespace

TEST(DialogTemplate, EveryControlSitsAtItsConvertedRectangleWithItsId)
{
    // At this scale a dialog unit is 1.5 pixels wide and 1.625 high. Any other scale would move
    // every rectangle below, so the test stops here.
    ASSERT_DOUBLE_EQ(DialogUnitScale(), 1.0) << "the expected pixels below are for 96 dpi";
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    QWidget* top = Find(dlg, 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->size(), QSize(300, 195)); // 200 x 120 units
    EXPECT_EQ(top->windowTitle(), "Every control");
    EXPECT_FALSE(top->isVisible()); // created hidden

    struct Case {
        int id;
        const char* cls;
        QRect px; // left, top, width, height; edges rounded one by one
    };
    // A size is the difference of two rounded edges, so equal unit heights can give different
    // pixels. Controls 1 and 3011 are both 14 units high, yet one is 184 - 161 = 23 and the other
    // 81 - 59 = 22.
    const std::vector<Case> cases = {
        {1, "QPushButton", QRect(11, 161, 75, 23)}, // 7*1.5=10.5→11, 99*1.625=160.9→161, 113*1.625=183.6→184
        {2, "QPushButton", QRect(92, 161, 75, 23)},    // 61*1.5=91.5→92, 111*1.5=166.5→167
        {3011, "QPushButton", QRect(215, 59, 75, 22)}, // 36*1.625=58.5→59, 50*1.625=81.25→81
        {3020, "QLabel", QRect(11, 11, 90, 13)},       // 7*1.625=11.4→11, 15*1.625=24.4→24
        {3032, "QCheckBox", QRect(11, 33, 150, 16)},   // 20*1.625=32.5→33, 30*1.625=48.75→49
        {3016, "QGroupBox", QRect(5, 54, 202, 65)}, // 3*1.5=4.5→5, 138*1.5=207; 33→53.6→54, 73→118.6→119
        {3002, "QSlider", QRect(11, 73, 180, 25)},    // 45→73.1→73, 60→97.5→98
        {3033, "QLineEdit", QRect(215, 98, 60, 22)},  // 60→97.5→98, 74→120.25→120
        {3027, "QTextEdit", QRect(11, 122, 150, 32)}, // 75→121.9→122, 95→154.4→154
        {3001, "QWidget", QRect(215, 122, 75, 32)},
    };
    for (const Case& c : cases) {
        QWidget* w = Find(dlg, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        // The class name must match exactly, so a placeholder has to be a plain QWidget and not
        // some derived control.
        EXPECT_STREQ(w->metaObject()->className(), c.cls) << c.id;
        EXPECT_EQ(w->geometry(), c.px) << c.id;
        // Only the slider and the combo box are bound to members, so GetDlgItem has to supply an
        // object for the other ids as well.
        EXPECT_EQ(dlg.GetDlgItem(c.id)->GetDlgCtrlID(), c.id);
    }
    // A combo box's template height is its open list's; the field sits at the template's place.
    QWidget* combo = Find(dlg, 3021);
    EXPECT_EQ(combo->geometry().topLeft(), QPoint(110, 11)); // 73*1.5=109.5→110
    EXPECT_EQ(combo->width(), 186);                          // 197*1.5=295.5→296
    EXPECT_TRUE(static_cast<QComboBox*>(combo)->isEditable());
    EXPECT_TRUE(static_cast<QPushButton*>(Find(dlg, 1))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton*>(Find(dlg, 2))->isDefault());
    // The template states no range. The positions expected in the slider tests count on 0 to 100.
    EXPECT_EQ(static_cast<QSlider*>(Find(dlg, 3002))->maximum(), 100);
    // A read-only field sits on the dialog's face; an editable one is white.
    auto face = [&](int id) {
        QWidget* w = Find(dlg, id);
        return w->palette().color(QPalette::Base) == w->palette().color(QPalette::Window);
    };
    EXPECT_TRUE(face(3027));
    EXPECT_FALSE(face(3033));
    // The colour has to follow the flag in both directions at run time, not just when the control
    // is created. The cast relies on GetDlgItem giving a CEdit for an edit control.
    static_cast<CEdit*>(dlg.GetDlgItem(3033))->SetReadOnly(true);
    EXPECT_TRUE(face(3033));
    static_cast<CEdit*>(dlg.GetDlgItem(3033))->SetReadOnly(false);
    EXPECT_FALSE(face(3033));
}

TEST(DialogRouting, DraggingTheSliderGivesTrackCodesThenPositionThenEnd)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    auto* s = static_cast<QSlider*>(Find(dlg, 3002));
    // QSlider keeps its own initStyleOption protected, so the option is filled by hand. The style
    // needs range and position to say where the thumb is.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = Qt::Horizontal;
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    QPoint thumb = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();

    // Sends the event straight to the slider, so the handlers have run when this returns. The held
    // buttons are those still down after the event, which is why a release passes none.
    auto mouse = [&](QEvent::Type t, QPoint p, Qt::MouseButtons held) {
        QMouseEvent e(t, p, s->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(s, &e);
    };
    // Showing the dialog may already have logged focus changes.
    dlg.log.clear();
    mouse(QEvent::MouseButtonPress, thumb, Qt::LeftButton);
    for (int dx : {10, 20, 30})
        mouse(QEvent::MouseMove, thumb + QPoint(dx, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, thumb + QPoint(30, 0), Qt::NoButton);
    // Each of the three moves gives a track code 5, and the release gives the final position 4 and
    // then the end code 8. The press itself logs nothing.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"5", "5", "5", "4", "8"}));
    EXPECT_GT(dlg.slider.GetPos(), 0);

    // Keys, clicks beside the thumb and the wheel: their line or page code, then the end code.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> codes;
        // Where the slider must stand afterwards, starting from 50.
        int pos;
    };
    // Three pixels from either end is well clear of the thumb when it stands at 50.
    const QPoint left(3, s->height() / 2), right(s->width() - 3, s->height() / 2);
    // A delta of 120 is one notch of an ordinary wheel.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(thumb), QPointF(s->mapToGlobal(thumb)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &e);
    };
    // From 50, an arrow key moves by 1 and a click beside the thumb by a page of 20, to 70 or 30.
    // A wheel notch moves by 3, to 53 or 47, but still sends a single line code rather than three.
    const std::vector<Case> cases = {
        {"key right",
         [&] {
             QTest::keyPress(s, Qt::Key_Right);
             QTest::keyRelease(s, Qt::Key_Right);
         },
         {"1", "8"},
         51},
        {"key home",
         [&] {
             QTest::keyPress(s, Qt::Key_Home);
             QTest::keyRelease(s, Qt::Key_Home);
         },
         {"6", "8"},
         0},
        {"click right of the thumb",
         [&] {
             mouse(QEvent::MouseButtonPress, right, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, right, Qt::NoButton);
         },
         {"3", "8"},
         70},
        {"click left of the thumb",
         [&] {
             mouse(QEvent::MouseButtonPress, left, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, left, Qt::NoButton);
         },
         {"2", "8"},
         30},
        {"wheel forward", [&] { wheel(120); }, {"1", "8"}, 53},
        {"wheel back", [&] { wheel(-120); }, {"0", "8"}, 47},
    };
    s->setFocus();
    for (const Case& c : cases) {
        // Every case starts from the same place, so the expected positions do not depend on the
        // order of the cases.
        dlg.slider.SetPos(50);
        dlg.log.clear();
        c.act();
        EXPECT_EQ(dlg.log, c.codes) << c.what;
        EXPECT_EQ(dlg.slider.GetPos(), c.pos) << c.what;
    }

    // Setting the position from code sends nothing.
    dlg.log.clear();
    dlg.slider.SetPos(0);
    EXPECT_EQ(dlg.slider.GetPos(), 0);
    EXPECT_TRUE(dlg.log.empty());
}

TEST(DialogRouting, TheSlidersValueTipFollowsItsPositionAndShowsWhileTheThumbIsDragged)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    auto* s = static_cast<QSlider*>(Find(dlg, 3002));
    dlg.slider.SetPos(37);
    EXPECT_TRUE(s->toolTip().isEmpty()) << "no tip until one is asked for";
    // The position replaces %d, and the lone percent sign after it stays as text.
    dlg.slider.SetValueTip("%d %");
    EXPECT_EQ(s->toolTip(), "37 %");
    dlg.slider.SetPos(0);
    EXPECT_EQ(s->toolTip(), "0 %") << "moves from code too";

    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = Qt::Horizontal;
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    const QPoint thumb =
        s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
    auto mouse = [&](QEvent::Type t, QPoint p, Qt::MouseButtons held) {
        QMouseEvent e(t, p, s->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(s, &e);
    };
    mouse(QEvent::MouseButtonPress, thumb, Qt::LeftButton);
    mouse(QEvent::MouseMove, thumb + QPoint(40, 0), Qt::LeftButton);
    // How far 40 pixels move the thumb depends on the style, so the expected text is built from
    // the position actually reached.
    const QString shown = QString::number(dlg.slider.GetPos()) + " %";
    EXPECT_GT(dlg.slider.GetPos(), 0);
    EXPECT_EQ(s->toolTip(), shown);
    // The tooltip property is only the stored text; QToolTip::text() is what is on the screen at
    // this moment.
    EXPECT_EQ(QToolTip::text(), shown) << "shown while the thumb moves";
    mouse(QEvent::MouseButtonRelease, thumb + QPoint(40, 0), Qt::NoButton);
}

TEST(DialogRouting, ComboBoxNotifiesUserActionsOnly)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    // Keyboard focus only reaches a widget in the active window, and the focus notifications below
    // depend on it.
    QApplication::setActiveWindow(Find(dlg, 0));
    // Added against the alphabet on purpose: a box that sorted its entries would have Zebra at
    // index 1.
    for (const char* name : {"Zebra", "Apple"})
        dlg.combo.AddString(name);
    dlg.combo.SetCurSel(0);
    EXPECT_EQ(dlg.combo.GetLBText(1), "Apple"); // order as added
    EXPECT_EQ(dlg.combo.GetWindowText(), "Zebra");

    auto* box = static_cast<QComboBox*>(Find(dlg, 3021));
    box->setFocus();
    dlg.log.clear();
    // Typing a name that matches another entry, then Enter: an edit, not a switch.
    box->lineEdit()->selectAll();
    // One typed letter gives two notifications, 6 before the field is redrawn and 5 after it, in
    // that order.
    QTest::keyClicks(box->lineEdit(), "A");
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"combo 3021 6", "combo 3021 5"}));
    dlg.log.clear();
    // setText does not count as typing, so no edit notification may appear in the log below.
    box->lineEdit()->setText("Apple");
    // An empty hook swallows the command. Without it, Enter would run the default OK handling and
    // hide the dialog that the next steps still need.
    dlg.onCommand = [](int) {};
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // An editable QComboBox can jump to the entry that matches its text on Enter. Here the
    // selection must stay on Zebra although the field says Apple.
    EXPECT_EQ(dlg.combo.GetCurSel(), 0);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"command 1"})); // Enter is the dialog's

    dlg.log.clear();
    box->showPopup();
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"combo 3021 7"}));
    box->hidePopup();
    dlg.log.clear();
    // Stands in for the user picking the second entry from the list.
    emit box->activated(1);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"combo 3021 1"}));

    dlg.log.clear();
    dlg.GetDlgItem(3033)->SetFocus();
    box->setFocus();
    // The box already had the focus, so moving to the edit gives the loss, 4, and coming back
    // gives the gain, 3.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"combo 3021 4", "combo 3021 3"}));
}

TEST(DialogRouting, PostedCommandArrivesAfterTheCurrentHandler)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.onCommand = [&](int id) {
        if (id == 3011) {
            dlg.PostCommand(3006);
            dlg.log.push_back("end of 3011");
        }
    };
    // click() also works on a hidden window, and it returns only after the handler has run.
    static_cast<QPushButton*>(Find(dlg, 3011))->click();
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"command 3011", "end of 3011"}));
    // The posted command waits in the event queue, so it can only arrive once events are
    // processed.
    QApplication::processEvents();
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"command 3011", "end of 3011", "command 3006"}));
}

TEST(DialogRouting, WindowActivationReachesTheFocusHandlers)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    // A plain second window gives the activation somewhere to go, so that the dialog loses it.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(Find(dlg, 0));
    QApplication::setActiveWindow(&other);
    // Only the last two entries are compared, since showing the dialog may have logged focus
    // changes before them.
    ASSERT_GE(dlg.log.size(), 2u);
    EXPECT_EQ(dlg.log[dlg.log.size() - 2], "focus");
    EXPECT_EQ(dlg.log.back(), "kill focus");
}

TEST(ModalDialog, ResultCodes)
{
    struct Case {
        const char* what;
        std::function<void(CDialog&)> act;
        int expected;
    };
    const std::vector<Case> cases = {
        {"custom code from a handler", [](CDialog& d) { static_cast<QPushButton*>(Find(d, 3011))->click(); },
         3011},
        {"OK button", [](CDialog& d) { static_cast<QPushButton*>(Find(d, 1))->click(); }, IDOK},
        {"Escape", [](CDialog& d) { Key(Find(d, 3033), Qt::Key_Escape); }, IDCANCEL},
        {"Enter in an edit", [](CDialog& d) { Key(Find(d, 3033), Qt::Key_Return); }, IDOK},
        {"close box", [](CDialog& d) { Find(d, 0)->close(); }, IDCANCEL},
        {"left open", [](CDialog&) {}, IDCANCEL},
    };
    for (const Case& c : cases) {
        TestResponder responder;
        // Must be queued before DoModal, which runs it while the dialog is open. The last case
        // does nothing in its action, and the dialog must then end as cancelled instead of
        // waiting.
        responder.QueueDialogAction(c.act);
        RecordingDialog dlg;
        // The hook takes the place of the default handling, so OK and Cancel are passed on by
        // hand. The qualified name calls the base version; a plain call would come back to this
        // hook without end.
        dlg.onCommand = [&](int id) {
            if (id == 3011)
                dlg.EndDialog(3011);
            else if (id == IDOK || id == IDCANCEL)
                dlg.CDialog::OnCommand(id);
        };
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.what;
        EXPECT_EQ(responder.Dialogs(), std::vector<int>{3990}) << c.what;
        // The window is gone after DoModal, while the dialog object and its members remain usable.
        EXPECT_FALSE(dlg.IsWindow()) << c.what;
    }
    // With nobody to answer, a modal dialog is cancelled without waiting.
    TestResponder responder;
    RecordingDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(ModalDialog, RangeCheckKeepsTheDialogOpenWithTheStandardMessage)
{
    TestResponder responder;
    RecordingDialog dlg;
    // Starts at -1 so that an action that never ran differs from a dialog that was closed, which
    // would give 0.
    int afterFirstOk = -1;
    responder.QueueDialogAction([&](CDialog& d) {
        // 1500 is above the limit of 1000, so this first OK must bring up the message and leave
        // the dialog open.
        d.SetDlgItemText(3033, "1500");
        static_cast<QPushButton*>(Find(d, 1))->click();
        afterFirstOk = d.IsWindowVisible();
        // The blanks are ignored, and 1000 itself is allowed because the limits belong to the
        // range.
        d.SetDlgItemText(3033, " 1000 ");
        static_cast<QPushButton*>(Find(d, 1))->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(afterFirstOk, 1);
    // Exactly one message: the second OK passed the check without another.
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].text, "Please enter an integer between 0 and 1000.");
    EXPECT_EQ(dlg.start, 1000);
}

TEST(DataExchange, DoublesAreShownWithoutLossAndChecksAreZeroOrOne)
{
    // 0.1 + 0.2 is not the double nearest to 0.3 and needs 17 digits to come back unchanged, so a
    // fixed shorter precision would fail here.
    for (double v : {0.1 + 0.2, 1.0 / 3.0, -1234.5, 1e-300, 100.0}) {
        double back = 0;
        ASSERT_TRUE(ParseDouble(FormatDouble(v), back)) << FormatDouble(v);
        EXPECT_EQ(back, v) << FormatDouble(v);
    }
    // Exactness must not cost readability: a value that a short text restores is shown short, not
    // as 0.10000000000000001.
    EXPECT_EQ(FormatDouble(100.0), "100");
    EXPECT_EQ(FormatDouble(0.1), "0.1");

    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    // Blanks around a number are fine; an empty text, trailing letters and a value too large for
    // an int are refused.
    for (IntCase c : std::vector<IntCase>{{"42", true, 42},
                                          {" -7 ", true, -7},
                                          {"", false, 0},
                                          {"12a", false, 0},
                                          {"99999999999", false, 0}}) {
        int v = 0;
        EXPECT_EQ(ParseInt(c.text, v), c.ok) << c.text;
        // After a refusal the content of v is not checked, so callers should not count on it.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }

    TestResponder responder;
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // The box is cleared while the member check is still 1, so the 0 expected below can only come
    // from the exchange.
    dlg.CheckDlgButton(3032, 0);
    dlg.SetDlgItemText(3033, "abc");
    // Text that is no number fails in the exchange itself and gives one message, without a second
    // one about the range.
    EXPECT_FALSE(dlg.UpdateData(true));
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].text, "Please enter an integer.");
    dlg.SetDlgItemText(3033, "7");
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.check, 0);
    EXPECT_EQ(dlg.start, 7);
    dlg.check = 1;
    // The other direction: the member is copied into the check box.
    dlg.UpdateData(false);
    EXPECT_EQ(dlg.IsDlgButtonChecked(3032), 1);
}

TEST(ModelessDialog, ReleasedAfterItsOwnHandlerNeverDuringIt)
{
    bool released = false;
    auto* dlg = new RecordingDialog;
    dlg->postNcDestroyed = &released;
    ASSERT_TRUE(dlg->Create());
    dlg->ShowWindow(SW_SHOW);
    // Starts as true so that the test also fails if the handler never runs.
    bool releasedInside = true;
    dlg->onCommand = [&](int) {
        // The window counts as gone at once, but PostNcDestroy has to wait until the handler is
        // over, because the handler still uses the object.
        dlg->DestroyWindow();
        releasedInside = released;
        dlg->log.push_back("still here");
    };
    static_cast<QPushButton*>(Find(*dlg, 3011))->click();
    EXPECT_FALSE(releasedInside);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_FALSE(dlg->IsWindowVisible());
    // The release that was put off is carried out here, when events are processed.
    QApplication::processEvents();
    EXPECT_TRUE(released);
    delete dlg;

    // The object deleted from inside its own handler (the host closing the module's dialog while
    // the dialog waits in a host call): the window vanishes now and is deleted after the handler.
    auto* doomed = new RecordingDialog;
    ASSERT_TRUE(doomed->Create());
    doomed->ShowWindow(SW_SHOW);
    // A QPointer turns null when its widget is deleted. Both are fetched now because the dialog
    // object will no longer be there to ask.
    QPointer<QWidget> window = Find(*doomed, 0);
    QPointer<QWidget> button = Find(*doomed, 3011);
    doomed->onCommand = [&](int) { delete doomed; };
    // A real press and release run through the button's own event code, which is still on the
    // stack when the handler deletes the dialog. The button must therefore outlive that code.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    // A plain processEvents may leave deferred deletions waiting, so they are asked for by type.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    // Outside any handler the window goes at once.
    released = false;
    RecordingDialog other;
    other.postNcDestroyed = &released;
    ASSERT_TRUE(other.Create());
    EXPECT_TRUE(other.DestroyWindow());
    // No events are processed in between, so this shows that the release was immediate.
    EXPECT_TRUE(released);
    // Find also looks at hidden windows, so null means that no window of this template is left,
    // including those from the steps above.
    EXPECT_EQ(Find(other, 0), nullptr);
}

TEST(ModelessDialog, ShowHideEnableAndEndDialogOnlyHides)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.GetDlgItem(3011)->EnableWindow(false);
    EXPECT_FALSE(Find(dlg, 3011)->isEnabled());
    dlg.GetDlgItem(3011)->ShowWindow(SW_HIDE);
    EXPECT_FALSE(Find(dlg, 3011)->isVisible());
    // The framework's text is Windows-1252, where \xE4 is ä, while the label holds Unicode. The
    // checks cover the way back and what the widget really shows.
    dlg.SetDlgItemText(3020, "Variante \xE4");
    EXPECT_EQ(dlg.GetDlgItemText(3020), "Variante \xE4");
    EXPECT_EQ(static_cast<QLabel*>(Find(dlg, 3020))->text(), QString::fromUtf8("Variante ä"));
    static_cast<QPushButton*>(Find(dlg, 1))->click(); // the default OnOK of a modeless dialog
    // OK only hides a modeless dialog; its window exists until it is destroyed.
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST(ErrorBoundary, AnErrorInAHandlerIsReportedAndTheProgramGoesOn)
{
    TestResponder responder;
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // Qt does not support exceptions passing through its event and signal code, so the error must
    // be caught before it leaves the handler. The click below then returns normally.
    dlg.onCommand = [&](int id) {
        if (id == 3011)
            throw std::invalid_argument("Invalid argument: index 7 outside the array");
    };
    auto* pick = static_cast<QPushButton*>(Find(dlg, 3011));
    pick->click();
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].text, "Invalid argument: index 7 outside the array");
    EXPECT_EQ(responder.Messages()[0].type & MB_ICONMASK, MB_ICONERROR);
    // The dialog still works.
    static_cast<QPushButton*>(Find(dlg, 2))->click();
    // The hook throws only for 3011, so this command passes through the same dialog as usual.
    EXPECT_EQ(dlg.log.back(), "command 2");
}
