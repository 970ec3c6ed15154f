/*
 * Paints a laid-out Sheet through one routine shared by the SVG and PDF writers, so both show the
 * same drawing. PaintSheet works from back to front: shading, strokes, balloon discs, then texts.
 * The writers differ only in setting up a device whose units match the factor they pass in.
 */
#include "host/app/output/sheet/SheetPainter.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace ostrana {

namespace {

// Both files draw in tenths of a millimetre: 254 units an inch.
constexpr double Units = 10;
// 254 units an inch over 25.4 mm is the 10 per millimetre of Units. The two must change together,
// or the drawing no longer fits its page.
constexpr int Resolution = 254;

QColor Colour(uint32_t rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

// u is device units per millimetre; positions, pen widths, radii and text sizes are all multiplied
// by it.
void PaintSheet(const Sheet& sheet, QPainter& painter, double u)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pens[Sheet::PenCount];
    for (int p = 0; p < Sheet::PenCount; ++p) {
        const SheetPen& s = sheet.pens[p];
        pens[p] = QPen(Colour(s.rgb), s.width * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Qt counts dash lengths in pen widths, hence the division: at 0.18 mm, 16.7 widths make 3
        // mm. A dashed pen therefore needs a width above zero.
        if (s.dashed)
            pens[p].setDashPattern({3 / s.width, 1.5 / s.width}); // 3 mm dashes, 1.5 mm gaps
    }
    auto at = [u](const Vec2& v) { return QPointF(v.x * u, v.y * u); };
    if (!sheet.shading.isNull())
        painter.drawImage(QRectF(sheet.shadingRect.left * u, sheet.shadingRect.top * u,
                                 sheet.shadingRect.Width() * u, sheet.shadingRect.Height() * u),
                          sheet.shading);
    painter.setBrush(Qt::NoBrush);
    // Runs of one pen go out as one path: far smaller files than a line each.
    for (size_t i = 0; i < sheet.strokes.size();) {
        // Only neighbouring strokes are merged, which keeps the sheet's painting order. The inner
        // loop takes at least this stroke, so the outer one always advances.
        const Sheet::Pen pen = sheet.strokes[i].pen;
        QPainterPath path;
        for (; i < sheet.strokes.size() && sheet.strokes[i].pen == pen; ++i) {
            const std::vector<Vec2>& p = sheet.strokes[i].points;
            if (p.size() < 2)
                continue;
            path.moveTo(at(p[0]));
            for (size_t k = 1; k < p.size(); ++k)
                path.lineTo(at(p[k]));
        }
        painter.setPen(pens[pen]);
        painter.drawPath(path);
    }
    painter.setPen(pens[Sheet::Balloon]);
    // The white fill covers any line passing under a balloon; its number is drawn afterwards with
    // the texts.
    painter.setBrush(Qt::white);
    for (const Sheet::BalloonMark& b : sheet.balloons)
        painter.drawEllipse(at(b.centre), b.radius * u, b.radius * u);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    for (const Sheet::Text& t : sheet.texts) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // Capitals of 3.5 mm give 3.5 / 0.72 * 10, rounded to 49 pixels. At least 1, as Qt rejects
        // a pixel size of zero.
        font.setPixelSize(std::max(1, int(t.size / 0.72 * u + 0.5))); // a capital is about 0.72 of the size
        font.setBold(t.bold);
        painter.setFont(font);
        const QString s = QString::fromUtf8(t.text.c_str());
        // Measured after setFont, so the width is that of the font and weight being drawn.
        const double w = painter.fontMetrics().horizontalAdvance(s);
        const double x = t.at.x * u - (t.align == 0 ? w / 2 : t.align > 0 ? w : 0);
        painter.drawText(QPointF(x, t.at.y * u), s);
    }
}

QByteArray SheetSvg(const Sheet& sheet, const std::string& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(Resolution);
    // A3 landscape becomes 4200 by 2970 units, the same span as the view box, so one unit stays a
    // tenth of a millimetre.
    svg.setSize(QSize(int(sheet.width * Units + 0.5), int(sheet.height * Units + 0.5)));
    svg.setViewBox(QRectF(0, 0, sheet.width * Units, sheet.height * Units));
    svg.setTitle(QString::fromUtf8(title.c_str()));
    svg.setDescription(QStringLiteral("Exploded assembly drawing"));
    QPainter painter;
    if (!painter.begin(&svg))
        return {};
    PaintSheet(sheet, painter, Units);
    // Ended before returning, so that the document is finished into bytes while the buffer is
    // still there.
    painter.end();
    return bytes;
}

QByteArray SheetPdf(const Sheet& sheet, const std::string& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(Resolution);
    pdf.setPageSize(QPageSize(QSizeF(sheet.width, sheet.height), QPageSize::Millimeter));
    // Without page margins the origin is the paper's corner, as the sheet's coordinates expect;
    // the frame already keeps its own distance from the edge.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(QString::fromUtf8(title.c_str()));
    pdf.setCreator(QStringLiteral("ostrana-host"));
    QPainter painter;
    if (!painter.begin(&pdf))
        return {};
    PaintSheet(sheet, painter, Units);
    painter.end();
    return bytes;
}

} // namespace ostrana
