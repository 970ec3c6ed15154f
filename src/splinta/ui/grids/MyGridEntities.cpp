/*
 * Shows and edits the entities of the axis that is current in the axes grid, looking that axis up
 * through the other grid's current row instead of keeping it. ShowAxisEntities fills the rows so
 * that row i stands for entity i, which is why sorting and deleting end in a refill. Clicks move
 * the current row through OnRowChange, which highlights the entity, while row commands from the
 * menu work on m_menuRow. Groups live in the entities themselves: a parent has m_groupParent and a
 * colour, and its members hold the parent's element id in m_parentId, with 0 for none.
 */
#include "splinta/ui/grids/MyGridEntities.h"

#include "platform/framework/Menu.h"
#include "platform/framework/MessageBox.h"
#include "platform/gridkit/NumberFormat.h"
#include "splinta/engine/AutoPercentages.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/Refresh.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/ui/grids/GridOwner.h"
#include "splinta/ui/grids/GridText.h"
#include "splinta/ui/grids/MyGridAxes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr fw::COLORREF kWhite = 0x00FFFFFF;
constexpr fw::COLORREF kGrey = 0x00A0A0A0;

constexpr int kValue = Col(EntityColumn::Value);
constexpr int kDynamic = Col(EntityColumn::Dynamic);
constexpr int kBody = Col(EntityColumn::Body);
constexpr int kGroupParent = Col(EntityColumn::GroupParent);
constexpr int kEnabled = Col(EntityColumn::Enabled);
constexpr int kName = Col(EntityColumn::Name);

} // namespace

// The host is asked once, when the grid is made, whether it tells names.
CMyGridEntities::CMyGridEntities(IGridOwner& owner)
    : CUGCtrlEx(EntityGridColumnsShown(HostOffersEntityNames())), m_owner(owner)
{}

bool CMyGridEntities::ShowsNames() const
{
    // The name column is there only if the column list reaches past its index. UpdateNameCell asks
    // this first, so that it does not write to a column the grid lacks.
    return m_columns.size() > size_t(kName);
}

// For callers that can run while no axis is current, such as a click on the column heading.
CExplodeAxis* CMyGridEntities::CurrentAxisOrNull()
{
    const int axis = m_owner.AxesGrid().CurrentRow();
    CSetOfAxes& axes = m_owner.Variation().Axes();
    return axis >= 0 && axis < axes.GetSize() ? &axes[axis] : nullptr;
}

// Tests no range, so an axis must be known to be current, as it is after IsEntityRow has returned
// true. Elsewhere use CurrentAxisOrNull.
CExplodeAxis& CMyGridEntities::CurrentAxis()
{
    return m_owner.Variation().Axes()[m_owner.AxesGrid().CurrentRow()];
}

bool CMyGridEntities::IsEntityRow(int row)
{
    // Without a current axis no row counts as an entity row, so a true result covers both the axis
    // and the index.
    const CExplodeAxis* axis = CurrentAxisOrNull();
    return axis != nullptr && row >= 0 && row < axis->m_entities.GetSize();
}

// ---- set-up and filling ----

void CMyGridEntities::OnSetup()
{
    SetDefColWidth(86);
    SetUpColumns();
}

void CMyGridEntities::ShowAxisEntities(CExplodeAxis& axis)
{
    // Row -1 is the column heading. Entities of a fixed axis have a target position where those of
    // other axes have a percentage.
    QuickSetText(kValue, -1, Translate(axis.m_kind == KIND_FIXED ? "Position" : "%"));
    const int rows = axis.m_entities.GetSize();
    SetNumberRows(rows);
    // Reset so that OnRowChange below sees a move from -1 to 0. If the old value were still 0, row
    // 0 would get neither marker nor highlight.
    m_currentRow = -1;
    for (int i = 0; i < rows; ++i) {
        // Has to come first: it empties the cells and sets default ticks, which the lines below
        // replace with the entity's values.
        InitEntityRow(i);
        UpdateValueCell(i, axis);
        QuickSetBool(kDynamic, i, axis.m_entities[i].m_dynamic);
        QuickSetBool(kEnabled, i, axis.m_entities[i].m_enabled);
        UpdateRowColours(i, axis);
        UpdateNameCell(i, axis);
    }
    AdjustColumnWidths();
    // For an axis without entities the current row stays -1 and nothing is highlighted.
    if (rows > 0) {
        RedrawAll();
        // Finds the axis through the axes grid and not through the parameter, so the axis passed
        // in must already be the current one there.
        OnRowChange(-1, 0);
        RedrawAll();
    }
}

