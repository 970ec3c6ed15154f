/*
 * Paints a grid's stored cells and turns mouse, keyboard, scroll and tooltip events into moves of
 * the current cell, in-place edits, drop-list choices and size drags. Toolkit events that can
 * reach a hook of the CUGCtrl enter through fw::Dispatch. A hook may change the rows or leave the
 * view without its grid, so m_grid is tested again and cells are looked up afresh after one has
 * run. CellRect and HitTest share one geometry, built from the heading sizes and the scroll bar
 * values, and Relayout must run when sizes change so that the bars fit it.
 */
#include "GridView.h"

#include "GridData.h"
#include "NumberFormat.h"

#include "platform/framework/QtText.h"
#include "platform/framework/WndImpl.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

namespace ug {

using Data = CUGCtrl::Data;
namespace {

QColor ToQColor(fw::COLORREF c)
{
    return QColor(int(fw::GetRValue(c)), int(fw::GetGValue(c)), int(fw::GetBValue(c)));
}

// QRect::right() is the last pixel inside, while the CRect built here has its right and bottom
// edges one past it. A QRect at (20, 20) of 75 by 20 becomes 20, 20, 95, 40.
fw::CRect ToCRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

const QColor kGridLine(192, 192, 192);
// Pixels on either side of a border that still count as grabbing it.
constexpr int kSizingSlop = 3;
constexpr int kDropButtonWidth = 16;

} // namespace

GridView::GridView(CUGCtrl* grid, QWidget* parent)
    : QWidget(parent), m_grid(grid), m_vbar(new QScrollBar(Qt::Vertical, this)),
      m_hbar(new QScrollBar(Qt::Horizontal, this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over a border that can be dragged.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_vbar->hide();
    m_hbar->hide();
    // A change of the bar's value from any source, be it a drag, the wheel, ScrollIntoView or a
    // shrinking range, ends up in Scrolled, and with it any open edit is finished.
    connect(m_vbar, &QScrollBar::valueChanged, this, [this] { fw::Dispatch([this] { Scrolled(); }); });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this] { fw::Dispatch([this] { Scrolled(); }); });
}

void GridView::Scrolled()
{
    // The editor belongs to its cell: scrolling it away ends the edit as leaving it would. An
    // edit the hook refuses to end stays open over its cell, wherever that is now.
    if (IsEditing()) {
        FinishEdit(false, 0);
        if (IsEditing())
            m_editor->setGeometry(CellRect(m_editCol, m_editRow).adjusted(1, 1, -1, -1));
    }
    update();
}

// Needs a non-null m_grid, which callers test first. A reference taken from here must not be used
// after a hook unless m_grid has been tested again.
CUGCtrl::Data& GridView::D() const
{
    return *m_grid->m_data;
}

int GridView::DataLeft() const
{
    return D().shWidth;
}
int GridView::DataTop() const
{
    return D().thHeight;
}
int GridView::DataRight() const
{
    // isVisibleTo asks whether the bar would show along with the view, so the answer is right even
    // while the view itself is still hidden.
    return width() - (m_vbar->isVisibleTo(this) ? m_vbar->width() : 0);
}
int GridView::DataBottom() const
{
    return height() - (m_hbar->isVisibleTo(this) ? m_hbar->height() : 0);
}

// Counts whole rows: 250 pixels of data area at 20 a row give 12. The result is at least 1, so
// page steps and scrolling still advance in a tiny view, and a row height of 0 does not divide by
// zero.
int GridView::VisibleRows() const
{
    int h = DataBottom() - DataTop();
    return std::max(1, h / std::max(1, D().rowHeight));
}

int GridView::VScrollWidth() const
{
    return m_vbar->isVisibleTo(this) ? m_vbar->width() : 0;
}

void GridView::ApplyScrollModes()
{
    if (!m_grid)
        return;
    // With tracking off, the bar reports a new value when the slider is let go, so the cells stay
    // put during the drag.
    m_vbar->setTracking(D().vMode == UG_SCROLLTRACKING);
    m_hbar->setTracking(D().hMode == UG_SCROLLTRACKING);
}

void GridView::Relayout()
{
    if (!m_grid)
        return;
    const Data& d = D();
    const int sbw = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int rowsHeight = int(d.rows) * d.rowHeight;
    const int colsWidth = d.TotalColWidth();
    bool needV = false, needH = false;
    // Each bar takes room from the other's direction; two rounds settle it.
    for (int round = 0; round < 2; ++round) {
        // The second round matters when the horizontal bar causes the vertical one. With 100
        // pixels of rows in 100 of room and 310 of columns in 300, round one finds only needH; a
        // 16-pixel bar then leaves 84 for the rows, so round two sets needV.
        needV = rowsHeight > height() - d.thHeight - (needH ? sbw : 0);
        needH = colsWidth > width() - d.shWidth - (needV ? sbw : 0);
    }
    m_vbar->setVisible(needV);
    m_hbar->setVisible(needH);
    m_vbar->setGeometry(width() - sbw, 0, sbw, height() - (needH ? sbw : 0));
    m_hbar->setGeometry(0, height() - sbw, width() - (needV ? sbw : 0), sbw);
    // VisibleRows and DataRight read the visibility and size of the bars, so this must come after
    // both bars have been shown or hidden and placed.
    const int visible = VisibleRows();
    // The vertical bar counts rows and the horizontal one pixels. 100 rows with 12 visible give
    // the range 0 to 88, so the last position shows the last row at the bottom. A shrinking range
    // can move the value and so run Scrolled from here.
    m_vbar->setRange(0, std::max(0, int(d.rows) - visible));
    m_vbar->setPageStep(visible);
    m_vbar->setSingleStep(1);
    m_hbar->setRange(0, std::max(0, colsWidth - (DataRight() - DataLeft())));
    m_hbar->setPageStep(std::max(1, DataRight() - DataLeft()));
    m_hbar->setSingleStep(20);
    update();
}

