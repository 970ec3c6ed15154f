// The file layer's loops over the system's read and write, given answers the system gives rarely: a
// write that transfers nothing and a read interrupted by a signal.
#include "reliability/FaultShim.h"
#include "splinta/persistence/FileLayer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Folder(const support::TempFolder& dir)
{
    return std::filesystem::canonical(dir.Path()).string();
}

} // namespace

TEST(FileLayerCalls, AWriteThatTransfersNothingFailsAsAFullDisk)
{
    support::TempFolder dir{"splinta-filelayer"};
    FileSlot_t* h = nullptr;
    ASSERT_FALSE(FileOpen(h, dir.File("missing").c_str(), ZL_DENYWRITE)); // another last error first
    ASSERT_EQ(FileLastError(), ZL_ERR_NOT_FOUND);
    ASSERT_TRUE(FileOpen(h, dir.File("out.bin").c_str(), ZL_WRITE | ZL_DENYREAD | ZL_DENYWRITE));
    const std::string bytes(2000, 'x');
    {
        faultshim::Armed armed(faultshim::Call::Write, 1, 0, Folder(dir));
        EXPECT_EQ(FileWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
        EXPECT_TRUE(faultshim::Fired());
    }
    EXPECT_EQ(FileLastError(), ENOSPC);
    EXPECT_FALSE(FileClose(h)) << "the file was not written whole";
}

// Reads straight into the caller's memory (600 bytes) and through the buffer (4).
TEST(FileLayerCalls, AReadInterruptedByASignalGoesOn)
{
    support::TempFolder dir{"splinta-filelayer"};
    std::string data(600, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 1);
    const std::string path = dir.Write("in.bin", data);
    for (const uint32_t n : {600u, 4u}) {
        SCOPED_TRACE(n);
        FileSlot_t* h = nullptr;
        ASSERT_TRUE(FileOpen(h, path.c_str(), ZL_DENYWRITE));
        std::vector<char> got(n);
        {
            faultshim::Armed armed(faultshim::Call::Read, 1, EINTR, Folder(dir));
            EXPECT_EQ(FileRead(h, got.data(), n), n);
            EXPECT_TRUE(faultshim::Fired());
        }
        EXPECT_EQ(std::string(got.begin(), got.end()), data.substr(0, n));
        EXPECT_TRUE(FileClose(h));
    }
}
