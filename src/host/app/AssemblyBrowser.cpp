/*
 * Shows the drawing as rows of a tree and passes clicks and ticks on them back to the view and the
 * entities. Rows are tied to entities by serial through m_rows, while selection and highlights
 * work with handles, so each use looks the entity up again. Signals from the view queue one
 * Refresh, which rebuilds the rows only when the set of entities differs and then lets UpdateMarks
 * bring colours, selection and ticks up to date. Code that changes rows sets m_updating first,
 * because the tree reports its own changes the same way as the user's.
 */
#include "host/app/AssemblyBrowser.h"

#include "host/app/EditCommands.h"
#include "host/app/ViewInteraction.h"
#include "host/core/Host.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace ostrana {

namespace {

enum Column { NameColumn, KindColumn, ShownColumn };
constexpr int SerialRole = Qt::UserRole;       // qulonglong; absent on assembly rows
constexpr int AssemblyRole = Qt::UserRole + 1; // true on assembly rows

// Latin-1 turns each byte of the name into one character, so the conversion cannot fail on any
// byte.
QString EntityName(const Entity& e)
{
    return QString::fromLatin1(ShownName(e).c_str());
}

// Palette values keep red in the low byte.
QColor PaletteColour(uint32_t value)
{
    // For example 0x0080FF gives red 255, green 128 and blue 0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The row's model index without a search through the rows.
class RowTree : public QTreeWidget {
public:
    using QTreeWidget::indexFromItem;
    using QTreeWidget::QTreeWidget;
};

} // namespace

AssemblyBrowser::AssemblyBrowser(Host& host, ViewInteraction& interaction, QWidget* parent)
    : QDockWidget(tr("Assembly"), parent), m_host(host), m_interaction(interaction)
{
    setObjectName(QStringLiteral("assemblyBrowser"));
    EditCommands::SetHostsOwn(this);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    m_filter = new QLineEdit(body);
    m_filter->setPlaceholderText(tr("Filter by name"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setObjectName(QStringLiteral("filter"));
    layout->addWidget(m_filter);
    // UpdateMarks casts m_tree back to RowTree, so the object made here has to stay one.
    m_tree = new RowTree(body);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels({tr("Name"), tr("Kind"), tr("Shown")});
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setUniformRowHeights(true); // thousands of parts
    m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setColumnWidth(KindColumn, 72);
    m_tree->setColumnWidth(ShownColumn, 62);
    layout->addWidget(m_tree);
    setWidget(body);

    connect(m_filter, &QLineEdit::textChanged, this, &AssemblyBrowser::ApplyFilter);
    connect(m_tree, &QTreeWidget::itemClicked, this, &AssemblyBrowser::OnClicked);
    // itemChanged comes for changes made in code as well as for the user's ticks; OnChanged tells
    // them apart by m_updating.
    connect(m_tree, &QTreeWidget::itemChanged, this, &AssemblyBrowser::OnChanged);
    connect(&m_interaction, &ViewInteraction::SelectionChanged, this, &AssemblyBrowser::UpdateMarks);
    connect(&m_interaction, &ViewInteraction::Redrawn, this, &AssemblyBrowser::ScheduleRefresh);
    connect(&m_interaction, &ViewInteraction::WaitingChanged, this, &AssemblyBrowser::ScheduleRefresh);
    setMinimumWidth(280); // room for part names beside the kind and the tick
    // Nothing is built yet, so m_builtFor is null and this first call always goes through Rebuild.
    // It needs the filter box and the tree, so it comes last.
    Refresh();
}

void AssemblyBrowser::ScheduleRefresh()
{
    // A burst of redraws (a module's refreshes) builds the rows once, when the burst is over.
    if (m_refreshQueued)
        return;
    // Further signals return early until the timer fires. With zero delay it fires once control is
    // back in the event loop, and with this object as its context it does not fire after the
    // browser is gone.
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a signal arriving meanwhile can queue the next one.
        // Inside a dynamic loop the refresh is dropped, not put off: a later signal has to queue
        // another.
        m_refreshQueued = false;
        if (!m_host.InDynamicLoop())
            Refresh();
    });
}

void AssemblyBrowser::Refresh()
{
    const Drawing& d = m_host.GetDrawing();
    // The cheap test first: another drawing, another count or another number of top assemblies
    // means a rebuild without looking at the entities.
    bool same = m_builtFor == &d && m_builtCount == d.Count() && m_builtAssemblies == d.Assemblies().size();
    if (same && m_builtGeneration != d.HandleGeneration()) {
        // Handles changed (a replacement, an undo): rows are by serial; rebuild only if the set of
        // entities is another.
        size_t shown = 0;
        // Counts the entities that should have a row and stops at the first one without.
        for (const auto& [serial, e] : d.Entities())
            if (e.type != type::EmbeddedFile && !(shown++, m_rows.count(serial))) {
                same = false;
                break;
            }
        // Catches the opposite case, rows whose entity has gone. With rows for 5, 6 and 7 and
        // entities 5 and 6, each entity has its row, but 2 is not 3, so the rows are built again.
        same = same && shown == m_rows.size();
    }
    if (!same)
        Rebuild();
    // Stored on both paths, since Rebuild does not set it; otherwise a changed generation would
    // bring the walk over all entities at each refresh.
    m_builtGeneration = d.HandleGeneration();
    UpdateMarks();
}

// Makes the row of one entity under the given parent, or at the top level when that is null.
// Returns null when no row was made. The tree owns the row; m_rows only points to it.
QTreeWidgetItem* AssemblyBrowser::AddEntityRow(QTreeWidgetItem* parent, uint64_t serial)
{
    const Entity* e = m_host.GetDrawing().FindSerial(serial);
    // Refusing a serial that already has a row is what lets Rebuild offer all entities after the
    // tree is filled: only those left over get a top-level row. A body listed in two assemblies
    // appears under the first one reached.
    if (!e || e->type == type::EmbeddedFile || m_rows.count(serial))
        return nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(NameColumn, EntityName(*e));
    item->setToolTip(NameColumn, item->text(NameColumn));
    item->setText(KindColumn, QString::fromStdString(TypeName(e->type)));
    // The serial is kept rather than the handle, because a replacement or an undo changes handles
    // while the row stays.
    item->setData(NameColumn, SerialRole, QVariant::fromValue<qulonglong>(serial));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ShownColumn, e->visible ? Qt::Checked : Qt::Unchecked);
    m_rows[serial] = item;
    return item;
}

