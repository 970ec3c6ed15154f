/*
 * Lists the group parents of an axis, lets the user mark one and rename them in place. The grid
 * stores no entities, only the axis pointer: Fill adds a row for each group parent, and
 * GroupParentAt later counts through the entities again to find the one behind a row. The axis
 * must therefore outlive the grid's use, and its order and group parents must not change while the
 * rows are shown.
 */
#include "splinta/ui/dialogs/MyGridSelectGroup.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/gridkit/UGDefines.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/settings/AppSettings.h"

const GridColumnDef ParentGridColumns[1] = {{"Name", 180, ug::UGCT_NORMAL, false, 15}};

namespace {
constexpr fw::COLORREF kHeadingColour = 0x00E0B4B4;
}

CMyGridSelectGroup::CMyGridSelectGroup() = default;
CMyGridSelectGroup::~CMyGridSelectGroup() = default;

// Entities that aren't group parents are skipped without being counted. If the entities at index 1
// and 3 are group parents, row 0 gives index 1, row 1 gives index 3 and row 2 gives null.
CExplodingEntity* CMyGridSelectGroup::GroupParentAt(CExplodeAxis& axis, int row)
{
    if (row < 0)
        return nullptr;
    int seen = 0;
    for (int i = 0; i < axis.m_entities.GetSize(); ++i) {
        CExplodingEntity& e = axis.m_entities[i];
        if (e.m_groupParent && seen++ == row)
            return &e;
    }
    return nullptr;
}

void CMyGridSelectGroup::OnSetup()
{
    SetVScrollMode(ug::UG_SCROLLTRACKING);
    SetHScrollMode(ug::UG_SCROLLTRACKING);
    SetDefColWidth(86);
    SetNumberCols(1);
    SetSH_Width(20); // room for the row marker only
    SetColWidth(0, ParentGridColumns[0].width);
    // Row -1 is the top heading; in the same way column -1 is the side heading that holds the row
    // marker.
    QuickSetBackColor(0, -1, kHeadingColour);
    QuickSetText(0, -1, Translate(ParentGridColumns[0].title));
    AdjustComponentSizes();
}

// A null axis leaves an empty list, and later renames then do nothing.
void CMyGridSelectGroup::Fill(fw::CDialog* owner, CExplodeAxis* axis)
{
    m_axis = axis;
    m_owner = owner;
    SetNumberRows(0);
    if (!axis)
        return;
    const GridColumnDef& column = ParentGridColumns[0];
    for (int i = 0; i < axis->m_entities.GetSize(); ++i) {
        const CExplodingEntity& e = axis->m_entities[i];
        if (!e.m_groupParent)
            continue;
        AppendRow();
        // The new row is the last one, which keeps the row numbers in step with the count in
        // GroupParentAt.
        const long row = GetNumberRows() - 1;
        uint32_t background = 0x00FFFFFF; // what shows where the host leaves the colour unset
        GetColourRgb(column.colourIndex, &background);
        QuickSetCellType(0, row, column.cellType);
        QuickSetBackColor(0, row, background);
        QuickSetReadOnly(0, row, column.readOnly);
        QuickSetText(0, row, "");
        QuickSetBackColor(0, row, e.m_groupColour);
        QuickSetText(0, row, e.m_groupName);
        RedrawCell(0, row);
    }
}

// A click on a name selects its row just as one on the side heading does.
void CMyGridSelectGroup::OnLClicked(int col, long row, int updn, const fw::CRect* rect,
                                    const fw::CPoint* point, bool processed)
{
    OnSH_LClicked(col, row, updn, rect, point, processed);
}

void CMyGridSelectGroup::OnDClicked(int col, long row, const fw::CRect* rect, const fw::CPoint* point,
                                    bool processed)
{
    // Only a name cell starts an edit; a double click elsewhere ends the dialog.
    if (col == 0 && row >= 0)
        StartEdit();
    else
        OnSH_DClicked(col, row, rect, point, processed);
}

void CMyGridSelectGroup::OnSH_LClicked(int, long row, int updn, const fw::CRect*, const fw::CPoint*, bool)
{
    // Acts on the release of the button only, so one click selects once.
    if (updn != ug::UG_BUTTONUP)
        return;
    // Takes the marker off the old row before the new one gets it. With row 2 marked, a click on
    // row 0 resets row 2 and marks row 0; a click on the top heading (row -1) resets row 2 and
    // leaves nothing selected.
    if (row != m_selectedRow && m_selectedRow >= 0)
        QuickSetCellType(-1, m_selectedRow, ug::UGCT_NORMAL);
    m_selectedRow = static_cast<int>(row);
    if (row >= 0) {
        QuickSetCellType(-1, row, ug::UGCT_ARROW);
        QuickSetCellTypeEx(-1, row, ug::UGCT_ARROWRIGHT);
    }
    RedrawAll();
    UpdateWindow();
}

void CMyGridSelectGroup::OnSH_DClicked(int, long, const fw::CRect*, const fw::CPoint*, bool)
{
    if (m_owner)
        m_owner->EndDialog(fw::IDOK);
}

// A cancelled edit leaves the group name alone. An empty text is stored like any other.
bool CMyGridSelectGroup::OnEditFinish(int col, long row, const std::string& text, bool cancelled)
{
    if (!cancelled && row >= 0 && col == 0 && m_axis)
        if (CExplodingEntity* parent = GroupParentAt(*m_axis, static_cast<int>(row)))
            parent->m_groupName = text;
    return true;
}

bool CMyGridSelectGroup::OnEditContinue(int, long, int*, long*)
{
    return false;
}
