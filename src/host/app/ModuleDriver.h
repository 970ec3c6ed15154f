// The module's dialog driven as its user would drive it, for output that nobody watches (--state,
// --variation, films, ostrana-export): its buttons found by their labels, its variation list and
// slider by their control ids. The dialog is the visible top-level window with push buttons other
// than `except` (the host's main window).
#pragma once

#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QString;
class QWidget;

namespace ostrana {

class Host;

QWidget* ModuleDialog(const QWidget* except = nullptr);
QPushButton* ModuleButton(const QString& label, const QWidget* except = nullptr);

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
