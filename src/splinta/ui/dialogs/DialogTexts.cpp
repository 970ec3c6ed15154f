/*
 * Translates a dialog's listed controls and then its title in place, using the text each one shows
 * as the key and skipping ids the dialog lacks.
 */
#include "splinta/ui/dialogs/DialogTexts.h"

#include "platform/framework/Dialog.h"
#include "splinta/persistence/AppSettings.h"

namespace dialogs {

void TranslateDialogTexts(fw::CDialog& dialog, std::initializer_list<int> controlIds)
{
    for (int id : controlIds)
        if (fw::CWnd* control = dialog.GetDlgItem(id))
            control->SetWindowText(Translate(control->GetWindowText()));
    dialog.SetWindowText(Translate(dialog.GetWindowText()));
}

} // namespace dialogs
