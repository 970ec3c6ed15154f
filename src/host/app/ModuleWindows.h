// The windows that modules loaded into the host have open over one of its windows. A module's
// window belongs to the host window it was started from (it is that window's transient child, as
// an owned window is on the platform), so the host can find it without knowing the module.
#pragma once

class QWidget;

namespace ostrana {

// A visible top-level window owned by hostWindow that is not the host's own, or null.
QWidget* OpenModuleWindow(const QWidget* hostWindow);

} // namespace ostrana
