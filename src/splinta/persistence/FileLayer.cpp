// Built with 64-bit file offsets (see CMakeLists.txt) so that the lock records below can sit far
// beyond any real file size; the layer's own positions stay 32-bit.
#include "splinta/persistence/FileLayer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileSlot_t g_slots[ZL_SLOT_COUNT];
int g_lastError = 0;

// Which file each slot holds, for the share checks between the layer's own opens.
struct SlotIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};
SlotIdentity g_identity[ZL_SLOT_COUNT];

struct ShareMode {
    bool read;
    bool write;
    bool denyRead;
    bool denyWrite;
};

bool HasWriteAccess(uint16_t mode)
{
    return (mode & (ZL_WRITE | ZL_READWRITE | ZL_APPEND)) != 0;
}

ShareMode ShareOf(uint16_t mode)
{
    const bool write = HasWriteAccess(mode);
    return ShareMode{!write || (mode & ZL_READWRITE) != 0, write, (mode & ZL_DENYREAD) != 0,
                     (mode & ZL_DENYWRITE) != 0};
}

bool Conflicts(const ShareMode& a, const ShareMode& b)
{
    return (a.denyRead && b.read) || (a.denyWrite && b.write) || (b.denyRead && a.read) ||
           (b.denyWrite && a.write);
}

// Between processes each open holds shared locks on one byte per property it has (read access,
// write access, deny read, deny write), far beyond the data. A new open is refused when another
// open file description holds the byte that opposes one of its own properties. Open-file-
// description locks conflict between descriptions even inside one process and are released only
// when the description is closed, so the layer's several opens of one file do not disturb each other.
constexpr off_t kLockBase = off_t(0x7FFFFFFF00000000LL);
enum LockByte { kLockRead = 0, kLockWrite = 1, kLockDenyRead = 2, kLockDenyWrite = 3 };

enum class LockResult { Granted, Refused, Unsupported };

bool LockUnsupported(int error)
{
    return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

LockResult HoldByte(int fd, LockByte byte)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + byte;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        return LockResult::Granted;
    }
    return LockUnsupported(errno) ? LockResult::Unsupported : LockResult::Refused;
}

// Refused when another description holds the byte.
LockResult ByteFree(int fd, LockByte byte)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + byte;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
        return LockUnsupported(errno) ? LockResult::Unsupported : LockResult::Refused;
    }
    return lock.l_type == F_UNLCK ? LockResult::Granted : LockResult::Refused;
}

// False when another process (or another open of this one) holds a conflicting share mode.
bool TakeShareLocks(int fd, const ShareMode& m)
{
    const struct {
        bool has;
        LockByte mine;
        LockByte opposing;
    } props[] = {{m.read, kLockRead, kLockDenyRead},
                 {m.write, kLockWrite, kLockDenyWrite},
                 {m.denyRead, kLockDenyRead, kLockRead},
                 {m.denyWrite, kLockDenyWrite, kLockWrite}};
    // Hold first, then test: two racing opens then both see each other, and neither wins wrongly.
    for (const auto& p : props) {
        if (p.has) {
            const LockResult r = HoldByte(fd, p.mine);
            if (r == LockResult::Unsupported) {
                return true; // no such locks here: only the checks inside the process hold
            }
            if (r == LockResult::Refused) {
                return false;
            }
        }
    }
    for (const auto& p : props) {
        if (p.has) {
            const LockResult r = ByteFree(fd, p.opposing);
            if (r == LockResult::Unsupported) {
                return true;
            }
            if (r == LockResult::Refused) {
                return false;
            }
        }
    }
    return true;
}

bool InUse(const FileSlot_t* h)
{
    return h != nullptr && (h->m_flags & ZL_SLOT_IN_USE) != 0;
}

size_t SlotIndex(const FileSlot_t* h)
{
    return static_cast<size_t>(h - g_slots);
}

uint32_t WriteAll(int fd, const uint8_t* data, uint32_t n)
{
    uint32_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, data + done, n - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            // Kept like a failed open's reason, so that a failed save can say why (a full disk).
            g_lastError = w < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<uint32_t>(w);
    }
    return done;
}

