// The boundary around every handler entered from the toolkit or the host: an error that escapes a
// handler is reported in a message box, the handler's neutral result is returned, and the program
// goes on.
#pragma once

#include <exception>
#include <stdexcept>
#include <utility>

namespace fw {

// Shows the error the way the framework reports an unhandled error in a handler. Never throws.
void ReportUnhandledError(const char* what) noexcept;

template <class R, class F> R Guarded(R neutral, F&& f) noexcept
{
    try {
        return std::forward<F>(f)();
    } catch (const std::exception& e) {
        ReportUnhandledError(e.what());
    } catch (...) {
        ReportUnhandledError(nullptr);
    }
    return neutral;
}

// The same for handlers with no result.
template <class F> void GuardedCall(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        ReportUnhandledError(e.what());
    } catch (...) {
        ReportUnhandledError(nullptr);
    }
}

} // namespace fw
