// The host's 256 colour indices. RGB values are Windows colour values: red in the low byte.
//   0 black, 1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta, 7 white, 8 dark grey,
//   9 light grey, 10..249 24 hues in 10 shades each, 250..255 greys from dark to light.
#pragma once

#include <array>
#include <cstdint>

namespace ostrana {

class Palette {
public:
    Palette();
    uint32_t Rgb(uint8_t index) const { return m_rgb[index]; }
    // The index whose colour is nearest to the RGB value.
    uint8_t Nearest(uint32_t rgb) const;
    static constexpr uint32_t MakeRgb(uint8_t r, uint8_t g, uint8_t b)
    {
        return r | (g << 8) | (uint32_t(b) << 16);
    }

private:
    std::array<uint32_t, 256> m_rgb{};
};

} // namespace ostrana
