/*
 * Picks the writer for an export by the file's extension and holds what writers need in common:
 * the wording of a failure and a PNG write that reports the system's reason. ForFile only makes
 * the sink; opening it is a separate step.
 */
#include "host/app/FrameSink.h"

#include "host/app/PngSequence.h"
#include "host/app/VideoEncoder.h"

#include <QBuffer>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrana {

std::string CannotWrite(const std::string& path, const std::string& reason)
{
    return "cannot write \"" + path + "\": " + reason;
}

bool WritePng(const QImage& picture, const std::string& path, std::string* reason)
{
    // Encoded in memory first, so a picture that cannot be encoded leaves an existing file
    // untouched; the open below truncates it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        if (reason)
            *reason = "the picture cannot be made into a PNG";
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return false;
    }
    const char* at = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped, and a
        // call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk. The text is fetched
            // before close, which may change errno.
            if (reason)
                *reason = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on closing.
    if (::close(fd) != 0) {
        if (reason)
            *reason = std::strerror(errno);
        return false;
    }
    return true;
}

std::unique_ptr<FrameSink> FrameSink::ForFile(const std::string& path, std::string* error)
{
    // Only the part after the last dot counts, in any case: "a.b.MP4" gives mp4.
    const QString suffix = QFileInfo(QString::fromLocal8Bit(path.c_str())).suffix().toLower();
    if (suffix == "mp4")
        return std::make_unique<VideoEncoder>(path, VideoEncoder::Kind::Mp4);
    if (suffix == "webm")
        return std::make_unique<VideoEncoder>(path, VideoEncoder::Kind::WebM);
    if (suffix == "png")
        return std::make_unique<PngSequence>(path);
    if (error)
        *error = CannotWrite(path, std::string("unknown extension (use ") + Extensions + ")");
    return nullptr;
}

} // namespace ostrana
