// CZorvEmbeddedFile: one embedded file of the drawing (host entity type 32), found by its name. The
// host offers the content as a working file on disk; this class finds that working name, creates
// the embedded file when asked to, opens the working file through the file layer and removes the
// entity again. Carrying the working file's content back into the drawing is the host's business.
#pragma once

#include "splinta/persistence/FileLayer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
// The type-specific data of an embedded-file entity (record offset 32).
struct EmbeddedFileData_t {
    uint16_t m_reserved;    // left 0
    char m_workingName[14]; // filled by the host, NUL-terminated
    char m_name[128];       // NUL-terminated
};
#pragma pack(pop)

static_assert(sizeof(EmbeddedFileData_t) == 144);
static_assert(offsetof(EmbeddedFileData_t, m_reserved) == 0);
static_assert(offsetof(EmbeddedFileData_t, m_workingName) == 2);
static_assert(offsetof(EmbeddedFileData_t, m_name) == 16);

// The name of the explode data's embedded file.
inline constexpr const char* kExplodeDataFileName = "$$Splinta$$.splx";

// Open modes of the file layer used here.
inline constexpr uint16_t kEmbeddedReadMode = ZL_DENYWRITE;                          // 0x80
inline constexpr uint16_t kEmbeddedSaveMode = ZL_WRITE | ZL_DENYREAD | ZL_DENYWRITE; // 0xC1

class CZorvEmbeddedFile : public ZL_FILE {
public:
    explicit CZorvEmbeddedFile(std::string name);
    ~CZorvEmbeddedFile() override;

    // Looks for an embedded file of this name that has a working name (case-sensitive); takes the
    // first such working name. Returns (and keeps) whether one was found.
    bool FindInDrawing();
    // Embeds a local file of this name holding content (created in the current directory and
    // deleted again once the host took it) and finds the new entity's working name. Nothing is
    // embedded unless the local file took every byte. Returns whether the new entity was found.
    bool CreateInDrawing(const std::vector<uint8_t>& content = {});
    // Replaces the content of the embedded file found last (FindInDrawing) as a whole, writing into
    // the working file itself (same file, so a host holding it open reads the new bytes). The new
    // bytes go first to a file beside it, synced to the disk and removed again: nothing touches the
    // working file unless the disk took the whole stream. When writing in place fails all the same,
    // the old bytes are written back. False, with the file layer's last error set, when not found,
    // the old content cannot be read, or the bytes were not written.
    bool ReplaceContent(const std::vector<uint8_t>& content);
    // Finds the embedded file (creating it unless noCreate) and opens its working file in mode.
    bool Open(uint16_t mode, bool noCreate);
    void Close();
    // Deletes a local file of this name in the current directory, if there is one.
    void DeleteLocalFile();
    // Deletes every embedded file of this name, with or without a working name, one per pass.
    void RemoveFromDrawing();

    const std::string& Name() const { return m_name; }
    const std::string& WorkingName() const { return m_workingName; }
    bool Found() const { return m_found; }

private:
    // Writes the whole file (created or truncated), flushed to the disk and closed; false when any
    // of it failed (the file layer's last error tells why).
    static bool WriteFile(const std::string& path, const std::vector<uint8_t>& content);
    // The same; on failure the file is removed again.
    static bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& content);
    static bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& content);

    std::string m_name;
    std::string m_workingName;
    bool m_found = false;
};
