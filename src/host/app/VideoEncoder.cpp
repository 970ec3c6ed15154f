/*
 * Encodes pictures one by one into a temporary file and commits it once the video is complete.
 * Open sets up container, encoder, one frame and one packet and writes the header; Add converts a
 * picture into that frame and sends it; Finish flushes the encoder, writes the trailer and
 * commits. Drain moves finished packets to the file for both. Add and Finish refuse to work until
 * Open has succeeded, and a failed step tears everything down through Fail.
 */
#include "host/app/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ostrana {

namespace {

std::string Reason(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

VideoEncoder::VideoEncoder(std::string path, Kind kind) : FrameSink(std::move(path)), m_kind(kind) {}

VideoEncoder::~VideoEncoder()
{
    Abandon();
}

// Frees the libraries' objects, so callers must return at once and not touch m_codec, m_frame or
// m_format afterwards. The reason is passed as finished text because it is often read from
// m_format, which is gone after Abandon.
bool VideoEncoder::Fail(const std::string& reason, std::string* error)
{
    Abandon();
    if (error)
        *error = CannotWrite(m_path, reason);
    return false;
}

bool VideoEncoder::Open(QSize size, int framesPerSecond, std::string* error)
{
    // Opening again drops a recording still in progress.
    Abandon();
    if (size.width() < 2 || size.height() < 2 || framesPerSecond < 1 || framesPerSecond > 240)
        return Fail("a video needs a size of at least 2 x 2 and 1 to 240 frames a second", error);
    // The libraries chatter about every encode on standard error; only their errors matter here.
    av_log_set_level(AV_LOG_ERROR);
    const char* formatName = m_kind == Kind::Mp4 ? "mp4" : "webm";
    const char* codecName = m_kind == Kind::Mp4 ? "libx264" : "libvpx-vp9";
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec)
        return Fail(std::string("this FFmpeg has no ") + codecName + " encoder", error);

    std::string begun;
    if (!m_set.Begin(m_path, &begun)) {
        Abandon();
        if (error)
            *error = begun;
        return false;
    }
    // The container is named explicitly below, so it does not depend on the ending of the
    // temporary name.
    m_temporary = m_set.Scratch(m_set.Target());
    int r = avformat_alloc_output_context2(&m_format, nullptr, formatName, m_temporary.c_str());
    if (r < 0 || !m_format)
        return Fail(Reason(r), error);
    m_stream = avformat_new_stream(m_format, nullptr);
    m_codec = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_stream || !m_codec || !m_frame || !m_packet)
        return Fail("out of memory", error);

