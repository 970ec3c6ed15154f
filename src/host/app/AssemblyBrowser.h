// The assembly browser: a dock beside the view with the drawing's assembly tree (sub-assemblies
// and parts by name) for an imported drawing, or a flat list by name and kind for any other, and a
// filter box by name. Clicking a row selects its entities (a sub-assembly stands for all its
// bodies; Shift adds, Ctrl toggles) and, while a module waits for one entity, answers that pick. A
// check box per row shows or hides. Rows whose entities a module highlights are marked in the
// highlight's colour; the entity a module highlights on its own is named in the status bar.
#pragma once

#include <QDockWidget>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace ostrana {

class Host;
class ViewInteraction;
struct AssemblyNode;

class AssemblyBrowser : public QDockWidget {
    Q_OBJECT
public:
    AssemblyBrowser(Host& host, ViewInteraction& interaction, QWidget* parent = nullptr);

    // Builds the rows again when the drawing's entities or tree changed; updates the marks always.
    void Refresh();
    // Marks and selection only (cheap): after highlights or the selection changed.
    void UpdateMarks();
    QTreeWidget& Tree() { return *m_tree; }
    QLineEdit& Filter() { return *m_filter; }
    // The row of an entity (by serial), or null.
    QTreeWidgetItem* RowOf(uint64_t serial) const;
    // The status text for the entity a module highlights on its own ("" when none).
    const QString& CurrentText() const { return m_current; }

signals:
    void CurrentEntityChanged(const QString& text);
    // Visibility changed from a row: the view draws again.
    void VisibilityChanged();

private:
    void Rebuild();
    void AddNode(QTreeWidgetItem* parent, const AssemblyNode& node, std::vector<uint64_t>& placed);
    QTreeWidgetItem* AddEntityRow(QTreeWidgetItem* parent, uint64_t serial);
    void ApplyFilter();
    std::vector<uint32_t> HandlesOf(QTreeWidgetItem* item) const;
    void OnClicked(QTreeWidgetItem* item, int column);
    void OnChanged(QTreeWidgetItem* item, int column);
    void ScheduleRefresh();

    Host& m_host;
    ViewInteraction& m_interaction;
    QLineEdit* m_filter = nullptr;
    QTreeWidget* m_tree = nullptr;
    std::map<uint64_t, QTreeWidgetItem*> m_rows; // entity rows by serial
    // What the rows were built from: the drawing (by its handle generation) and its size.
    const void* m_builtFor = nullptr;
    uint64_t m_builtGeneration = 0;
    size_t m_builtCount = size_t(-1);
    size_t m_builtAssemblies = size_t(-1);
    bool m_updating = false;
    bool m_refreshQueued = false;
    QString m_current;
};

} // namespace ostrana