void CMyGridEntities::InitEntityRow(int row)
{
    for (const ColumnAdjustData_t& column : m_columns) {
        const GridColumnDef& def = EntityGridColumns[size_t(column.index)];
        const int c = column.index;
        QuickSetCellType(c, row, def.cellType);
        // White applies if GetColourRgb sets no other colour.
        uint32_t rgb = kWhite;
        GetColourRgb(def.colourIndex, &rgb);
        QuickSetBackColor(c, row, rgb);
        QuickSetReadOnly(c, row, def.readOnly);
        QuickSetCellTypeEx(c, row, c == kDynamic || c == kEnabled ? ug::UGCT_CHECKBOXFLAT : 0);
        QuickSetText(c, row, "");
    }
    QuickSetBool(kEnabled, row, true);
    QuickSetBool(kDynamic, row, true);
    // Removes a current-row marker left from the row's earlier use.
    QuickSetCellType(-1, row, ug::UGCT_NORMAL);
}

void CMyGridEntities::UpdateValueCell(int row, const CExplodeAxis& axis)
{
    const CExplodingEntity& e = axis.m_entities[row];
    // Membership is tested before the type, since a group member shows its parent and not a value
    // of its own. Rows are shown counting from 1, so a parent at index 2 gives "Parallel with 3".
    if (e.m_parentId != 0) {
        QuickSetText(kValue, row, FillNumber(Translate("Parallel with %d"), axis.FindById(e.m_parentId) + 1));
    } else if (e.m_entityType == kBodyType) {
        if (axis.m_kind != KIND_FIXED) {
            QuickSetNumber(kValue, row, e.m_percentage);
        } else {
            char text[128];
            // Two decimals, each number padded to five places: 1, 20.5 and 300 give "
            // 1.00/20.50/300.00". A text too long for the buffer is cut, not overrun.
            std::snprintf(text, sizeof text, "%5.2lf/%5.2lf/%5.2lf", e.m_targetPos.m_x, e.m_targetPos.m_y,
                          e.m_targetPos.m_z);
            QuickSetText(kValue, row, text);
        }
    } else {
        QuickSetText(kValue, row, Translate("2D entity"));
    }
    RedrawCell(kValue, row);
}

void CMyGridEntities::UpdateNameCell(int row, const CExplodeAxis& axis)
{
    if (!ShowsNames())
        return;
    char name[256];
    const uint32_t handle = axis.m_entities[row].m_handle;
    // The buffer starts out unset, so it is read only after GetEntityName has returned nonzero. A
    // handle of 0 is not asked about and gives an empty cell.
    QuickSetText(kName, row, handle != 0 && GetEntityName(handle, name, sizeof name) != 0 ? name : "");
    RedrawCell(kName, row);
}

void CMyGridEntities::UpdateRowColours(int row, const CExplodeAxis& axis)
{
    const CExplodingEntity& e = axis.m_entities[row];
    fw::COLORREF colour = kWhite;
    if (e.m_parentId != 0) {
        // A member has no colour of its own and borrows its parent's, so the group shows as one.
        // If the parent is not found the cell stays white.
        if (const CExplodingEntity* parent = axis.m_entities.FindEntityById(e.m_parentId))
            colour = parent->m_groupColour;
    } else if (e.m_groupParent) {
        colour = e.m_groupColour;
    }
    QuickSetBackColor(kValue, row, colour);
    // Grey marks the switch of a group member; it is a colour only and does not make the cell
    // read-only.
    QuickSetBackColor(kDynamic, row, e.m_parentId != 0 ? kGrey : kWhite);
    // These two boxes follow from the entity and are set again here; SideHeadingClick stores
    // nothing from them.
    QuickSetBool(kBody, row, e.m_entityType == kBodyType);
    QuickSetBool(kGroupParent, row, e.m_groupParent);
    RedrawRow(row);
}

