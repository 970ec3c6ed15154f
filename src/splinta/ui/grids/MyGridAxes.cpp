/*
 * Keeps the axis rows and the set of axes in step: a row's number is the index of its axis in the
 * owner's current variation, so inserting and deleting are done on both. Clicks pass through
 * SideHeadingClick, which moves the current row by way of OnRowChange and then stores a changed
 * cell. Selecting a row highlights its axis and hands it to the entities grid, which in turn finds
 * its axis through the current row kept here. Mouse and edit-start hooks first let the owner stop
 * a run, and do no editing if there was one.
 */
#include "splinta/ui/grids/MyGridAxes.h"

#include "platform/framework/Menu.h"
#include "platform/gridkit/NumberFormat.h"
#include "splinta/engine/AutoPercentages.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/Refresh.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/ui/grids/GridOwner.h"
#include "splinta/ui/grids/MyGridEntities.h"

#include <strings.h>

namespace {

constexpr fw::COLORREF kWhite = 0x00FFFFFF;
constexpr fw::COLORREF kGrey = 0x00C8C8C8;
// A COLORREF holds blue, green and red from the high byte to the low one, so this is red 255 with
// green and blue at 200.
constexpr fw::COLORREF kLightRed = 0x00C8C8FF;

constexpr int kKind = Col(AxisColumn::Kind);
constexpr int kName = Col(AxisColumn::Name);
constexpr int kLength = Col(AxisColumn::Length);
constexpr int kActive = Col(AxisColumn::Active);

} // namespace

// The position of a name is the m_kind value it stands for: InitAxisRow indexes the list with
// m_kind and KindIndex returns the position. Another order here would give stored axes another
// kind. The names are translated once, when the grid is made.
CMyGridAxes::CMyGridAxes(IGridOwner& owner)
    : CUGCtrlEx(AxisGridColumns), m_owner(owner), m_kindNames{Translate("Axis"), Translate("Point"),
                                                              Translate("Fixed"), Translate("Polyline")}
{}

CSetOfAxes& CMyGridAxes::Axes()
{
    return m_owner.Variation().Axes();
}

bool CMyGridAxes::IsAxisRow(int row)
{
    // Row -1 is the heading, and a row number can outlive a set that has shrunk, so both ends are
    // tested before it serves as an index.
    return row >= 0 && row < Axes().GetSize();
}

int CMyGridAxes::KindIndex(const std::string& text) const
{
    for (size_t i = 0; i < m_kindNames.size(); ++i)
        if (strcasecmp(m_kindNames[i].c_str(), text.c_str()) == 0)
            return int(i);
    // Callers store this -1 as the kind, and InitAxisRow shows an empty kind cell for it.
    return -1;
}

// ---- set-up and filling ----

void CMyGridAxes::OnSetup()
{
    SetUpColumns();
    RedrawAll();
}

void CMyGridAxes::ShowVariation()
{
    FillAxesGrid();
    RedrawAll();
    // Called directly, not through OnRowChange, which would do nothing if row 0 was already
    // current in the variation shown before.
    SelectAxisRow(0);
    AdjustColumnWidths();
}

namespace {

// While it lives, the kit's cursor moves that follow the grid's own change of the row count are no
// choice of an axis: they neither highlight an axis nor fill the entities grid.
class OwnRowCountChange {
public:
    // The destructor sets the flag to false, not to its earlier value, so two of these must not be
    // nested on the same flag.
    explicit OwnRowCountChange(bool& flag) : m_flag(flag) { m_flag = true; }
    ~OwnRowCountChange() { m_flag = false; }
    OwnRowCountChange(const OwnRowCountChange&) = delete;
    OwnRowCountChange& operator=(const OwnRowCountChange&) = delete;

private:
    bool& m_flag;
};

} // namespace

void CMyGridAxes::FillAxesGrid()
{
    CSetOfAxes& axes = Axes();
    {
        // The owner makes row 0 current next.
        OwnRowCountChange quiet(m_refilling);
        SetNumberRows(axes.GetSize());
    }
    for (int i = 0; i < axes.GetSize(); ++i) {
        QuickSetCellType(-1, i, ug::UGCT_NORMAL); // fresh rows carry no marker
        InitAxisRow(i, &axes[i]);
    }
}

