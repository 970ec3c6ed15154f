/*
 * Paints a selection box and a snap glyph over the widget it is a child of. The two setters store
 * what to show, settle the visibility and ask for a repaint, and the paint handler works from that
 * stored state alone. Box and snap are independent, but they share one visibility: the widget is
 * shown while either is set.
 */
#include "host/app/ViewOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace ostrana {

ViewOverlay::ViewOverlay(QWidget* view) : QWidget(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
    // A child widget does not follow its parent's size by itself, so the view's resize events are
    // watched.
    view->installEventFilter(this);
    hide(); // shown while it has something to draw
}

bool ViewOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == parent())
        setGeometry(parentWidget()->rect());
    // False passes the event on, so the view still handles its own resize.
    return false;
}

void ViewOverlay::SetBox(std::optional<QRect> box, bool dashed)
{
    m_box = box;
    m_dashed = dashed;
    // Clearing the box must not hide a snap glyph that is still set, so both are asked.
    setVisible(m_box || m_snap);
    raise();
    update();
}

void ViewOverlay::SetSnap(std::optional<QPointF> at, Glyph glyph, const QString& name)
{
    m_snap = at;
    m_glyph = glyph;
    // Without a point the name is dropped too, so SnapLabel() never reports a stale one.
    m_snapName = at ? name : QString();
    setVisible(m_box || m_snap);
    raise();
    update();
}

void ViewOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_box) {
        // Enclosing boxes are solid and blue, touching ones dashed and green, as CAD viewers draw them.
        QColor line = m_dashed ? QColor(80, 220, 120) : QColor(90, 160, 255);
        QColor fill = line;
        fill.setAlpha(40);
        QPen pen(line, 1.5, m_dashed ? Qt::DashLine : Qt::SolidLine);
        p.setPen(pen);
        p.setBrush(fill);
        // Half a pixel inwards puts the outline on pixel centres: a box at x 10 and 20 wide is
        // drawn from 10.5 to 29.5.
        p.drawRect(QRectF(*m_box).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (m_snap) {
        const QPointF c = *m_snap;
        const double s = 6;
        p.setPen(QPen(QColor(255, 230, 60), 2));
        p.setBrush(Qt::NoBrush);
        switch (m_glyph) {
        case Glyph::Square:
            p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s));
            break;
        case Glyph::Triangle: {
            QPainterPath path;
            path.moveTo(c.x(), c.y() - s);
            path.lineTo(c.x() + s, c.y() + s * 0.8);
            path.lineTo(c.x() - s, c.y() + s * 0.8);
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case Glyph::Circle:
            p.drawEllipse(c, s, s);
            p.drawPoint(c);
            break;
        case Glyph::Diamond: {
            QPainterPath path;
            path.moveTo(c.x(), c.y() - s);
            path.lineTo(c.x() + s, c.y());
            path.lineTo(c.x(), c.y() + s);
            path.lineTo(c.x() - s, c.y());
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case Glyph::Cross:
            p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
            p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
            break;
        }
        if (!m_snapName.isEmpty()) {
            QFont f = font();
            f.setPixelSize(12);
            p.setFont(f);
            p.setPen(QColor(20, 20, 20));
            // The text is measured first, since its background has to be filled before the text
            // goes on top.
            QRectF text = p.boundingRect(QRectF(c.x() + 10, c.y() + 8, 200, 20), Qt::AlignLeft, m_snapName);
            p.fillRect(text.adjusted(-3, -1, 3, 1), QColor(255, 240, 150));
            p.drawText(text, Qt::AlignLeft, m_snapName);
        }
    }
}

} // namespace ostrana