uint32_t ReadAll(int fd, uint8_t* data, uint32_t n)
{
    uint32_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, data + done, n - done);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        done += static_cast<uint32_t>(r);
    }
    return done;
}

// The buffer, allocated on first use; false when the file is (or has become) unbuffered.
bool EnsureBuffer(FileSlot_t* h)
{
    if (h->m_buffer != nullptr) {
        return true;
    }
    if (h->m_bufferSize == 0) {
        return false;
    }
    h->m_buffer = new (std::nothrow) uint8_t[h->m_bufferSize];
    if (h->m_buffer == nullptr && h->m_bufferSize != ZL_BUFFER_SIZE) {
        h->m_bufferSize = ZL_BUFFER_SIZE;
        h->m_buffer = new (std::nothrow) uint8_t[h->m_bufferSize];
    }
    if (h->m_buffer == nullptr) {
        h->m_bufferSize = 0;
        return false;
    }
    h->m_bufferState |= ZL_BUF_OWNED;
    return true;
}

// Leaves a buffer of read data alone: its unread bytes are still the next bytes of the file.
bool FlushWrites(FileSlot_t* h)
{
    if ((h->m_bufferState & ZL_BUF_WRITE) == 0) {
        return true;
    }
    bool whole = true;
    if (h->m_bufferCount > 0) {
        whole = WriteAll(h->m_descriptor, h->m_buffer, h->m_bufferCount) == h->m_bufferCount;
        if (!whole) {
            h->m_writeFailed = true;
        }
    }
    h->m_bufferState &= ~ZL_BUF_WRITE;
    h->m_bufferCount = 0;
    h->m_bufferOffset = 0;
    return whole;
}

// Hands unread bytes back to the system by seeking back over them.
void GiveBackReadData(FileSlot_t* h)
{
    if ((h->m_bufferState & ZL_BUF_READ) != 0 && h->m_bufferCount > 0) {
        ::lseek(h->m_descriptor, -static_cast<off_t>(h->m_bufferCount), SEEK_CUR);
    }
    h->m_bufferState &= ~ZL_BUF_READ;
    h->m_bufferCount = 0;
    h->m_bufferOffset = 0;
}

int StoreOpenError(int error)
{
    g_lastError = (error == ENOENT || error == ENOTDIR) ? ZL_ERR_NOT_FOUND : error;
    return g_lastError;
}

} // namespace

