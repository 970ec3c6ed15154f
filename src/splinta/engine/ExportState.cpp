/*
 * Proposes a file name derived from the drawing's, lets the user choose the target, and has the
 * host write the drawing there. The proposed name comes from the current drawing, but the starting
 * folder comes from the last path kept in the profile. The string helpers only cut and join text
 * and never touch the disk.
 */
#include "splinta/engine/ExportState.h"

#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/settings/AppSettings.h"

#include "platform/framework/FileDialog.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WinApp.h"

#include <cstring>

std::string ExportNameFrom(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find_last_of('.');
    // A dot before the file name belongs to a folder: in "/rev.2/model" the dot is at 4 and the
    // name starts at 7, so the suffix goes at the end.
    if (dot == std::string::npos || dot < fileStart)
        return name + "-Expl";
    return name.substr(0, dot) + "-Expl" + name.substr(dot);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    std::string folder = path.substr(0, slash + 1);
    // Repeated slashes go too, so "/work//a.prt" gives "/work"; the size check keeps the root from
    // becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string DefaultExportName()
{
    char buffer[640] = {};
    std::string name = "Splinta.prt";
    // The bounded length keeps the read inside the buffer even if the name fills it without a
    // terminator.
    if (GetDrawingFileName(buffer) != 0)
        name.assign(buffer, strnlen(buffer, sizeof buffer));
    return ExportNameFrom(name);
}

namespace {

// The translated message with the path in place of its "%s" (a translation is not a format string).
std::string OutcomeMessage(const char* key, const std::string& path)
{
    std::string text = Translate(key);
    // Only the first "%s" is replaced, and percent signs within the path stay plain text.
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

} // namespace

int ExportCurrentState(CSetOfAxes& axes)
{
    fw::CWinApp* app = fw::AfxGetApp();
    const std::string last = app != nullptr
                                 ? app->GetProfileString(kLastFileSection, kLastFileEntry, kLastFileDefault)
                                 : kLastFileDefault;
    const std::string name = DefaultExportName();

    fw::CFileDialog dialog(false, "prt", name.c_str(),
                           fw::OFN_HIDEREADONLY | fw::OFN_OVERWRITEPROMPT | fw::OFN_NOCHANGEDIR,
                           "Ostrana files (*.prt)|*.prt");
    dialog.SetInitialFolder(FolderOf(last));
    if (dialog.DoModal() != fw::IDOK)
        return 1;

    const std::string path = dialog.GetPathName();
    // The choice is stored before writing, so a failed save is remembered as well and the next
    // dialog opens in that folder.
    axes.m_lastExportPath = path;
    if (app != nullptr)
        app->WriteProfileString(kLastFileSection, kLastFileEntry, path);

    const int32_t result = SaveDrawingAs(path.c_str());
    const char* key = result == 0    ? "File <%s> successfully created"
                      : result == -2 ? "File <%s> could not be opened for writing"
                                     : "Error occurred writing file <%s>";
    fw::AfxMessageBox(OutcomeMessage(key, path), fw::MB_OK);
    return result;
}
