/*
 * Moves values between dialog members and controls, in the direction given by m_bSaveAndValidate,
 * and converts numbers to and from text. Each exchange function first names its control with
 * PrepareCtrl, because Fail focuses the control named last. Fail throws, which skips the rest of
 * the dialog's DoDataExchange and is caught in CDialog::UpdateData; members already saved by then
 * keep their new values.
 */
#include "DataExchange.h"

#include "Dialog.h"
#include "MessageBox.h"
#include "WndImpl.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace fw {
namespace {

bool OnlySpaces(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}

// The platform's data exchange writes and reads numbers in the C locale. The toolkit sets the C
// library's locale from the environment, so this thread is switched to "C" for the conversion.
class CNumbers {
public:
    // If no "C" locale could be made, the thread's locale is left alone, and the null m_previous
    // tells the destructor to restore nothing.
    CNumbers() : m_previous(Locale() ? uselocale(Locale()) : locale_t(0)) {}
    ~CNumbers()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    static locale_t Locale()
    {
        static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c;
    }
    locale_t m_previous;
};

} // namespace

void CDataExchange::Fail()
{
    if (CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr)
        c->SetFocus();
    throw DataExchangeFailure{};
}

std::string FormatDouble(double value)
{
    CNumbers c;
    char buf[40];
    // 17 digits bring back any finite double, but fewer often do: 0.1 stops at 15 as "0.1", while
    // 0.1 + 0.2 needs 17 and shows 0.30000000000000004.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value)
            break;
    }
    return buf;
}

bool ParseDouble(const std::string& text, double& value)
{
    CNumbers c;
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    // Refused are text without a number, a result out of range and anything but blanks behind the
    // number, so "12 mm" fails; value is then left untouched.
    if (end == s || errno == ERANGE || !OnlySpaces(end))
        return false;
    value = v;
    return true;
}

bool ParseInt(const std::string& text, int& value)
{
    CNumbers c;
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // long can be wider than int, so 3000000000 may pass strtol and is caught by the int limits.
    if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX || !OnlySpaces(end))
        return false;
    value = int(v);
    return true;
}

void DDX_Text(CDataExchange* dx, int id, std::string& value)
{
    dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->GetDlgItemText(id);
    else
        dx->m_pDlgWnd->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->SetDlgItemText(id, std::to_string(value));
        return;
    }
    if (!ParseInt(dx->m_pDlgWnd->GetDlgItemText(id), value)) {
        AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONWARNING);
        dx->Fail();
    }
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->SetDlgItemText(id, FormatDouble(value));
        return;
    }
    if (!ParseDouble(dx->m_pDlgWnd->GetDlgItemText(id), value)) {
        AfxMessageBox("Please enter a number.", MB_OK | MB_ICONWARNING);
        dx->Fail();
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->IsDlgButtonChecked(id) ? 1 : 0;
    else
        dx->m_pDlgWnd->CheckDlgButton(id, value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    dx->PrepareCtrl(id);
    // Loading and saving both come through here; a control object bound by an earlier exchange
    // stays as it is.
    if (control.IsWindow())
        return;
    if (CWnd* item = dx->m_pDlgWnd->GetDlgItem(id))
        AttachWidget(control, WidgetOf(item), dx->m_pDlgWnd);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max)
{
    // The member already holds the value when this check fails. No other control may be prepared
    // in between, or the focus goes to that one.
    if (!dx->m_bSaveAndValidate || (value >= min && value <= max))
        return;
    AfxMessageBox("Please enter an integer between " + std::to_string(min) + " and " + std::to_string(max) +
                      ".",
                  MB_OK | MB_ICONWARNING);
    dx->Fail();
}

} // namespace fw
