/*
 * Turns frames drawn by the view into pictures handed to a frame sink. Arm opens the sink, OnFrame
 * feeds it through Take, and End or Fail closes the recording and emits Finished. A non-null
 * m_sink is what marks a recording as active, so frames drawn without one, or outside the dynamic
 * loop, are ignored.
 */
#include "host/app/AnimationRecorder.h"

#include "host/app/DrawingView.h"

namespace ostrana {

AnimationRecorder::AnimationRecorder(Host& host, DrawingView& view, QObject* parent)
    : QObject(parent), m_host(host), m_view(view)
{
    connect(&m_view, &DrawingView::FrameDrawn, this, &AnimationRecorder::OnFrame);
    // OnFrame restarts this zero-interval timer after each recorded frame that leaves the film
    // incomplete. A timeout while the loop still runs does nothing.
    m_afterRun.setSingleShot(true);
    m_afterRun.setInterval(0);
    connect(&m_afterRun, &QTimer::timeout, this, [this] {
        if (m_sink && m_runSeen && !m_host.InDynamicLoop())
            End();
    });
}

AnimationRecorder::~AnimationRecorder() = default;

bool AnimationRecorder::Arm(const Options& options, std::string* error)
{
    // A recording still active is abandoned first, and its listeners get Finished before the new
    // one opens.
    Cancel();
    m_options = options;
    if (m_options.size.isEmpty())
        m_options.size = m_view.size();
    std::unique_ptr<FrameSink> sink = FrameSink::ForFile(options.path, error);
    if (!sink || !sink->Open(m_options.size, m_options.framesPerSecond, error))
        return false;
    // Kept only once open, so a failed Arm leaves the recorder unarmed.
    m_sink = std::move(sink);
    m_runSeen = false;
    emit Progress(m_sink->Frames(), m_options.frames);
    return true;
}

void AnimationRecorder::Cancel()
{
    if (!m_sink)
        return;
    m_sink->Abandon();
    m_sink.reset();
    m_afterRun.stop();
    emit Finished(false, QString());
}

void AnimationRecorder::OnFrame()
{
    if (!m_sink || !m_host.InDynamicLoop())
        return;
    std::string error;
    if (!m_runSeen) {
        // A run draws its first frame a step away from the rest: the film starts at the rest, a
        // picture of every entity at its place (which the run has not changed).
        m_runSeen = true;
        WorkView rest;
        rest.viewRecord = m_host.GetDrawing().GetCamera().Record();
        for (const auto& [serial, e] : m_host.GetDrawing().Entities())
            rest.snapshot.push_back(ViewSnapshotEntry{serial, e.placement, e.visible, {}});
        // On failure Take has already reset m_sink, so going on would dereference null.
        if (!Take(m_view.RenderToImage(m_options.size, false, &rest)))
            return;
    }
    if (!Take(m_view.RenderToImage(m_options.size, false)))
        return;
    emit Progress(m_sink->Frames(), m_options.frames);
    // With 100 wanted, the first drawn frame adds two pictures and the next 98 one each.
    if (m_sink->Frames() >= m_options.frames)
        End();
    else
        m_afterRun.start();
}

bool AnimationRecorder::Take(const QImage& picture)
{
    std::string error;
    if (picture.isNull())
        error = CannotWrite(m_sink->Path(), "no picture of that size");
    else if (m_sink->Add(picture, &error))
        return true;
    Fail(error);
    return false;
}

void AnimationRecorder::End()
{
    m_afterRun.stop();
    // Moved out first, so Armed() is already false when Finished is emitted and a slot may arm
    // again.
    std::unique_ptr<FrameSink> sink = std::move(m_sink);
    std::string error;
    if (!sink->Finish(&error))
        return Fail(error);
    emit Finished(true, QString::fromLocal8Bit(sink->Path().c_str()));
}

void AnimationRecorder::Fail(const std::string& message)
{
    m_afterRun.stop();
    if (m_sink)
        m_sink->Abandon();
    m_sink.reset();
    emit Finished(false, QString::fromLocal8Bit(message.c_str()));
}

} // namespace ostrana