void CMyGridEntities::HighlightCurrentEntity()
{
    if (m_currentRow < 0)
        return;
    CExplodeAxis& axis = CurrentAxis();
    axis.HighlightEntity(axis.m_entities[m_currentRow].m_handle, m_owner.EntityHighlightColour());
}

void CMyGridEntities::ClearAllRowMarkers()
{
    // Resets the markers only; m_currentRow keeps its value.
    for (long r = 0; r < GetNumberRows(); ++r)
        QuickSetCellType(-1, r, ug::UGCT_NORMAL);
    RedrawAll();
}

namespace {

// The names come in entity order with duplicates kept, so AddToGroup can detect a rename by
// comparing the list from before the dialog with the one after it.
std::vector<std::string> GroupNames(const CExplodeAxis& axis)
{
    std::vector<std::string> names;
    for (const CExplodingEntity& e : axis.m_entities)
        if (e.m_groupParent)
            names.push_back(e.m_groupName);
    return names;
}

} // namespace

// ---- hooks ----

void CMyGridEntities::OnRowChange(long, long newRow)
{
    if (m_owner.StopRunIfRunning())
        return;
    {
        RefreshSuspension refresh;
        // The old marker has to go before m_currentRow is overwritten, since that is the only
        // record of which row carries it.
        if (newRow != m_currentRow && m_currentRow >= 0)
            QuickSetCellType(-1, m_currentRow, ug::UGCT_NORMAL);
        if (newRow != m_currentRow) {
            m_currentRow = int(newRow);
            if (newRow >= 0) {
                ShowRowMarker(newRow);
                CExplodeAxis& axis = CurrentAxis();
                axis.HighlightEntity(axis.m_entities[int(newRow)].m_handle, m_owner.EntityHighlightColour());
            }
        }
    }
    // Stands outside the block, so the suspension has ended when the controls are updated. They
    // are updated for an unchanged row too.
    m_owner.UpdateControls();
}

void CMyGridEntities::OnLClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                                 bool processed)
{
    // During a run the click only stops it: a toggled box would show what was never stored.
    if (m_owner.StopRunIfRunning()) {
        if (processed)
            ShowStoredChecks(row);
        return;
    }
    OnSH_LClicked(col, row, updn, rect, point, processed);
}

void CMyGridEntities::ShowStoredChecks(long row)
{
    // The click may have been on a heading or with no axis current, where there is no stored state
    // to show.
    if (!IsEntityRow(int(row)))
        return;
    const CExplodingEntity& e = CurrentAxis().m_entities[int(row)];
    QuickSetBool(kEnabled, row, e.m_enabled);
    QuickSetBool(kDynamic, row, e.m_dynamic);
    RedrawRow(row);
}

void CMyGridEntities::OnSH_LClicked(int col, long row, int updn, const fw::CRect*, const fw::CPoint*, bool)
{
    // Only the release of the button acts, so one click stores a switch once.
    if (m_owner.StopRunIfRunning() || updn != ug::UG_BUTTONUP)
        return;
    SideHeadingClick(col, row);
}

void CMyGridEntities::SideHeadingClick(int col, long row)
{
    RefreshSuspension refresh;
    OnRowChange(m_currentRow, row);
    // OnRowChange returns before setting this when it has just stopped a run.
    m_currentRow = int(row);
    if (row < 0)
        return;
    // The kit has already toggled the box, so the cell holds the new state and is copied into the
    // entity.
    if (col == kEnabled) {
        CurrentAxis().m_entities[int(row)].m_enabled = QuickGetBool(kEnabled, row);
        m_owner.MarkModified();
    } else if (col == kDynamic) {
        CurrentAxis().m_entities[int(row)].m_dynamic = QuickGetBool(kDynamic, row);
        m_owner.MarkModified();
    }
}