// Gives the place in view coordinates without clipping, so a scrolled cell may lie under a heading
// or outside the view. Headings ignore scrolling in their fixed direction. With a 20-pixel side
// heading, 75-pixel columns and the horizontal bar at 30, column 1 starts at 20 - 30 + 75 = 65.
QRect GridView::CellRect(int col, long row) const
{
    const Data& d = D();
    int x, w;
    if (col == -1) {
        x = 0;
        w = d.shWidth;
    } else {
        x = DataLeft() - m_hbar->value();
        for (int c = 0; c < col && c < d.cols; ++c)
            x += d.colWidths[size_t(c)];
        w = col < d.cols ? d.colWidths[size_t(col)] : 0;
    }
    int y, h;
    if (row == -1) {
        y = 0;
        h = d.thHeight;
    } else {
        // The vertical bar holds the index of the first row shown. With it at 5, a 20-pixel
        // heading and 20-pixel rows, row 7 starts at 20 + 2 * 20 = 60.
        y = DataTop() + int(row - m_vbar->value()) * d.rowHeight;
        h = d.rowHeight;
    }
    return QRect(x, y, w, h);
}

GridView::Hit GridView::HitTest(QPoint p) const
{
    Hit hit;
    const Data& d = D();
    // The bars and everything outside the view belong to no cell; such a point returns the hit as
    // it was built.
    if (p.x() >= DataRight() || p.y() >= DataBottom() || p.x() < 0 || p.y() < 0)
        return hit;
    if (p.x() >= DataLeft()) {
        int x = DataLeft() - m_hbar->value();
        for (int c = 0; c < d.cols; ++c) {
            if (p.x() >= x && p.x() < x + d.colWidths[size_t(c)]) {
                hit.col = c;
                break;
            }
            x += d.colWidths[size_t(c)];
        }
    }
    if (p.y() >= DataTop()) {
        // The reverse of CellRect: y 75 with the bar at 5, a 20-pixel heading and 20-pixel rows is
        // 5 + 55 / 20 = row 7. Below the last row the hit has row -1 although its area is still
        // Cell, so callers must test the row too.
        long r = m_vbar->value() + (p.y() - DataTop()) / std::max(1, d.rowHeight);
        hit.row = r < d.rows ? r : -1;
    }
    const bool inSide = p.x() < DataLeft();
    const bool inTop = p.y() < DataTop();
    if (inSide && inTop)
        hit.area = Hit::Corner;
    else if (inTop)
        hit.area = Hit::TopHeading;
    else if (inSide) {
        hit.area = Hit::SideHeading;
        hit.col = -1;
    } else
        hit.area = Hit::Cell;
    return hit;
}

