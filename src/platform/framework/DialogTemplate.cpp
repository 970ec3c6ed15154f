/*
 * Converts dialog units to pixels with the 96 dpi factors scaled by the primary screen's logical
 * dpi.
 */
#include "DialogTemplate.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace fw {

double DialogUnitScale()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

CRect DialogUnitsToPixels(int x, int y, int w, int h)
{
    const double s = DialogUnitScale();
    auto across = [s](int u) { return int(std::lround(u * 1.5 * s)); };
    auto down = [s](int u) { return int(std::lround(u * 1.625 * s)); };
    // Width varies with position: at 96 dpi, one unit spans 0..2 at x 0, but 2..3 at x 1.
    return {across(x), down(y), across(x + w), down(y + h)};
}

} // namespace fw
