#pragma once
// Writing the current explosion state as a part file. The entities are already at that state in
// the drawing (SaveStateAs moved them); this asks for a file name, writes the drawing there and
// reports the outcome. The last file written is remembered in the profile ("Settings" /
// "LastFileWritten"); the file dialog starts in its folder.

#include <string>

class CSetOfAxes;

inline constexpr const char* kLastFileSection = "Settings";
inline constexpr const char* kLastFileEntry = "LastFileWritten";
inline constexpr const char* kLastFileDefault = "./prt/test.prt";

// The file name the dialog proposes: the drawing's own path, or "Splinta.prt" for an unnamed
// drawing, with "-Expl" before the extension.
std::string DefaultExportName();
// name with "-Expl" inserted before the last "." of its file name part (after the last "/"), or
// appended when the file name has no ".": "/work/gear.prt" -> "/work/gear-Expl.prt",
// "/rev.2/model" -> "/rev.2/model-Expl".
std::string ExportNameFrom(const std::string& name);
// The folder part of a file path, without trailing "/" (the root stays "/"); "" when it has none.
std::string FolderOf(const std::string& path);

// Asks for the file (cancel: nothing written, nothing shown), remembers the choice in
// axes.m_lastExportPath and the profile, writes the drawing and shows the outcome in a message box.
// Returns the host's result, or 1 when the dialog was cancelled.
int ExportCurrentState(CSetOfAxes& axes);
