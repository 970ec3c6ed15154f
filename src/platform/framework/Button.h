// A push button or check box of a dialog.
#pragma once

#include "Wnd.h"

namespace fw {

class CButton : public CWnd {
public:
    // 1 ticked, 0 not (a push button is never ticked).
    int GetCheck() const;
    void SetCheck(int check);
};

} // namespace fw
