// What every export tells its user: where it wrote, with a button that shows the file in its
// folder, or why it did not write. Quiet windows (headless runs) print the text instead.
#pragma once

#include <QString>

namespace ostrana {

class HostWindow;

void ReportWritten(HostWindow& window, const QString& path);
void ReportRefused(HostWindow& window, const QString& why);

// The texts, for the messages and their tests.
QString WrittenText(const QString& path);
inline const char* ShowInFolderText = "Show in Folder";

} // namespace ostrana
