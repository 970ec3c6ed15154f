/*
 * Asks for two percentages in a modal dialog. AskStartAndEnd copies the caller's values into the
 * members, DoDataExchange moves them between members and edit boxes, and the results go back to
 * the caller after OK.
 */
#include "splinta/ui/dialogs/DlgAssignOptions.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"
#include "splinta/ui/TranslateDialog.h"

const fw::DialogTemplate kAssignOptionsTemplate{
    3006,
    "Options for dynamically assigning percentages",
    262,
    128,
    fw::DialogCaption | fw::DialogModalFrame | fw::DialogSysMenu,
    {
        {1, fw::ControlKind::DefPushButton, 140, 107, 50, 14, "OK"},
        {2, fw::ControlKind::PushButton, 205, 107, 50, 14, "Cancel"},
        {3034, fw::ControlKind::Static, 7, 30, 106, 8, "Start at percent"},
        {3033, fw::ControlKind::Edit, 132, 29, 40, 14, "", fw::StyleBorder | fw::StyleAutoHScroll},
        {3035, fw::ControlKind::Static, 7, 54, 106, 8, "End at percent"},
        {3036, fw::ControlKind::Edit, 132, 52, 40, 14, "", fw::StyleBorder | fw::StyleAutoHScroll},
    }};

CDlgAssignOptions::CDlgAssignOptions(fw::CWnd* parent) : CDialog(kAssignOptionsTemplate, parent) {}

bool CDlgAssignOptions::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    // The two edit boxes are left out because they hold numbers, not lookup keys.
    TranslateDialog(*this, {fw::IDOK, fw::IDCANCEL, 3034, 3035});
    return result;
}

void CDlgAssignOptions::DoDataExchange(fw::CDataExchange* dx)
{
    // Each range check directly follows the transfer of its own field. The fields are checked one
    // by one and not against each other: start 80 with end 20 passes.
    fw::DDX_Text(dx, kEditStart, m_start);
    fw::DDV_MinMaxInt(dx, m_start, 0, 1000);
    fw::DDX_Text(dx, kEditEnd, m_end);
    fw::DDV_MinMaxInt(dx, m_end, 0, 1000);
}

bool CDlgAssignOptions::AskStartAndEnd(int& start, int& end)
{
    m_start = start;
    m_end = end;
    // Leaving here keeps the caller's start and end untouched, whatever was typed.
    if (DoModal() != fw::IDOK)
        return false;
    start = m_start;
    end = m_end;
    return true;
}