// Adds an assembly's row and, depth first, everything below it: sub-assemblies come before the
// assembly's own bodies. Assembly rows carry no serial and are not in m_rows, so the code that
// walks entities passes them over.
void AssemblyBrowser::AddNode(QTreeWidgetItem* parent, const AssemblyNode& node,
                              std::vector<uint64_t>& placed)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(NameColumn, QString::fromLatin1(node.name.c_str()));
    item->setToolTip(NameColumn, item->text(NameColumn));
    item->setText(KindColumn, tr("assembly"));
    item->setData(NameColumn, AssemblyRole, true);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ShownColumn, Qt::Checked);
    QFont bold = item->font(NameColumn);
    bold.setBold(true);
    item->setFont(NameColumn, bold);
    for (const AssemblyNode& child : node.children)
        AddNode(item, child, placed);
    for (uint64_t serial : node.bodies)
        if (AddEntityRow(item, serial))
            placed.push_back(serial);
}

// Throws all rows away and builds them from the drawing, tree first, then the entities no assembly
// holds. It leaves the marks to UpdateMarks, which Refresh calls next.
void AssemblyBrowser::Rebuild()
{
    // Setting texts and ticks below makes the tree report changes; without this flag OnChanged
    // would take them for the user's and write visibility back.
    m_updating = true;
    // Clearing the tree deletes the items, so the map of pointers to them has to be emptied along
    // with it.
    m_tree->clear();
    m_rows.clear();
    const Drawing& d = m_host.GetDrawing();
    std::vector<uint64_t> placed;
    for (const AssemblyNode& node : d.Assemblies())
        AddNode(nullptr, node, placed);
    // Everything not in a tree (a drawing without one: everything), by name.
    for (const auto& [serial, e] : d.Entities())
        AddEntityRow(nullptr, serial);
    // A flat list needs no room for branches.
    m_tree->setRootIsDecorated(!d.Assemblies().empty());
    // Depth 0 opens the top assemblies only, so their direct children show and deeper levels stay
    // closed.
    if (!d.Assemblies().empty())
        m_tree->expandToDepth(0);
    // These three values are what Refresh compares to decide whether the rows still fit.
    m_builtFor = &d;
    m_builtCount = d.Count();
    m_builtAssemblies = d.Assemblies().size();
    m_updating = false;
    // New rows start out visible, so the text already in the filter box has to be applied to them.
    ApplyFilter();
}