void CMyGridAxes::InitAxisRow(int row, const CExplodeAxis* axis)
{
    // The drop list takes its choices as one label text with a line for each, untranslated
    // "Axis\nPoint\nFixed\nPolyline\n".
    std::string choices;
    for (const std::string& name : m_kindNames)
        choices += name + "\n";
    // Each cell is reset before the values go in, so a row can be set up again without keeping
    // anything of its former axis.
    for (const ColumnAdjustData_t& column : m_columns) {
        const int c = column.index;
        QuickSetCellType(c, row, AxisGridColumns[size_t(c)].cellType);
        if (c == kActive)
            QuickSetCellTypeEx(c, row, ug::UGCT_CHECKBOXFLAT);
        QuickSetText(c, row, "");
        if (c == kKind)
            QuickSetLabelText(c, row, choices);
    }
    QuickSetBool(kActive, row, true);
    if (axis != nullptr) {
        QuickSetText(kName, row, axis->m_name);
        QuickSetNumber(kLength, row, axis->m_length);
        QuickSetBool(kActive, row, axis->m_active);
        // The kind may lie outside the names, for instance -1 from KindIndex; the cell then stays
        // empty and the list is not indexed.
        const bool known = axis->m_kind >= 0 && axis->m_kind < int(m_kindNames.size());
        QuickSetText(kKind, row, known ? m_kindNames[size_t(axis->m_kind)] : std::string());
        UpdateAxisRowColours(row);
    }
    RedrawRow(row);
    AdjustColumnWidths();
}

void CMyGridAxes::UpdateAxisRowColours(int row)
{
    if (row < 0)
        return;
    const CExplodeAxis& axis = Axes()[row];
    // The length of a fixed or polyline axis cannot be typed in: its cell turns grey and
    // read-only. Any change of kind has to come back here, or the lock would still follow the old
    // kind.
    const bool lengthLocked = axis.m_kind == KIND_FIXED || axis.m_kind == KIND_POLYLINE;
    QuickSetBackColor(kLength, row, lengthLocked ? kGrey : kWhite);
    QuickSetReadOnly(kLength, row, lengthLocked);
    // Light red marks a polyline axis that has no path yet. SelectPolyline sets m_pathId and calls
    // this method again, which turns the cell white.
    QuickSetBackColor(kName, row, axis.m_kind == KIND_POLYLINE && axis.m_pathId == 0 ? kLightRed : kWhite);
    RedrawCell(kLength, row);
    RedrawCell(kName, row);
}

void CMyGridAxes::SelectAxisRow(int row)
{
    // Set before the entities grid is filled: ShowAxisEntities ends in that grid's OnRowChange,
    // which looks up the axis through CurrentRow().
    m_currentRow = row;
    if (row < 0)
        return;
    ShowRowMarker(row);
    CExplodeAxis& axis = Axes()[row];
    // The axis colour goes on first; ShowAxisEntities then highlights the entity of its row 0 in
    // the entity colour.
    axis.HighlightEntities(m_owner.AxisHighlightColour());
    CMyGridEntities& entities = m_owner.EntitiesGrid();
    entities.ShowAxisEntities(axis);
    entities.RedrawAll();
}

// The row stays in m_currentRow so that the caller can change the axis and give the returned row
// to SelectAxisRow, as CMyGridEntities::DeleteEntity does. There is no upper range test, so call
// it while the axis still exists.
int CMyGridAxes::DeselectAxis()
{
    if (m_currentRow >= 0) {
        Axes()[m_currentRow].ClearHighlights();
        QuickSetCellType(-1, m_currentRow, ug::UGCT_NORMAL);
        RedrawCell(-1, m_currentRow);
    }
    m_owner.EntitiesGrid().ClearAllRowMarkers();
    return m_currentRow;
}

// ---- hooks ----

