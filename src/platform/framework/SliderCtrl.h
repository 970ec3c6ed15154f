// A horizontal slider. Range 0..100 unless set; moves by the user reach the dialog's OnHScroll,
// moves from code send nothing.
#pragma once

#include "Wnd.h"

#include <string>

namespace fw {

class CSliderCtrl : public CWnd {
public:
    int GetPos() const;
    // Sets the thumb and redraws the control at once.
    void SetPos(int pos);
    void SetRange(int min, int max, bool redraw = false);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPageSize(int size);
    void SetLineSize(int size);
    // Shows the position as a tool tip made from format (one %d), kept up to date by every move;
    // while the user drags the thumb the tip shows at once beside it.
    void SetValueTip(const std::string& format);
};

} // namespace fw
