// Marks the interaction draws over the 3D view, whatever renders it: the selection box (solid while
// it encloses, dashed while it touches) and the glyph of the snap point under the cursor with its
// name. A transparent child of the view that lets every mouse event through.
#pragma once

#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

namespace ostrana {

class ViewOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Glyph { Square, Triangle, Circle, Diamond, Cross };

    explicit ViewOverlay(QWidget* view);

    void SetBox(std::optional<QRect> box, bool dashed);
    void SetSnap(std::optional<QPointF> at, Glyph glyph = Glyph::Cross, const QString& name = {});
    std::optional<QRect> Box() const { return m_box; }
    bool BoxDashed() const { return m_dashed; }
    const QString& SnapLabel() const { return m_snapName; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QRect> m_box;
    bool m_dashed = false;
    std::optional<QPointF> m_snap;
    Glyph m_glyph = Glyph::Cross;
    QString m_snapName;
};

} // namespace ostrana
