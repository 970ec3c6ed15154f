/*
 * Holds what renderers share whatever they draw with: the choice of colour and camera, the search
 * of a pick buffer, the assembly of large pictures from tiles and the axis triad. ForEachShown
 * walks the drawn entities, asks MarkColour for each one's mark and hands the finished colour to
 * the renderer's callback. The marks, mode and cameras it reads are members set beforehand, so a
 * change shows only in what is drawn afterwards.
 */
#include "host/app/Renderer.h"

#include "host/core/DrawnState.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace ostrana {

std::optional<uint32_t> Renderer::MarkColour(const Host& host, uint32_t handle) const
{
    if (m_selection.count(handle))
        return SelectionColour;
    if (handle == m_preselection)
        return PreselectionColour;
    if (std::optional<uint8_t> hl = host.HighlightColour(handle))
        return PaletteToRgb(host.GetPalette().Rgb(*hl));
    return std::nullopt;
}

uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    auto c = [&](int shift) {
        // The sum is cut to a whole number, not rounded: channels 0 and 159 at t = 0.6 give 95.4,
        // stored as 95.
        double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return static_cast<uint32_t>(v) << shift;
    };
    return c(16) | c(8) | c(0);
}

Camera Renderer::CameraFor(const Host& host, const WorkView* workView) const
{
    Camera camera = host.GetDrawing().GetCamera();
    if (workView) {
        // A camera turned by the user wins over the one recorded in the work view; without a work
        // view it is ignored.
        if (m_workCamera)
            camera = *m_workCamera;
        else
            camera.FromRecord(workView->viewRecord.data());
    }
    return camera;
}

void Renderer::ForEachShown(const Host& host, const WorkView* workView,
                            const std::function<void(const Shown&)>& draw) const
{
    const Palette& palette = host.GetPalette();
    ForEachDrawn(
        host, workView,
        [&](const Entity& e, const Mat4& placement) {
            uint32_t rgb = PaletteToRgb(palette.Rgb(e.Colour()));
            std::optional<uint32_t> mark = MarkColour(host, e.handle);
            const bool body = e.type == type::Body;
            // A shaded body is only tinted, so its own colour still shows through. Curves, texts
            // and wireframe bodies take the mark's full colour.
            if (mark)
                rgb = body && m_mode != DisplayMode::Wireframe ? Mix(rgb, *mark, TintShare) : *mark;
            draw(Shown{e, placement, rgb, mark, body});
        },
        m_state);
}

uint32_t Renderer::NearestPick(const std::vector<uint32_t>& ids, int width, int height,
                               const std::vector<uint32_t>& handles, int x, int y, int radius)
{
    uint32_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    // Searches a square of 2 * radius + 1 pixels a side, skipping what falls outside the picture.
    // Distances are compared squared, and on a tie the pixel met first, from the top row down and
    // left to right, is kept.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= width || py >= height)
                continue;
            uint32_t id = ids[size_t(py) * width + px];
            int distance = dx * dx + dy * dy;
            if (id && distance < bestDistance) {
                bestDistance = distance;
                best = id;
            }
        }
    // Ids count from 1, so id 3 means handles[2]; an id beyond the list yields 0 instead of
    // reading past its end.
    return best && best <= handles.size() ? handles[best - 1] : 0;
}

QImage Renderer::ComposeTiles(QSize size, bool transparent, int side, int margin,
                              const std::function<QImage(const QRect&)>& part)
{
    if (size.width() < 1 || size.height() < 1 || size.width() > MaxImageSide || size.height() > MaxImageSide)
        return {};
    QImage out(size, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    QPainter painter(&out);
    // Source mode copies the tile's pixels, alpha included; blending would mix them with the
    // uninitialised contents of the new image.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = 0; y < size.height(); y += side)
        for (int x = 0; x < size.width(); x += side) {
            // The margin is cut off at the picture's border. For width 1000, side 400 and margin
            // 10, the tile at x = 400 is rendered from 390 to 810, and its columns 10 to 409 are
            // kept.
            int x0 = std::max(0, x - margin), y0 = std::max(0, y - margin);
            int x1 = std::min(size.width(), x + side + margin),
                y1 = std::min(size.height(), y + side + margin);
            QImage tile = part(QRect(x0, y0, x1 - x0, y1 - y0));
            // One failed tile gives up the whole picture, so the caller never gets one with gaps.
            if (tile.isNull())
                return {};
            int w = std::min(side, size.width() - x), h = std::min(side, size.height() - y);
            painter.drawImage(QPoint(x, y), tile, QRect(x - x0, y - y0, w, h));
        }
    return out;
}

void Renderer::DrawAxisTriad(QPainter& painter, const ViewProjection& p, int height)
{
    constexpr double Length = 28;
    const QPointF origin(14 + Length, height - 14 - Length);
    struct Axis {
        Vec3 direction;
        QColor colour;
        const char* name;
    };
    const Axis axes[] = {{{1, 0, 0}, QColor(230, 70, 60), "x"},
                         {{0, 1, 0}, QColor(90, 200, 80), "y"},
                         {{0, 0, 1}, QColor(80, 140, 255), "z"}};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    // Axes pointing away from the viewer first, so that the nearer ones stay on top.
    int order[] = {0, 1, 2};
    // A larger share along the viewing direction means farther from the viewer, hence the
    // descending order.
    std::sort(std::begin(order), std::end(order), [&](int a, int b) {
        return axes[a].direction.Dot(p.Forward()) > axes[b].direction.Dot(p.Forward());
    });
    for (int i : order) {
        const Axis& a = axes[i];
        // Screen y grows downwards, so the share along Up is negated. An axis along the line of
        // sight shrinks to a point at the origin.
        QPointF tip = origin + QPointF(a.direction.Dot(p.Right()), -a.direction.Dot(p.Up())) * Length;
        painter.setPen(QPen(a.colour, 2));
        painter.drawLine(origin, tip);
        // The letter sits a quarter of the drawn length beyond the tip; the fixed offset roughly
        // centres it, as drawText starts at the left end of the baseline.
        painter.drawText(tip + (tip - origin) * 0.25 + QPointF(-3, 4), QString::fromLatin1(a.name));
    }
    painter.restore();
}

} // namespace ostrana
