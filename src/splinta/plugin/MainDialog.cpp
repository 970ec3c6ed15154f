/*
 * Keeps one dialog in a slot: opening creates it through the factory or shows the existing one,
 * while closing and self-release both empty the slot before deleting.
 */
#include "splinta/plugin/MainDialog.h"

namespace {

MainDialogFactory Factory = nullptr;
IMainDialog* MainDialogSlot = nullptr;

} // namespace

void RegisterMainDialogFactory(MainDialogFactory factory)
{
    Factory = factory;
}

IMainDialog* GetMainDialog()
{
    return MainDialogSlot;
}

void OpenMainDialog()
{
    if (MainDialogSlot == nullptr) {
        if (Factory == nullptr)
            return;
        MainDialogSlot = Factory();
        if (MainDialogSlot == nullptr)
            return;
        if (!MainDialogSlot->Create(MainDialogTemplate)) {
            IMainDialog* failed = MainDialogSlot;
            // With the slot empty again, the next command start retries the factory.
            MainDialogSlot = nullptr;
            delete failed;
            return;
        }
    }
    MainDialogSlot->Show();
}

void CloseMainDialog()
{
    IMainDialog* dialog = MainDialogSlot;
    // Cleared before DestroyWindow, because a ReleaseMainDialog call from that step would
    // otherwise delete the object still used below.
    MainDialogSlot = nullptr;
    if (dialog != nullptr) {
        dialog->DestroyWindow();
        delete dialog;
    }
}

void ReleaseMainDialog(IMainDialog* dialog)
{
    if (dialog == nullptr || dialog != MainDialogSlot)
        return;
    MainDialogSlot = nullptr;
    delete dialog;
}
