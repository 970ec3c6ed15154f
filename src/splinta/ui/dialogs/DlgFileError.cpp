/*
 * Puts the question asked when an output file can't be opened on the screen and returns the
 * answer. ShowFileError sets the string members of a local dialog before DoModal, because the
 * controls take their text from these members while the dialog starts up. OnCommand then turns the
 * Yes or No button into the result.
 */
#include "splinta/ui/dialogs/DlgFileError.h"

#include "platform/framework/CodePage.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageBox.h"
#include "splinta/persistence/FileLayer.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/ui/TranslateDialog.h"

#include <unistd.h>

// The two statics start empty: their text comes from the label members through DoDataExchange.
const fw::DialogTemplate kFileErrorTemplate{
    3005,
    "Open File Error",
    316,
    149,
    fw::DialogCaption | fw::DialogModalFrame | fw::DialogSysMenu,
    {
        {6, fw::ControlKind::DefPushButton, 88, 47, 50, 14, "Yes"},
        {3027, fw::ControlKind::Edit, 28, 7, 260, 32, "",
         fw::StyleMultiLine | fw::StyleReadOnly | fw::StyleCenter},
        {3030, fw::ControlKind::Static, 7, 82, 115, 8, ""},
        {3028, fw::ControlKind::Edit, 7, 92, 302, 14, "", fw::StyleReadOnly | fw::StyleAutoHScroll},
        {3031, fw::ControlKind::Static, 7, 113, 128, 8, ""},
        {3029, fw::ControlKind::Edit, 7, 128, 302, 14, "", fw::StyleReadOnly | fw::StyleAutoHScroll},
        {7, fw::ControlKind::PushButton, 177, 47, 50, 14, "No"},
    }};

CDlgFileError::CDlgFileError(fw::CWnd* parent) : CDialog(kFileErrorTemplate, parent) {}

bool CDlgFileError::OnInitDialog()
{
    // The strings go into the controls first, so the labels are translated from there.
    const bool result = CDialog::OnInitDialog();
    TranslateDialog(*this, {fw::IDYES, fw::IDNO, kFileNameLabel, kCurrentDirLabel});
    return result;
}

void CDlgFileError::DoDataExchange(fw::CDataExchange* dx)
{
    fw::DDX_Text(dx, kMessage, m_message);
    fw::DDX_Text(dx, kFileNameLabel, m_fileNameLabel);
    fw::DDX_Text(dx, kFileName, m_fileName);
    fw::DDX_Text(dx, kCurrentDirLabel, m_currentDirLabel);
    fw::DDX_Text(dx, kCurrentDir, m_currentDir);
}

// Yes and No end the dialog with their own id, which becomes the result of DoModal. Other
// commands, Cancel among them, are left to the base class.
bool CDlgFileError::OnCommand(int id)
{
    if (id == fw::IDYES || id == fw::IDNO) {
        EndDialog(id);
        return true;
    }
    return CDialog::OnCommand(id);
}

// For example, "tmp1" and "lid" give "tmp1 (lid)".
std::string CDlgFileError::EmbeddedFileText(const std::string& workingName, const std::string& name)
{
    return workingName + " (" + name + ")";
}

int ShowFileError(const std::string& fileText, fw::CWnd* parent)
{
    CDlgFileError dlg(parent);
    // The error number is added after translation, so the lookup text stays constant. With error 5
    // the message ends in "anyway? (5)".
    dlg.m_message =
        Translate("Couldn't open output file, close anyway?") + " (" + std::to_string(FileLastError()) + ")";
    dlg.m_fileName = fileText;
    char directory[643] = {};
    // getcwd gives null when the path and its terminator don't fit into the buffer. The directory
    // field then stays empty and the question is still asked.
    if (getcwd(directory, sizeof directory) != nullptr)
        dlg.m_currentDir = fw::Utf8ToAnsi(directory); // the system names files in UTF-8
    return dlg.DoModal();
}
