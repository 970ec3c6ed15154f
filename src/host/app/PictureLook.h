// How pictures and films look on paper and on screen, whatever their content: anti-aliased
// (rendered larger and scaled down), on white, on nothing (transparent PNG) or on a soft gradient,
// with explode lines in their own colour, weight and dash, hidden behind parts or drawn in front.
// The defaults are meant for a manual: white, dark dashed lines of two pixels, hidden behind parts.
#pragma once

#include "host/app/Renderer.h"

#include <QImage>
#include <QSize>
#include <vector>

namespace ostrana {

class DrawingView;

enum class Background { White, Transparent, Gradient };

struct PictureLook {
    Background background = Background::White;
    int supersample = 3;         // 1: no anti-aliasing
    double margin = 1.0 / 12;    // free share of the picture on every side, where it is framed
    uint32_t lineRgb = 0x1E1E1E; // explode lines
    int lineWidth = 2;           // pixels
    bool lineDashed = true;
    bool linesInFront = false; // else hidden behind the parts
};

// What one picture shows, beyond the view as it stands.
struct PictureContent {
    const WorkView* workView = nullptr;                  // shown instead of the model
    const DrawnState* state = nullptr;                   // placements instead of the host's
    const Camera* camera = nullptr;                      // instead of the view's
    const std::vector<OverlayPolyline>* lines = nullptr; // explode lines instead of the view's
};

// The picture at that size (1 to Renderer::MaxImageSide a side) in the look; null when the size
// is out of range or the memory is not there.
QImage RenderPicture(DrawingView& view, QSize size, const PictureLook& look, const PictureContent& content);

// The lines styled by the look.
void StyleLines(std::vector<OverlayPolyline>& lines, const PictureLook& look, int scale);

} // namespace ostrana
