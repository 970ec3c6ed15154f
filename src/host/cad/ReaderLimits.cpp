#include "host/cad/ReaderLimits.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define OSTRANA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTRANA_ADDRESS_SANITIZER 1
#endif
#endif

// Newer kernels than this system's headers know of.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace ostrana::cad {

namespace {

bool Limit(int resource, rlim_t soft, rlim_t hard, const char* what, std::string* why)
{
    const rlimit r{soft, hard};
    if (::setrlimit(resource, &r) == 0)
        return true;
    if (why)
        *why = std::string("cannot limit ") + what + ": " + std::strerror(errno);
    return false;
}

// The address space mapped now (the program and its libraries), in bytes.
unsigned long long MappedNow()
{
    std::ifstream in("/proc/self/statm");
    unsigned long long pages = 0;
    in >> pages;
    return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

// No file may be written, made, removed, renamed or cut short anywhere; reading stays free.
bool ForbidWrites()
{
    const long abi = ::syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return false;
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                             LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                             LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                             LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                             LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        attr.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        attr.handled_access_fs |= LANDLOCK_ACCESS_FS_TRUNCATE;
    const long fd = ::syscall(__NR_landlock_create_ruleset, &attr, sizeof attr, 0);
    if (fd < 0)
        return false;
    const bool done = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                      ::syscall(__NR_landlock_restrict_self, static_cast<int>(fd), 0) == 0;
    ::close(static_cast<int>(fd));
    return done;
}

} // namespace

bool LimitThisProcess(const ReaderLimits& limits, bool* confined, std::string* why)
{
    // The reader ends with its parent, and never leaves a core file in someone's folder.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!Limit(RLIMIT_CORE, 0, 0, "core files", why))
        return false;
    if (limits.cpuSeconds &&
        !Limit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 5, "processor time", why))
        return false;
#ifndef OSTRANA_ADDRESS_SANITIZER
    // (The address sanitizer maps terabytes of shadow memory up front: no limit there.)
    if (limits.memoryMiB) {
        const unsigned long long want =
            MappedNow() + (static_cast<unsigned long long>(limits.memoryMiB) << 20);
        const rlim_t cap = want > RLIM_INFINITY - 1 ? RLIM_INFINITY - 1 : static_cast<rlim_t>(want);
        if (!Limit(RLIMIT_AS, cap, cap, "memory", why))
            return false;
    }
#endif
    const bool forbidden = ForbidWrites();
    if (confined)
        *confined = forbidden;
    // Without the kernel's restrictions, no file grows at least (memory files neither: an OBJ that
    // needs mending is then refused).
    if (!forbidden && !Limit(RLIMIT_FSIZE, 0, 0, "file sizes", why))
        return false;
    return true;
}

} // namespace ostrana::cad
