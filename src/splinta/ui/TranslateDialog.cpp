/*
 * Replaces the template texts of a dialog with translations; each current window text serves as
 * its own lookup key, so call it before anything else changes those texts.
 */
#include "splinta/ui/TranslateDialog.h"

#include "platform/framework/Dialog.h"
#include "splinta/settings/AppSettings.h"

#include <string_view>

void TranslateDialog(fw::CDialog& dialog, std::initializer_list<int> controlIds)
{
    for (int id : controlIds) {
        fw::CWnd* control = dialog.GetDlgItem(id);
        if (control != nullptr)
            control->SetWindowText(Translate(std::string_view(control->GetWindowText())));
    }
    dialog.SetWindowText(Translate(std::string_view(dialog.GetWindowText())));
}