QRect GridView::DropButtonRect(const QRect& cell) const
{
    int w = std::min(kDropButtonWidth, cell.width());
    // QRect::right() is the last pixel inside, hence the + 1. A cell at 100 with width 75 ends at
    // 174, and its button covers 159 to 174.
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

// Scrolls as little as possible. With 12 rows visible from row 0, asking for row 15 sets the bar
// to 4, which shows rows 4 to 15. Moving the bar runs Scrolled, which can finish an open edit.
void GridView::ScrollIntoView(long row)
{
    if (row < 0)
        return;
    int top = m_vbar->value();
    int visible = VisibleRows();
    if (row < top)
        m_vbar->setValue(int(row));
    else if (row >= top + visible)
        m_vbar->setValue(int(row) - visible + 1);
}

void GridView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_grid)
        return;
    const Data& d = D();
    const QFontMetrics fm(font());

    auto drawText = [&](const QRect& r, const QString& text, Qt::Alignment align, int pad = 3) {
        QRect inner = r.adjusted(pad, 0, -pad, 0);
        p.setPen(Qt::black);
        p.drawText(inner, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                   fm.elidedText(text, Qt::ElideRight, inner.width()));
    };
    auto drawHeading = [&](const QRect& r, const CUGCell& cell) {
        p.fillRect(r, ToQColor(cell.GetBackColor()));
        p.setPen(QColor(255, 255, 255));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QColor(160, 160, 160));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        if (cell.GetCellType() == UGCT_ARROW) {
            // The row marker: a small solid triangle pointing right.
            int s = std::max(3, std::min(r.width(), r.height()) / 4);
            QPoint c = r.center();
            QPainterPath tri;
            tri.moveTo(c.x() - s / 2, c.y() - s);
            tri.lineTo(c.x() + s / 2 + 1, c.y());
            tri.lineTo(c.x() - s / 2, c.y() + s);
            tri.closeSubpath();
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(tri, Qt::black);
            p.setRenderHint(QPainter::Antialiasing, false);
        } else {
            // Headings over narrow check-box columns need every pixel.
            drawText(r, fw::ToQString(cell.GetText()), Qt::AlignHCenter, 1);
        }
    };
    auto drawCheck = [&](const QRect& r, const CUGCell& cell) {
        const int s = 13;
        QRect box(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
        bool flat = cell.GetCellTypeEx() & UGCT_CHECKBOXFLAT;
        p.fillRect(box, cell.GetReadOnly() ? QColor(240, 240, 240) : QColor(255, 255, 255));
        p.setPen(flat ? QColor(51, 51, 51) : QColor(128, 128, 128));
        // A one-pixel pen makes drawRect cover one pixel more than the rectangle's width and
        // height, so the rectangle is shrunk to keep the outline on the box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        if (!flat) {
            p.setPen(QColor(64, 64, 64));
            p.drawLine(box.left() + 1, box.top() + 1, box.right() - 2, box.top() + 1);
            p.drawLine(box.left() + 1, box.top() + 1, box.left() + 1, box.bottom() - 2);
        }
        if (cell.GetBool()) {
            QPen pen(cell.GetReadOnly() ? QColor(96, 96, 96) : QColor(0, 0, 0));
            pen.setWidth(2);
            p.setPen(pen);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.drawPolyline(
                QPolygon({QPoint(box.left() + 3, box.center().y()), QPoint(box.left() + 5, box.bottom() - 3),
                          QPoint(box.right() - 3, box.top() + 3)}));
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    };

    // Cells.
    p.save();
    // A QRect made from two points includes both of them, hence the - 1. The clip keeps cells that
    // are partly scrolled away from painting over the headings and the bars.
    p.setClipRect(QRect(QPoint(DataLeft(), DataTop()), QPoint(DataRight() - 1, DataBottom() - 1)));
    const long first = m_vbar->value();
    // One row more than VisibleRows is drawn, because the last one may show in part. From row 5
    // with 12 visible, rows 5 to 17 are painted, cut off at the row count.
    const long last = std::min<long>(d.rows, first + VisibleRows() + 1);
    for (long r = first; r < last; ++r) {
        for (int c = 0; c < d.cols; ++c) {
            QRect cr = CellRect(c, r);
            // Skips columns dragged down to zero width as well as those scrolled out on either
            // side.
            if (cr.width() <= 0 || cr.right() < DataLeft() || cr.left() >= DataRight())
                continue;
            const CUGCell& cell = d.body[size_t(r)][size_t(c)];
            p.fillRect(cr, ToQColor(cell.GetBackColor()));
            switch (cell.GetCellType()) {
            case UGCT_CHECKBOX:
                drawCheck(cr, cell);
                break;
            case UGCT_DROPLIST: {
                // Room for the button is left in a read-only cell too, where no button is drawn,
                // so the text is cut at the same place in both.
                QRect text = cr.adjusted(0, 0, -kDropButtonWidth, 0);
                drawText(text, fw::ToQString(cell.GetText()), Qt::AlignLeft);
                if (!cell.GetReadOnly()) {
                    QStyleOptionButton b;
                    b.rect = DropButtonRect(cr).adjusted(1, 1, -1, -1);
                    b.state = QStyle::State_Enabled | QStyle::State_Raised;
                    b.palette = palette();
                    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &b, &p, this);
                    QStyleOption a;
                    a.rect = b.rect.adjusted(3, 4, -3, -4);
                    a.state = QStyle::State_Enabled;
                    a.palette = palette();
                    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &a, &p, this);
                }
                break;
            }
            default:
                drawText(cr, fw::ToQString(cell.GetText()), cell.IsNumber() ? Qt::AlignRight : Qt::AlignLeft);
            }
            p.setPen(kGridLine);
            p.drawLine(cr.topRight(), cr.bottomRight());
            p.drawLine(cr.bottomLeft(), cr.bottomRight());
        }
    }
    // The current cell.
    if (d.curRow >= 0 && d.curCol >= 0 && d.curRow < d.rows && d.curCol < d.cols) {
        // Drawn after all cells so that no neighbour's background or grid line covers the frame.
        // It is black with the focus and grey without, and the open editor sits inside the same
        // cell.
        QPen pen(hasFocus() ? QColor(0, 0, 0) : QColor(110, 110, 110));
        pen.setWidth(2);
        p.setPen(pen);
        p.drawRect(CellRect(d.curCol, d.curRow).adjusted(1, 1, -1, -1));
    }
    p.restore();

    // Top heading.
    if (d.thHeight > 0) {
        p.save();
        // Column headings scroll sideways with their columns, and the clip stops them from running
        // over the corner or the vertical bar.
        p.setClipRect(QRect(DataLeft(), 0, std::max(0, DataRight() - DataLeft()), d.thHeight));
        for (int c = 0; c < d.cols; ++c) {
            QRect cr = CellRect(c, -1);
            if (cr.width() > 0)
                drawHeading(cr, d.top[size_t(c)]);
        }
        p.restore();
    }
    // Side heading.
    if (d.shWidth > 0) {
        p.save();
        p.setClipRect(QRect(0, DataTop(), d.shWidth, std::max(0, DataBottom() - DataTop())));
        for (long r = first; r < last; ++r)
            drawHeading(CellRect(-1, r), d.side[size_t(r)]);
        p.restore();
    }
    if (d.shWidth > 0 && d.thHeight > 0)
        drawHeading(QRect(0, 0, d.shWidth, d.thHeight), d.corner);
    // A thin frame, as a sunken control.
    p.setPen(QColor(130, 135, 144));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void GridView::resizeEvent(QResizeEvent*)
{
    Relayout();
}

