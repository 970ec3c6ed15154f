#pragma once
// CDlgFileError: the explode data could not be written as the main dialog closes. It names the file,
// the current directory and the file layer's last error code and asks whether to close anyway:
// button 6 answers yes, 7 no, Escape and the close box cancel (2). The caller closes without
// saving only on 6.

#include "platform/framework/Dialog.h"

#include <string>

extern const fw::DialogTemplate kFileErrorTemplate;

class CDlgFileError : public fw::CDialog {
public:
    static constexpr int kMessage = 3027;
    static constexpr int kFileName = 3028;
    static constexpr int kCurrentDir = 3029;
    static constexpr int kFileNameLabel = 3030;
    static constexpr int kCurrentDirLabel = 3031;

    explicit CDlgFileError(fw::CWnd* parent = nullptr);

    std::string m_message;
    std::string m_fileNameLabel = "File name:";
    std::string m_fileName;
    std::string m_currentDirLabel = "Current Dir:";
    std::string m_currentDir;

    bool OnCommand(int id) override;

    // The text naming an embedded file: its working name, a blank and its name in round brackets.
    static std::string EmbeddedFileText(const std::string& workingName, const std::string& name);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(fw::CDataExchange* dx) override;
};

// Fills the dialog (the translated question with FileLastError, the file text, the current
// directory), runs it modally and returns its result: 6 yes, 7 no, 2 cancelled.
int ShowFileError(const std::string& fileText, fw::CWnd* parent = nullptr);
