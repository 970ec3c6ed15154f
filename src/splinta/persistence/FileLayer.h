// Buffered binary file layer: a fixed table of 15 open files, one 512-byte read/write buffer per
// file, and a module-wide last error code. All binary file access of the module goes through it.
//
// A handle (FileSlot_t*) names a slot of the table; null means no file. ZL_FILE owns one handle
// and closes it when destroyed. Only the user-interface thread uses the layer; nothing is locked.
//
// Share modes (0x40 deny reading, 0x80 deny writing) on this system:
// - Between this layer's own opens in one process they hold exactly: the table knows every open
//   file and refuses an open whose access or deny mode conflicts with an open already there.
// - Between processes they hold for processes that open through this layer: each open takes
//   advisory open-file-description locks (fcntl) that record its access and deny modes, and an
//   open that conflicts with another process's locks is refused. A refused open stores the
//   system's "access denied" number (13).
// - A process that opens the file without this layer takes no such locks and is not stopped,
//   and it does not stop this layer either. On a file system without such locks only the first
//   rule holds.
// Refused opens never touch the file: truncation (mode 0x01) happens only after the checks.
#pragma once

#include <cstdint>

// Mode bits of FileOpen.
constexpr uint16_t ZL_WRITE = 0x01;     // write; created if missing and truncated
constexpr uint16_t ZL_READWRITE = 0x02; // read and write
constexpr uint16_t ZL_RECORDED = 0x04;  // recorded in the access flags only
constexpr uint16_t ZL_APPEND = 0x08;    // write, every write at the end
constexpr uint16_t ZL_DENYREAD = 0x40;  // others may not read
constexpr uint16_t ZL_DENYWRITE = 0x80; // others may not write
constexpr uint16_t ZL_UNBUFFERED = 0x100;

// Last error codes besides the system's own numbers.
constexpr int ZL_ERR_NOT_WRITABLE = 1001; // write to a file opened without write access
constexpr int ZL_ERR_NOT_READABLE = 1002; // read of a file without reading allowed (or no file)
constexpr int ZL_ERR_HAS_BUFFER = 1011;   // a buffer assigned to a file that already has one
constexpr int ZL_ERR_NOT_FOUND = 1016;    // open of a file or path that does not exist

constexpr int ZL_SLOT_COUNT = 15;
constexpr uint32_t ZL_BUFFER_SIZE = 512;

struct FileSlot_t {
    int32_t m_descriptor = -1;
    uint16_t m_mode = 0;
    uint16_t m_flags = 0;       // bit 0 in use, bit 1 an operating-system file
    uint16_t m_accessFlags = 0; // bit 2 mode 0x04 given, bit 5 reading allowed, bit 6 writable at open
    uint32_t m_modificationTime = 0;
    uint8_t* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;   // 0: unbuffered
    uint32_t m_bufferCount = 0;  // unread bytes (reading) or pending bytes (writing)
    uint32_t m_bufferOffset = 0; // next byte to hand out (reading) or to fill (writing)
    uint32_t m_bufferState = 0;  // bit 0 allocated by the layer, bit 1 read data, bit 2 pending writes
    bool m_writeFailed = false;  // a write-out transferred less than it should
};

constexpr uint16_t ZL_SLOT_IN_USE = 0x01;
constexpr uint16_t ZL_SLOT_OS_FILE = 0x02;
constexpr uint16_t ZL_ACCESS_RECORDED = 0x04;
constexpr uint16_t ZL_ACCESS_READ = 0x20;
constexpr uint16_t ZL_ACCESS_WRITABLE = 0x40;
constexpr uint32_t ZL_BUF_OWNED = 0x01;
constexpr uint32_t ZL_BUF_READ = 0x02;
constexpr uint32_t ZL_BUF_WRITE = 0x04;

// True if open; on failure the handle is null and the last error is set (except when all slots
// are taken: then nothing is stored).
bool FileOpen(FileSlot_t*& handle, const char* name, uint16_t mode);
// Bytes delivered / accepted; 0 for n = 0.
uint32_t FileRead(FileSlot_t* handle, void* destination, uint32_t n);
uint32_t FileWrite(FileSlot_t* handle, const void* source, uint32_t n);
// Logical position: the system's position corrected by what sits in the buffer.
int32_t FileTell(FileSlot_t* handle);
// To an absolute position, after writing out pending data or dropping read data.
bool FileSeek(FileSlot_t* handle, int32_t position);
// True if a file was open and closed cleanly; the handle becomes null. Pending data are written out
// first. False also when that write-out, an earlier one, or the system's close failed (the last
// error then holds the system's reason): a file written through the handle may be incomplete.
bool FileClose(FileSlot_t*& handle);
bool FileExists(const char* name);
// 0 on success, -1 if the name cannot be opened (mode 0x05) or removed.
int FileDelete(const char* name);
// The module-wide last error; never reset by a success. Besides the codes above and a failed open's
// system number, a write that falls short stores the system's reason (ENOSPC for a full disk).
int FileLastError();

// Gives the file a buffer of the caller's (kept by the caller, at least size bytes), or with a null
// buffer makes the layer allocate one of that size on first use (size 0: unbuffered). Fails with
// 1011 when the file already has a buffer.
bool FileSetBuffer(FileSlot_t* handle, void* buffer, uint32_t size);
// Writes out pending data; a buffer of read data keeps its unread bytes and the position. False if
// this or any earlier write-out of the file fell short.
bool FileFlush(FileSlot_t* handle);
// FileFlush, then makes the system put the file's bytes on the disk (fsync). False, with the
// system's reason as the last error, when either fails.
bool FileCommit(FileSlot_t* handle);
// Logical length of the file (bytes on disk, or up to the end of pending writes); -1 for no file.
int32_t FileLength(FileSlot_t* handle);

class ZL_FILE {
public:
    ZL_FILE() = default;
    ZL_FILE(const ZL_FILE&) = delete;
    ZL_FILE& operator=(const ZL_FILE&) = delete;
    virtual ~ZL_FILE();

    FileSlot_t*& Handle() { return m_handle; }
    bool IsOpen() const { return m_handle != nullptr; }

protected:
    FileSlot_t* m_handle = nullptr;
};
