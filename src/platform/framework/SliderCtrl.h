// A horizontal slider. Range 0..100 unless set; moves by the user reach the dialog's OnHScroll,
// moves from code send nothing.
#pragma once

#include "Wnd.h"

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
};

} // namespace fw