bool FileOpen(FileSlot_t*& handle, const char* name, uint16_t mode)
{
    handle = nullptr;
    FileSlot_t* slot = nullptr;
    for (FileSlot_t& s : g_slots) {
        if ((s.m_flags & ZL_SLOT_IN_USE) == 0) {
            slot = &s;
            break;
        }
    }
    if (slot == nullptr || name == nullptr) {
        return false;
    }
    const ShareMode share = ShareOf(mode);
    int flags = O_CLOEXEC;
    flags |= share.write ? O_RDWR : O_RDONLY; // write opens can read too: the read locks need it
    if ((mode & ZL_WRITE) != 0) {
        flags |= O_CREAT;
    }
    if ((mode & ZL_APPEND) != 0) {
        flags |= O_APPEND;
    }
    int fd = ::open(name, flags, 0666);
    bool lockable = true;
    if (fd < 0 && errno == EACCES && share.write && (mode & ZL_READWRITE) == 0) {
        fd = ::open(name, (flags & ~O_RDWR) | O_WRONLY, 0666); // a file we may write but not read
        lockable = false;
    }
    if (fd < 0) {
        StoreOpenError(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        StoreOpenError(errno);
        ::close(fd);
        return false;
    }
    for (int i = 0; i < ZL_SLOT_COUNT; ++i) {
        const FileSlot_t& other = g_slots[i];
        if ((other.m_flags & ZL_SLOT_IN_USE) != 0 && g_identity[i].device == st.st_dev &&
            g_identity[i].inode == st.st_ino && Conflicts(ShareOf(other.m_mode), share)) {
            StoreOpenError(EACCES);
            ::close(fd);
            return false;
        }
    }
    if (lockable && !TakeShareLocks(fd, share)) {
        StoreOpenError(EACCES);
        ::close(fd);
        return false;
    }
    if ((mode & ZL_WRITE) != 0 && ::ftruncate(fd, 0) != 0) {
        StoreOpenError(errno);
        ::close(fd);
        return false;
    }

    *slot = FileSlot_t{};
    slot->m_descriptor = fd;
    slot->m_mode = mode;
    slot->m_flags = ZL_SLOT_IN_USE | ZL_SLOT_OS_FILE;
    slot->m_accessFlags = ZL_ACCESS_READ;
    if ((mode & ZL_RECORDED) != 0) {
        slot->m_accessFlags |= ZL_ACCESS_RECORDED;
    }
    if (::access(name, W_OK) == 0) {
        slot->m_accessFlags |= ZL_ACCESS_WRITABLE;
    }
    slot->m_modificationTime = static_cast<uint32_t>(st.st_mtime);
    slot->m_bufferSize = (mode & ZL_UNBUFFERED) != 0 ? 0 : ZL_BUFFER_SIZE;
    g_identity[SlotIndex(slot)] = SlotIdentity{st.st_dev, st.st_ino};
    handle = slot;
    return true;
}

uint32_t FileRead(FileSlot_t* h, void* destination, uint32_t n)
{
    if (!InUse(h) || (h->m_accessFlags & ZL_ACCESS_READ) == 0) {
        g_lastError = ZL_ERR_NOT_READABLE;
        return 0;
    }
    if (n == 0 || destination == nullptr) {
        return 0;
    }
    if ((h->m_bufferState & ZL_BUF_WRITE) != 0) {
        FlushWrites(h);
    }
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t total = 0;
    if ((h->m_bufferState & ZL_BUF_READ) != 0 && h->m_bufferCount > 0) {
        const uint32_t k = std::min(n, h->m_bufferCount);
        std::memcpy(out, h->m_buffer + h->m_bufferOffset, k);
        h->m_bufferOffset += k;
        h->m_bufferCount -= k;
        total = k;
    }
    const uint32_t rest = n - total;
    if (rest == 0) {
        return total;
    }
    if (rest >= h->m_bufferSize || !EnsureBuffer(h)) {
        return total + ReadAll(h->m_descriptor, out + total, rest);
    }
    const uint32_t got = ReadAll(h->m_descriptor, h->m_buffer, h->m_bufferSize);
    h->m_bufferState |= ZL_BUF_READ;
    h->m_bufferOffset = 0;
    h->m_bufferCount = got;
    const uint32_t k = std::min(rest, got);
    std::memcpy(out + total, h->m_buffer, k);
    h->m_bufferOffset = k;
    h->m_bufferCount = got - k;
    return total + k;
}

uint32_t FileWrite(FileSlot_t* h, const void* source, uint32_t n)
{
    if (!InUse(h) || !HasWriteAccess(h->m_mode)) {
        g_lastError = ZL_ERR_NOT_WRITABLE;
        return 0;
    }
    if (n == 0 || source == nullptr) {
        return 0;
    }
    if ((h->m_bufferState & ZL_BUF_READ) != 0) {
        GiveBackReadData(h);
    }
    if ((h->m_mode & ZL_APPEND) != 0 && (h->m_bufferState & ZL_BUF_WRITE) == 0) {
        ::lseek(h->m_descriptor, 0, SEEK_END);
    }
    const auto* in = static_cast<const uint8_t*>(source);
    if (!EnsureBuffer(h)) {
        const uint32_t w = WriteAll(h->m_descriptor, in, n);
        if (w < n) {
            h->m_writeFailed = true;
        }
        return w;
    }
    h->m_bufferState |= ZL_BUF_WRITE;
    const uint32_t fits = std::min(n, h->m_bufferSize - h->m_bufferCount);
    std::memcpy(h->m_buffer + h->m_bufferCount, in, fits);
    h->m_bufferCount += fits;
    h->m_bufferOffset = h->m_bufferCount;
    uint32_t accepted = fits;
    if (h->m_bufferCount == h->m_bufferSize && !FlushWrites(h)) {
        return 0; // the disk took less than a full buffer: the call fails as a whole
    }
    h->m_bufferState |= ZL_BUF_WRITE;
    const uint32_t rest = n - accepted;
    if (rest >= h->m_bufferSize) {
        const uint32_t w = WriteAll(h->m_descriptor, in + accepted, rest);
        if (w < rest) {
            h->m_writeFailed = true;
        }
        accepted += w;
    } else if (rest > 0) {
        std::memcpy(h->m_buffer, in + accepted, rest);
        h->m_bufferCount = rest;
        h->m_bufferOffset = rest;
        accepted += rest;
    }
    return accepted;
}

int32_t FileTell(FileSlot_t* h)
{
    if (!InUse(h)) {
        return -1;
    }
    off_t pos = ::lseek(h->m_descriptor, 0, SEEK_CUR);
    if ((h->m_bufferState & ZL_BUF_READ) != 0) {
        pos -= h->m_bufferCount;
    }
    if ((h->m_bufferState & ZL_BUF_WRITE) != 0) {
        pos += h->m_bufferCount;
    }
    return static_cast<int32_t>(pos);
}

bool FileSeek(FileSlot_t* h, int32_t position)
{
    if (!InUse(h)) {
        return false;
    }
    FlushWrites(h);
    h->m_bufferState &= ZL_BUF_OWNED;
    h->m_bufferCount = 0;
    h->m_bufferOffset = 0;
    return ::lseek(h->m_descriptor, position, SEEK_SET) >= 0;
}

bool FileClose(FileSlot_t*& handle)
{
    FileSlot_t* h = handle;
    handle = nullptr;
    if (!InUse(h)) {
        return false;
    }
    FlushWrites(h);
    GiveBackReadData(h);
    bool closed = !h->m_writeFailed;
    // The system may report a failed write-out only here (a network or full file system).
    if (::close(h->m_descriptor) != 0) {
        g_lastError = errno;
        closed = false;
    }
    if ((h->m_bufferState & ZL_BUF_OWNED) != 0) {
        delete[] h->m_buffer;
    }
    g_identity[SlotIndex(h)] = SlotIdentity{};
    *h = FileSlot_t{};
    return closed;
}

bool FileExists(const char* name)
{
    return name != nullptr && ::access(name, F_OK) == 0;
}

int FileDelete(const char* name)
{
    FileSlot_t* h = nullptr;
    if (!FileOpen(h, name, ZL_WRITE | ZL_RECORDED)) {
        return -1;
    }
    // Nothing was written through it: a failing close says nothing about the file, and must not
    // hide the error that made a caller delete it.
    const int error = g_lastError;
    FileClose(h);
    g_lastError = error;
    return ::unlink(name) == 0 ? 0 : -1;
}

int FileLastError()
{
    return g_lastError;
}

bool FileSetBuffer(FileSlot_t* h, void* buffer, uint32_t size)
{
    if (!InUse(h)) {
        return false;
    }
    if (h->m_buffer != nullptr) {
        g_lastError = ZL_ERR_HAS_BUFFER;
        return false;
    }
    h->m_bufferState &= ~ZL_BUF_OWNED;
    h->m_bufferSize = size;
    h->m_buffer = static_cast<uint8_t*>(buffer);
    if (buffer != nullptr && size == 0) {
        h->m_buffer = nullptr;
    }
    return true;
}

bool FileFlush(FileSlot_t* h)
{
    if (!InUse(h)) {
        return false;
    }
    FlushWrites(h);
    return !h->m_writeFailed;
}

bool FileCommit(FileSlot_t* h)
{
    if (!FileFlush(h)) {
        return false;
    }
    while (::fsync(h->m_descriptor) != 0) {
        if (errno != EINTR) {
            g_lastError = errno;
            h->m_writeFailed = true;
            return false;
        }
    }
    return true;
}

int32_t FileLength(FileSlot_t* h)
{
    if (!InUse(h)) {
        return -1;
    }
    struct stat st {};
    if (::fstat(h->m_descriptor, &st) != 0) {
        return -1;
    }
    const int32_t onDisk = static_cast<int32_t>(st.st_size);
    return (h->m_bufferState & ZL_BUF_WRITE) != 0 ? std::max(onDisk, FileTell(h)) : onDisk;
}

ZL_FILE::~ZL_FILE()
{
    if (m_handle != nullptr) {
        FileClose(m_handle);
    }
}
