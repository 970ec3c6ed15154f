/*
 * Fills the 256-entry colour table in the constructor and finds the closest entry for an RGB
 * value. Ten fixed colours come first, then 24 hues worked out through HSV, then six greys, and
 * together they leave no index unset. Lookup scans the whole table and compares squared channel
 * differences.
 */
#include "host/core/Palette.h"

#include <cmath>
#include <cstdlib>

namespace ostrana {

namespace {
// Takes hue in degrees from 0 to below 360, sat and val from 0 to 1. Hue 15 at full sat and val
// gives h = 0.25, c = 1 and x = 0.25, so red is 255 and green 64.
uint32_t FromHsv(double hue, double sat, double val)
{
    double c = val * sat, h = hue / 60.0, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h) % 6) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    double m = val - c;
    auto q = [&](double v) { return static_cast<uint8_t>(std::lround((v + m) * 255)); };
    return Palette::MakeRgb(q(r), q(g), q(b));
}
} // namespace

Palette::Palette()
{
    const uint32_t basic[10] = {MakeRgb(0, 0, 0),      MakeRgb(255, 0, 0),     MakeRgb(255, 255, 0),
                                MakeRgb(0, 255, 0),    MakeRgb(0, 255, 255),   MakeRgb(0, 0, 255),
                                MakeRgb(255, 0, 255),  MakeRgb(255, 255, 255), MakeRgb(128, 128, 128),
                                MakeRgb(192, 192, 192)};
    for (int i = 0; i < 10; ++i)
        m_rgb[i] = basic[i];
    for (int hue = 0; hue < 24; ++hue)
        for (int shade = 0; shade < 10; ++shade) {
            // Shades 0..4 darken a full colour; 5..9 run from a pale tint (5, what a module may use
            // as a cell background) towards the full colour.
            static constexpr double kTint[5] = {0.1, 0.25, 0.45, 0.65, 0.85};
            double val = shade < 5 ? 1.0 - 0.15 * (4 - shade) : 1.0;
            double sat = shade < 5 ? 1.0 : kTint[shade - 5];
            // The last index filled here is 10 + 23 * 10 + 9 = 249, just below the greys.
            m_rgb[10 + hue * 10 + shade] = FromHsv(hue * 15.0, sat, val);
        }
    for (int i = 0; i < 6; ++i) {
        auto g = static_cast<uint8_t>(51 + i * 40);
        m_rgb[250 + i] = MakeRgb(g, g, g);
    }
}

uint8_t Palette::Nearest(uint32_t rgb) const
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        long d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            long c = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((m_rgb[i] >> shift) & 0xFF);
            d += c * c;
        }
        // Strictly less, so the lowest index wins a tie: pure red gives 1, although index 14 holds
        // the same colour.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

} // namespace ostrana
