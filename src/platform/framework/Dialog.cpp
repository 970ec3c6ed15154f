#include "Dialog.h"

#include "DataExchange.h"
#include "MessageBox.h"
#include "Messages.h"
#include "QtText.h"
#include "TestResponder.h"
#include "WndImpl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QTextEdit>
#include <QWindow>

namespace fw {

QFont DialogFont();

namespace {

// The toolkit window of a dialog: it turns keys, the close box and activation into commands and
// handlers of its CDialog.
class DialogWidget : public QDialog {
public:
    DialogWidget(CDialog* owner, QWidget* parent, Qt::WindowFlags flags)
        : QDialog(parent, flags), m_owner(owner)
    {}
    // The controls go first, while this is still a whole DialogWidget: the last events they send
    // as they go (the focus leaving a combo box) ask it for its owner.
    ~DialogWidget() override
    {
        m_owner = nullptr;
        qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    }

    void Detach() { m_owner = nullptr; }
    CDialog* Owner() const { return m_owner; }
    void Finish(int code)
    {
        m_ending = true;
        QDialog::done(code);
        m_ending = false;
    }
    int DefaultButtonId() const
    {
        for (QPushButton* b : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->isDefault())
                return b->objectName().toInt();
        return IDOK;
    }

    void done(int code) override
    {
        if (m_ending || !m_owner)
            QDialog::done(code);
        else
            Command(code == Accepted ? IDOK : IDCANCEL);
    }
    void reject() override { Command(IDCANCEL); }
    void accept() override { Command(IDOK); }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            QWidget::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_Escape:
            Command(IDCANCEL);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A push button with the focus is the default button for the moment.
            if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled())
                b->click();
            else
                Command(DefaultButtonId());
            return;
        default:
            QWidget::keyPressEvent(e);
        }
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (m_owner) {
            e->ignore();
            Command(IDCANCEL);
            return;
        }
        QDialog::closeEvent(e);
    }
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Command(int id);

    CDialog* m_owner;
    bool m_ending = false;
};

// Runs f(dialog) as a handler, unless the dialog object is going away (its controls can still
// send while they are being destroyed).
template <class F> void ToOwner(const DialogWidget* host, F&& f)
{
    // A window being destroyed (IsWindow false already) sends nothing either.
    if (CDialog* d = host->Owner(); d && d->IsWindow())
        Dispatch([&] { f(d); });
}

bool DialogWidget::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        ToOwner(this, [](CDialog* d) { d->OnSetFocus(); });
    } else if (e->type() == QEvent::WindowDeactivate) {
        // The window that takes over is active already. One of the module's own (a modal dialog
        // or message box it opened, its help) leaves the focus within the module.
        QWidget* next = QApplication::activeWindow();
        if (next == nullptr || next == this || !IsModuleWindow(next))
            ToOwner(this, [](CDialog* d) { d->OnKillFocus(); });
    }
    return QDialog::event(e);
}

void DialogWidget::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const QSize size = e->size();
    ToOwner(this, [size](CDialog* d) { d->OnSize(size.width(), size.height()); });
}

void DialogWidget::Command(int id)
{
    ToOwner(this, [id](CDialog* d) { d->OnCommand(id); });
}

// The combo box announces its list before it opens.
class ComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

