// The user's side of the host in the desktop application: selections and picks are clicks in the
// 3D view, the colour comes from the palette dialog, and the dynamic loop lets Qt process the
// pending events between a step and its frame. A request waits in a nested event loop until the
// user answers it (Enter or a right click ends a selection, Escape cancels any request).
#pragma once

#include "host/core/Interaction.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <set>

class QEventLoop;

namespace ostrana {

class DrawingView;
class Host;

class ViewInteraction : public QObject, public Interaction {
    Q_OBJECT
public:
    ViewInteraction(Host& host, DrawingView& view);
    ~ViewInteraction() override;

    std::vector<uint32_t> SelectEntities(const Drawing& drawing, TypeMask mask) override;
    uint32_t PickEntity(const Drawing& drawing, TypeMask mask) override;
    std::optional<Vec3> PickPoint(const Drawing& drawing, uint16_t mode) override;
    std::optional<uint8_t> ChooseColour(uint8_t current) override;
    void ProcessPendingEvents(int step) override;
    void Redraw() override;

    // True while a request waits for the user.
    bool Waiting() const { return m_loop != nullptr; }
    // Ends the waiting request as cancelled (the window is closing, another drawing opens).
    void Cancel();
    // Shortest time between two frames of the dynamic loop (0: as fast as the steps come).
    void SetFrameInterval(int milliseconds) { m_frameInterval = milliseconds; }
    // The prompt of the waiting request (empty when none) goes here.
    void SetPromptSink(std::function<void(const QString&)> sink) { m_prompt = std::move(sink); }
    const std::set<uint32_t>& CurrentSelection() const { return m_selection; }

signals:
    void WaitingChanged(bool waiting);

private:
    enum class Request { None, Select, Entity, Point };
    int Wait(Request request, const QString& prompt);
    void OnClicked(QPoint pixel, Qt::MouseButton button);

    Host& m_host;
    DrawingView& m_view;
    QEventLoop* m_loop = nullptr;
    Request m_request = Request::None;
    TypeMask m_mask;
    std::set<uint32_t> m_selection;
    std::vector<uint32_t> m_order; // the selection in click order
    uint32_t m_entity = 0;
    std::optional<Vec3> m_point;
    int m_frameInterval = 0;
    QElapsedTimer m_lastFrame;
    // Armed by every dynamic frame; when it fires outside a loop, the loop is over and the view
    // shows the drawing again (nothing else says that dynamic drawing ended).
    QTimer m_afterLoop;
    std::function<void(const QString&)> m_prompt;
};

} // namespace ostrana
