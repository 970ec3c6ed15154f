#include "ErrorBoundary.h"

#include "MessageBox.h"

#include <cstdio>
#include <string>

namespace fw {

void ReportUnhandledError(const char* what) noexcept
{
    try {
        std::string text = what && *what ? std::string(what) : std::string("An unknown error occurred.");
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
    } catch (...) {
        // Reporting must not be the thing that takes the process down.
        std::fputs("unhandled error, and its report failed\n", stderr);
    }
}

} // namespace fw
