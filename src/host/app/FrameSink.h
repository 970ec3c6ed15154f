// Where the pictures of an exported animation go: a video file (MP4 with H.264, WebM with VP9,
// through the FFmpeg libraries) or a numbered PNG sequence. Nothing appears under the asked name
// before Finish succeeds: frames go to a FileSet beside it (AtomicFile.h), which Finish puts in
// place and Abandon (or destruction without Finish) removes. So a cancelled or failed export leaves no half
// file, and an existing file of that name stays as it was until the new one is complete.
//
//   std::string error;
//   auto sink = FrameSink::ForFile("out.mp4", &error);        // by the extension
//   if (!sink || !sink->Open({1280, 720}, 30, &error)) ...    // message names the file and why
//   for (...) if (!sink->Add(picture, &error)) ...
//   if (!sink->Finish(&error)) ...
#pragma once

#include <QImage>
#include <QSize>
#include <memory>
#include <string>

namespace ostrana {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // The file names this sink writes: the video, or the first picture of the sequence.
    const std::string& Path() const { return m_path; }
    virtual bool Open(QSize size, int framesPerSecond, std::string* error) = 0;
    // One picture; scaled to the size given to Open when it differs.
    virtual bool Add(const QImage& frame, std::string* error) = 0;
    virtual bool Finish(std::string* error) = 0;
    virtual void Abandon() = 0;
    int Frames() const { return m_frames; }

    // .mp4 (H.264), .webm (VP9) or .png (OUT.png becomes OUT-0001.png, OUT-0002.png, ...); for any
    // other extension nullptr and a message.
    static std::unique_ptr<FrameSink> ForFile(const std::string& path, std::string* error);
    static constexpr const char* Extensions = "mp4, webm or png";

protected:
    explicit FrameSink(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
    int m_frames = 0;
};

// "cannot write \"PATH\": REASON", the one shape of every export message.
std::string CannotWrite(const std::string& path, const std::string& reason);
// The picture as PNG, written whole to a new file of that name: false with the system's reason when
// any byte did not reach the disk (a full disk shows here; the image writers do not tell).
bool WritePng(const QImage& picture, const std::string& path, std::string* reason);

} // namespace ostrana
