// Help: a page of the help folder next to the module, shown in the help window.
#pragma once

#include <string>

namespace fw {

class CWnd;

constexpr unsigned HH_DISPLAY_TOPIC = 0x0000;

// The folder "help" beside the module's file.
std::string HelpFolder();

// Shows a page in the help window (one window, reused). `topic` names the page the way the
// platform's compiled help files do ("Splinta.chm::/Contents.htm"), or is a bare page name.
// False when the page does not exist (the user is told) or there is no GUI application.
bool HtmlHelp(CWnd* caller, const std::string& topic, unsigned command = HH_DISPLAY_TOPIC);

} // namespace fw
