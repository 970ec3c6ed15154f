#include "SliderCtrl.h"

#include "WndImpl.h"

#include <QSignalBlocker>
#include <QSlider>

namespace fw {
namespace {
QSlider* Slider(const CWnd* w)
{
    return qobject_cast<QSlider*>(WidgetOf(w));
}
} // namespace

int CSliderCtrl::GetPos() const
{
    QSlider* s = Slider(this);
    return s ? s->value() : 0;
}

void CSliderCtrl::SetPos(int pos)
{
    if (QSlider* s = Slider(this)) {
        QSignalBlocker quiet(s);
        s->setValue(pos);
        s->repaint();
    }
}

void CSliderCtrl::SetRange(int min, int max, bool redraw)
{
    if (QSlider* s = Slider(this)) {
        QSignalBlocker quiet(s);
        s->setRange(min, max);
        if (redraw)
            s->repaint();
    }
}

int CSliderCtrl::GetRangeMin() const
{
    QSlider* s = Slider(this);
    return s ? s->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    QSlider* s = Slider(this);
    return s ? s->maximum() : 0;
}

void CSliderCtrl::SetPageSize(int size)
{
    if (QSlider* s = Slider(this))
        s->setPageStep(size);
}

void CSliderCtrl::SetLineSize(int size)
{
    if (QSlider* s = Slider(this))
        s->setSingleStep(size);
}

} // namespace fw