// Scroll codes for a slider. Dragging: 5 per move, 4 at release, 8. Keys and clicks beside the
// thumb: their line or page code, 8 when the key or button is released. The wheel: a line code
// and 8 at once.
class SliderRouter : public QObject {
public:
    SliderRouter(QSlider* slider, DialogWidget* host) : QObject(slider), m_slider(slider), m_host(host)
    {
        slider->installEventFilter(this);
        connect(slider, &QSlider::sliderMoved, this, [this](int pos) { Send(TB_THUMBTRACK, pos); });
        connect(slider, &QSlider::sliderReleased, this, [this] {
            Send(TB_THUMBPOSITION, m_slider->sliderPosition());
            Send(TB_ENDTRACK, m_slider->sliderPosition());
            m_pendingEnd = false;
        });
        connect(slider, &QSlider::actionTriggered, this, [this](int action) {
            unsigned code;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                code = TB_LINEDOWN;
                break;
            case QAbstractSlider::SliderSingleStepSub:
                code = TB_LINEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = TB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = TB_PAGEUP;
                break;
            case QAbstractSlider::SliderToMinimum:
                code = TB_TOP;
                break;
            case QAbstractSlider::SliderToMaximum:
                code = TB_BOTTOM;
                break;
            case QAbstractSlider::SliderMove:
                if (m_slider->isSliderDown())
                    return; // dragging: the moves come through sliderMoved
                // The toolkit's own moves: the last step of a held click beside the thumb, which
                // stops under the pointer, and the wheel. Before the action the value is the old one.
                if (m_slider->sliderPosition() == m_slider->value())
                    return;
                if (m_slider->sliderPosition() > m_slider->value())
                    code = m_buttonHeld ? TB_PAGEDOWN : TB_LINEDOWN;
                else
                    code = m_buttonHeld ? TB_PAGEUP : TB_LINEUP;
                break;
            default:
                return;
            }
            // The control has moved already when the handler hears of it.
            int pos = m_slider->sliderPosition();
            m_slider->setValue(pos);
            Send(code, pos);
            if (action == QAbstractSlider::SliderMove && !m_buttonHeld)
                Send(TB_ENDTRACK, pos); // no release will follow
            else
                m_pendingEnd = true;
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            m_buttonHeld = true;
        else if (e->type() == QEvent::MouseButtonRelease)
            m_buttonHeld = false;
        if ((e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease) && m_pendingEnd) {
            auto* k = e->type() == QEvent::KeyRelease ? static_cast<QKeyEvent*>(e) : nullptr;
            if (!k || !k->isAutoRepeat()) {
                m_pendingEnd = false;
                Send(TB_ENDTRACK, m_slider->sliderPosition());
            }
        }
        return false;
    }

private:
    void Send(unsigned code, int pos)
    {
        const int id = m_slider->objectName().toInt();
        ToOwner(m_host, [&](CDialog* d) { d->OnHScroll(code, unsigned(pos), d->GetDlgItem(id)); });
    }
    QSlider* m_slider;
    DialogWidget* m_host;
    bool m_pendingEnd = false;
    bool m_buttonHeld = false;
};

// Focus gain and loss of a combo box (not to and from its own list).
class ComboFocusFilter : public QObject {
public:
    ComboFocusFilter(QComboBox* box, DialogWidget* host, int id) : QObject(box), m_host(host), m_id(id)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Opening its own list moves the focus away for a moment; that is no loss.
        if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason &&
            !QApplication::activePopupWidget()) {
            ToOwner(m_host, [this](CDialog* d) { d->OnComboNotify(m_id, CBN_KILLFOCUS); });
        } else if (e->type() == QEvent::FocusIn &&
                   static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
            ToOwner(m_host, [this](CDialog* d) { d->OnComboNotify(m_id, CBN_SETFOCUS); });
        }
        return false;
    }

private:
    DialogWidget* m_host;
    int m_id;
};

