/*
 * Collects axis names in one shared list until they are taken, so code that straightens an axis
 * need not show a message itself.
 */
#include "splinta/model/StraightenedAxes.h"

#include "platform/framework/MessageBox.h"
#include "splinta/settings/AppSettings.h"

#include <algorithm>

namespace {

std::vector<std::string>& Noted()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

void NoteStraightenedAxis(const std::string& axisName)
{
    std::vector<std::string>& names = Noted();
    if (std::find(names.begin(), names.end(), axisName) == names.end())
        names.push_back(axisName);
}

std::vector<std::string> TakeStraightenedAxes()
{
    std::vector<std::string> names;
    // Swapping with an empty vector hands over the names and clears the list in one step.
    names.swap(Noted());
    return names;
}

void TellStraightenedAxes()
{
    // Taken before the box opens, so a name noted meanwhile waits for the next call.
    const std::vector<std::string> names = TakeStraightenedAxes();
    if (names.empty())
        return;
    std::string text;
    for (const std::string& name : names) {
        const std::string line =
            Translate("The path polyline of axis <%s> is no longer in the drawing: the axis is "
                      "now a straight axis along +Z with length 50.");
        std::string filled;
        // Only the first marker is replaced; a translation without one is shown unchanged, without
        // the name.
        const size_t at = line.find("%s");
        filled = at == std::string::npos ? line : line.substr(0, at) + name + line.substr(at + 2);
        text += (text.empty() ? "" : "\n") + filled;
    }
    fw::AfxMessageBox(text, fw::MB_OK);
}
