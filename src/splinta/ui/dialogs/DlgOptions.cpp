/*
 * Edits the highlight colours and the level order in one modal dialog. EditColourOptions brings
 * the RGB values up to date, runs the dialog and afterwards refreshes highlights, display and
 * profile. In between, the grid works on a copy made in OnInitDialog, which OnOK carries back.
 */
#include "splinta/ui/dialogs/DlgOptions.h"

#include "platform/framework/MessageBox.h"
#include "splinta/engine/LevelSteps.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/ui/TranslateDialog.h"

const fw::DialogTemplate kOptionsTemplate{
    3003,
    "Options",
    316,
    127,
    fw::DialogCaption | fw::DialogModalFrame | fw::DialogSysMenu,
    {
        {1, fw::ControlKind::DefPushButton, 205, 106, 50, 14, "OK"},
        {2, fw::ControlKind::PushButton, 259, 106, 50, 14, "Cancel"},
        {3019, fw::ControlKind::GroupBox, 7, 23, 302, 63, "Colours"},
        {3018, fw::ControlKind::Placeholder, 21, 44, 278, 31, "-"},
        {3027, fw::ControlKind::CheckBox, 7, 92, 190, 10, "Move levels one after another"},
    }};

CDlgOptions::CDlgOptions(CColourData* options, fw::CWnd* parent)
    : CDialog(kOptionsTemplate, parent), m_options(options)
{}

bool CDlgOptions::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    TranslateDialog(*this, {fw::IDOK, fw::IDCANCEL, kGroupBox, kLevelsInTurn});
    m_grid.AttachGrid(this, kGridPlaceholder);
    m_grid.Fill(m_options, m_count);
    CheckDlgButton(kLevelsInTurn, LevelsOneAfterAnother() ? 1 : 0);
    return result;
}

void CDlgOptions::OnOK()
{
    const auto& edited = m_grid.Options();
    // Bounded by both sizes, so that neither the caller's array nor the grid's copy is overrun.
    for (int i = 0; i < m_count && i < static_cast<int>(edited.size()); ++i)
        m_options[i] = edited[i];
    SetLevelsOneAfterAnother(IsDlgButtonChecked(kLevelsInTurn) != 0);
    CDialog::OnOK();
}

int EditColourOptions(fw::CWnd* parent, CColourData (&options)[kColourOptionCount],
                      const std::function<void()>& rehighlight)
{
    // Has to come before the dialog, since the grid copies these RGB values and paints its rows
    // with them.
    FillColourRgb(options);
    CDlgOptions dlg(options, parent);
    const int result = dlg.DoModal();
    // An empty function is allowed here; calling one would throw std::bad_function_call.
    if (rehighlight)
        rehighlight();
    RebuildDisplay();
    StoreColourOptions(options);
    return result;
}
