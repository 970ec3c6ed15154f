// Data exchange between a dialog's members and its controls, run by CDialog::UpdateData.
// Loading (m_bSaveAndValidate false) writes members into controls; saving reads and validates
// them. A failed check shows the standard message, puts the focus on the control and ends the
// exchange, so the dialog stays open.
#pragma once

#include <string>

namespace fw {

class CDialog;
class CWnd;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {}

    bool m_bSaveAndValidate;
    CDialog* m_pDlgWnd;

    // Names the control that the following check refers to.
    void PrepareCtrl(int id) { m_idLastControl = id; }
    int LastControl() const { return m_idLastControl; }
    // Focus to the last control and end the exchange (UpdateData answers false).
    [[noreturn]] void Fail();

private:
    int m_idLastControl = 0;
};

void DDX_Text(CDataExchange* dx, int id, std::string& value); // Windows-1252
void DDX_Text(CDataExchange* dx, int id, int& value);
// Shown in the shortest form that reads back as the same double.
void DDX_Text(CDataExchange* dx, int id, double& value);
// 0 or 1.
void DDX_Check(CDataExchange* dx, int id, int& value);
// Binds a control object (CSliderCtrl, CComboBox, ...) to the control with this id.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// After the DDX_Text of an int: outside [min, max] shows the range message and fails.
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);

// The text a double is shown with (shortest exact form, '.' as the decimal point whatever the
// user's locale), and the parser for it.
std::string FormatDouble(double value);
bool ParseDouble(const std::string& text, double& value);
bool ParseInt(const std::string& text, int& value);

} // namespace fw
