/*
 * Checks a buffered file layer against real files: position and buffer handling, share modes,
 * error codes and the limited number of slots. FileOpen fills in a slot handle, small reads and
 * writes go through its buffer, and FileClose writes out what is pending, frees the slot and nulls
 * the handle. Failures show as false, -1 or a short count; FileLastError holds the last code
 * recorded, which a later success does not reset. Many tests read the file back separately to see
 * what has reached the disk, and when.
 */
#include "splinta/persistence/FileLayer.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Offsets less than 256 apart hold different bytes, because 7 is odd, so a read that starts a
// little off is noticed. Offset 0 gives 1 and offset 4 gives 29.
std::string Bytes600()
{
    std::string s(600, '\0');
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<char>(i * 7 + 1);
    }
    return s;
}

// Keeps the handles a test opens, so that TearDown closes them even after a failed ASSERT; a slot
// left open would be missing for later tests in the same process.
class FileLayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Taken by reference, because FileClose nulls the handle it is given.
        for (FileSlot_t*& h : open) {
            FileClose(h);
        }
    }
    // A failed open returns null and is not listed. The list holds its own copy of the handle, so
    // a test that closes early must also drop that entry; otherwise TearDown would close the slot
    // a second time, perhaps after it was given out again.
    FileSlot_t* Open(const std::string& path, uint16_t mode)
    {
        FileSlot_t* h = nullptr;
        if (FileOpen(h, path.c_str(), mode)) {
            open.push_back(h);
        }
        return h;
    }
    support::TempFolder dir;
    std::vector<FileSlot_t*> open;
};

TEST_F(FileLayerTest, WritesWaitInTheBufferUntilClose)
{
    const std::string path = dir.File("three.bin");
    FileSlot_t* h = nullptr;
    ASSERT_TRUE(FileOpen(h, path.c_str(), 0xC1));
    EXPECT_EQ(FileWrite(h, "abc", 3), 3u);
    // The position includes bytes that are still in the buffer.
    EXPECT_EQ(FileTell(h), 3);
    EXPECT_EQ(support::TempFolder::Read(path), ""); // nothing on disk yet
    EXPECT_TRUE(FileClose(h));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(support::TempFolder::Read(path), "abc");
    // The handle is null by now, and closing null reports failure.
    EXPECT_FALSE(FileClose(h));
}

TEST_F(FileLayerTest, SmallReadFillsTheBufferAndSeekReadsAgain)
{
    const std::string data = Bytes600();
    FileSlot_t* h = Open(dir.Write("600.bin", data), 0x80);
    ASSERT_NE(h, nullptr);
    char first[4];
    ASSERT_EQ(FileRead(h, first, 4), 4u);
    // m_bufferCount is the number of unread bytes left: 508 after taking 4 of 512.
    EXPECT_EQ(h->m_bufferCount, 512u - 4u); // one read of a whole buffer
    EXPECT_EQ(FileTell(h), 4);
    ASSERT_TRUE(FileSeek(h, 0));
    char again[4];
    ASSERT_EQ(FileRead(h, again, 4), 4u);
    EXPECT_EQ(std::string(first, 4), std::string(again, 4));
    EXPECT_EQ(std::string(first, 4), data.substr(0, 4));

    // Across the buffer's end, and a large read past the end delivers only what is there.
    ASSERT_TRUE(FileSeek(h, 500));
    std::string mid(20, '\0');
    ASSERT_EQ(FileRead(h, mid.data(), 20), 20u);
    EXPECT_EQ(mid, data.substr(500, 20));
    std::string rest(1000, '\0');
    // The position is 520 by now, so 600 - 520 = 80 bytes are left, and the short count tells the
    // caller so.
    EXPECT_EQ(FileRead(h, rest.data(), 1000), 80u);
    EXPECT_EQ(rest.substr(0, 80), data.substr(520));
    EXPECT_EQ(FileRead(h, rest.data(), 0), 0u);
    EXPECT_EQ(FileTell(h), 600);
}

