#include "host/app/AnimationRecorder.h"

#include "host/app/DrawingView.h"

namespace ostrana {

AnimationRecorder::AnimationRecorder(Host& host, DrawingView& view, QObject* parent)
    : QObject(parent), m_host(host), m_view(view)
{
    connect(&m_view, &DrawingView::FrameDrawn, this, &AnimationRecorder::OnFrame);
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
    Cancel();
    m_options = options;
    if (m_options.size.isEmpty())
        m_options.size = m_view.size();
    std::unique_ptr<FrameSink> sink = FrameSink::ForFile(options.path, error);
    if (!sink || !sink->Open(m_options.size, m_options.framesPerSecond, error))
        return false;
    const QImage first = m_view.RenderToImage(m_options.size, false);
    if (first.isNull() || !sink->Add(first, error)) {
        if (first.isNull() && error)
            *error = CannotWrite(options.path, "no picture of that size");
        return false;
    }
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
    m_runSeen = true;
    std::string error;
    const QImage picture = m_view.RenderToImage(m_options.size, false);
    if (picture.isNull())
        return Fail(CannotWrite(m_sink->Path(), "no picture of that size"));
    if (!m_sink->Add(picture, &error))
        return Fail(error);
    emit Progress(m_sink->Frames(), m_options.frames);
    if (m_sink->Frames() >= m_options.frames)
        End();
    else
        m_afterRun.start();
}

void AnimationRecorder::End()
{
    m_afterRun.stop();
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
