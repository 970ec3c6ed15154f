// A combo box with an edit field. Entries keep the order in which they were added unless the
// template asks for sorting. Notifications reach the dialog's OnComboNotify; changing entries or
// the selection from code sends none.
#pragma once

#include "Wnd.h"

#include <string>

namespace fw {

constexpr int CB_ERR = -1;

class CComboBox : public CWnd {
public:
    int GetCount() const;
    // Index of the new entry (its sorted place in a sorted box).
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    // Remaining count, or CB_ERR for an index outside the list.
    int DeleteString(int index);
    void ResetContent();
    // The selected entry, or CB_ERR.
    int GetCurSel() const;
    // -1 clears the selection and the edit field; CB_ERR for an index outside the list.
    int SetCurSel(int index);
    std::string GetLBText(int index) const;
};

} // namespace fw
