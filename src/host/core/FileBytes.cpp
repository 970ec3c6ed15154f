/*
 * Reads a whole file with open, fstat and a read loop, and sorts the outcome into read, missing or
 * failed. The buffer is cleared at the start and again on failure, so a failed result comes with
 * an empty buffer.
 */
#include "host/core/FileBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrana {

FileRead ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, int* err)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (err)
            *err = errno;
        return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    }
    struct stat st {};
    // The size is only a hint that spares reallocations: the loop below reads to the end of the
    // file whatever fstat said.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is copied before close, which may overwrite it.
            if (err)
                *err = errno;
            ::close(fd);
            out.clear();
            return FileRead::Failed;
        }
        if (n == 0)
            break;
        out.insert(out.end(), chunk, chunk + n);
    }
    // Strict: a file whose close reports an error is not trusted to have been read whole.
    if (::close(fd) != 0) {
        if (err)
            *err = errno;
        out.clear();
        return FileRead::Failed;
    }
    return FileRead::Read;
}

} // namespace ostrana
