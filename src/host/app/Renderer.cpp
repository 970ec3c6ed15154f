#include "host/app/Renderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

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
    std::sort(std::begin(order), std::end(order), [&](int a, int b) {
        return axes[a].direction.Dot(p.Forward()) > axes[b].direction.Dot(p.Forward());
    });
    for (int i : order) {
        const Axis& a = axes[i];
        QPointF tip = origin + QPointF(a.direction.Dot(p.Right()), -a.direction.Dot(p.Up())) * Length;
        painter.setPen(QPen(a.colour, 2));
        painter.drawLine(origin, tip);
        painter.drawText(tip + (tip - origin) * 0.25 + QPointF(-3, 4), QString::fromLatin1(a.name));
    }
    painter.restore();
}

} // namespace ostrana