bool CMyGridEntities::OnEditStart(int col, long row)
{
    if (m_owner.StopRunIfRunning() || col != kValue || !IsEntityRow(int(row)))
        return false;
    const CExplodeAxis& axis = CurrentAxis();
    const CExplodingEntity& e = axis.m_entities[int(row)];
    // Typing is allowed just where UpdateValueCell shows a percentage: not for a group member, a
    // 2D entity or an entity of a fixed axis.
    return e.m_parentId == 0 && e.m_entityType == kBodyType && axis.m_kind != KIND_FIXED;
}

void CMyGridEntities::OnDClicked(int col, long row, const fw::CRect*, const fw::CPoint*, bool)
{
    if (m_owner.StopRunIfRunning() || col != kValue || row < 0)
        return;
    CExplodeAxis& axis = CurrentAxis();
    CExplodingEntity& e = axis.m_entities[int(row)];
    if (e.m_parentId != 0 || e.m_entityType != kBodyType)
        return;
    // A fixed axis has no percentage to type; its target position is edited in the owner's dialog,
    // and the false says that it is a point and not a direction.
    if (axis.m_kind == KIND_FIXED) {
        if (m_owner.EditPointData(false, e.m_targetPos.m_x, e.m_targetPos.m_y, e.m_targetPos.m_z)) {
            m_owner.MarkModified();
            UpdateValueCell(int(row), axis);
        }
        return;
    }
    // The clicked cell, also when the command comes from the menu of a row the cursor is not on.
    GotoCell(kValue, row);
    StartEdit();
}

bool CMyGridEntities::OnEditFinish(int col, long row, const std::string& text, bool cancelled)
{
    if (col != kValue || row < 0 || cancelled)
        return false;
    const double value = ug::ReadNumber(text);
    // 0 passes and there is no upper limit: 150 is stored, while -5 brings the message and leaves
    // the old percentage.
    if (value >= 0.0) {
        CurrentAxis().m_entities[int(row)].m_percentage = value;
        m_owner.MarkModified();
        return true;
    }
    fw::AfxMessageBox(Translate("Percentage must be a positive value"), fw::MB_OK);
    return false;
}

void CMyGridEntities::OnRClicked(int col, long row, int updn, const fw::CRect*, const fw::CPoint* point, bool)
{
    if (m_owner.StopRunIfRunning())
        return;
    if (!MenuRequested(col, row, updn))
        return;
    RefreshSuspension refresh;
    SideHeadingClick(col, row);
    CExplodeAxis* axis = CurrentAxisOrNull();
    // The test has to come before the menu is built, since its items depend on the axis kind and
    // on the entity.
    if (axis == nullptr)
        return; // no axis current: nothing to offer
    fw::CMenu menu;
    menu.CreatePopupMenu();
    if (row < 0) {
        if (axis->m_kind != KIND_FIXED)
            menu.AppendMenu(fw::MF_STRING, ID_ENTITY_ASSIGN_PERCENTAGES,
                            Translate("Automatically assign percentages"));
    } else {
        const CExplodingEntity& e = axis->m_entities[int(row)];
        menu.AppendMenu(fw::MF_STRING, ID_ENTITY_DELETE, Translate("Delete row"));
        // A parent can be turned back into a plain entity, and a body outside any group can become
        // a parent. A member or a 2D entity is offered neither.
        if (e.m_groupParent)
            menu.AppendMenu(fw::MF_STRING, ID_ENTITY_NOT_PARENT, Translate("Set as not a group parent"));
        else if (e.m_parentId == 0 && e.m_entityType == kBodyType)
            menu.AppendMenu(fw::MF_STRING, ID_ENTITY_SET_PARENT, Translate("Set as group parent"));
        // Groups do not nest: a parent is not offered a place in another group until it has
        // stopped being one.
        if (e.m_parentId != 0)
            menu.AppendMenu(fw::MF_STRING, ID_ENTITY_REMOVE_FROM_GROUP, Translate("Remove from group"));
        else if (!e.m_groupParent)
            menu.AppendMenu(fw::MF_STRING, ID_ENTITY_ADD_TO_GROUP, Translate("Add to group"));
        if (axis->m_kind == KIND_FIXED)
            menu.AppendMenu(fw::MF_STRING, ID_ENTITY_GEOMETRY, Translate("Enter geometry"));
    }
    // The menu is empty after a click on the heading of a fixed axis, and is then not shown.
    if (menu.GetMenuItemCount() > 0 && point != nullptr)
        TrackMenuAt(menu, *point);
    menu.DestroyMenu();
}