void CMyGridAxes::OnRowChange(long, long newRow)
{
    if (m_refilling)
        return;
    if (newRow != m_currentRow) {
        RefreshSuspension refresh;
        // The rows are refilled after a variation operation while the old current row still
        // stands; its highlights went with DeselectAxis before, and it may lie beyond the new axes.
        if (m_currentRow >= 0) {
            if (m_currentRow < Axes().GetSize())
                Axes()[m_currentRow].ClearHighlights();
            CMyGridEntities& entities = m_owner.EntitiesGrid();
            // The entities grid gives up its current row before its rows go, so that it keeps no
            // index into rows that are no longer there.
            entities.ForgetCurrentRow();
            QuickSetCellType(-1, m_currentRow, ug::UGCT_NORMAL);
            RedrawCell(-1, m_currentRow);
            entities.SetNumberRows(0);
        }
        // With -1 set first, a new row outside the axes, such as the -1 that DeleteAxis passes,
        // leaves no axis current.
        m_currentRow = -1;
        if (newRow >= 0 && newRow < Axes().GetSize())
            SelectAxisRow(int(newRow));
    }
    m_owner.UpdateControls();
}

void CMyGridAxes::OnLClicked(int col, long row, int updn, const fw::CRect* rect, const fw::CPoint* point,
                             bool processed)
{
    // During a run the click only stops it: a toggled box would show what was never stored.
    if (m_owner.StopRunIfRunning()) {
        if (processed)
            ShowStoredCheck(row);
        return;
    }
    OnSH_LClicked(col, row, updn, rect, point, processed);
}

void CMyGridAxes::ShowStoredCheck(long row)
{
    if (!IsAxisRow(int(row)))
        return;
    QuickSetBool(kActive, row, Axes()[int(row)].m_active);
    RedrawCell(kActive, row);
}

void CMyGridAxes::OnSH_LClicked(int col, long row, int updn, const fw::CRect*, const fw::CPoint*, bool)
{
    // Asked here too, since a click on a row heading does not come through OnLClicked.
    if (m_owner.StopRunIfRunning())
        return;
    RefreshSuspension refresh;
    if (updn == ug::UG_BUTTONUP)
        SideHeadingClick(col, row);
}

// Makes the row current, then stores what the kit has already changed in the cell by reading it
// back. A col of -1 only moves the current row, and a row of -1 leaves no axis current; the insert
// and delete commands use both.
void CMyGridAxes::SideHeadingClick(int col, long row)
{
    OnRowChange(m_currentRow, row);
    if (!IsAxisRow(int(row)))
        return;
    CExplodeAxis& axis = Axes()[int(row)];
    if (col == kActive) {
        axis.m_active = QuickGetBool(kActive, row);
        m_owner.MarkModified();
    } else if (col == kKind) {
        axis.m_kind = KindIndex(QuickGetText(kKind, row));
        m_owner.MarkModified();
    }
}

void CMyGridAxes::OnDClicked(int col, long row, const fw::CRect*, const fw::CPoint*, bool)
{
    if (m_owner.StopRunIfRunning())
        return;
    if ((col == kName || col == kLength) && row >= 0)
        StartEdit(); // refused by the kit for a read-only "Length"
}

bool CMyGridAxes::OnEditStart(int col, long row)
{
    if (m_owner.StopRunIfRunning())
        return false;
    return (col == kName || col == kLength) && IsAxisRow(int(row));
}

bool CMyGridAxes::OnEditFinish(int col, long row, const std::string& text, bool cancelled)
{
    if (cancelled || row < 0)
        return false;
    m_owner.MarkModified();
    CExplodeAxis& axis = Axes()[int(row)];
    if (col == kLength) {
        const double value = ug::ReadNumber(text);
        // A length of 0 or below is refused and the axis keeps its old one.
        if (value <= 0.0)
            return false;
        axis.m_length = value;
        return true;
    }
    if (col == kName) {
        axis.m_name = text;
        return true;
    }
    return false;
}

