/*
 * Asks for a file path and keeps it in absolute form for the name and extension getters. DoModal
 * takes the answer from an installed test responder, else from a toolkit dialog, and both answers
 * then go through the same steps: default extension, absolute path, current folder. The current
 * folder belongs to the whole process, so a run can change how relative paths resolve elsewhere.
 */
#include "FileDialog.h"

#include "MessageBox.h"
#include "QtText.h"
#include "TestResponder.h"
#include "WndImpl.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <unistd.h>

namespace fw {
namespace {

// "Text (*.a)|*.a|Other|*.b||" to the toolkit's "Text (*.a);;Other (*.b)".
QStringList QtFilters(const std::string& filter)
{
    QStringList parts = ToQString(filter).split('|');
    QStringList out;
    // Takes label and pattern in pairs: "A|*.a;*.b||" gives "A (*.a *.b)", then the empty label
    // left by "||" ends the loop. A last label without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << (parts[i].contains(patterns) ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return out;
}

std::string WithDefaultExt(std::string path, const std::string& ext)
{
    if (ext.empty() || path.empty())
        return path;
    // Only a dot after the last slash counts: with "txt", "/a.b/c" becomes "/a.b/c.txt", while
    // "/a.b/c.dat" stays.
    auto slash = path.find_last_of('/');
    auto name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.find('.') == std::string::npos)
        path += "." + ext;
    return path;
}

std::string CurrentFolder()
{
    // Empty when getcwd fails, for instance on a path longer than the buffer.
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace

CFileDialog::CFileDialog(bool openFileDialog, const char* defaultExt, const char* fileName, unsigned flags,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog), m_defaultExt(defaultExt ? defaultExt : ""),
      m_fileName(fileName ? fileName : ""), m_flags(flags), m_filter(filter ? filter : ""), m_parent(parent)
{}

int CFileDialog::DoModal()
{
    // Must be read before the dialog runs, as the OFN_NOCHANGEDIR branch below compares with it
    // and returns to it.
    const std::string before = CurrentFolder();
    std::optional<std::string> chosen;
    if (TestResponder* r = TestResponder::Current()) {
        TestResponder::SaveFileRequest req{m_defaultExt,
                                           m_fileName,
                                           m_initialFolder,
                                           m_filter,
                                           bool(m_flags & OFN_OVERWRITEPROMPT),
                                           bool(m_flags & OFN_HIDEREADONLY)};
        chosen = r->AnswerSaveFile(req);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ModuleStateGuard state;
        QFileDialog dlg(WidgetOf(m_parent));
        MarkModuleWindow(&dlg);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dlg.setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // The toolkit option is the negative of the flag, hence the inversion.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
        dlg.setOption(QFileDialog::ReadOnly, false);
        if (!m_defaultExt.empty())
            dlg.setDefaultSuffix(ToQString(m_defaultExt));
        QStringList filters = QtFilters(m_filter);
        if (!filters.isEmpty())
            dlg.setNameFilters(filters);
        dlg.setDirectory(m_initialFolder.empty() ? QDir::currentPath() : ToQString(m_initialFolder));
        if (!m_fileName.empty())
            dlg.selectFile(ToQString(m_fileName));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            chosen = FromQString(dlg.selectedFiles().front());
    }
    // Also reached when there is neither a responder nor a QApplication. m_path keeps its earlier
    // value.
    if (!chosen || chosen->empty())
        return IDCANCEL;

    std::string path = WithDefaultExt(*chosen, m_defaultExt);
    QFileInfo info(ToQString(path));
    // Made absolute before any chdir below, since a relative answer resolves against the current
    // folder.
    m_path = FromQString(info.absoluteFilePath());
    if (m_flags & OFN_NOCHANGEDIR) {
        if (CurrentFolder() != before && chdir(before.c_str()) != 0)
            std::perror("chdir");
    } else if (chdir(FromQString(info.absolutePath()).c_str()) != 0) {
        // A failed folder change is only printed; the chosen path still stands and the result is
        // IDOK.
        std::perror("chdir");
    }
    return IDOK;
}

std::string CFileDialog::GetFileName() const
{
    auto slash = m_path.find_last_of('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

std::string CFileDialog::GetFileExt() const
{
    // Searching the bare name keeps dots in folder names out: "/a.b/c" gives an empty extension,
    // "c.tar.gz" gives "gz".
    std::string name = GetFileName();
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

} // namespace fw
