/*
 * Stands in front of the C library's write, read, writev, fsync, fdatasync, rename and close by
 * defining functions of the same names with C linkage. While the shim is armed, each wrapper asks
 * whether its descriptor or path lies under the armed folder, and Fails counts the call and
 * decides whether it gets the prepared errno or goes on to the real function found through dlsym.
 * Arm sets the target and clears the counts. Disarm only drops the flag, so Count and Fired still
 * answer for the last run.
 */
#include "reliability/FaultShim.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace faultshim {
namespace {

// Only the flag is atomic. The settings and counters below are plain, so watched calls must not
// overlap with each other or with Arm.
std::atomic<bool> g_armed{false};
Call g_call = Call::Write;
int g_target = 0;
int g_error = 0;
int g_counts[kCallKinds] = {};
std::string g_folder;
bool g_fired = false;

template <typename Fn> Fn Next(const char* name)
{
    // RTLD_NEXT starts the search after this object; an ordinary lookup could find the wrapper
    // itself and recurse without end.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

bool Inside(const std::string& path)
{
    // The size test makes the index below valid, and the slash keeps siblings out: with folder
    // /tmp/a, /tmp/ab/x shares the prefix but is not inside.
    return path.size() > g_folder.size() && path.compare(0, g_folder.size(), g_folder) == 0 &&
           path[g_folder.size()] == '/';
}

bool WatchedFile(int fd)
{
    struct stat st {};
    // Files and folders (a folder is synced after a rename).
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    char link[64];
    // The link holds the resolved path, so Arm needs a folder free of symbolic links, or nothing
    // matches.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 && Inside(std::string(target, static_cast<size_t>(n)));
}

bool WatchedPath(const char* path)
{
    if (path == nullptr)
        return false;
    if (path[0] == '/')
        return Inside(path);
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) != nullptr && Inside(std::string(cwd) + "/" + path);
}

// True when this call is the one to fail (errno is then set).
bool Fails(Call call, bool watched)
{
    if (!watched)
        return false;
    // Equality picks out one call: with target 2, the first passes, the second fails and the third
    // passes again, so the caller's clean-up can work. Counting starts at 1, so target 0 never
    // matches.
    const int n = ++g_counts[static_cast<int>(call)];
    if (call != g_call || n != g_target)
        return false;
    g_fired = true;
    errno = g_error;
    return true;
}

} // namespace

bool IsArmed()
{
    return g_armed.load(std::memory_order_relaxed);
}

void Arm(Call call, int k, int error, const std::string& folder)
{
    g_armed = false;
    g_folder = folder;
    for (int& c : g_counts)
        c = 0;
    g_call = call;
    g_target = k;
    g_error = error;
    g_fired = false;
    g_armed = true;
}

void Disarm()
{
    g_armed = false;
}

int Count(Call call)
{
    return g_counts[static_cast<int>(call)];
}

bool Fired()
{
    return g_fired;
}

const char* Name(Call call)
{
    // The order must follow the values of Call, which serve as the index.
    static const char* const names[] = {"write", "fsync", "rename", "close", "read"};
    return names[static_cast<int>(call)];
}

} // namespace faultshim

using faultshim::Call;

extern "C" {

ssize_t write(int fd, const void* data, size_t n)
{
    static auto real = faultshim::Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (faultshim::IsArmed() && faultshim::Fails(Call::Write, faultshim::WatchedFile(fd)))
        return errno == 0 ? 0 : -1; // error 0: nothing transferred, nothing said
    return real(fd, data, n);
}

ssize_t read(int fd, void* data, size_t n)
{
    static auto real = faultshim::Next<ssize_t (*)(int, void*, size_t)>("read");
    if (faultshim::IsArmed() && faultshim::Fails(Call::Read, faultshim::WatchedFile(fd)))
        return -1;
    return real(fd, data, n);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    static auto real = faultshim::Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    // Shares the Write count with write, so k runs over both in the order they are called.
    if (faultshim::IsArmed() && faultshim::Fails(Call::Write, faultshim::WatchedFile(fd)))
        return -1;
    return real(fd, iov, count);
}

int fsync(int fd)
{
    static auto real = faultshim::Next<int (*)(int)>("fsync");
    if (faultshim::IsArmed() && faultshim::Fails(Call::Fsync, faultshim::WatchedFile(fd)))
        return -1;
    return real(fd);
}

int fdatasync(int fd)
{
    static auto real = faultshim::Next<int (*)(int)>("fdatasync");
    if (faultshim::IsArmed() && faultshim::Fails(Call::Fsync, faultshim::WatchedFile(fd)))
        return -1;
    return real(fd);
}

int rename(const char* from, const char* to)
{
    static auto real = faultshim::Next<int (*)(const char*, const char*)>("rename");
    // The destination alone decides; a rename out of the folder is not counted.
    if (faultshim::IsArmed() && faultshim::Fails(Call::Rename, faultshim::WatchedPath(to)))
        return -1;
    return real(from, to);
}

int close(int fd)
{
    static auto real = faultshim::Next<int (*)(int)>("close");
    // The descriptor must be examined before the real close, while its /proc link still exists.
    if (faultshim::IsArmed() && faultshim::Fails(Call::Close, faultshim::WatchedFile(fd))) {
        // The real close may set errno itself, so the prepared error is kept aside and put back.
        const int error = errno;
        real(fd); // Linux releases the descriptor even when close reports an error
        errno = error;
        return -1;
    }
    return real(fd);
}

} // extern "C"