QTreeWidgetItem* AssemblyBrowser::RowOf(uint64_t serial) const
{
    auto it = m_rows.find(serial);
    return it == m_rows.end() ? nullptr : it->second;
}

// Walks the tree from the top, handing matches down and results back up. With the filter "bolt",
// an assembly "Frame" holding "Bolt M6" and "Plate" stays visible and opens, "Bolt M6" shows and
// "Plate" is hidden. With "frame", all three show. An empty text shows every row.
void AssemblyBrowser::ApplyFilter()
{
    const QString text = m_filter->text().trimmed();
    // A row shows when its name holds the text, when an assembly above it does, or when a row
    // below it does.
    std::function<bool(QTreeWidgetItem*, bool)> apply = [&](QTreeWidgetItem* item, bool above) {
        bool own = above || text.isEmpty() || item->text(NameColumn).contains(text, Qt::CaseInsensitive);
        bool below = false;
        // The call stands before the || so that each child is visited; the other way round, the
        // first match would leave the later siblings unfiltered.
        for (int i = 0; i < item->childCount(); ++i)
            below = apply(item->child(i), own) || below;
        item->setHidden(!(own || below));
        // Opens the way to a match. Nothing is closed again when the text is cleared.
        if (below && !text.isEmpty())
            item->setExpanded(true);
        return own || below;
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        apply(m_tree->topLevelItem(i), false);
}

// Collects the handles of the row's entity and of all rows below it, in tree order. Rows hidden by
// the filter count too, so an assembly stands for all its bodies whatever is typed. A serial the
// drawing no longer knows is skipped.
std::vector<uint32_t> AssemblyBrowser::HandlesOf(QTreeWidgetItem* item) const
{
    std::vector<uint32_t> handles;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* it) {
        QVariant serial = it->data(NameColumn, SerialRole);
        if (serial.isValid())
            if (const Entity* e = m_host.GetDrawing().FindSerial(serial.toULongLong()))
                handles.push_back(e->handle);
        for (int i = 0; i < it->childCount(); ++i)
            collect(it->child(i));
    };
    collect(item);
    return handles;
}

void AssemblyBrowser::OnClicked(QTreeWidgetItem* item, int column)
{
    // A click on the tick column belongs to OnChanged and must not change the selection too.
    if (column == ShownColumn || m_host.InDynamicLoop())
        return;
    std::vector<uint32_t> handles = HandlesOf(item);
    if (m_interaction.WaitingForEntity()) {
        // An assembly offers its bodies one after another until the waiting pick accepts one. If
        // none fits, the click ends here and does not turn into a selection.
        for (uint32_t h : handles)
            if (m_interaction.AnswerPick(h))
                return;
        return;
    }
    // Ctrl is tested first, so Ctrl and Shift together toggle.
    Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    m_interaction.Select(handles, mods & Qt::ControlModifier ? ViewInteraction::Combine::Toggle
                                  : mods & Qt::ShiftModifier ? ViewInteraction::Combine::Add
                                                             : ViewInteraction::Combine::Replace);
}

// Carries a tick set by the user to the row, all rows below it and their entities. The view is
// told once at the end, so an assembly of 40 bodies causes one redraw signal and not 40.
void AssemblyBrowser::OnChanged(QTreeWidgetItem* item, int column)
{
    if (m_updating || column != ShownColumn)
        return;
    const bool shown = item->checkState(ShownColumn) == Qt::Checked;
    Drawing& d = m_host.GetDrawing();
    // Each setCheckState below reports a change again; the flag keeps that from starting this
    // method anew for every child.
    m_updating = true;
    std::function<void(QTreeWidgetItem*)> apply = [&](QTreeWidgetItem* it) {
        it->setCheckState(ShownColumn, shown ? Qt::Checked : Qt::Unchecked);
        QVariant serial = it->data(NameColumn, SerialRole);
        if (serial.isValid())
            if (Entity* e = d.FindSerial(serial.toULongLong()))
                e->visible = shown;
        for (int i = 0; i < it->childCount(); ++i)
            apply(it->child(i));
    };
    apply(item);
    m_updating = false;
    emit VisibilityChanged();
}

