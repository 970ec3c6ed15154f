/*
 * Carries out the grid's operations on the cell store in m_data and passes what concerns the
 * screen to the GridView, if there is one. Changes to the row or column count follow one pattern:
 * end an open edit, count a layout change, resize the parallel arrays, lay out again, and only
 * then correct the cursor. Hooks are called once the data already shows the new state. The cell
 * setters change data only; repainting is left to the Redraw methods.
 */
#include "UGCtrl.h"

#include "GridData.h"
#include "GridView.h"

#include "platform/framework/WndImpl.h"

#include <QApplication>

namespace ug {

// The data exists from construction on, so sizes, modes and cells can be set before there is a
// window.
CUGCtrl::CUGCtrl() : m_data(std::make_unique<Data>()) {}

CUGCtrl::~CUGCtrl()
{
    // Detaching comes first: the view must not call hooks on a grid that is being destroyed,
    // neither while it is released nor if someone else owns it and it lives on. The ownership flag
    // is cleared before the release, so nothing later takes the widget for one still owned here.
    if (GridView* v = View()) {
        v->Detach();
        if (GetImpl().ownsWidget) {
            GetImpl().ownsWidget = false;
            fw::ReleaseWidget(v);
        }
    }
}

// The cast is unchecked. It holds because CreateGrid adopts a GridView as this window; any other
// widget adopted for the grid would make it undefined. Callers test for null, the state before a
// window exists.
GridView* CUGCtrl::View() const
{
    return static_cast<GridView*>(fw::WidgetOf(this));
}

// Fails if the grid already has a window or the parent has none.
bool CUGCtrl::CreateGrid(const fw::CRect& rect, fw::CWnd* parent, int id)
{
    QWidget* parentWidget = fw::WidgetOf(parent);
    if (IsWindow() || !parentWidget)
        return false;
    auto* view = new GridView(this, parentWidget);
    view->setObjectName(QString::number(id));
    view->setFont(parentWidget->font());
    view->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    // From here on View() finds the new view. OnSetup must come after this, or the layout and
    // redraw calls made in it would not reach the view.
    fw::AdoptWidget(*this, view, parent);
    view->ApplyScrollModes();
    view->Relayout();
    view->show();
    fw::Dispatch([this] { OnSetup(); });
    return true;
}

// Puts the grid where a dialog's placeholder control stands, with the same geometry and id.
// OnSetup runs inside CreateGrid, so at that time the placeholder still exists and the tab order
// is not yet set.
bool CUGCtrl::AttachGrid(fw::CWnd* dialog, int placeholderId)
{
    fw::CWnd* holder = dialog ? dialog->GetDlgItem(placeholderId) : nullptr;
    QWidget* placeholder = fw::WidgetOf(holder);
    if (!placeholder || IsWindow())
        return false;
    QRect g = placeholder->geometry();
    QWidget* before = placeholder;
    // The grid takes the placeholder's place in the tab order and its id; the placeholder goes.
    dialog->GetImpl().items.erase(placeholderId);
    // Clears the id kept in the object name, so that only the grid carries it once created.
    placeholder->setObjectName(QString());
    // The right edge is left plus width because QRect::right() is one less: for left 10 and width
    // 100 it gives 109, while the grid's rectangle needs 110.
    bool ok =
        CreateGrid({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, dialog, placeholderId);
    if (ok) {
        // Placed right after the placeholder, the grid inherits its position once the placeholder
        // is deleted.
        QWidget::setTabOrder(before, View());
        View()->stackUnder(before);
    }
    delete placeholder;
    return ok;
}

// The kit's operations run the hooks they cause directly: their caller stands inside a
// handler's error boundary, and an error in a hook abandons the caller's whole action.

int CUGCtrl::SetNumberCols(int count)
{
    Data& d = *m_data;
    if (count < 0)
        return UG_ERROR;
    if (count != d.cols) {
        CancelEdit();
        ++d.layoutChanges;
    }
    d.colWidths.resize(size_t(count), d.defColWidth);
    d.top.resize(size_t(count), Data::HeadingCell());
    for (auto& row : d.body)
        row.resize(size_t(count));
    d.cols = count;
    // The column cursor is clamped without OnColChange, unlike the row cursor in SetNumberRows.
    // With no columns left it becomes -1.
    if (d.curCol >= count)
        d.curCol = count - 1;
    AdjustComponentSizes();
    return UG_SUCCESS;
}

int CUGCtrl::GetNumberCols() const
{
    return m_data->cols;
}

// Rows below the new count keep their content. Even an unchanged count cancels an open edit and
// counts as a layout change.
int CUGCtrl::SetNumberRows(long count)
{
    Data& d = *m_data;
    if (count < 0)
        return UG_ERROR;
    // An open editor belongs to a row of the old content; it must not end in the new one.
    CancelEdit();
    ++d.layoutChanges;
    d.body.resize(size_t(count), d.NewRow());
    d.side.resize(size_t(count), Data::HeadingCell());
    d.rows = count;
    AdjustComponentSizes();
    // With the cursor on row 7 and a new count of 5 the hook hears (7, 4); with a count of 0 the
    // new row is -1. The cursor is set before the call, so the hook can ask for the current row.
    if (d.curRow >= count) {
        // The cursor leaves the rows that went away: the grid hears of it like any row change.
        long old = d.curRow;
        d.curRow = count - 1;
        OnRowChange(old, d.curRow);
    }
    RedrawAll();
    return UG_SUCCESS;
}

long CUGCtrl::GetNumberRows() const
{
    return m_data->rows;
}

// A row equal to the row count is allowed and appends. The cursor keeps its number and no hook
// runs: after inserting at 2, a cursor on row 4 stands on what was row 3.
int CUGCtrl::InsertRow(long row)
{
    Data& d = *m_data;
    if (row < 0 || row > d.rows)
        return UG_ERROR;
    CancelEdit();
    ++d.layoutChanges;
    d.body.insert(d.body.begin() + row, d.NewRow());
    d.side.insert(d.side.begin() + row, Data::HeadingCell());
    ++d.rows;
    AdjustComponentSizes();
    return UG_SUCCESS;
}

int CUGCtrl::AppendRow()
{
    return InsertRow(m_data->rows);
}

int CUGCtrl::DeleteRow(long row)
{
    Data& d = *m_data;
    if (row < 0 || row >= d.rows)
        return UG_ERROR;
    CancelEdit();
    ++d.layoutChanges;
    d.body.erase(d.body.begin() + row);
    d.side.erase(d.side.begin() + row);
    --d.rows;
    AdjustComponentSizes();
    // Only a cursor past the new end moves: deleting one of 5 rows with the cursor on 4 gives
    // OnRowChange(4, 3). Otherwise the number stays, and no hook runs even if another row has
    // moved up under it.
    if (d.curRow >= d.rows) {
        long old = d.curRow;
        d.curRow = d.rows - 1;
        OnRowChange(old, d.curRow);
    }
    RedrawAll();
    return UG_SUCCESS;
}

int CUGCtrl::SetColWidth(int col, int width)
{
    Data& d = *m_data;
    // Column -1 is the side heading, here and in GetColWidth.
    if (col == -1)
        return SetSH_Width(width);
    if (col < 0 || col >= d.cols)
        return UG_ERROR;
    d.colWidths[size_t(col)] = std::max(0, width);
    AdjustComponentSizes();
    return UG_SUCCESS;
}

int CUGCtrl::GetColWidth(int col) const
{
    const Data& d = *m_data;
    if (col == -1)
        return d.shWidth;
    return col >= 0 && col < d.cols ? d.colWidths[size_t(col)] : 0;
}

// Affects only columns added later by SetNumberCols; existing ones keep their width.
int CUGCtrl::SetDefColWidth(int width)
{
    m_data->defColWidth = std::max(0, width);
    return UG_SUCCESS;
}

int CUGCtrl::SetDefRowHeight(int height)
{
    if (height < 1)
        return UG_ERROR;
    m_data->rowHeight = height;
    AdjustComponentSizes();
    return UG_SUCCESS;
}

int CUGCtrl::GetRowHeight() const
{
    return m_data->rowHeight;
}

int CUGCtrl::SetSH_Width(int width)
{
    m_data->shWidth = std::max(0, width);
    AdjustComponentSizes();
    return UG_SUCCESS;
}

int CUGCtrl::GetSH_Width() const
{
    return m_data->shWidth;
}

int CUGCtrl::SetTH_Height(int height)
{
    m_data->thHeight = std::max(0, height);
    AdjustComponentSizes();
    return UG_SUCCESS;
}

int CUGCtrl::GetTH_Height() const
{
    return m_data->thHeight;
}

// The mode is stored even without a window; CreateGrid applies it when the view is made.
int CUGCtrl::SetVScrollMode(int mode)
{
    m_data->vMode = mode;
    if (GridView* v = View())
        v->ApplyScrollModes();
    return UG_SUCCESS;
}

int CUGCtrl::SetHScrollMode(int mode)
{
    m_data->hMode = mode;
    if (GridView* v = View())
        v->ApplyScrollModes();
    return UG_SUCCESS;
}

int CUGCtrl::GetVS_Width() const
{
    GridView* v = View();
    return v ? v->VScrollWidth() : 0;
}

void CUGCtrl::AdjustComponentSizes()
{
    if (GridView* v = View())
        v->Relayout();
}

int CUGCtrl::SetUserSizingMode(bool allow)
{
    m_data->userSizing = allow;
    return UG_SUCCESS;
}

int CUGCtrl::EnableHints(bool enable)
{
    m_data->hints = enable;
    return UG_SUCCESS;
}

void CUGCtrl::RedrawAll()
{
    if (GridView* v = View())
        v->update();
}

void CUGCtrl::RedrawRow(long row)
{
    GridView* v = View();
    // Row -1 is the top heading. Only top and height come from the cell rectangle; the update
    // spans the full width of the view.
    if (v && row >= -1 && row < m_data->rows) {
        QRect r = v->CellRect(-1, row);
        v->update(QRect(0, r.top(), v->width(), r.height()));
    }
}

void CUGCtrl::RedrawCell(int col, long row)
{
    GridView* v = View();
    if (v && m_data->Cell(col, row)) {
        v->update(v->CellRect(col, row));
        if (col == -1)
            v->repaint(v->CellRect(col, row)); // the row marker shows at once
    }
}

int CUGCtrl::GetCurrentCol() const
{
    return m_data->curCol;
}

long CUGCtrl::GetCurrentRow() const
{
    return m_data->curRow;
}

// Moves the cursor and tells the hooks, column first, each only if its part changed. The row is
// scrolled into view and the grid repainted even when the cursor already stood there.
int CUGCtrl::GotoCell(int col, long row)
{
    Data& d = *m_data;
    if (col < 0 || col >= d.cols || row < 0 || row >= d.rows)
        return UG_ERROR;
    long oldRow = d.curRow;
    int oldCol = d.curCol;
    // Both parts are set before either hook runs, so OnColChange already sees the new row.
    d.curCol = col;
    d.curRow = row;
    if (oldCol != col)
        OnColChange(oldCol, col);
    if (oldRow != row)
        OnRowChange(oldRow, row);
    if (GridView* v = View()) {
        v->ScrollIntoView(row);
        v->update();
    }
    return UG_SUCCESS;
}

int CUGCtrl::GotoRow(long row)
{
    // The current column may be -1 after the grid had no columns; column 0 is taken then. With
    // still no columns GotoCell refuses.
    return GotoCell(std::max(0, m_data->curCol), row);
}

int CUGCtrl::StartEdit()
{
    GridView* v = View();
    return v && v->StartEdit() ? UG_SUCCESS : UG_ERROR;
}

bool CUGCtrl::IsEditing() const
{
    GridView* v = View();
    return v && v->IsEditing();
}

void CUGCtrl::CancelEdit()
{
    if (GridView* v = View())
        v->CancelEdit();
}

int CUGCtrl::GetCell(int col, long row, CUGCell* cell) const
{
    const CUGCell* c = m_data->Cell(col, row);
    if (!c || !cell)
        return UG_ERROR;
    *cell = *c;
    return UG_SUCCESS;
}

// Replaces the whole cell, look and type included, not just its content.
int CUGCtrl::SetCell(int col, long row, const CUGCell* cell)
{
    CUGCell* c = m_data->Cell(col, row);
    if (!c || !cell)
        return UG_ERROR;
    *c = *cell;
    return UG_SUCCESS;
}

namespace {
// Shared by the quick setters: looks the cell up and runs the change on it, or returns UG_ERROR
// without calling it when there is no such cell.
template <class F> int WithCell(CUGCtrl::Data& d, int col, long row, F&& f)
{
    CUGCell* c = d.Cell(col, row);
    if (!c)
        return UG_ERROR;
    f(*c);
    return UG_SUCCESS;
}
} // namespace

int CUGCtrl::QuickSetText(int col, long row, const std::string& text)
{
    return WithCell(*m_data, col, row, [&](CUGCell& c) { c.SetText(text); });
}

// A missing cell reads as empty text, so the caller cannot tell it from an empty one; the number
// and tick getters likewise give 0 and false.
std::string CUGCtrl::QuickGetText(int col, long row) const
{
    const CUGCell* c = m_data->Cell(col, row);
    return c ? c->GetText() : std::string();
}

int CUGCtrl::QuickSetNumber(int col, long row, double value)
{
    return WithCell(*m_data, col, row, [&](CUGCell& c) { c.SetNumber(value); });
}

double CUGCtrl::QuickGetNumber(int col, long row) const
{
    const CUGCell* c = m_data->Cell(col, row);
    return c ? c->GetNumber() : 0.0;
}

int CUGCtrl::QuickSetBool(int col, long row, bool ticked)
{
    return WithCell(*m_data, col, row, [&](CUGCell& c) { c.SetBool(ticked); });
}

bool CUGCtrl::QuickGetBool(int col, long row) const
{
    const CUGCell* c = m_data->Cell(col, row);
    return c && c->GetBool();
}

int CUGCtrl::QuickSetBackColor(int col, long row, fw::COLORREF colour)
{
    return WithCell(*m_data, col, row, [&](CUGCell& c) { c.SetBackColor(colour); });
}

int CUGCtrl::QuickSetCellType(int col, long row, long type)
{
    return WithCell(*m_data, col, row, [&](CUGCell& c) { c.SetCellType(type); });
}

int CUGCtrl::QuickSetCellTypeEx(int col, long row, long style)
{
    return WithCell(*m_data, col, row, [&](CUGCell& c) { c.SetCellTypeEx(style); });
}

int CUGCtrl::QuickSetReadOnly(int col, long row, bool readOnly)
{
    return WithCell(*m_data, col, row, [&](CUGCell& c) { c.SetReadOnly(readOnly); });
}

int CUGCtrl::QuickSetLabelText(int col, long row, const std::string& choices)
{
    return WithCell(*m_data, col, row, [&](CUGCell& c) { c.SetLabelText(choices); });
}

// Default hooks: notifications do nothing and questions are answered with true, so sizing and
// editing are allowed. Only OnHint answers false and leaves its text untouched.
void CUGCtrl::OnSetup() {}
bool CUGCtrl::OnCanSizeCol(int)
{
    return true;
}
bool CUGCtrl::OnCanSizeTopHdg()
{
    return true;
}
bool CUGCtrl::OnCanSizeSideHdg()
{
    return true;
}
void CUGCtrl::OnRowChange(long, long) {}
void CUGCtrl::OnColChange(int, int) {}
void CUGCtrl::OnLClicked(int, long, int, const fw::CRect*, const fw::CPoint*, bool) {}
void CUGCtrl::OnRClicked(int, long, int, const fw::CRect*, const fw::CPoint*, bool) {}
void CUGCtrl::OnDClicked(int, long, const fw::CRect*, const fw::CPoint*, bool) {}
void CUGCtrl::OnTH_LClicked(int, long, int, const fw::CRect*, const fw::CPoint*, bool) {}
void CUGCtrl::OnTH_RClicked(int, long, int, const fw::CRect*, const fw::CPoint*, bool) {}
void CUGCtrl::OnSH_LClicked(int, long, int, const fw::CRect*, const fw::CPoint*, bool) {}
void CUGCtrl::OnSH_DClicked(int, long, const fw::CRect*, const fw::CPoint*, bool) {}
bool CUGCtrl::OnEditStart(int, long)
{
    return true;
}
bool CUGCtrl::OnEditFinish(int, long, const std::string&, bool)
{
    return true;
}
bool CUGCtrl::OnEditContinue(int, long, int*, long*)
{
    return true;
}
bool CUGCtrl::OnHint(int, long, int, std::string*)
{
    return false;
}
bool CUGCtrl::OnCellTypeNotify(long, int, long, long, long)
{
    return true;
}

} // namespace ug