// Finds the border under the pointer. kind tells what would be sized: 0 nothing, 1 the returned
// column's width, 2 the side heading's width, 3 the top heading's height. Kinds 2 and 3 also
// return -1, so callers must judge by kind, not by the result.
int GridView::ResizeTarget(QPoint p, int* kind) const
{
    const Data& d = D();
    *kind = 0;
    if (!d.userSizing)
        return -1;
    if (p.y() < DataTop()) {
        // Right border of a column in the top heading, or of the side heading.
        if (std::abs(p.x() - d.shWidth) <= kSizingSlop && p.x() < DataLeft() + kSizingSlop) {
            *kind = 2;
            return -1;
        }
        for (int c = 0; c < d.cols; ++c) {
            QRect r = CellRect(c, -1);
            // A column of 75 pixels that starts at 20 has its border at 95 and can be grabbed from
            // 92 to 98.
            if (std::abs(p.x() - (r.left() + r.width())) <= kSizingSlop) {
                *kind = 1;
                return c;
            }
        }
    } else if (p.x() < DataLeft() && std::abs(p.y() - d.thHeight) <= kSizingSlop) {
        *kind = 3;
    }
    return -1;
}

// Caps the target at the last column and row but does not raise negative values; callers see to
// those. Hooks run only for the part that changed, the column first.
void GridView::MoveCurrent(int col, long row)
{
    Data& d = D();
    if (col >= d.cols)
        col = d.cols - 1;
    if (row >= d.rows)
        row = d.rows - 1;
    const long oldRow = d.curRow;
    const int oldCol = d.curCol;
    // Both values are stored before either hook runs, so a hook that asks the grid for its current
    // cell gets the new one.
    d.curCol = col;
    d.curRow = row;
    CUGCtrl* g = m_grid;
    if (oldCol != col)
        g->OnColChange(oldCol, col);
    if (oldRow != row && m_grid)
        g->OnRowChange(oldRow, row);
    // Reads the stored row again instead of using the argument, because a hook may itself have
    // moved the current cell.
    if (m_grid)
        ScrollIntoView(D().curRow);
    update();
}

// Answers true when the box really changed. Press hands that answer on to the click hooks.
bool GridView::ToggleIfCheckBox(int col, long row)
{
    CUGCell* cell = D().Cell(col, row);
    // Cell also finds headings at -1, so the sign tests are what keeps a check box placed in a
    // heading from being toggled.
    if (!cell || row < 0 || col < 0 || cell->GetCellType() != UGCT_CHECKBOX || cell->GetReadOnly())
        return false;
    cell->SetBool(!cell->GetBool());
    update(CellRect(col, row));
    return true;
}

// Fixes hit, rectangle and point before the cell hooks run. Press takes it ahead of MoveCurrent,
// so the hooks get the rectangle the user clicked even if the grid has scrolled since.
GridView::Click GridView::ClickAt(QPoint pos) const
{
    Click click;
    click.hit = HitTest(pos);
    click.rect = ToCRect(CellRect(click.hit.col, click.hit.row));
    click.point = {pos.x(), pos.y()};
    return click;
}

// A right click does not move the current cell, and one on the side heading or the corner reaches
// no hook.
void GridView::RightButton(const Click& click, int updn)
{
    CUGCtrl* g = m_grid;
    if (click.hit.area == Hit::Cell)
        g->OnRClicked(click.hit.col, click.hit.row, updn, &click.rect, &click.point, false);
    else if (click.hit.area == Hit::TopHeading)
        g->OnTH_RClicked(click.hit.col, -1, updn, &click.rect, &click.point, false);
}

