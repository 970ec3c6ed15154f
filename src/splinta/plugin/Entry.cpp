/*
 * Turns the host's numbered calls into module work. The outer function wraps the dispatcher in a
 * guard, and the dispatcher either answers directly or hands on to the command and notification
 * handlers. The connect call has to come first: until it installs the host's gate, registrations
 * made by a command go to the stub and have no effect.
 */
#include "splinta/plugin/Entry.h"

#include "platform/framework/ErrorBoundary.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ModuleState.h"
#include "splinta/plugin/EntityDataBuffer.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/MainDialog.h"
#include "splinta/plugin/ModuleName.h"
#include "splinta/plugin/Refresh.h"
#include "splinta/plugin/VariationsHook.h"
#include "splinta/settings/AppSettings.h"

void StartCommand()
{
    fw::ModuleStateGuard state;
    RegisterCommandName(ModuleNameCopy);
    AppDataId = static_cast<uint16_t>(RegisterAppId(ModuleName) & 0xFFFFu);
    // The application id is set before the dialog opens, because element-ID records are built from
    // it.
    OpenMainDialog();
    // A settings file refused at load is reported at the first command, when windows may open.
    if (CAppSettings* settings = GetAppSettings()) {
        // The text is taken into a local first, and an empty one means there is nothing to report.
        const std::string problem = settings->TakeProblem();
        if (!problem.empty())
            fw::AfxMessageBox(problem, fw::MB_OK);
    }
}

void HandleNotification(uint32_t number, uint32_t argument)
{
    fw::ModuleStateGuard state;
    switch (number) {
    case NOTIFY_Close4:
    case NOTIFY_Close5:
        // The dialog closes first, so it is not open while the variations are emptied.
        CloseMainDialog();
        ClearVariations();
        break;
    case NOTIFY_EnableWindow: {
        // Lives to the end of this case's braces, so enabling the dialog happens while it is in
        // force.
        RefreshSuspension suspension;
        if (IMainDialog* dialog = GetMainDialog())
            dialog->Enable(argument != 0);
        break;
    }
    default:
        break;
    }
}

namespace {

int32_t Dispatch(int32_t code, uint32_t* data)
{
    switch (code) {
    case ENTRY_Callback: {
        // The host only passes back addresses the module gave it in a block.
        auto fn = reinterpret_cast<HostCallback>(static_cast<uintptr_t>(data[0]));
        // The callback's answer goes back unchanged, so a loop callback's 2 still means stop.
        return static_cast<int32_t>(fn(data[1]));
    }
    case ENTRY_Query8:
        return 8;
    case ENTRY_Connect: {
        HostGate = reinterpret_cast<HostGateFn>(static_cast<uintptr_t>(data[0]));
        uint32_t previous = HostContext;
        HostContext = data[1];
        data[1] = previous;
        return 1;
    }
    case ENTRY_Command:
        StartCommand();
        return 0;
    case ENTRY_Notify:
        HandleNotification(data[0], data[1]);
        return 0;
    case ENTRY_FreeBuffer:
        FreeEntityDataBuffer();
        return -1;
    case ENTRY_Query2:
        return 2;
    default:
        return -1;
    }
}

} // namespace

int32_t SplintaEntry(int32_t code, uint32_t* data) noexcept
{
    // Neutral results: 0 for the codes that do work, -1 (not handled) for the rest.
    int32_t neutral = (code == ENTRY_Callback || code == ENTRY_Command || code == ENTRY_Notify) ? 0 : -1;
    return fw::Guarded(neutral, [&] { return Dispatch(code, data); });
}
