// The module's dialog driven as its user would drive it, for output that nobody watches (--state,
// --variation, films, ostrana-export) and for the tests: its controls found by their control ids
// (a control's object name is its id; captions are translated). The dialog is the visible top-level window
// with push buttons other than `except` (the host's main window).
#pragma once

#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QString;
class QWidget;

namespace ostrana {

class Host;

// The ids of the main dialog's controls that the host drives.
namespace control {
constexpr int Slider = 3002, Close = 3006, Stop = 3008, Play = 3010, WorkView = 3013, Variations = 3021;
}

QWidget* ModuleDialog(const QWidget* except = nullptr);
// The control of that id in a visible top-level window other than `except`; null when none has it.
QWidget* ModuleControl(int id, const QWidget* except = nullptr);
QPushButton* ModuleButton(int id, const QWidget* except = nullptr);
// Clicks the module's button of that id if it is there and enabled.
bool PressModuleButton(int id, const QWidget* except = nullptr);

// Makes the named variation the dialog's current one. False with a message naming those there are.
bool SelectVariation(const std::string& name, std::string* error, const QWidget* except = nullptr);

// Drags the dialog's slider to percent (0 to 100) and lets go, so that the module's run holds its
// state there; once a step has drawn it, `held` runs inside the run, then Stop ends the run. The
// whole run happens inside this call and the drawing is left as it was. False with a message when
// the dialog has no slider or the run did not come to the percentage.
bool HoldRunAt(Host& host, int percent, const std::function<void()>& held, std::string* error,
               const QWidget* except = nullptr);
// The same through several percentages in one run: visit runs at each once a step has drawn it.
bool WalkRun(Host& host, const std::vector<int>& percents, const std::function<void(int percent)>& visit,
             std::string* error, const QWidget* except = nullptr);

} // namespace ostrana