// A flush concerns pending writes only: read-ahead stays, and the next read goes on where it was.
TEST_F(FileLayerTest, FlushKeepsTheReadPositionAndTheUnreadBytes)
{
    const std::string data = Bytes600();
    // Once read-only and once open for reading and writing, where a flush could have something to
    // write.
    for (uint16_t mode : {uint16_t{0x80}, uint16_t{0x02}}) {
        SCOPED_TRACE(mode);
        FileSlot_t* h = Open(dir.Write("flush.bin", data), mode);
        ASSERT_NE(h, nullptr);
        char first[10];
        ASSERT_EQ(FileRead(h, first, 10), 10u);
        EXPECT_TRUE(FileFlush(h));
        // The file itself has been read further than this, so the reported position must leave out
        // the unread bytes in the buffer.
        EXPECT_EQ(FileTell(h), 10);
        std::string next(20, '\0');
        ASSERT_EQ(FileRead(h, next.data(), 20), 20u);
        EXPECT_EQ(next, data.substr(10, 20));
        FileClose(open.back());
        open.pop_back();
    }
}

TEST_F(FileLayerTest, ReadDataIsGivenBackBeforeAWriteAndWritesFlushBeforeAReadOrSeek)
{
    const std::string path = dir.Write("rw.bin", Bytes600());
    FileSlot_t* h = Open(path, 0x02);
    ASSERT_NE(h, nullptr);
    char four[4];
    ASSERT_EQ(FileRead(h, four, 4), 4u);
    // The buffer was filled beyond byte 4, so the system's file position is further on. It must be
    // set back first, or XY would land behind the bytes read ahead instead of at 4 and 5.
    ASSERT_EQ(FileWrite(h, "XY", 2), 2u);
    EXPECT_EQ(FileTell(h), 6);
    char next[2];
    // XY is still pending here; it is written out first, and the read goes on at 6.
    ASSERT_EQ(FileRead(h, next, 2), 2u);
    EXPECT_EQ(std::string(next, 2), Bytes600().substr(6, 2));
    ASSERT_EQ(FileWrite(h, "PQ", 2), 2u); // pending, then a seek must write it out
    ASSERT_TRUE(FileSeek(h, 8));
    ASSERT_EQ(FileRead(h, next, 2), 2u);
    EXPECT_EQ(std::string(next, 2), "PQ");
    FileClose(open.back());
    open.pop_back();
    std::string expected = Bytes600();
    expected.replace(4, 2, "XY");
    expected.replace(8, 2, "PQ");
    EXPECT_EQ(support::TempFolder::Read(path), expected);
}

TEST_F(FileLayerTest, LargeWritesAndModes)
{
    const std::string big(1500, 'q');
    const std::string path = dir.File("big.bin");
    FileSlot_t* h = Open(path, 0x01);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FileWrite(h, "ab", 2), 2u);
    // 1500 bytes do not fit the 512-byte buffer. The pending "ab" must go out before them to keep
    // the order, and the position becomes 2 + 1500 = 1502.
    EXPECT_EQ(FileWrite(h, big.data(), 1500), 1500u);
    EXPECT_EQ(FileTell(h), 1502);
    FileClose(open.back());
    open.pop_back();
    EXPECT_EQ(support::TempFolder::Read(path), "ab" + big);

    FileSlot_t* a = Open(path, 0x08); // append
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FileWrite(a, "end", 3), 3u);
    FileClose(open.back());
    open.pop_back();
    EXPECT_EQ(support::TempFolder::Read(path), "ab" + big + "end");

    // 0x101 also contains 0x01, which empties the file, so only xyz is left in it.
    FileSlot_t* u = Open(path, 0x101); // unbuffered: on disk at once
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(FileWrite(u, "xyz", 3), 3u);
    EXPECT_EQ(support::TempFolder::Read(path), "xyz");
    EXPECT_EQ(u->m_buffer, nullptr);
}