void GridView::Press(QMouseEvent* e, bool dbl)
{
    if (!m_grid)
        return;
    // Taking the focus makes an open editor lose it, which runs FinishEdit and its hook before the
    // click is looked at. If the hook refuses, FinishEdit gives the focus back to the editor, and
    // the next line detects exactly that.
    setFocus(Qt::MouseFocusReason);
    // The flag outlives this call: Release reads it to drop the matching button release as well.
    m_pressSwallowed = !m_grid || (IsEditing() && m_editor->hasFocus());
    if (m_pressSwallowed)
        return; // the editor refused to end and keeps the focus
    const QPoint pos = e->pos();
    if (e->button() == Qt::LeftButton && !dbl) {
        int kind = 0;
        int col = ResizeTarget(pos, &kind);
        CUGCtrl* g = m_grid;
        // A border whose hook refuses sizing is no dead spot: the press then goes on as an
        // ordinary click.
        bool allowed = false;
        if (kind == 1)
            allowed = g->OnCanSizeCol(col);
        else if (kind == 2)
            allowed = g->OnCanSizeSideHdg();
        else if (kind == 3)
            allowed = g->OnCanSizeTopHdg();
        if (!m_grid)
            return;
        if (allowed) {
            m_sizing = kind;
            m_sizingCol = col;
            m_sizingFrom = kind == 3 ? pos.y() : pos.x();
            // The start size and position are kept so that mouseMoveEvent works from the total
            // distance and rounding or clamping does not add up over many moves.
            m_sizingStart = kind == 1 ? D().colWidths[size_t(col)] : kind == 2 ? D().shWidth : D().thHeight;
            return;
        }
    }
    const Click click = ClickAt(pos);
    const Hit& hit = click.hit;
    const fw::CRect& rc = click.rect;
    const fw::CPoint& pt = click.point;
    CUGCtrl* g = m_grid;
    const int col = hit.col;
    const long row = hit.row;
    if (e->button() == Qt::LeftButton) {
        switch (hit.area) {
        case Hit::Cell: {
            // A click below the last row arrives with row -1. It moves and toggles nothing, but
            // the click hook still gets it.
            if (row >= 0 && col >= 0)
                MoveCurrent(col, row);
            if (!m_grid)
                return;
            // Runs for the second press of a double click too, so a quick double click on a box
            // changes it twice.
            bool toggled = ToggleIfCheckBox(col, row);
            if (dbl)
                g->OnDClicked(col, row, &rc, &pt, toggled);
            else
                g->OnLClicked(col, row, UG_BUTTONDOWN, &rc, &pt, toggled);
            break;
        }
        case Hit::SideHeading:
            // Clicking a row heading keeps the current column, or takes column 0 when there is
            // none yet.
            if (row >= 0)
                MoveCurrent(std::max(0, D().curCol), row);
            if (!m_grid)
                return;
            if (dbl)
                g->OnSH_DClicked(-1, row, &rc, &pt, false);
            else
                g->OnSH_LClicked(-1, row, UG_BUTTONDOWN, &rc, &pt, false);
            break;
        case Hit::TopHeading:
            if (!dbl)
                g->OnTH_LClicked(col, -1, UG_BUTTONDOWN, &rc, &pt, false);
            break;
        default:
            break;
        }
    } else if (e->button() == Qt::RightButton) {
        RightButton(click, UG_BUTTONDOWN);
    }
}

// Every way in from the toolkit is one handler inside the error boundary; the hooks it reaches run
// directly, so an error in one of them abandons the rest of that action.
void GridView::mousePressEvent(QMouseEvent* e)
{
    fw::Dispatch([&] { Press(e, false); });
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    fw::Dispatch([&] { Press(e, true); });
}

void GridView::mouseReleaseEvent(QMouseEvent* e)
{
    fw::Dispatch([&] { Release(e); });
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    fw::Dispatch([&] { Key(e); });
}

