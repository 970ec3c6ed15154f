// The host's Edit menu: Undo and Redo over the host's undo journal, named after their step, and
// Delete and Select all for the host's own selection. Undo and Redo are disabled while a module's
// window is open, since the module holds handles into the drawing that a revert would change
// under it; their tooltip says so. A module's window is any visible top-level window that is
// neither the host's main window nor marked as the host's own (SetHostsOwn).
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace ostrana {

class Host;
class ViewInteraction;

class EditCommands : public QObject {
    Q_OBJECT
public:
    // changed runs after every change these commands make to the drawing.
    EditCommands(QMainWindow& window, Host& host, ViewInteraction& interaction,
                 std::function<void()> changed);
    ~EditCommands() override;

    QAction* Undo() const { return m_undo; }
    QAction* Redo() const { return m_redo; }
    QAction* Delete() const { return m_delete; }
    bool ModuleWindowOpen() const;
    // Enabled states, texts and tooltips from the journal and the windows as they are now.
    void Update();
    // A top-level window of the host itself, which does not count as a module's.
    static void SetHostsOwn(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Run(bool undo);
    void Changed();

    QMainWindow& m_window;
    Host& m_host;
    ViewInteraction& m_interaction;
    std::function<void()> m_changed;
    QMenu* m_menu = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_delete = nullptr;
    bool m_updateQueued = false;
    uint64_t m_changedRevision = 0; // the journal's revision when `changed` last ran
};

} // namespace ostrana
