/*
 * Provides the two windows of the automatic explode command: one asks for the settings before the
 * work, the other shows how far it has come. The settings dialog works on member copies, which Ask
 * fills from the caller's values and writes back only after OK. The progress dialog is driven from
 * outside through Show, and its Cancel button merely records the wish to stop.
 */
#include "splinta/ui/dialogs/DlgAutoExplode.h"

#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/settings/FillNumber.h"
#include "splinta/ui/TranslateDialog.h"

#include <algorithm>
#include <cmath>

const fw::DialogTemplate kAutoExplodeTemplate{
    3007,
    "Explode automatically",
    280,
    170,
    fw::DialogCaption | fw::DialogModalFrame | fw::DialogSysMenu,
    {
        {3041, fw::ControlKind::CheckBox, 7, 10, 266, 10,
         "Only the selected bodies (otherwise every visible body)"},
        {3042, fw::ControlKind::CheckBox, 7, 26, 266, 10,
         "Pick the part that stays (otherwise the largest stays)"},
        {3043, fw::ControlKind::CheckBox, 7, 42, 266, 10, "Also along the assembly's own principal axes"},
        {3044, fw::ControlKind::CheckBox, 7, 58, 266, 10, "Sub-assemblies come apart as units first"},
        {3045, fw::ControlKind::Static, 7, 78, 190, 8,
         "Gap between parts, in percent of the assembly's size"},
        {3046, fw::ControlKind::Edit, 210, 76, 40, 14, "", fw::StyleBorder | fw::StyleAutoHScroll},
        {3047, fw::ControlKind::Static, 7, 102, 120, 8, "Name of the new variation"},
        {3048, fw::ControlKind::Edit, 130, 100, 143, 14, "", fw::StyleBorder | fw::StyleAutoHScroll},
        {1, fw::ControlKind::DefPushButton, 158, 149, 55, 14, "OK"},
        {2, fw::ControlKind::PushButton, 218, 149, 55, 14, "Cancel"},
    }};

const fw::DialogTemplate kAutoExplodeProgressTemplate{
    3008,
    "Explode automatically",
    200,
    60,
    fw::DialogCaption | fw::DialogModalFrame,
    {
        {3051, fw::ControlKind::Static, 7, 12, 186, 8, ""},
        {2, fw::ControlKind::PushButton, 138, 39, 55, 14, "Cancel"},
    }};

CDlgAutoExplode::CDlgAutoExplode(fw::CWnd* parent) : CDialog(kAutoExplodeTemplate, parent) {}

bool CDlgAutoExplode::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    // The edit boxes 3046 and 3048 are left out: they hold the user's gap and variation name,
    // which must not be looked up as keys.
    TranslateDialog(*this, {fw::IDOK, fw::IDCANCEL, 3041, 3042, 3043, 3044, 3045, 3047});
    return result;
}

void CDlgAutoExplode::DoDataExchange(fw::CDataExchange* dx)
{
    fw::DDX_Check(dx, kSelectedOnly, m_selectedOnly);
    fw::DDX_Check(dx, kPickBase, m_pickBase);
    fw::DDX_Check(dx, kPrincipalAxes, m_principalAxes);
    fw::DDX_Check(dx, kUnitsFirst, m_unitsFirst);
    fw::DDX_Text(dx, kGap, m_gap);
    fw::DDX_Text(dx, kName, m_name);
}

bool CDlgAutoExplode::Ask(AutoExplodeSettings_t& settings, bool& pickBase)
{
    // The members must be set before DoModal, since the data exchange fills the controls from
    // them. The check box states are kept as numbers, hence the comparisons with 0 on the way
    // back.
    m_selectedOnly = settings.selectionOnly;
    m_pickBase = pickBase;
    m_principalAxes = settings.principalAxes;
    m_unitsFirst = settings.unitsFirst;
    m_gap = settings.gapPercent;
    m_name = settings.name;
    if (DoModal() != fw::IDOK)
        return false;
    settings.selectionOnly = m_selectedOnly != 0;
    pickBase = m_pickBase != 0;
    settings.principalAxes = m_principalAxes != 0;
    settings.unitsFirst = m_unitsFirst != 0;
    // No range check runs in the dialog, so a gap outside the range is adjusted without a message:
    // 150 becomes 100 and -5 becomes 0.
    settings.gapPercent = std::clamp(m_gap, 0.0, 100.0);
    // An emptied name box keeps the name the caller passed in.
    if (!m_name.empty())
        settings.name = m_name;
    return true;
}

CDlgAutoExplodeProgress::CDlgAutoExplodeProgress(fw::CWnd* parent)
    : CDialog(kAutoExplodeProgressTemplate, parent)
{}

bool CDlgAutoExplodeProgress::OnInitDialog()
{
    const bool result = CDialog::OnInitDialog();
    // Only the button is translated here; the progress text is empty in the template, and Show
    // translates its pattern whenever it sets it.
    TranslateDialog(*this, {fw::IDCANCEL});
    Show(0);
    return result;
}

void CDlgAutoExplodeProgress::Show(double done)
{
    // Rounds a fraction down to whole percent: 0.259 gives 25, and 100 appears only once done
    // reaches 1.
    const int percent = static_cast<int>(std::floor(done * 100));
    // Reports within the same percent end here, so frequent calls cost no translation or window
    // update: after 0.251, a report of 0.259 changes nothing.
    if (percent == m_shown)
        return;
    m_shown = percent;
    SetDlgItemText(kText, FillNumber(Translate("Exploding automatically: %d percent"), percent));
}

// Does not call the base class's cancel step, so the window stays open while the work is still
// running.
void CDlgAutoExplodeProgress::OnCancel()
{
    // The work ends at its next progress report; the window goes with it.
    m_cancelled = true;
}