TEST_F(FileLayerTest, ErrorCodes)
{
    const std::string path = dir.Write("data.bin", "data");
    FileSlot_t* h = nullptr;
    EXPECT_FALSE(FileOpen(h, dir.File("missing.bin").c_str(), 0x80));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(FileLastError(), ZL_ERR_NOT_FOUND);
    EXPECT_FALSE(FileOpen(h, dir.File("no/such/dir.bin").c_str(), 0x01));
    EXPECT_EQ(FileLastError(), ZL_ERR_NOT_FOUND);
    // The path names the folder itself, which the system refuses to open for writing.
    EXPECT_FALSE(FileOpen(h, dir.File(".").c_str(), 0x01)); // other failures keep the system's number
    EXPECT_EQ(FileLastError(), EISDIR);

    FileSlot_t* r = Open(path, 0x80);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(FileWrite(r, "x", 1), 0u);
    EXPECT_EQ(FileLastError(), ZL_ERR_NOT_WRITABLE);
    char c;
    // A null handle counts as one that cannot be read.
    EXPECT_EQ(FileRead(nullptr, &c, 1), 0u);
    EXPECT_EQ(FileLastError(), ZL_ERR_NOT_READABLE);
    ASSERT_EQ(FileRead(r, &c, 1), 1u); // the buffer now exists
    // A buffer can no longer be replaced once reading has begun, as it may hold unread bytes or
    // the current position.
    EXPECT_FALSE(FileSetBuffer(r, nullptr, 1024));
    EXPECT_EQ(FileLastError(), ZL_ERR_HAS_BUFFER);
    EXPECT_EQ(support::TempFolder::Read(path), "data");
}

TEST_F(FileLayerTest, SixteenthOpenFailsAndKeepsTheLastError)
{
    const std::string path = dir.Write("many.bin", "x");
    // One file serves for all slots, since opens with 0x00 share it. The count works out only if
    // earlier tests have closed their handles.
    for (int i = 0; i < ZL_SLOT_COUNT; ++i) {
        ASSERT_NE(Open(path, 0x00), nullptr) << i;
    }
    FileWrite(open.front(), "x", 1); // a known last error: 1001
    ASSERT_EQ(FileLastError(), ZL_ERR_NOT_WRITABLE);
    FileSlot_t* h = nullptr;
    // With no slot free the open fails without recording a code, so the caller still sees the one
    // from an earlier failure.
    EXPECT_FALSE(FileOpen(h, path.c_str(), 0x00));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(FileLastError(), ZL_ERR_NOT_WRITABLE);
    FileClose(open.back()); // a slot is free again; a success does not clear the old error
    open.pop_back();
    ASSERT_NE(Open(path, 0x00), nullptr);
    EXPECT_EQ(FileLastError(), ZL_ERR_NOT_WRITABLE);
}

TEST_F(FileLayerTest, ShareModesBetweenOpensOfOneProcess)
{
    // Each row opens one file twice, with the first handle still open during the second call. The
    // check works both ways: the second open must respect what the first denies, and may not deny
    // what the first is already doing.
    const struct {
        uint16_t first;
        uint16_t second;
        bool secondOpens;
    } cases[] = {
        {0xC1, 0x80, false},                                           // held for writing, nobody may read
        {0xC1, 0x00, false}, {0x80, 0x80, true},                       // two readers that both deny writing
        {0x80, 0x05, false},                                           // a writer against deny-write
        {0x80, 0x02, false}, {0x00, 0xC1, false},                      // deny-read against an open reader
        {0x00, 0x80, true},  {0x40, 0x00, false}, {0x02, 0x80, false}, // deny-write against an open writer
        {0x00, 0x00, true},  {0x05, 0x05, true},
    };
    for (const auto& c : cases) {
        // Written afresh for each row, because the row before may have emptied it.
        const std::string path = dir.Write("shared.bin", "keep");
        FileSlot_t* a = nullptr;
        ASSERT_TRUE(FileOpen(a, path.c_str(), c.first));
        FileSlot_t* b = nullptr;
        EXPECT_EQ(FileOpen(b, path.c_str(), c.second), c.secondOpens)
            << std::hex << c.first << " " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(FileLastError(), EACCES);
        }
        // Only an open that succeeds may empty the file: {0x80, 0x05} must leave "keep", while
        // {0x05, 0x05} leaves nothing. Sharing therefore has to be settled before truncating.
        const bool truncates = (c.first & 0x01) != 0 || (c.secondOpens && (c.second & 0x01) != 0);
        // After a refused open b is null, and closing it just returns false.
        FileClose(b);
        FileClose(a);
        EXPECT_EQ(support::TempFolder::Read(path), truncates ? "" : "keep")
            << "a refused open must not truncate";
    }
}