bool CMyGridAxes::OnCellTypeNotify(long typeId, int col, long row, long msg, long)
{
    if (m_owner.StopRunIfRunning())
        return true;
    // Only the notification after the selection is used, because the new kind is read back from
    // the cell's text.
    if (typeId == ug::UGCT_DROPLIST && msg == ug::UGCT_DROPLISTPOSTSELECT && IsAxisRow(int(row))) {
        Axes()[int(row)].m_kind = KindIndex(QuickGetText(col, row));
        // The kind decides whether the length is locked and whether a path is wanted.
        UpdateAxisRowColours(int(row));
        m_owner.MarkModified();
    }
    return true;
}

void CMyGridAxes::OnRClicked(int col, long row, int updn, const fw::CRect*, const fw::CPoint* point, bool)
{
    if (m_owner.StopRunIfRunning())
        return;
    if (!MenuRequested(col, row, updn))
        return;
    {
        // The block ends the suspension before the menu is built and tracked.
        RefreshSuspension refresh;
        SideHeadingClick(col, row);
    }
    fw::CMenu menu;
    menu.CreatePopupMenu();
    if (row < 0) {
        menu.AppendMenu(fw::MF_STRING, ID_AXIS_INSERT, Translate("Add row"));
        menu.AppendMenu(fw::MF_STRING, ID_AXIS_EXPLODE_AUTOMATICALLY, Translate("Explode automatically..."));
    } else {
        const CExplodeAxis& axis = Axes()[int(row)];
        // A fixed axis gets neither geometry nor percentage commands; its entities have target
        // positions instead.
        if (axis.m_kind != KIND_FIXED) {
            if (axis.m_kind == KIND_POLYLINE)
                menu.AppendMenu(fw::MF_STRING, ID_AXIS_SELECT_POLYLINE, Translate("Select polyline"));
            else
                menu.AppendMenu(fw::MF_STRING, ID_AXIS_GEOMETRY, Translate("Define geometry"));
            // With a single entity there is no order to sort and nothing to spread percentages
            // over.
            if (axis.m_entities.GetSize() > 1) {
                menu.AppendMenu(fw::MF_STRING, ID_AXIS_ASSIGN_PERCENTAGES,
                                Translate("Automatically assign percentages (in list on right)"));
                menu.AppendMenu(fw::MF_STRING, ID_AXIS_SORT,
                                Translate("Sort elements by percentages (in list on right)"));
            }
        }
        // The whole variation from the geometry, beside the percentages of one axis.
        menu.AppendMenu(fw::MF_STRING, ID_AXIS_EXPLODE_AUTOMATICALLY, Translate("Explode automatically..."));
        menu.AppendMenu(fw::MF_STRING, ID_AXIS_INSERT, Translate("Insert row"));
        // DeleteAxis does not test m_standard itself, so leaving the item out here is what keeps a
        // standard axis from being deleted.
        if (!axis.m_standard)
            menu.AppendMenu(fw::MF_STRING, ID_AXIS_DELETE, Translate("Delete row"));
    }
    if (point != nullptr)
        TrackMenuAt(menu, *point);
    menu.DestroyMenu();
}

// ---- commands ----

bool CMyGridAxes::OnCommand(int id)
{
    RefreshSuspension refresh;
    switch (id) {
    case ID_AXIS_GEOMETRY:
        DefineGeometry();
        return true;
    case ID_AXIS_DELETE:
        DeleteAxis();
        return true;
    case ID_AXIS_INSERT:
        InsertAxis();
        return true;
    case ID_AXIS_SELECT_POLYLINE:
        SelectPolyline();
        return true;
    case ID_AXIS_ASSIGN_PERCENTAGES:
        m_owner.EntitiesGrid().AssignPercentagesCommand();
        return true;
    case ID_AXIS_EXPLODE_AUTOMATICALLY:
        m_owner.ExplodeAutomatically();
        return true;
    case ID_AXIS_SORT:
        if (IsAxisRow(m_currentRow)) {
            CExplodeAxis& axis = Axes()[m_currentRow];
            SortByPercentage(axis);
            m_owner.MarkModified(); // the order is stored too
            // Sorting changes which entity a row number means, so the rows are filled again.
            m_owner.EntitiesGrid().ShowAxisEntities(axis);
        }
        return true;
    default:
        return CUGCtrlEx::OnCommand(id);
    }
}