// Brings every entity row in line with the drawing and the host: highlight colour, selection and
// tick. It adds and removes no rows, and works out the status text from the same pass over the
// highlight sets.
void AssemblyBrowser::UpdateMarks()
{
    const Drawing& d = m_host.GetDrawing();
    const Palette& palette = m_host.GetPalette();
    // Which colour marks which handle: the latest shown set wins, as in the view. A shown set of
    // one entity is the module's current entity.
    std::map<uint32_t, uint8_t> colourOf;
    // 0 stands for no current entity.
    uint32_t current = 0;
    for (const auto& [id, set] : m_host.HighlightSets()) {
        if (!set.shown)
            continue;
        for (uint32_t h : set.entities)
            colourOf[h] = set.colour;
        if (set.entities.size() == 1)
            current = *set.entities.begin();
    }
    m_updating = true;
    const std::set<uint32_t>& selected = m_interaction.CurrentSelection();
    const QSignalBlocker block(m_tree);
    // The rows to select, as runs of neighbours: one range per run, one call for all of them
    // (row by row, the selection model merges each into all before it).
    QItemSelection rows;
    // Selected rows 2, 3, 4 and 7 under one parent become the ranges 2 to 4 and 7 to 7. The walk
    // goes by serial, not by place in the tree; where the two orders differ, runs are merely
    // shorter and the selection is the same.
    QModelIndex runStart, runEnd;
    auto endRun = [&] {
        // The indexes kept are in the name column; the range reaches to the last column so that
        // the whole row is selected.
        if (runStart.isValid())
            rows.select(runStart, runEnd.siblingAtColumn(ShownColumn));
        runStart = runEnd = QModelIndex();
    };
    for (auto& [serial, item] : m_rows) {
        const Entity* e = d.FindSerial(serial);
        if (!e)
            continue;
        auto it = colourOf.find(e->handle);
        if (it != colourOf.end()) {
            QColor c = PaletteColour(palette.Rgb(it->second));
            // The background is the same colour made translucent, 110 of 255, so that the name
            // stays readable on it.
            item->setBackground(NameColumn, QColor(c.red(), c.green(), c.blue(), 110));
            item->setData(NameColumn, Qt::DecorationRole, c);
        } else if (item->data(NameColumn, Qt::DecorationRole).isValid()) {
            // A decoration is only ever set together with a highlight, so its presence tells that
            // the row was marked. Rows never marked are not touched, which matters with thousands
            // of them.
            item->setBackground(NameColumn, QBrush());
            item->setData(NameColumn, Qt::DecorationRole, QVariant());
        }
        if (selected.count(e->handle)) {
            QModelIndex index = static_cast<RowTree*>(m_tree)->indexFromItem(item);
            if (runEnd.isValid() && index.parent() == runEnd.parent() && index.row() == runEnd.row() + 1) {
                runEnd = index;
            } else {
                endRun();
                runStart = runEnd = index;
            }
        }
        Qt::CheckState shown = e->visible ? Qt::Checked : Qt::Unchecked;
        if (item->checkState(ShownColumn) != shown)
            item->setCheckState(ShownColumn, shown);
    }
    // The last run has no following row to end it. With nothing selected, this does nothing.
    endRun();
    // Replaces the old selection in one step; an empty set of ranges clears it.
    m_tree->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_updating = false;
    QString text;
    if (const Entity* e = current ? d.Find(current) : nullptr)
        text = tr("Current: %1 (%2)").arg(EntityName(*e), QString::fromStdString(TypeName(e->type)));
    // Many redraws leave the current entity as it is; listeners hear only of a real change.
    if (text != m_current) {
        m_current = text;
        emit CurrentEntityChanged(text);
    }
}

} // namespace ostrana
