// MP4 (H.264 through libx264) and WebM (VP9 through libvpx) video files, written through the FFmpeg
// libraries: frames are converted to YUV 4:2:0 and encoded as they come, so that a recording needs
// memory for one frame, not for the whole film. Sizes are made even (the 4:2:0 formats want it).
#pragma once

#include "host/app/FrameSink.h"
#include "host/core/AtomicFile.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace ostrana {

class VideoEncoder : public FrameSink {
public:
    enum class Kind { Mp4, WebM };
    VideoEncoder(std::string path, Kind kind);
    ~VideoEncoder() override;

    bool Open(QSize size, int framesPerSecond, std::string* error) override;
    bool Add(const QImage& frame, std::string* error) override;
    bool Finish(std::string* error) override;
    void Abandon() override;
    // The size of the encoded pictures (the asked one, made even).
    QSize EncodedSize() const { return m_size; }

private:
    bool Fail(const std::string& reason, std::string* error);
    bool Drain(std::string* error);
    void Close();

    Kind m_kind;
    FileSet m_set;
    std::string m_temporary; // where the video is written till it is complete
    QSize m_size;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
    bool m_headerWritten = false;
};

} // namespace ostrana
