/*
 * Draws the view at a multiple of the wanted size, shrinks the result smoothly and lays it on the
 * background of the look. The explode lines are copied and styled first, because their width has
 * to grow by the same factor as the picture.
 */
#include "host/app/PictureLook.h"

#include "host/app/DrawingView.h"
#include "host/app/ExplodeLineOverlay.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace ostrana {

void StyleLines(std::vector<OverlayPolyline>& lines, const PictureLook& look, int scale)
{
    for (OverlayPolyline& l : lines) {
        l.rgb = look.lineRgb;
        l.dashed = look.lineDashed;
        // Scaled so that the width survives the shrinking: 2 pixels at scale 3 are drawn 6 wide
        // and come out as 2. A width of 0 still gives 1.
        l.width = std::max(1, look.lineWidth * scale);
        l.inFront = look.linesInFront;
    }
}

QImage RenderPicture(DrawingView& view, QSize size, const PictureLook& look, const PictureContent& content)
{
    if (size.width() < 1 || size.height() < 1 || size.width() > Renderer::MaxImageSide ||
        size.height() > Renderer::MaxImageSide)
        return QImage();
    const int largest = std::max(size.width(), size.height());
    // The enlarged side must stay within MaxImageSide (8192): a 3000 pixel side with supersample 3
    // gives min(3, 2) = 2.
    const int scale = std::clamp(std::min(look.supersample, Renderer::MaxImageSide / largest), 1, 4);
    std::vector<OverlayPolyline> lines =
        content.lines ? *content.lines : ExplodeLineOverlay(view.GetHost(), content.workView, look.lineRgb);
    StyleLines(lines, look, scale);
    QImage big =
        view.RenderToImage(size * scale, true, content.workView, content.state, content.camera, &lines);
    if (big.isNull())
        return QImage();
    QImage picture = scale == 1 ? big : big.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (look.background == Background::Transparent)
        return picture.convertToFormat(QImage::Format_ARGB32);
    // New pixels are uninitialised, so both branches below fill the whole page before the picture
    // goes over it.
    QImage page(size, QImage::Format_RGB32);
    QPainter painter(&page);
    if (look.background == Background::Gradient) {
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        g.setColorAt(1, QColor(0xD9, 0xDF, 0xE7));
        painter.fillRect(page.rect(), g);
    } else {
        page.fill(Qt::white);
    }
    painter.drawImage(0, 0, picture);
    painter.end();
    return page;
}

} // namespace ostrana
