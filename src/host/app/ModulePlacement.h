// Where a module's windows open: beside the host's window, to the right of its view (outside the
// window where the screen has room, else at the right edges of the screen and the view, away from
// the middle of the model); or where the user last put that window, kept per user.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace ostrana {

class ModulePlacement : public QObject {
    Q_OBJECT
public:
    // host: the window the modules belong to; view: the part of it that shows the model.
    ModulePlacement(QWidget& host, QWidget& view);

    // The first place of a window of that size: right of the view, top-aligned with it. All in
    // global coordinates; screen: the available area of the host's screen.
    static QPoint BesideView(const QRect& hostFrame, const QRect& view, const QSize& window,
                             const QRect& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsModuleWindow(const QWidget* w) const;

    QWidget& m_host;
    QWidget& m_view;
};

} // namespace ostrana
