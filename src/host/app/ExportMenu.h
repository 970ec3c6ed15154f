// File > Export of the desktop host: Image... (ImageExport.h) and Animation... (AnimationRecorder.h),
// with their dialogs, the recording's progress and its Cancel, in the File menu's Export submenu
// (made here unless another export made it first; its object name is "exportMenu").
#pragma once

class QMenu;

namespace ostrana {

class HostWindow;

QMenu* AddExportMenu(HostWindow& window, QMenu* fileMenu);

} // namespace ostrana
