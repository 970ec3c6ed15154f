#include "splinta/persistence/storage/ZorvEmbeddedFile.h"

#include "platform/framework/ErrorBoundary.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <algorithm>
#include <cstring>

namespace {

// Embedded files only: the first mask word admits nothing, the second type 32.
constexpr uint32_t kEmbeddedMaskLow = 0;
constexpr uint32_t kEmbeddedMaskHigh = 1u << (ENTITY_EMBEDDED_FILE - 32);

constexpr uint32_t kStop = 2;
constexpr uint32_t kGoOn = 0;

// A fixed field holds its text up to the first NUL or to its end.
std::string FieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

const EmbeddedFileData_t& DataOf(const _entity& record)
{
    return *reinterpret_cast<const EmbeddedFileData_t*>(record.m_data);
}

// Enumeration buffers: the host's record, then what the callback needs.
struct FindBuffer_t {
    _entity m_record;
    CZorvEmbeddedFile* m_file;
    std::string* m_workingName;
    bool* m_found;
};
static_assert(offsetof(FindBuffer_t, m_file) == 332);

struct HandleBuffer_t {
    _entity m_record;
    const std::string* m_name;
    uint32_t m_handle;
};
static_assert(offsetof(HandleBuffer_t, m_name) == 332);

extern "C" uint32_t FindEmbeddedCallback(uint32_t address)
{
    return fw::Guarded(kGoOn, [address]() -> uint32_t {
        auto* buffer = reinterpret_cast<FindBuffer_t*>(static_cast<uintptr_t>(address));
        const EmbeddedFileData_t& data = DataOf(buffer->m_record);
        if (FieldText(data.m_name, sizeof data.m_name) != buffer->m_file->Name())
            return kGoOn;
        std::string working = FieldText(data.m_workingName, sizeof data.m_workingName);
        if (working.empty())
            return kGoOn;
        *buffer->m_workingName = std::move(working);
        *buffer->m_found = true;
        return kStop;
    });
}

extern "C" uint32_t FindHandleCallback(uint32_t address)
{
    return fw::Guarded(kGoOn, [address]() -> uint32_t {
        auto* buffer = reinterpret_cast<HandleBuffer_t*>(static_cast<uintptr_t>(address));
        const EmbeddedFileData_t& data = DataOf(buffer->m_record);
        if (FieldText(data.m_name, sizeof data.m_name) != *buffer->m_name)
            return kGoOn;
        buffer->m_handle = buffer->m_record.m_handle;
        return kStop;
    });
}

} // namespace

CZorvEmbeddedFile::CZorvEmbeddedFile(std::string name) : m_name(std::move(name)) {}

CZorvEmbeddedFile::~CZorvEmbeddedFile()
{
    Close();
}

bool CZorvEmbeddedFile::FindInDrawing()
{
    bool found = false;
    FindBuffer_t buffer{};
    buffer.m_file = this;
    buffer.m_workingName = &m_workingName;
    buffer.m_found = &found;
    EnumerateEntities(kEmbeddedMaskLow, kEmbeddedMaskHigh, &FindEmbeddedCallback, &buffer, 0, 0, 0);
    m_found = found;
    return m_found;
}

bool CZorvEmbeddedFile::WriteFile(const std::string& path, const std::vector<uint8_t>& content)
{
    FileSlot_t* file = nullptr;
    if (!FileOpen(file, path.c_str(), kEmbeddedSaveMode))
        return false;
    const auto size = static_cast<uint32_t>(content.size());
    bool whole = size == 0 || FileWrite(file, content.data(), size) == size;
    whole = FileCommit(file) && whole;
    whole = FileClose(file) && whole;
    return whole;
}

bool CZorvEmbeddedFile::WriteWholeFile(const std::string& path, const std::vector<uint8_t>& content)
{
    if (WriteFile(path, content))
        return true;
    FileDelete(path.c_str());
    return false;
}

bool CZorvEmbeddedFile::ReadWholeFile(const std::string& path, std::vector<uint8_t>& content)
{
    FileSlot_t* file = nullptr;
    if (!FileOpen(file, path.c_str(), kEmbeddedReadMode))
        return false;
    const int32_t length = FileLength(file);
    bool whole = length >= 0;
    if (whole) {
        content.resize(static_cast<std::size_t>(length));
        const auto size = static_cast<uint32_t>(length);
        whole = size == 0 || FileRead(file, content.data(), size) == size;
    }
    FileClose(file);
    return whole;
}

bool CZorvEmbeddedFile::CreateInDrawing(const std::vector<uint8_t>& content)
{
    EmbeddedFileData_t data{};
    std::memcpy(data.m_name, m_name.data(), std::min(m_name.size(), sizeof data.m_name - 1));

    // The local file goes on every way out, also when writing it failed part-way.
    struct LocalFile {
        CZorvEmbeddedFile& file;
        ~LocalFile() { file.DeleteLocalFile(); }
    } local{*this};
    if (!WriteWholeFile(m_name, content))
        return false;
    if (AddEntity(ENTITY_EMBEDDED_FILE, nullptr, &data, 0, nullptr, 0) == 0)
        return false;
    RefreshDisplay();
    FindInDrawing();
    return m_found;
}

bool CZorvEmbeddedFile::ReplaceContent(const std::vector<uint8_t>& content)
{
    Close();
    if (!m_found)
        return false;
    // What goes back if writing fails half-way.
    std::vector<uint8_t> old;
    if (!ReadWholeFile(m_workingName, old))
        return false;
    // The proof that the disk takes the whole stream, before the working file is touched: a file
    // beside it, synced. Removed at once, so that the write below has its room.
    const std::string staging = m_workingName + ".new";
    if (!WriteWholeFile(staging, content))
        return false;
    FileDelete(staging.c_str());
    // Written into the working file itself, which keeps its identity: a host that holds it open
    // reads what was saved.
    if (WriteFile(m_workingName, content))
        return true;
    WriteFile(m_workingName, old);
    return false;
}

bool CZorvEmbeddedFile::Open(uint16_t mode, bool noCreate)
{
    Close();
    FindInDrawing();
    if (!m_found && !noCreate)
        CreateInDrawing();
    if (m_found)
        FileOpen(m_handle, m_workingName.c_str(), mode);
    return IsOpen();
}

void CZorvEmbeddedFile::Close()
{
    if (m_handle != nullptr)
        FileClose(m_handle);
}

void CZorvEmbeddedFile::DeleteLocalFile()
{
    if (FileExists(m_name.c_str()))
        FileDelete(m_name.c_str());
}

void CZorvEmbeddedFile::RemoveFromDrawing()
{
    uint32_t deleted = 0;
    for (;;) {
        HandleBuffer_t buffer{};
        buffer.m_name = &m_name;
        EnumerateEntities(kEmbeddedMaskLow, kEmbeddedMaskHigh, &FindHandleCallback, &buffer, 0, 0, 0);
        // The same entity found again means the host refused to delete it: stop rather than spin
        // for ever inside the user's session.
        if (buffer.m_handle == 0 || buffer.m_handle == deleted)
            return;
        deleted = buffer.m_handle;
        DeleteEntity(buffer.m_handle);
        RefreshDisplay();
    }
}
