// An edit field of a dialog (single- or multi-line). Its text is the window text.
#pragma once

#include "Wnd.h"

namespace fw {

class CEdit : public CWnd {
public:
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly = true);
    // Selects the characters [start, end); (0, -1) selects everything.
    void SetSel(int start, int end);
};

} // namespace fw