void GridView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_grid)
        return;
    if (m_sizing) {
        Data& d = D();
        int delta = (m_sizing == 3 ? e->pos().y() : e->pos().x()) - m_sizingFrom;
        // A press at 95 on a 75-pixel column that is dragged to 115 gives 75 + 20 = 95. Dragging
        // far to the left stops at 0.
        int size = std::max(0, m_sizingStart + delta);
        if (m_sizing == 1)
            d.colWidths[size_t(m_sizingCol)] = size;
        else if (m_sizing == 2)
            d.shWidth = size;
        else
            d.thHeight = size;
        // The sum of the sizes has changed, so both bars and their ranges must be worked out
        // again.
        Relayout();
        return;
    }
    int kind = 0;
    // This affects the cursor alone; the sizing hooks are asked on the press.
    ResizeTarget(e->pos(), &kind);
    setCursor(kind == 1 || kind == 2 ? Qt::SplitHCursor : kind == 3 ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void GridView::Release(QMouseEvent* e)
{
    if (!m_grid)
        return;
    // The release that ends a size drag is not a click, so no hook hears of it.
    if (m_sizing) {
        m_sizing = 0;
        return;
    }
    if (m_pressSwallowed) {
        m_pressSwallowed = false;
        return;
    }
    const QPoint pos = e->pos();
    const Click click = ClickAt(pos);
    const Hit& hit = click.hit;
    const fw::CRect& rc = click.rect;
    const fw::CPoint& pt = click.point;
    CUGCtrl* g = m_grid;
    const int col = hit.col;
    const long row = hit.row;
    if (e->button() == Qt::LeftButton) {
        switch (hit.area) {
        case Hit::Cell: {
            g->OnLClicked(col, row, UG_BUTTONUP, &rc, &pt, false);
            // A drop list opens from its button, once the click hooks have had the release.
            if (!m_grid)
                return;
            const CUGCell* cell = D().Cell(col, row);
            // The cell must also be the current one. A button pressed elsewhere and released over
            // this one, or a hook that moved the current cell, therefore opens nothing.
            if (cell && row >= 0 && col >= 0 && cell->GetCellType() == UGCT_DROPLIST &&
                !cell->GetReadOnly() && DropButtonRect(CellRect(col, row)).contains(pos) &&
                D().curCol == col && D().curRow == row)
                OpenDropList(col, row);
            break;
        }
        case Hit::SideHeading:
            g->OnSH_LClicked(-1, row, UG_BUTTONUP, &rc, &pt, false);
            break;
        case Hit::TopHeading:
            g->OnTH_LClicked(col, -1, UG_BUTTONUP, &rc, &pt, false);
            break;
        default:
            break;
        }
    } else if (e->button() == Qt::RightButton) {
        RightButton(click, UG_BUTTONUP);
    }
}

void GridView::wheelEvent(QWheelEvent* e)
{
    // Qt reports 120 for one notch of a common wheel, and each notch moves three rows: a delta of
    // -240 with the bar at 10 gives 16. The bar limits the value to its range, and Scrolled
    // follows from its signal.
    int steps = e->angleDelta().y() / 120;
    m_vbar->setValue(m_vbar->value() - steps * 3);
}

void GridView::Key(QKeyEvent* e)
{
    if (!m_grid) {
        QWidget::keyPressEvent(e);
        return;
    }
    Data& d = D();
    // With no current cell the keys count from column 0; a row of -1 is raised to 0 before the
    // move below.
    int col = std::max(0, d.curCol);
    long row = d.curRow;
    switch (e->key()) {
    case Qt::Key_Up:
        row = std::max(0L, row - 1);
        break;
    case Qt::Key_Down:
        // In an empty grid this gives -1, as Key_End does; the test for no rows after the switch
        // stops the move.
        row = std::min(d.rows - 1, row + 1);
        break;
    case Qt::Key_PageUp:
        row = std::max(0L, row - VisibleRows());
        break;
    case Qt::Key_PageDown:
        row = std::min(d.rows - 1, row + VisibleRows());
        break;
    case Qt::Key_Home:
        row = d.rows > 0 ? 0 : -1;
        break;
    case Qt::Key_End:
        row = d.rows - 1;
        break;
    case Qt::Key_Left:
        col = std::max(0, col - 1);
        break;
    case Qt::Key_Right:
        col = std::min(d.cols - 1, col + 1);
        break;
    case Qt::Key_F4:
        if (const CUGCell* c = d.Cell(d.curCol, d.curRow);
            c && d.curCol >= 0 && d.curRow >= 0 && c->GetCellType() == UGCT_DROPLIST && !c->GetReadOnly())
            OpenDropList(d.curCol, d.curRow);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: // the grid's own: it does not press the dialog's default button
    case Qt::Key_F2:
        // Qt marks the Enter key of the number pad with KeypadModifier, so that one has to be let
        // through as well.
        if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier)
            StartEdit();
        return;
    default:
        // A character typed on an editable cell starts editing with that character.
        if (const QString typed = e->text(); !typed.isEmpty() && typed.at(0).isPrint() &&
                                             !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // StartEdit can be refused by the cell or by the hook; the key then goes to the base
            // class like any other.
            if (const CUGCell* c = d.Cell(d.curCol, d.curRow);
                c && c->GetCellType() == UGCT_NORMAL && StartEdit() && m_editor != nullptr) {
                // StartEdit has filled in the cell's old text and selected it. The typed character
                // replaces it, and the caret goes behind it so that the next one is appended.
                m_editor->setText(typed);
                m_editor->deselect();
                m_editor->end(false);
                return;
            }
        }
        // The base class ignores the key, which lets the event travel on to the parent widget.
        QWidget::keyPressEvent(e);
        return;
    }
    if (d.rows == 0 || d.cols == 0)
        return;
    if (row < 0)
        row = 0;
    MoveCurrent(col, row);
}

// Walks the cells row by row. With 4 columns, Tab in column 3 of row 2 goes to column 0 of row 3,
// and Shift+Tab goes back the same way. False means there is no further cell and the caller should
// let the focus leave.
bool GridView::MoveByTab(bool backwards)
{
    Data& d = D();
    if (d.rows == 0 || d.cols == 0)
        return false;
    int col = std::max(0, d.curCol);
    long row = std::max(0L, d.curRow);
    if (backwards) {
        if (col > 0)
            --col;
        else if (row > 0)
            col = d.cols - 1, --row;
        else
            return false; // the focus goes on to the control before the grid
    } else {
        if (col < d.cols - 1)
            ++col;
        else if (row < d.rows - 1)
            col = 0, ++row;
        else
            return false;
    }
    MoveCurrent(col, row);
    return true;
}

