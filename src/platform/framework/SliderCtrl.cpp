/*
 * Maps slider calls onto the QSlider behind the window object, looked up afresh on each call.
 * Without such a widget the getters give 0 and the setters do nothing. The value tip's format is
 * kept as a property on the widget, which also tells whether a tip was asked for.
 */
#include "SliderCtrl.h"

#include "QtText.h"
#include "WndImpl.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>
#include <QVariant>

namespace fw {
namespace {
QSlider* Slider(const CWnd* w)
{
    return qobject_cast<QSlider*>(WidgetOf(w));
}

constexpr const char* kTipFormat = "fwValueTipFormat";

void UpdateTip(QSlider* s, bool show)
{
    const QVariant format = s->property(kTipFormat);
    if (!format.isValid())
        return;
    QString text = format.toString();
    // With the format "Level %d" and the value 42 the tip reads "Level 42".
    text.replace(QLatin1String("%d"), QString::number(s->value()));
    s->setToolTip(text);
    if (show)
        QToolTip::showText(s->mapToGlobal(QPoint(s->width() / 2, -s->height())), text, s);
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
        // Blocking the signals keeps a move from code from looking like one by the user. It also
        // silences the connection that refreshes the tip, hence the direct UpdateTip call below.
        QSignalBlocker quiet(s);
        s->setValue(pos);
        UpdateTip(s, false);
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

void CSliderCtrl::SetValueTip(const std::string& format)
{
    QSlider* s = Slider(this);
    if (s == nullptr)
        return;
    // The connection is made only on the first call; later calls just replace the format, which
    // UpdateTip reads each time.
    const bool first = !s->property(kTipFormat).isValid();
    s->setProperty(kTipFormat, ToQString(format));
    if (first)
        QObject::connect(s, &QSlider::valueChanged, s, [s] { UpdateTip(s, s->isSliderDown()); });
    UpdateTip(s, false);
}

} // namespace fw
