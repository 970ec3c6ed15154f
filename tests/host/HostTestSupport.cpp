/*
 * Sets up the folder a test works in and makes raw host calls for tests that only need the result.
 * Each wrapper fills a Block at fixed offsets and passes it to the gate with a call code.
 * ReplaceRaw depends on ReadRecord, since it patches the record just read and sends it back. The
 * scratch folder changes the current directory of the whole process, so relative paths resolve
 * inside it until its destructor runs.
 */
#include "HostTestSupport.h"

#include "host/core/Host.h"
#include "host/core/gate/Gate.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace hosttest {

ScratchFolder::ScratchFolder()
{
    char cwd[PATH_MAX];
    m_previous = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/ostrana-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    // mkdtemp writes the final name over the X's in place, so it needs a writable copy ending in a
    // null.
    buf.push_back(0);
    if (!::mkdtemp(buf.data()))
        ADD_FAILURE() << "cannot make a scratch folder";
    m_path = buf.data();
    if (::chdir(m_path.c_str()) != 0)
        ADD_FAILURE() << "cannot enter the scratch folder";
}

ScratchFolder::~ScratchFolder()
{
    if (::chdir(m_previous.c_str()) != 0)
        ADD_FAILURE() << "cannot leave the scratch folder";
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::string> ScratchFolder::Names() const
{
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

uint32_t RunJob(uint32_t address)
{
    return reinterpret_cast<Job*>(static_cast<uintptr_t>(address))->body();
}

std::vector<uint8_t> ReadRecord(ostrana::Host& host, uint32_t handle, MatrixBytes* placement)
{
    std::vector<uint8_t> record(332);
    Block b(18);
    b.U32(0, handle).Ptr(4, record.data()).U32(8, 0).U16(12, 0).Ptr(14, placement);
    // A zero answer becomes an empty vector, which is how callers tell a failed read from a
    // record.
    if (host.GetGate().Call(0x1E, b.Data()) == 0)
        record.clear();
    return record;
}

uint32_t ReplaceRaw(ostrana::Host& host, uint32_t handle, const MatrixBytes& m)
{
    // Read first, as callers do; the body's matrix goes in the block, every other's in the record.
    std::vector<uint8_t> record = ReadRecord(host, handle);
    if (record.empty())
        return 0;
    bool body = At<uint16_t>(record.data(), 0) == 27;
    if (!body) {
        // The record holds only the address of m, so m must stay alive until the gate call
        // returns.
        uint32_t address = Addr(&m);
        std::memcpy(record.data() + 28, &address, 4);
    }
    Block b(8);
    b.Ptr(0, record.data()).Ptr(4, body ? &m : nullptr);
    return host.GetGate().Call(0x14, b.Data());
}

void RunInteractiveRaw(ostrana::Host& host, Job& job)
{
    Block b(10);
    b.Ptr(0, JobCallback()).Ptr(4, &job).U16(8, 1);
    host.GetGate().Call(0x49, b.Data());
}

void HostCommandRaw(ostrana::Host& host, const char* name)
{
    Block b(4);
    b.Ptr(0, name);
    host.GetGate().Call(0x06, b.Data());
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace hosttest