bool GridView::event(QEvent* e)
{
    // Tab moves the current cell, as in a desktop grid; from the last cell the focus moves on.
    if (e->type() == QEvent::KeyPress && m_grid && !IsEditing()) {
        // QWidget::event turns Tab into a change of focus before keyPressEvent would see it, so it
        // has to be caught here. Qt usually delivers Shift+Tab as Key_Backtab.
        auto* k = static_cast<QKeyEvent*>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Stays false if an error ends the handler early, and the key then moves the focus as
            // usual.
            bool moved = false;
            const bool backwards = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            fw::Dispatch([&] { moved = MoveByTab(backwards); });
            if (moved)
                return true;
        }
    }
    if (e->type() == QEvent::ToolTip && m_grid && D().hints) {
        auto* help = static_cast<QHelpEvent*>(e);
        Hit hit = HitTest(help->pos());
        int section = hit.area == Hit::TopHeading    ? UG_TOPHEADING
                      : hit.area == Hit::SideHeading ? UG_SIDEHEADING
                                                     : UG_GRID;
        std::string text;
        bool show = false;
        CUGCtrl* g = m_grid;
        if (hit.area != Hit::None)
            fw::Dispatch([&] { show = g->OnHint(hit.col, hit.row, section, &text); });
        if (show && !text.empty())
            QToolTip::showText(help->globalPos(), fw::ToQString(text), this);
        else
            QToolTip::hideText();
        // Handled even when there is no hint, so the base class does not look for a tooltip of its
        // own.
        return true;
    }
    return QWidget::event(e);
}

bool GridView::StartEdit()
{
    if (!m_grid || IsEditing())
        return false;
    Data& d = D();
    const int col = d.curCol;
    const long row = d.curRow;
    const CUGCell* cell = d.Cell(col, row);
    if (!cell || col < 0 || row < 0 || cell->GetReadOnly())
        return false;
    bool allowed = false;
    CUGCtrl* g = m_grid;
    // The hook can refuse the edit. It can also replace the cells, so the pointer fetched above
    // must not be used any more and is looked up again below.
    allowed = g->OnEditStart(col, row);
    if (!allowed || !m_grid)
        return false;
    cell = D().Cell(col, row);
    if (!cell)
        return false;
    // Has to come before the editor is placed, since its geometry depends on the scroll position.
    ScrollIntoView(row);
    auto* editor = new QLineEdit(fw::ToQString(cell->GetText()), this);
    editor->setObjectName("GridEditor");
    editor->setFrame(false);
    editor->setGeometry(CellRect(col, row).adjusted(1, 1, -1, -1));
    editor->selectAll();
    editor->installEventFilter(this);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    // Set last: eventFilter knows the editor by m_editorObject, so focus events sent while it was
    // being shown do not finish the edit that is just starting.
    m_editor = editor;
    m_editorObject = editor;
    m_editCol = col;
    m_editRow = row;
    return true;
}

void GridView::CloseEditor()
{
    if (QLineEdit* ed = m_editor) {
        // The members are cleared and the filter removed before hide, because hiding a focused
        // widget makes it lose the focus, and that would finish the edit a second time.
        m_editor = nullptr;
        m_editorObject = nullptr;
        ed->removeEventFilter(this);
        ed->setObjectName(QString()); // it lingers until deleted; it is no longer the editor
        ed->hide();
        // The call may come from the editor's own key or focus event, so the object must live
        // until the event loop runs again.
        ed->deleteLater();
        // Brings the focus back to the grid so that the arrow keys go on working after an edit.
        if (!hasFocus() && isVisible())
            setFocus(Qt::OtherFocusReason);
    }
}

void GridView::CancelEdit()
{
    if (IsEditing())
        FinishEdit(true, 0);
}

// Ends the edit in a fixed order: ask the hook, store the text, close the editor, then go on to
// another cell if continueKey is not 0. A call made while the hook is still running returns at
// once.
void GridView::FinishEdit(bool cancelled, int continueKey)
{
    if (!m_grid || !m_editor || m_finishing)
        return;
    const int col = m_editCol;
    const long row = m_editRow;
    // Copied before the hook runs, because the editor may be gone afterwards.
    const QString qtext = m_editor->text();
    const std::string text = fw::FromQString(qtext);
    bool done = true;
    CUGCtrl* g = m_grid;
    const unsigned layout = D().layoutChanges;
    {
        // While the hook runs (it may show a message box) the editor's focus loss is no finish.
        m_finishing = true;
        // The destructor clears the flag even when the hook throws; if it stayed set, no later
        // edit could be finished.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_finishing};
        done = g->OnEditFinish(col, row, text, cancelled);
    }
    if (!m_grid)
        return;
    // The hook changed the rows: the cell the text was typed for is not where it was.
    if (cancelled || D().layoutChanges != layout) {
        // On a cancel the hook's answer is not looked at: the cell keeps its old text.
        CloseEditor();
        return;
    }
    if (!done) {
        // The hook may have closed the editor itself. Otherwise it stays open with its text
        // selected, ready to be typed over.
        if (m_editor) {
            m_editor->setFocus(Qt::OtherFocusReason);
            m_editor->selectAll();
        }
        return;
    }
    // A number cell stays a number (right-aligned, in the grid's format): it shows the typed text
    // as the grid reads numbers, which is the value the hooks store.
    if (CUGCell* cell = D().Cell(col, row)) {
        if (cell->IsNumber())
            cell->SetNumber(ReadNumber(text));
        else
            cell->SetText(text);
    }
    CloseEditor();
    update();
    if (continueKey == 0)
        return;
    // Tab in column 2 of row 5 proposes column 3 of the same row, and Enter proposes row 6 of the
    // same column. The hook may change both or refuse.
    int newCol = continueKey == Qt::Key_Tab ? col + 1 : col;
    long newRow = continueKey == Qt::Key_Tab ? row : row + 1;
    bool go = g->OnEditContinue(col, row, &newCol, &newRow);
    // Past the last column or row Cell returns null and editing stops there. The sign tests keep a
    // hook from sending the edit into a heading.
    if (go && m_grid && D().Cell(newCol, newRow) && newCol >= 0 && newRow >= 0) {
        // Must come first, since StartEdit opens on the current cell. It tests m_grid itself in
        // case a hook has dropped the grid.
        MoveCurrent(newCol, newRow);
        StartEdit();
    }
}

