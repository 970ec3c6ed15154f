// The module's one export, and its one application object. Everything else lives in the static
// libraries; unit tests link those and make their own application object when they need one.
#include "platform/framework/ErrorBoundary.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/SplintaApp.h"

#include <cstdint>

namespace {

CSplintaApp TheApp;

// The library's start-up: InitInstance runs once, right after the application object exists.
const bool AppStarted = fw::Guarded(false, [] { return TheApp.InitInstance(); });

} // namespace

// SplintaEntry catches everything at its top and answers the code's neutral result.
extern "C" __attribute__((visibility("default"))) int32_t Ostrana_Entry(int32_t code, uint32_t* data) noexcept
{
    return SplintaEntry(code, data);
}
