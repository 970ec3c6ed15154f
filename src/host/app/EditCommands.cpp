/*
 * Runs undo, redo and delete on the host's drawing from a menu, and keeps the entries in step with
 * the journal, the selection and the open windows. Update sets their states and texts; it runs
 * when the menu opens, when the interaction reports a change and around the commands. An
 * application-wide event filter notices windows that show or hide, and a queued check then picks
 * up what a module changed. Changed records the journal's revision, so that the check does not
 * pass the same change on again.
 */
#include "host/app/EditCommands.h"

#include "host/app/Guarded.h"
#include "host/app/HostWindow.h"

#include "host/app/ViewInteraction.h"
#include "host/core/Host.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace ostrana {

namespace {
const char* const HostsOwn = "ostranaHostsOwn";
}

void EditCommands::SetHostsOwn(QWidget* window)
{
    window->setProperty(HostsOwn, true);
}

EditCommands::EditCommands(QMainWindow& window, Host& host, ViewInteraction& interaction,
                           std::function<void()> changed)
    : QObject(&window), m_window(window), m_host(host), m_interaction(interaction),
      m_changed(std::move(changed))
{
    m_menu = window.menuBar()->addMenu(tr("&Edit"));
    m_undo = m_menu->addAction(tr("&Undo"), this, [this] { Run(true); });
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = m_menu->addAction(tr("&Redo"), this, [this] { Run(false); });
    // Ctrl+Shift+Z and Ctrl+Y both redo, whatever the platform's habit is.
    m_redo->setShortcuts(
        {QKeySequence(int(Qt::CTRL) | int(Qt::SHIFT) | Qt::Key_Z), QKeySequence(int(Qt::CTRL) | Qt::Key_Y)});
    m_menu->setToolTipsVisible(true);
    m_menu->addSeparator();
    m_delete = m_menu->addAction(tr("&Delete"), this, [this] {
        if (m_interaction.Waiting() || m_host.InDynamicLoop())
            return;
        // Taken before the selection is cleared, which in turn comes before the deletion so that
        // no deleted entity stays selected.
        std::vector<uint32_t> chosen = m_interaction.SelectionOrder();
        m_interaction.ClearSelection();
        if (size_t n = m_host.DeleteEntities(chosen)) {
            m_window.statusBar()->showMessage(tr("%n deleted", nullptr, static_cast<int>(n)), 4000);
            Changed();
        }
        Update();
    });
    m_delete->setShortcut(QKeySequence::Delete);
    connect(m_menu, &QMenu::aboutToShow, this, &EditCommands::Update);
    connect(&m_interaction, &ViewInteraction::SelectionChanged, this, &EditCommands::Update);
    connect(&m_interaction, &ViewInteraction::WaitingChanged, this, &EditCommands::Update);
    qApp->installEventFilter(this);
    Update();
}

EditCommands::~EditCommands()
{
    qApp->removeEventFilter(this);
}

// Torn-off menus and floating docks are top-level windows too and are passed over, as are popups
// and tooltips. A dialog of the host itself counts as a module's unless SetHostsOwn has marked it.
bool EditCommands::ModuleWindowOpen() const
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &m_window || !w->isVisible() || w->property(HostsOwn).toBool() || qobject_cast<QMenu*>(w) ||
            qobject_cast<QDockWidget*>(w))
            continue;
        Qt::WindowType t = w->windowType();
        if (t == Qt::Popup || t == Qt::ToolTip || t == Qt::SplashScreen || t == Qt::Desktop)
            continue;
        return true;
    }
    return false;
}

bool EditCommands::eventFilter(QObject* watched, QEvent* event)
{
    // A window that shows or hides may be a module's: the states follow once the events settle.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && !m_updateQueued) {
        // A burst of events queues one check. The zero timer runs it once control is back in the
        // event loop, and not at all if this object is gone by then.
        m_updateQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Reset first, so that windows that show or hide during the work below queue a new
            // check. The capture comes before the revisions are compared, so that a step it adds
            // is noticed, and Update comes last to name that step.
            m_updateQueued = false;
            // A module that closed its window may have written its data: that is a step now.
            if (!ModuleWindowOpen() && !m_host.InDynamicLoop() && !m_interaction.Waiting())
                m_host.CaptureWorkingFiles();
            // A module's window hides while the user works in the drawing and shows again after:
            // what it changed meanwhile shows in the title and the browser now.
            if (m_host.Journal().Revision() != m_changedRevision)
                Changed();
            Update();
        });
    }
    // The filter only watches: returning true would keep the event from its receiver.
    return false;
}

void EditCommands::Update()
{
    const bool blocked = ModuleWindowOpen();
    const bool busy = m_interaction.Waiting() || m_host.InDynamicLoop();
    const UndoJournal& j = m_host.Journal();
    const QString why = tr("Not while a module's window is open: the module holds handles into the drawing");
    // With a step named Move the entry reads Undo Move, without a step plain Undo. When blocked,
    // both entries carry the same tooltip, so Run can show m_undo's even for a redo.
    auto set = [&](QAction* a, bool can, const QString& verb, const std::string& name) {
        a->setEnabled(can && !blocked && !busy);
        a->setText(can ? verb + " " + QString::fromLatin1(name.c_str()) : verb);
        a->setToolTip(blocked ? why : a->text());
    };
    set(m_undo, j.CanUndo(), tr("&Undo"), j.UndoName(m_host.GetDrawing()));
    set(m_redo, j.CanRedo(), tr("&Redo"), j.RedoName());
    m_delete->setEnabled(!busy && !m_interaction.CurrentSelection().empty());
}

void EditCommands::Changed()
{
    m_changedRevision = m_host.Journal().Revision();
    m_changed();
}

void EditCommands::Run(bool undo)
{
    // A shortcut comes without the menu opening, so the states are brought up to date before they
    // are relied on.
    Update();
    if (!(undo ? m_undo : m_redo)->isEnabled()) {
        if (ModuleWindowOpen())
            m_window.statusBar()->showMessage(m_undo->toolTip(), 4000);
        return;
    }
    // Read before the step is taken, because Update then renames the entry after the next one.
    QString name = (undo ? m_undo : m_redo)->text().remove('&');
    m_interaction.ClearSelection();
    bool done = false;
    std::string failure;
    Guarded([&] { return done = undo ? m_host.UndoStep() : m_host.RedoStep(); }, &failure);
    if (done) {
        m_window.statusBar()->showMessage(name, 4000);
        Changed();
    } else if (auto* window = dynamic_cast<HostWindow*>(&m_window);
               window && (!failure.empty() || !m_host.LastFailure().empty())) {
        window->ShowError(QString::fromLocal8Bit((failure.empty() ? m_host.LastFailure() : failure).c_str()));
    }
    Update();
}

} // namespace ostrana