void CMyGridEntities::OnTH_LClicked(int col, long, int updn, const fw::CRect*, const fw::CPoint*, bool)
{
    if (m_owner.StopRunIfRunning())
        return;
    if (updn == ug::UG_BUTTONUP && col == kValue)
        SortCommand();
}

void CMyGridEntities::OnTH_RClicked(int col, long, int updn, const fw::CRect*, const fw::CPoint* point, bool)
{
    if (m_owner.StopRunIfRunning() || updn != ug::UG_BUTTONUP || col != kValue || point == nullptr)
        return;
    if (CurrentAxisOrNull() == nullptr)
        return;
    fw::CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(fw::MF_STRING, ID_ENTITY_SORT, Translate("Sort elements by percentages"));
    menu.AppendMenu(fw::MF_STRING, ID_ENTITY_ASSIGN_PERCENTAGES,
                    Translate("Automatically assign percentages"));
    TrackMenuAt(menu, *point);
    menu.DestroyMenu();
}

// ---- commands ----

bool CMyGridEntities::OnCommand(int id)
{
    RefreshSuspension refresh;
    switch (id) {
    case ID_ENTITY_DELETE:
        DeleteEntity();
        return true;
    case ID_ENTITY_GEOMETRY:
        // OnDClicked tests only for a negative row, so the upper end is checked here. It ignores
        // the rectangle and point, hence the null pointers.
        if (IsEntityRow(m_menuRow))
            OnDClicked(kValue, m_menuRow, nullptr, nullptr, false);
        return true;
    case ID_ENTITY_SET_PARENT:
        SetAsGroupParent();
        return true;
    case ID_ENTITY_ADD_TO_GROUP:
        AddToGroup();
        return true;
    case ID_ENTITY_REMOVE_FROM_GROUP:
        RemoveFromGroup();
        return true;
    case ID_ENTITY_NOT_PARENT:
        SetAsNotGroupParent();
        return true;
    case ID_ENTITY_ASSIGN_PERCENTAGES:
        AssignPercentagesCommand();
        return true;
    case ID_ENTITY_SORT:
        SortCommand();
        return true;
    default:
        return CUGCtrlEx::OnCommand(id);
    }
}

// Run before a parent is deleted or stops being one, or its members would refer to a parent that
// is gone. Each freed row loses the group colour and shows its own value again in place of
// "Parallel with".
void CMyGridEntities::ReleaseGroupMembers(CExplodeAxis& axis, int32_t parentId)
{
    for (int i = 0; i < axis.m_entities.GetSize(); ++i) {
        if (axis.m_entities[i].m_parentId != parentId)
            continue;
        axis.m_entities[i].m_parentId = 0;
        UpdateRowColours(i, axis);
        UpdateValueCell(i, axis);
    }
}

void CMyGridEntities::DeleteEntity()
{
    if (!IsEntityRow(m_menuRow))
        return;
    const int row = m_menuRow;
    // The parent's element id has to be read while the entity is still in the set. For an entity
    // without members this changes nothing.
    ReleaseGroupMembers(CurrentAxis(), CurrentAxis().m_entities[row].ElementId());
    SideHeadingClick(-1, -1);
    // The highlight is cleared while the entity still belongs to the axis, so it is covered as
    // well. The returned row serves to select the same axis again below.
    const int axisRow = m_owner.AxesGrid().DeselectAxis();
    DeleteRow(row);
    m_owner.Variation().Axes()[axisRow].RemoveAt(row);
    // Fills all rows again, because "Parallel with" numbers can shift: with the parent shown as 4,
    // deleting row 2 makes it 3.
    m_owner.AxesGrid().SelectAxisRow(axisRow);
    RedrawAll();
    m_owner.MarkModified();
    m_owner.UpdateControls();
}

