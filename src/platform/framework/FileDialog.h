// The common file dialog for saving (or opening). Filters are written "Text (*.ext)|*.ext|...".
// With a TestResponder installed no window opens: the responder's queued path is the answer.
#pragma once

#include <string>

namespace fw {

class CWnd;

constexpr unsigned OFN_READONLY = 0x0001;
constexpr unsigned OFN_OVERWRITEPROMPT = 0x0002; // ask before an existing file is replaced
constexpr unsigned OFN_HIDEREADONLY = 0x0004;    // no "open as read-only" box
constexpr unsigned OFN_NOCHANGEDIR = 0x0008;     // the process's current folder stays as it was

class CFileDialog {
public:
    CFileDialog(bool openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);

    // The folder the dialog starts in (empty: the current folder). Windows-1252.
    void SetInitialFolder(const std::string& folder) { m_initialFolder = folder; }

    // IDOK with a chosen file, IDCANCEL otherwise. Without a current-folder flag the process's
    // current folder becomes the chosen file's folder, as the platform does.
    int DoModal();

    // The chosen file: full path, name with extension, extension without the dot.
    std::string GetPathName() const { return m_path; }
    std::string GetFileName() const;
    std::string GetFileExt() const;

private:
    bool m_open;
    std::string m_defaultExt;
    std::string m_fileName;
    unsigned m_flags;
    std::string m_filter;
    std::string m_initialFolder;
    CWnd* m_parent;
    std::string m_path;
};

} // namespace fw