Qt::Alignment AlignmentOf(unsigned style)
{
    if (style & StyleCenter)
        return Qt::AlignHCenter;
    if (style & StyleRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QWidget* BuildControl(const ControlTemplate& c, DialogWidget* parent)
{
    const QString text = ToQString(c.text ? c.text : "");
    const int id = c.id;
    QWidget* w = nullptr;
    switch (c.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* b = new QPushButton(text, parent);
        b->setAutoDefault(false);
        b->setDefault(c.kind == ControlKind::DefPushButton);
        QObject::connect(b, &QPushButton::clicked, b,
                         [parent, id] { ToOwner(parent, [id](CDialog* d) { d->OnCommand(id); }); });
        w = b;
        break;
    }
    case ControlKind::CheckBox: {
        auto* b = new QCheckBox(text, parent);
        QObject::connect(b, &QCheckBox::clicked, b,
                         [parent, id] { ToOwner(parent, [id](CDialog* d) { d->OnCommand(id); }); });
        w = b;
        break;
    }
    case ControlKind::Static: {
        auto* l = new QLabel(text, parent);
        l->setAlignment(AlignmentOf(c.style) | Qt::AlignTop);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        w = l;
        break;
    }
    case ControlKind::GroupBox:
        w = new QGroupBox(text, parent);
        break;
    case ControlKind::Edit:
        if (c.style & StyleMultiLine) {
            auto* m = new QTextEdit(parent);
            m->setAcceptRichText(false);
            SetEditReadOnly(m, c.style & StyleReadOnly);
            m->setProperty("fwAlignment", int(AlignmentOf(c.style)));
            m->setPlainText(text);
            m->selectAll();
            m->setAlignment(AlignmentOf(c.style));
            m->moveCursor(QTextCursor::Start);
            w = m;
        } else {
            auto* e = new QLineEdit(text, parent);
            SetEditReadOnly(e, c.style & StyleReadOnly);
            e->setAlignment(AlignmentOf(c.style) | Qt::AlignVCenter);
            w = e;
        }
        break;
    case ControlKind::ComboBox: {
        auto* b = new ComboWidget(parent);
        b->setEditable(true);
        b->setInsertPolicy(QComboBox::NoInsert);
        b->setCompleter(nullptr);
        b->setProperty("fwSorted", bool(c.style & StyleSort));
        // Enter and leaving the field must not pick an entry that matches the typed text.
        QObject::disconnect(b->lineEdit(), SIGNAL(editingFinished()), b, nullptr);
        QObject::disconnect(b->lineEdit(), SIGNAL(returnPressed()), b, nullptr);
        b->onDropDown = [parent, id] {
            ToOwner(parent, [id](CDialog* d) { d->OnComboNotify(id, CBN_DROPDOWN); });
        };
        QObject::connect(b, QOverload<int>::of(&QComboBox::activated), b, [parent, id](int) {
            ToOwner(parent, [id](CDialog* d) { d->OnComboNotify(id, CBN_SELCHANGE); });
        });
        QObject::connect(b->lineEdit(), &QLineEdit::textEdited, b, [parent, id](const QString&) {
            ToOwner(parent, [id](CDialog* d) {
                d->OnComboNotify(id, CBN_EDITUPDATE);
                d->OnComboNotify(id, CBN_EDITCHANGE);
            });
        });
        new ComboFocusFilter(b, parent, id);
        w = b;
        break;
    }
    case ControlKind::Slider: {
        auto* s = new QSlider(Qt::Horizontal, parent);
        s->setRange(0, 100);
        s->setPageStep(20);
        s->setSingleStep(1);
        s->setTracking(true);
        s->setTickPosition((c.style & StyleNoTicks) ? QSlider::NoTicks : QSlider::TicksBelow);
        new SliderRouter(s, parent);
        w = s;
        break;
    }
    case ControlKind::Placeholder:
        w = new QWidget(parent);
        break;
    }
    w->setObjectName(QString::number(id));
    w->setFont(parent->font());
    CRect r = DialogUnitsToPixels(c.x, c.y, c.w, c.h);
    int height = r.Height();
    if (c.kind == ControlKind::ComboBox) {
        // The template's height is that of the open list; the field itself is one line high.
        auto* b = static_cast<QComboBox*>(w);
        height = b->sizeHint().height();
        b->setMaxVisibleItems(
            std::max(1, (r.Height() - height) / std::max(1, b->fontMetrics().height() + 2)));
        b->setProperty("fwListHeight", r.Height());
    }
    w->setGeometry(r.left, r.top, r.Width(), height);
    if (c.style & StyleHidden)
        w->hide();
    if (c.style & StyleDisabled)
        w->setEnabled(false);
    return w;
}

DialogWidget* WidgetOfDialog(const CDialog* d)
{
    return static_cast<DialogWidget*>(WidgetOf(d));
}

} // namespace

QFont DialogFont()
{
    // The dialog font: the closest sans face this machine has, at 8 points.
    static const QString family = [] {
        QStringList have = QFontDatabase().families();
        for (const char* f : {"Tahoma", "Liberation Sans", "Arial", "DejaVu Sans Condensed", "DejaVu Sans"})
            if (have.contains(QString::fromLatin1(f)))
                return QString::fromLatin1(f);
        return QString();
    }();
    QFont f = QApplication::font();
    if (!family.isEmpty())
        f.setFamily(family);
    f.setPointSize(8);
    return f;
}

CDialog::CDialog(const DialogTemplate& tpl, CWnd* parent) : m_template(tpl), m_parentWnd(parent) {}

CDialog::~CDialog()
{
    if (auto* w = WidgetOfDialog(this))
        w->Detach();
}

