/*
 * Asks the user to accept or refuse a warning in a modal window. Confirm builds the dialog as a
 * local object and runs it, OnInitDialog swaps the template's keys for translated text while it
 * opens, and the way it was left becomes the answer.
 */
#include "splinta/ui/dialogs/Dlg2dElementsNoGroup.h"

#include "platform/framework/MessageBox.h"
#include "splinta/ui/TranslateDialog.h"

const fw::DialogTemplate k2dElementsNoGroupTemplate{
    3004,
    "2D Elements",
    316,
    108,
    fw::DialogCaption | fw::DialogModalFrame | fw::DialogSysMenu,
    {
        {1, fw::ControlKind::DefPushButton, 205, 87, 50, 14, "OK"},
        {2, fw::ControlKind::PushButton, 259, 87, 50, 14, "Cancel"},
        // Only a key: the warning the user reads comes from the settings file's language section.
        {3025, fw::ControlKind::Static, 7, 7, 302, 66, "INFO:2D - NoGroup"},
    }};

CDlg2dElementsNoGroup::CDlg2dElementsNoGroup(fw::CWnd* parent) : CDialog(k2dElementsNoGroupTemplate, parent)
{}

bool CDlg2dElementsNoGroup::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    TranslateDialog(*this, {fw::IDCANCEL, fw::IDOK, kMessage});
    return result;
}

bool CDlg2dElementsNoGroup::Confirm(fw::CWnd* parent)
{
    CDlg2dElementsNoGroup dlg(parent);
    // Any result other than OK counts as a refusal, so true needs an explicit OK.
    return dlg.DoModal() == fw::IDOK;
}