void CMyGridEntities::SetAsGroupParent()
{
    if (!IsEntityRow(m_menuRow))
        return;
    CExplodeAxis& axis = CurrentAxis();
    CExplodingEntity& e = axis.m_entities[m_menuRow];
    e.m_groupParent = true;
    // A parent cannot be a member as well, so an earlier membership ends here.
    e.m_parentId = 0;
    e.m_groupColour = axis.ChooseGroupColour();
    UpdateRowColours(m_menuRow, axis);
    UpdateValueCell(m_menuRow, axis);
    m_owner.MarkModified();
    m_owner.UpdateControls();
}

void CMyGridEntities::AddToGroup()
{
    if (!IsEntityRow(m_menuRow))
        return;
    CExplodeAxis& axis = CurrentAxis();
    CExplodingEntity& e = axis.m_entities[m_menuRow];
    // Taken before the dialog opens, since the user can rename groups in it.
    const std::vector<std::string> namesBefore = GroupNames(axis);
    // The dialog writes the chosen parent's id into m_parentId, which the row updates below then
    // read.
    const bool chosen = m_owner.SelectGroupParent(axis, e.m_parentId);
    // A group renamed in the list is an edit, also when no parent was chosen in the end.
    if (GroupNames(axis) != namesBefore)
        m_owner.MarkModified();
    if (!chosen)
        return;
    // As a member the entity gives up being a parent, and its colour is cleared because the row
    // now takes the parent's.
    e.m_groupParent = false;
    e.m_groupColour = 0;
    UpdateRowColours(m_menuRow, axis);
    UpdateValueCell(m_menuRow, axis);
    m_owner.MarkModified();
}

void CMyGridEntities::RemoveFromGroup()
{
    if (!IsEntityRow(m_menuRow))
        return;
    CExplodeAxis& axis = CurrentAxis();
    // The stored percentage was not touched by the membership, so UpdateValueCell can show it
    // again for a body.
    axis.m_entities[m_menuRow].m_parentId = 0;
    UpdateRowColours(m_menuRow, axis);
    UpdateValueCell(m_menuRow, axis);
    RedrawAll();
    m_owner.MarkModified();
    m_owner.UpdateControls();
}

void CMyGridEntities::SetAsNotGroupParent()
{
    if (!IsEntityRow(m_menuRow))
        return;
    CExplodeAxis& axis = CurrentAxis();
    CExplodingEntity& e = axis.m_entities[m_menuRow];
    // The members are released first, so none is left parallel with an entity that is no longer a
    // parent.
    ReleaseGroupMembers(axis, e.ElementId());
    e.m_groupParent = false;
    e.m_groupColour = 0;
    UpdateRowColours(m_menuRow, axis);
    UpdateValueCell(m_menuRow, axis);
    m_owner.MarkModified();
    m_owner.UpdateControls();
}

void CMyGridEntities::AssignPercentagesCommand()
{
    CExplodeAxis* axis = CurrentAxisOrNull();
    if (axis == nullptr)
        return;
    RefreshSuspension refresh;
    // On false the command ends with nothing marked as modified and no cell redrawn.
    if (!AssignPercentagesAsked(*axis, m_owner.AssignOptions()))
        return;
    // The new percentages are stored data like any edit: without the flag Cancel would drop them.
    m_owner.MarkModified();
    // This command can also come from the axes grid's menu, so the loop is bounded by the rows as
    // well as by the entities.
    for (int i = 0; i < axis->m_entities.GetSize() && i < GetNumberRows(); ++i)
        UpdateValueCell(i, *axis);
    RedrawAll();
}

void CMyGridEntities::SortCommand()
{
    CExplodeAxis* axis = CurrentAxisOrNull();
    if (axis == nullptr)
        return;
    RefreshSuspension refresh;
    SortByPercentage(*axis);
    m_owner.MarkModified(); // the order is stored too
    // Row numbers mean other entities after sorting. The refill also makes row 0 current,
    // whichever row was current before.
    ShowAxisEntities(*axis);
}
