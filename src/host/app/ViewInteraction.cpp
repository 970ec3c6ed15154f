#include "host/app/ViewInteraction.h"

#include "host/app/DrawingView.h"
#include "host/app/PaletteDialog.h"
#include "host/core/Host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace ostrana {

ViewInteraction::ViewInteraction(Host& host, DrawingView& view) : m_host(host), m_view(view)
{
    connect(&m_view, &DrawingView::Clicked, this, &ViewInteraction::OnClicked);
    connect(&m_view, &DrawingView::FinishRequested, this, [this] {
        if (m_loop && m_request == Request::Select)
            m_loop->exit(1);
    });
    connect(&m_view, &DrawingView::CancelRequested, this, &ViewInteraction::Cancel);
    m_afterLoop.setSingleShot(true);
    m_afterLoop.setInterval(0);
    connect(&m_afterLoop, &QTimer::timeout, this, [this] {
        if (!m_host.InDynamicLoop())
            m_view.Invalidate();
    });
}

ViewInteraction::~ViewInteraction()
{
    Cancel();
}

void ViewInteraction::Cancel()
{
    if (m_loop)
        m_loop->exit(0);
}

int ViewInteraction::Wait(Request request, const QString& prompt)
{
    if (m_loop)
        return 0; // one request at a time: a nested one is cancelled
    QEventLoop loop;
    m_loop = &loop;
    m_request = request;
    if (m_prompt)
        m_prompt(prompt);
    emit WaitingChanged(true);
    m_view.setFocus();
    m_view.setCursor(Qt::CrossCursor);
    int result = loop.exec();
    m_view.unsetCursor();
    m_loop = nullptr;
    m_request = Request::None;
    if (m_prompt)
        m_prompt(QString());
    emit WaitingChanged(false);
    return result;
}

void ViewInteraction::OnClicked(QPoint pixel, Qt::MouseButton button)
{
    if (!m_loop)
        return;
    if (button == Qt::RightButton) {
        if (m_request == Request::Select)
            m_loop->exit(1);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    const Drawing& d = m_host.GetDrawing();
    switch (m_request) {
    case Request::Select: {
        uint32_t h = m_view.EntityAt(pixel);
        const Entity* e = d.Find(h);
        if (!e || !m_mask.Admits(e->type))
            return;
        if (m_selection.erase(h))
            m_order.erase(std::remove(m_order.begin(), m_order.end(), h), m_order.end());
        else {
            m_selection.insert(h);
            m_order.push_back(h);
        }
        m_view.SetSelection(m_selection);
        break;
    }
    case Request::Entity: {
        uint32_t h = m_view.EntityAt(pixel);
        const Entity* e = d.Find(h);
        if (!e || !m_mask.Admits(e->type))
            return;
        m_entity = h;
        m_loop->exit(1);
        break;
    }
    case Request::Point: {
        std::optional<Vec3> p = m_view.SurfacePointAt(pixel);
        if (!p)
            p = m_view.ViewPlanePointAt(pixel);
        // A camera out where its lengths overflow sees no point anywhere: that click answers nothing.
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
            return;
        m_point = p;
        m_loop->exit(1);
        break;
    }
    case Request::None:
        break;
    }
}

std::vector<uint32_t> ViewInteraction::SelectEntities(const Drawing&, TypeMask mask)
{
    m_mask = mask;
    m_selection.clear();
    m_order.clear();
    int r =
        Wait(Request::Select,
             tr("Select entities: click to add or remove, Enter or right click to finish, Escape to cancel"));
    std::vector<uint32_t> chosen = r ? m_order : std::vector<uint32_t>{};
    m_selection.clear();
    m_order.clear();
    m_view.SetSelection({});
    return chosen;
}

uint32_t ViewInteraction::PickEntity(const Drawing&, TypeMask mask)
{
    m_mask = mask;
    m_entity = 0;
    int r = Wait(Request::Entity, tr("Pick an entity (Escape to cancel)"));
    return r ? m_entity : 0;
}

std::optional<Vec3> ViewInteraction::PickPoint(const Drawing&, uint16_t mode)
{
    m_point.reset();
    int r = Wait(Request::Point, mode == 1 ? tr("Pick a point of the direction (Escape to cancel)")
                                           : tr("Pick a point (Escape to cancel)"));
    return r ? m_point : std::nullopt;
}

std::optional<uint8_t> ViewInteraction::ChooseColour(uint8_t current)
{
    return PaletteDialog::Choose(m_host.GetPalette(), current, m_view.window());
}

void ViewInteraction::ProcessPendingEvents(int)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ViewInteraction::Redraw()
{
    if (!m_host.InDynamicLoop()) {
        m_view.Invalidate();
        return;
    }
    // A frame of the dynamic loop: shown now, and no sooner than the frame interval allows.
    if (m_frameInterval > 0 && m_lastFrame.isValid()) {
        qint64 left = m_frameInterval - m_lastFrame.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
    }
    m_view.PaintNow();
    m_lastFrame.start();
    m_afterLoop.start();
}

} // namespace ostrana