    // Clears the lowest bit: 641 x 481 becomes 640 x 480. The check for at least 2 above keeps
    // this from reaching 0.
    m_size = QSize(size.width() & ~1, size.height() & ~1);
    m_codec->width = m_size.width();
    m_codec->height = m_size.height();
    // One tick is one frame, so a frame's time stamp is simply its number: at 25 frames a second,
    // frame 50 is shown at 2 seconds.
    m_codec->time_base = AVRational{1, framesPerSecond};
    m_codec->framerate = AVRational{framesPerSecond, 1};
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // At least one key frame a second, which bounds how far a player must decode after a seek.
    m_codec->gop_size = framesPerSecond;
    // No frames referring forward: players and editors then see every frame from the first.
    m_codec->max_b_frames = 0;
    // Such containers keep the codec's parameters in their own header, not in the stream; the
    // encoder has to know this before it is opened.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (m_kind == Kind::Mp4) {
        av_opt_set(m_codec->priv_data, "preset", "veryfast", 0);
        av_opt_set(m_codec->priv_data, "crf", "20", 0);
    } else {
        // Constant quality; "realtime" with a high cpu-used keeps a film of a few seconds quick.
        m_codec->bit_rate = 0;
        av_opt_set(m_codec->priv_data, "crf", "32", 0);
        av_opt_set(m_codec->priv_data, "deadline", "realtime", 0);
        av_opt_set(m_codec->priv_data, "cpu-used", "8", 0);
    }
    if ((r = avcodec_open2(m_codec, codec, nullptr)) < 0)
        return Fail(std::string("the ") + codecName + " encoder refused the settings (" + Reason(r) + ")",
                    error);
    // Only after opening does the encoder hold the extra data that the container's header needs.
    if ((r = avcodec_parameters_from_context(m_stream->codecpar, m_codec)) < 0)
        return Fail(Reason(r), error);
    // This is a request only: writing the header may choose another time base, which is why Drain
    // rescales.
    m_stream->time_base = m_codec->time_base;

    // av_frame_get_buffer works out the planes from format and size, so these come first.
    m_frame->format = m_codec->pix_fmt;
    m_frame->width = m_codec->width;
    m_frame->height = m_codec->height;
    if ((r = av_frame_get_buffer(m_frame, 0)) < 0)
        return Fail(Reason(r), error);
    if ((r = avio_open(&m_format->pb, m_temporary.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Fail(Reason(r), error);
    if ((r = avformat_write_header(m_format, nullptr)) < 0 || m_format->pb->error < 0)
        return Fail(Reason(r < 0 ? r : m_format->pb->error), error);
    m_headerWritten = true;
    return true;
}

// Takes packets until the encoder wants more input (EAGAIN) or is flushed (EOF); one frame sent
// may yield none or several. On failure the encoder is already torn down when this returns false.
bool VideoEncoder::Drain(std::string* error)
{
    for (;;) {
        int r = avcodec_receive_packet(m_codec, m_packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return Fail(Reason(r), error);
        // Every frame lasts one tick; without it the container cuts the last frame off its length.
        if (m_packet->duration == 0)
            m_packet->duration = 1;
        // From frame numbers to the stream's ticks: at 25 frames a second and a stream base of
        // 1/1000, frame 3 becomes 120.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        r = av_interleaved_write_frame(m_format, m_packet);
        // The write has taken over the packet's data; this leaves the packet blank for the next
        // round.
        av_packet_unref(m_packet);
        // A full disk shows in the byte writer's error as soon as its buffer goes out.
        if (r < 0 || m_format->pb->error < 0)
            return Fail(Reason(r < 0 ? r : m_format->pb->error), error);
    }
}

bool VideoEncoder::Add(const QImage& frame, std::string* error)
{
    if (!m_headerWritten)
        return false;
    // RGB32 lies in memory as B, G, R, A on little-endian machines, which is the layout named to
    // the scaler.
    const QImage picture = frame.convertToFormat(QImage::Format_RGB32);
    // The context is reused while the sizes stay the same and rebuilt when they change, so a
    // picture of another size is scaled to the video's.
    m_scale =
        sws_getCachedContext(m_scale, picture.width(), picture.height(), AV_PIX_FMT_BGRA, m_size.width(),
                             m_size.height(), AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_scale)
        return Fail("the picture cannot be converted", error);
    // The encoder may still hold the buffers of the previous frame; this gives the frame its own
    // copy before they are overwritten.
    int r = av_frame_make_writable(m_frame);
    if (r < 0)
        return Fail(Reason(r), error);
    const uint8_t* source[1] = {picture.constBits()};
    const int stride[1] = {static_cast<int>(picture.bytesPerLine())};
    sws_scale(m_scale, source, stride, 0, picture.height(), m_frame->data, m_frame->linesize);
    m_frame->pts = m_frames;
    if ((r = avcodec_send_frame(m_codec, m_frame)) < 0)
        return Fail(Reason(r), error);
    if (!Drain(error))
        return false;
    ++m_frames;
    return true;
}

bool VideoEncoder::Finish(std::string* error)
{
    if (!m_headerWritten)
        return false;
    // A null frame starts the flush: Drain then runs until EOF, and no further frame can be sent.
    int r = avcodec_send_frame(m_codec, nullptr);
    if (r < 0)
        return Fail(Reason(r), error);
    if (!Drain(error))
        return false;
    if ((r = av_write_trailer(m_format)) < 0 || m_format->pb->error < 0)
        return Fail(Reason(r < 0 ? r : m_format->pb->error), error);
    // Closing writes what is still buffered: its failure is the file's failure.
    if ((r = avio_closep(&m_format->pb)) < 0)
        return Fail(Reason(r), error);
    // The output is already closed and its pointer null, so Close only frees the rest; the file
    // must be closed before it is committed.
    Close();
    // Synced, put in place and its folder synced; or the older file stays.
    const bool committed = m_set.Commit(error);
    m_temporary.clear();
    return committed;
}

// Can be called repeatedly and on a half-built encoder, since the pointers it frees end up null
// and freeing null does nothing. The output is closed first because freeing the format context
// does not close it.
void VideoEncoder::Close()
{
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format); // frees the stream too
    m_format = nullptr;
    m_stream = nullptr;
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    sws_freeContext(m_scale);
    m_scale = nullptr;
    m_headerWritten = false;
}

// Closes the file before the set lets go of it, as some platforms refuse to remove an open file.
void VideoEncoder::Abandon()
{
    Close();
    m_set.Abandon();
    m_temporary.clear();
}

} // namespace ostrana