bool GridView::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_editorObject.data()) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                fw::Dispatch([this] { FinishEdit(false, Qt::Key_Return); });
                // Returning true eats the key, so Enter does not go on to press the dialog's
                // default button; in the same way Escape below ends the edit without closing the
                // dialog.
                return true;
            case Qt::Key_Tab:
                fw::Dispatch([this] { FinishEdit(false, Qt::Key_Tab); });
                return true;
            case Qt::Key_Escape:
                fw::Dispatch([this] { FinishEdit(true, 0); });
                return true;
            default:
                break;
            }
        } else if (e->type() == QEvent::FocusOut && !m_finishing) {
            auto reason = static_cast<QFocusEvent*>(e)->reason();
            // A message box or menu of the finish hook takes the focus only for a moment.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                fw::Dispatch([this] { FinishEdit(false, 0); });
        }
        // The editor still has to process its own keys and focus changes, even after the edit was
        // finished above.
        return false;
    }
    if (watched == m_dropListObject.data() && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // With no line selected currentRow is -1, which ChooseFromDropList treats as closing
            // without a choice.
            fw::Dispatch([this] { ChooseFromDropList(m_dropList->currentRow()); });
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            m_dropList->close();
            return true;
        }
    }
    return false;
}

void GridView::OpenDropList(int col, long row)
{
    if (!m_grid || m_dropList)
        return;
    bool open = true;
    CUGCtrl* g = m_grid;
    open = g->OnCellTypeNotify(UGCT_DROPLIST, col, row, UGCT_DROPLISTSTART, 0);
    // Looked up after the hook, which may have changed the cell or its list of choices.
    const CUGCell* cell = m_grid ? D().Cell(col, row) : nullptr;
    if (!open || !cell)
        return;
    auto* list = new QListWidget(this);
    list->setWindowFlags(Qt::Popup);
    list->setObjectName("GridDropList");
    // Closing the list also deletes it, whether by a choice, Escape or a click outside.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setFont(font());
    const QString current = fw::ToQString(cell->GetText());
    // The choices are the lines of the label text. Empty ones are dropped, so "Red", an empty line
    // and "Blue" give two entries, and the index sent to the hook counts 0 and 1.
    for (const QString& choice : fw::ToQString(cell->GetLabelText()).split('\n', Qt::SkipEmptyParts)) {
        list->addItem(choice);
        if (choice.compare(current, Qt::CaseInsensitive) == 0)
            list->setCurrentRow(list->count() - 1);
    }
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
        fw::Dispatch([&] { ChooseFromDropList(list->row(item)); });
    });
    list->installEventFilter(this);
    QRect cr = CellRect(col, row);
    // Shows at most eight lines and leaves the rest to scrolling: 12 choices of 17 pixels give 8 *
    // 17 + 4 = 140. An empty list has no line height to ask for, so 18 is used.
    int h = std::min(8, std::max(1, list->count())) *
                (list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : 18) +
            4;
    // A popup is a window of its own, so it is placed in screen coordinates, just under the cell.
    list->setGeometry(QRect(mapToGlobal(cr.bottomLeft() + QPoint(0, 1)), QSize(std::max(cr.width(), 60), h)));
    m_dropList = list;
    m_dropListObject = list;
    m_dropCol = col;
    m_dropRow = row;
    list->show();
    list->setFocus();
}

void GridView::ChooseFromDropList(int index)
{
    QListWidget* list = m_dropList;
    if (!list || !m_grid)
        return;
    const int col = m_dropCol;
    const long row = m_dropRow;
    // The text is copied before close, which gives the list up for deletion. A null string stands
    // for no choice; real entries are not empty, so the two cannot be confused.
    const QString choice = index >= 0 && index < list->count() ? list->item(index)->text() : QString();
    list->close();
    if (choice.isNull())
        return;
    CUGCtrl* g = m_grid;
    bool take = true;
    // The hook can refuse the choice, and the cell then keeps its text. The cell is looked up
    // after this call because the hook may have changed the rows.
    take = g->OnCellTypeNotify(UGCT_DROPLIST, col, row, UGCT_DROPLISTSELECT, index);
    if (!take || !m_grid)
        return;
    if (CUGCell* cell = D().Cell(col, row)) {
        cell->SetText(fw::FromQString(choice));
        update(CellRect(col, row));
    }
    // Sent once the cell holds the new text, so a hook that reads the cell here sees the choice.
    g->OnCellTypeNotify(UGCT_DROPLIST, col, row, UGCT_DROPLISTPOSTSELECT, index);
}

} // namespace ug
