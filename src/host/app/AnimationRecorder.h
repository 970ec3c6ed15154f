// File > Export > Animation and --record: records the next run of the module's dynamic loop. Armed,
// it waits for the run; its first frame brings the picture of the assembly at rest (0 %) and the
// frame itself, then every frame the view draws adds one, until a cycle is complete (0 to 99 %:
// 100 pictures) or the run ends; then the file is finished. Cancel, or a failed write, leaves no
// file.
#pragma once

#include "host/app/FrameSink.h"

#include <QObject>
#include <QSize>
#include <QTimer>
#include <memory>
#include <string>

namespace ostrana {

class DrawingView;
class Host;

class AnimationRecorder : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::string path; // .mp4, .webm or .png (a numbered sequence)
        QSize size;       // empty: the view's size
        int framesPerSecond = 30;
        int frames = 100; // one cycle of the module's animation
    };

    AnimationRecorder(Host& host, DrawingView& view, QObject* parent = nullptr);
    ~AnimationRecorder() override;

    // Opens the file. False with a message naming the file and why.
    bool Arm(const Options& options, std::string* error);
    // Ends the recording without a file.
    void Cancel();
    bool Armed() const { return m_sink != nullptr; }
    int FramesRecorded() const { return m_sink ? m_sink->Frames() : 0; }
    int FramesWanted() const { return m_options.frames; }

signals:
    void Progress(int frames, int total);
    // The recording is over: written (text: the file), failed (text: why) or cancelled (empty).
    void Finished(bool written, const QString& text);

private:
    void OnFrame();
    bool Take(const QImage& picture);
    void End();
    void Fail(const std::string& message);

    Host& m_host;
    DrawingView& m_view;
    Options m_options;
    std::unique_ptr<FrameSink> m_sink;
    bool m_runSeen = false;
    QTimer m_afterRun; // fires once the loop has let the events run without a frame: the run ended
};

} // namespace ostrana