void CMyGridAxes::DefineGeometry()
{
    if (!IsAxisRow(m_menuRow))
        return;
    CExplodeAxis& axis = Axes()[m_menuRow];
    // The first argument is false for a point axis, whose vector is a centre, and true for the
    // others, where it is a direction.
    if (m_owner.EditPointData(axis.m_kind != KIND_POINT, axis.m_vector.m_x, axis.m_vector.m_y,
                              axis.m_vector.m_z)) {
        m_owner.MarkModified();
        RefreshDisplay();
    }
}

void CMyGridAxes::DeleteAxis()
{
    if (!IsAxisRow(m_menuRow))
        return;
    const int row = m_menuRow;
    // No axis may stay current across the deletion. This runs while rows and axes still match, so
    // the highlight is cleared on the right axis.
    SideHeadingClick(-1, -1);
    {
        // Deleting the last row moves the kit's cursor up; no axis is current afterwards.
        OwnRowCountChange quiet(m_refilling);
        DeleteRow(row);
    }
    // The axis goes at the same index as its row; otherwise each row below would show one axis and
    // edit another.
    Axes().RemoveAt(row);
    RedrawAll();
    m_owner.MarkModified();
    AdjustComponentSizes();
    AdjustColumnWidths();
    RedrawAll();
}

void CMyGridAxes::InsertAxis()
{
    // A menu row of -1, the heading, passes this test and leads to AppendAxis below.
    if (m_menuRow >= Axes().GetSize())
        return;
    m_owner.MarkModified();
    SideHeadingClick(-1, -1);
    if (m_menuRow < 0) {
        AppendAxis();
        return;
    }
    // The new axis takes the index of the menu row and the old one moves down: inserting at row 2
    // makes the former axis 2 axis 3.
    const int row = m_menuRow;
    InsertRow(row);
    Axes().InsertAt(row, CExplodeAxis());
    InitAxisRow(row, &Axes()[row]);
    SideHeadingClick(-1, row);
}

void CMyGridAxes::AppendAxis()
{
    // Read before the row is added, the count is the index of the new row and axis: with 3 axes it
    // is 3.
    const int row = int(GetNumberRows());
    AppendRow();
    Axes().Add(CExplodeAxis());
    InitAxisRow(row, &Axes()[row]);
    SideHeadingClick(-1, row);
    m_owner.MarkModified();
}

void CMyGridAxes::SelectPolyline()
{
    if (!IsAxisRow(m_currentRow))
        return;
    // The dialog is out of the way while the user picks in the drawing, and comes back whether or
    // not something was picked.
    m_owner.ShowDialogWindow(false);
    uint8_t scratch[64] = {};
    _entity record{};
    if (PickEntity(kPolylineMaskLow, kPolylineMaskHigh, scratch, &record) != 0) {
        CExplodeAxis& axis = Axes()[m_currentRow];
        axis.m_pathHandle = record.m_handle;
        // The axis keeps both the handle and an element id for the polyline; the id is what
        // UpdateAxisRowColours tests for a missing path.
        axis.m_pathId = static_cast<int32_t>(GetOrCreateElementId(record.m_handle));
        // The path is stored with the axis: without the flag Cancel would drop it.
        m_owner.MarkModified();
        RequestRefresh();
    }
    m_owner.ShowDialogWindow(true);
    UpdateAxisRowColours(m_currentRow);
}

void CMyGridAxes::AddEntitiesToCurrentAxis(int32_t parentId, bool hideUsed)
{
    CSetOfVariants& variants = m_owner.Variation().Variants();
    const int index = m_owner.Variation().Index();
    // Entities need both a current axis and a variation with a valid index; without either nothing
    // is asked or marked as modified.
    if (m_currentRow < 0 || index < 0 || index >= variants.GetSize())
        return;
    CSetOfAxes& axes = Axes();
    axes[m_currentRow].AddSelectedEntities(axes, parentId, hideUsed);
    m_owner.MarkModified();
    axes.ReconnectToDrawing();
}