bool CDialog::BuildWindow(CWnd* parent)
{
    if (IsWindow())
        return true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    if (parent)
        m_parentWnd = parent;
    QWidget* parentWidget = WidgetOf(m_parentWnd);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (m_template.style & DialogSysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    auto* w = new DialogWidget(this, parentWidget, flags);
    MarkModuleWindow(w);
    w->setObjectName(QString::number(m_template.id));
    w->setWindowTitle(ToQString(m_template.title ? m_template.title : ""));
    w->setFont(DialogFont());
    CRect client = DialogUnitsToPixels(0, 0, m_template.w, m_template.h);
    if (m_template.style & DialogThickFrame) {
        w->setMinimumSize(client.Width(), client.Height());
        w->resize(client.Width(), client.Height());
    } else {
        w->setFixedSize(client.Width(), client.Height());
    }
    std::vector<QWidget*> groups;
    for (const ControlTemplate& c : m_template.controls) {
        QWidget* control = BuildControl(c, w);
        if (c.kind == ControlKind::GroupBox)
            groups.push_back(control);
    }
    // A group box frames controls; it must not sit above them and take their clicks.
    for (QWidget* g : groups)
        g->lower();
    AdoptWidget(*this, w, m_parentWnd);
    return true;
}

namespace {

// The window a modeless dialog without a parent belongs to, as the platform gives such a dialog the
// application's main window as its owner: the host's window the user works in (the active one when
// the dialog is made), else its main window.
QWidget* HostOwnerWindow(QWidget* dialog)
{
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != dialog && !IsModuleWindow(active))
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != dialog && w->inherits("QMainWindow") && w->isVisible() && !IsModuleWindow(w))
            return w;
    return nullptr;
}

} // namespace

bool CDialog::Create(CWnd* parent)
{
    if (!BuildWindow(parent))
        return false;
    // Owned, not parented: it stays above the host's window and is not buried by a click into the
    // drawing, while its life stays the module's business.
    QWidget* w = WidgetOfDialog(this);
    if (parent == nullptr && w != nullptr && w->parentWidget() == nullptr) {
        if (QWidget* owner = HostOwnerWindow(w)) {
            w->winId();
            owner->winId();
            if (w->windowHandle() != nullptr)
                w->windowHandle()->setTransientParent(owner->windowHandle());
        }
    }
    m_modal = false;
    Dispatch([this] { OnInitDialog(); });
    return IsWindow();
}

int CDialog::DoModal()
{
    if (!BuildWindow(nullptr))
        return -1;
    m_modal = true;
    m_ended = false;
    m_result = IDCANCEL;
    WidgetOfDialog(this)->setWindowModality(Qt::ApplicationModal);
    Dispatch([this] { OnInitDialog(); });

    if (TestResponder* r = TestResponder::Current(); r && !m_ended) {
        auto action = r->TakeDialogAction(m_template.id);
        if (!action) {
            // Nobody is there to answer: the dialog is cancelled at once.
            m_ended = true;
        } else {
            auto life = GetImpl().life;
            PostCall(life, [this, act = std::move(*action), life] {
                Dispatch([&] { act(*this); });
                // An action that leaves the dialog open gets it cancelled once its own posts have run.
                PostCall(life, [this] {
                    if (!m_ended)
                        EndDialog(IDCANCEL);
                });
            });
        }
    }
    if (!m_ended && IsWindow())
        WidgetOfDialog(this)->exec();
    if (GetImpl().widget)
        DestroyNow(*this);
    m_modal = false;
    return m_result;
}

void CDialog::EndDialog(int code)
{
    m_result = code;
    m_ended = true;
    auto* w = WidgetOfDialog(this);
    if (!w)
        return;
    if (m_modal)
        w->Finish(code);
    else
        w->hide();
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    if (!IsWindow())
        return false;
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return false;
    }
    return true;
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    if (CWnd* c = GetDlgItem(id))
        c->SetWindowText(text);
}

std::string CDialog::GetDlgItemText(int id) const
{
    CWnd* c = GetDlgItem(id);
    return c ? c->GetWindowText() : std::string();
}

void CDialog::CheckDlgButton(int id, int check)
{
    if (auto* b = qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(id))); b && b->isCheckable())
        b->setChecked(check != 0);
}

int CDialog::IsDlgButtonChecked(int id) const
{
    auto* b = qobject_cast<QAbstractButton*>(WidgetOf(GetDlgItem(id)));
    return b && b->isCheckable() && b->isChecked() ? 1 : 0;
}

bool CDialog::OnCommand(int id)
{
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

} // namespace fw
