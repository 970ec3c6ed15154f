// Dialogs built from a template. Modeless: Create() makes the window hidden, ShowWindow shows it,
// DestroyWindow ends it (PostNcDestroy last, never inside one of its handlers). Modal: DoModal()
// makes the window, runs it and returns the code given to EndDialog: IDOK 1, IDCANCEL 2, IDYES 6,
// IDNO 7 or any other (e.g. 3011). Escape and the close box send the Cancel command (2); Enter
// sends the command of the default button, or IDOK where there is none.
//
// A dialog class names its template and overrides the handlers it needs:
//   const fw::DialogTemplate kAssign{3006, "Options for dynamically assigning percentages", 262, 128,
//       fw::DialogCaption | fw::DialogModalFrame | fw::DialogSysMenu,
//       {{1, fw::ControlKind::DefPushButton, 140, 107, 50, 14, "OK"}, ...}};
//   class CDlgAssignOptions : public fw::CDialog {
//   public:
//       CDlgAssignOptions() : CDialog(kAssign) {}
//       int m_start = 50;
//   protected:
//       void DoDataExchange(fw::CDataExchange* dx) override
//       { fw::DDX_Text(dx, 3033, m_start); fw::DDV_MinMaxInt(dx, m_start, 0, 1000); }
//       bool OnCommand(int id) override { ...; return CDialog::OnCommand(id); }
//   };
#pragma once

#include "DialogTemplate.h"
#include "Wnd.h"

#include <string>

namespace fw {

class CDataExchange;

class CDialog : public CWnd {
public:
    explicit CDialog(const DialogTemplate& tpl, CWnd* parent = nullptr);
    ~CDialog() override;

    const DialogTemplate& Template() const { return m_template; }

    // Modeless: builds the window hidden and runs OnInitDialog. False without a GUI application.
    bool Create(CWnd* parent = nullptr);
    // Modal: -1 when the window cannot be made (no GUI application).
    int DoModal();
    // Modal: ends the run with the code. Modeless: hides the window (it stays alive).
    void EndDialog(int code);
    bool IsModal() const { return m_modal; }

    // Runs DoDataExchange: from the controls into the members (true) or back (false). A failed
    // validation has shown its message and put the focus on the control; the answer is false.
    bool UpdateData(bool saveAndValidate = true);

    // Control access by id (texts Windows-1252). Absent ids are ignored.
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;

    // Commands: 1 runs OnOK, 2 runs OnCancel; derived dialogs handle theirs and pass the rest here.
    bool OnCommand(int id) override;

protected:
    // Default: UpdateData(false); true lets the framework set the initial focus.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    // Default: UpdateData(true), and when that succeeds EndDialog(IDOK).
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL).
    virtual void OnCancel();

private:
    bool BuildWindow(CWnd* parent);
    friend struct DialogAccess;

    DialogTemplate m_template;
    CWnd* m_parentWnd;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
};

} // namespace fw
