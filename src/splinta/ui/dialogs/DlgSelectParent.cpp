/*
 * Finds the group parent an entity is to join, with a question only where the axis doesn't settle
 * it. SelectGroupParent tries the axis first, then runs the dialog, whose grid lists the group
 * parents, and turns the marked row back into an entity.
 */
#include "splinta/ui/dialogs/DlgSelectParent.h"

#include "platform/framework/MessageBox.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/ui/TranslateDialog.h"

const fw::DialogTemplate kSelectParentTemplate{
    3002,
    "Select Parent",
    148,
    183,
    fw::DialogCaption | fw::DialogModalFrame | fw::DialogSysMenu,
    {
        {1, fw::ControlKind::DefPushButton, 7, 162, 50, 14, "OK"},
        {2, fw::ControlKind::PushButton, 91, 162, 50, 14, "Abbrechen"},
        {3015, fw::ControlKind::Placeholder, 7, 30, 134, 106, ""},
    }};

CDlgSelectParent::CDlgSelectParent(CExplodeAxis* axis, fw::CWnd* parent)
    : CDialog(kSelectParentTemplate, parent), m_axis(axis)
{}

bool CDlgSelectParent::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    TranslateDialog(*this, {fw::IDOK, fw::IDCANCEL});
    m_grid.AttachGrid(this, kGridPlaceholder);
    m_grid.Fill(this, m_axis);
    return result;
}

bool SelectGroupParent(CExplodeAxis& axis, int32_t& parentId, fw::CWnd* parent)
{
    if (const CExplodingEntity* only = axis.GetOnlyGroupParent()) {
        parentId = only->ElementId();
        return true;
    }
    CDlgSelectParent dlg(&axis, parent);
    // The dialog object outlives DoModal, so the grid's selection can still be read after the
    // window has closed.
    if (dlg.DoModal() != fw::IDOK || dlg.m_grid.SelectedRow() == -1)
        return false;
    // Counts the group parents in the same entity order in which Fill made the rows, so row 0 is
    // the first one.
    const CExplodingEntity* chosen = CMyGridSelectGroup::GroupParentAt(axis, dlg.m_grid.SelectedRow());
    if (!chosen)
        return false;
    parentId = chosen->ElementId();
    return true;
}