// The child inherits the slot table; it forgets the parent's slot, so only the lock can stop it.
int OpenInChild(FileSlot_t* parentsHandle, const std::string& path, uint16_t mode)
{
    // Fork only while nothing is pending in the handle: the child gets a copy of the buffer, and
    // its FileClose would write the same bytes out a second time.
    const pid_t pid = fork();
    if (pid == 0) {
        FileSlot_t* inherited = parentsHandle;
        FileClose(inherited); // the parent's open file description stays open in the parent
        FileSlot_t* h = nullptr;
        const bool opened = FileOpen(h, path.c_str(), mode);
        // Exit code 0 means opened, 1 refused with EACCES, 2 another error; the caller gets -1 if
        // the child ended by a signal. _exit skips the exit handlers and static destructors copied
        // from the parent's test run.
        _exit(opened ? 0 : FileLastError() == EACCES ? 1 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileLayerTest, ShareModesHoldAgainstAnotherProcess)
{
    const std::string path = dir.Write("locked.bin", "keep");
    FileSlot_t* held = Open(path, 0xC1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(OpenInChild(held, path, 0x80), 1);
    EXPECT_EQ(OpenInChild(held, path, 0x02), 1);
    // The lock goes away with the handle, so the next open can succeed.
    FileClose(open.back());
    open.pop_back();

    FileSlot_t* reader = Open(path, 0x80);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(OpenInChild(reader, path, 0x80), 0); // readers share
    EXPECT_EQ(OpenInChild(reader, path, 0x05), 1); // but nobody writes
}

TEST_F(FileLayerTest, ExistsAndDelete)
{
    const std::string path = dir.Write("gone.bin", "x");
    EXPECT_TRUE(FileExists(path.c_str()));
    FileSlot_t* held = Open(path, 0x80);
    EXPECT_EQ(FileDelete(path.c_str()), -1); // held against writing
    EXPECT_TRUE(FileExists(path.c_str()));
    FileClose(held);
    // FileClose nulled only held; the copy in the list still points at the freed slot and must be
    // gone before TearDown.
    open.clear();
    EXPECT_EQ(FileDelete(path.c_str()), 0);
    EXPECT_FALSE(FileExists(path.c_str()));
    EXPECT_EQ(FileDelete(dir.File("no/such/file").c_str()), -1);
}

// A full disk: the buffered bytes are accepted, the write-out then falls short and says so.
TEST_F(FileLayerTest, ShortWriteOutIsReported)
{
    // /dev/full is a Linux device that opens normally but fails each write with ENOSPC.
    FileSlot_t* h = Open("/dev/full", 0x02);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FileWrite(h, "abc", 3), 3u);
    EXPECT_FALSE(FileFlush(h));
    EXPECT_EQ(FileLastError(), ENOSPC); // the reason, for the error message of a failed save
    const std::string big(600, 'z');
    // 600 bytes exceed the buffer, so the write-out happens within FileWrite itself and shows as a
    // short count.
    EXPECT_LT(FileWrite(h, big.data(), 600), 600u);
}

} // namespace
