// Helpers for the host core's tests: a scratch working folder that is the current directory for the
// test's duration, and a byte block written at literal offsets (the tests state the wire layout in
// their own numbers, so a wrong offset in the host's tables cannot agree with itself).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrana {
class Host;
}

namespace hosttest {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> Names() const; // files in the folder, sorted

private:
    std::string m_path, m_previous;
};

// Fixture: each test runs in its own scratch folder.
class InScratchFolder : public ::testing::Test {
protected:
    ScratchFolder m_folder;
};

struct Block {
    explicit Block(size_t size) : bytes(size, 0xCD) {}
    Block& U8(size_t off, uint8_t v) { return Put(off, &v, 1); }
    Block& U16(size_t off, uint16_t v) { return Put(off, &v, 2); }
    Block& U32(size_t off, uint32_t v) { return Put(off, &v, 4); }
    Block& Ptr(size_t off, const void* p)
    {
        return U32(off, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
    }
    Block& Put(size_t off, const void* p, size_t n)
    {
        std::memcpy(bytes.data() + off, p, n);
        return *this;
    }
    uint8_t* Data() { return bytes.data(); }
    std::vector<uint8_t> bytes;
};

inline uint32_t Addr(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
template <class T> T At(const void* base, size_t off)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + off, sizeof v);
    return v;
}
// A matrix record: 16 doubles row by row and a u32, identity unless changed.
struct MatrixBytes {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t trailer = 0;
    double& At(int row, int col) { return m[row * 4 + col]; }
};
static_assert(sizeof(MatrixBytes) == 132);

// A function run by the host with the job's address, the way a module's callback is run.
struct Job {
    std::function<uint32_t()> body;
};
uint32_t RunJob(uint32_t address);
inline void* JobCallback()
{
    return reinterpret_cast<void*>(&RunJob);
}

// Raw calls at the catalogue's offsets, for tests that are not about the block itself.
uint32_t ReplaceRaw(ostrana::Host& host, uint32_t handle, const MatrixBytes& m);
void RunInteractiveRaw(ostrana::Host& host, Job& job);
void HostCommandRaw(ostrana::Host& host, const char* name);
std::vector<uint8_t> ReadRecord(ostrana::Host& host, uint32_t handle, MatrixBytes* placement = nullptr);

std::string ReadWhole(const std::string& path);
void WriteWhole(const std::string& path, const std::string& bytes);

} // namespace hosttest
