// File > Export's items for the explosion: Animated glTF..., Web page..., Drawing sheet... and
// Parts list..., each asking for its file and writing it from the module's run (OutputExports.h).
#pragma once

class QMenu;

namespace ostrana {

class HostWindow;

void AddOutputMenu(HostWindow& window, QMenu* exportMenu);

} // namespace ostrana
