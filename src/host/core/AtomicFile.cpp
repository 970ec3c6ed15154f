#include "host/core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ostrana {

namespace {
void Say(std::string* error, const std::string& what, int err)
{
    if (error)
        *error = what + ": " + std::strerror(err);
}
} // namespace

SaveResult AtomicFile::Write(const std::string& path, const std::string& bytes, std::string* error)
{
    std::string folder = ".";
    std::string base = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
    if (base.empty()) {
        if (error)
            *error = "no file name in \"" + path + "\"";
        return SaveResult::CannotOpen;
    }
    // A file that may not be written is not replaced, even where its folder would allow it.
    struct stat target;
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && (S_ISDIR(target.st_mode) || ::access(path.c_str(), W_OK) != 0)) {
        Say(error, "cannot write \"" + path + "\"", S_ISDIR(target.st_mode) ? EISDIR : EACCES);
        return SaveResult::CannotOpen;
    }
    std::string tmpl = folder + "/." + base + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Say(error, "cannot create a file in \"" + folder + "\"", errno);
        return SaveResult::CannotOpen;
    }
    auto abandon = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(name.data());
        Say(error, what + " \"" + path + "\"", err);
        return SaveResult::WriteError;
    };
    // Keep the mode of the file being replaced; a new file gets the usual 0666 & ~umask.
    if (exists) {
        ::fchmod(fd, target.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon("error writing", errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        return abandon("error syncing", errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(name.data());
        Say(error, "error closing \"" + path + "\"", err);
        return SaveResult::WriteError;
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(name.data());
        Say(error, "cannot replace \"" + path + "\"", err);
        return SaveResult::WriteError;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return SaveResult::Written;
}

} // namespace ostrana
