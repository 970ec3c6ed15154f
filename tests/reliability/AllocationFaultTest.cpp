// Running out of memory in a save or an open of a drawing: the k-th allocation from the start of
// the action fails, for every k until the action runs through without reaching it. Each failure is
// reported; the file on disk keeps its bytes, the open drawing stays as it was, and no temporary
// file is left. (This program's operator new stands in for the system's.)
#include "host/core/AtomicFile.h"
#include "host/core/DrawingFile.h"
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>

#include <gtest/gtest.h>

namespace {

// 0: no fault armed; else the number of allocations left before the failing one.
long g_countdown = 0;
bool g_fired = false;

void* Allocate(size_t size)
{
    if (g_countdown > 0 && --g_countdown == 0) {
        g_fired = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace ostrana;

// Runs the action with the k-th allocation failing; true when the fault was reached.
template <class F> bool WithFault(long k, F action)
{
    g_fired = false;
    g_countdown = k;
    action();
    g_countdown = 0;
    return g_fired;
}

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The gearbox (or a few bodies) with an embedded file (its working file on disk) and a work view.
void Fill(Host& host, bool gearbox = true)
{
    if (gearbox) {
        host.AdoptDrawing(SampleAssembly::Gearbox());
    } else {
        host.GetDrawing().AddBody(MakeBox(1, 2, 3), {});
        host.GetDrawing().AddLine({0, 0}, {1, 1});
    }
    Drawing& d = host.GetDrawing();
    d.AddEmbeddedFile("$$Splinta$$.splx", std::vector<uint8_t>(3000, 0x5A));
    d.SetAppData(d.Handles()[0], "Splinta", 0x006144EC, {0xEC, 0x44, 0x61, 0x00, 1});
    d.AddWorkView("View 1", d.GetCamera().Record(), {0, 0, 10, 10});
}

class AllocationFault : public ::testing::Test {
protected:
    support::ScratchFolder m_folder{"splinta-allocation-fault"};
    std::filesystem::path File(const char* name) const { return m_folder.Path() / name; }
};

// A fault may fall where it is handled (a measurement of free memory that gives up): then the
// action must have done all of its work. Otherwise it fails, says so and changes nothing.
TEST_F(AllocationFault, ASaveThatRunsOutOfMemoryFailsAndKeepsTheFileAndTheDrawing)
{
    Host host(m_folder.Path().string());
    Fill(host);
    const std::string path = File("part.prt").string();
    ASSERT_EQ(host.SaveDrawing(path), SaveResult::Written);
    const std::string stored = Bytes(path);
    host.GetDrawing().AddLine({0, 0}, {5, 5}); // an edit the failed saves must not lose
    const std::string drawing = DrawingFile::ToBytes(host.GetDrawing());
    const std::set<std::string> names = Names(m_folder.Path());
    long failed = 0;
    for (long k = 1;; ++k) {
        std::string error;
        SaveResult result = SaveResult::Written;
        const bool fired = WithFault(k, [&] { result = host.SaveDrawing(path, &error); });
        SCOPED_TRACE("allocation " + std::to_string(k));
        ASSERT_TRUE(DrawingFile::ToBytes(host.GetDrawing()) == drawing);
        ASSERT_EQ(Names(m_folder.Path()), names) << "no temporary file left behind";
        if (result == SaveResult::Written) {
            ASSERT_TRUE(Bytes(path) == drawing) << "a save that says it wrote has written everything";
            if (!fired)
                break;
            ASSERT_EQ(AtomicFile::Write(path, stored, &error), SaveResult::Written) << error;
            continue;
        }
        ++failed;
        EXPECT_TRUE(fired) << error;
        EXPECT_FALSE(error.empty());
        ASSERT_TRUE(Bytes(path) == stored) << error;
    }
    EXPECT_GT(failed, 0);
    std::printf("allocation faults | save | %ld saves failed and reported | 0 bytes lost\n", failed);
}

TEST_F(AllocationFault, AnOpenThatRunsOutOfMemoryFailsAndKeepsTheOpenDrawing)
{
    // Files of the current form only: the older form's JSON library allocates while it destroys
    // what it read, where a failure ends the process.
    {
        Host other(m_folder.Path().string());
        Fill(other);
        ASSERT_EQ(other.SaveDrawing(File("other.prt").string()), SaveResult::Written);
    }
    for (const char* name : {"other.prt"}) {
        SCOPED_TRACE(name);
        const std::string path = File(name).string();
        std::string error;
        const std::string opened = DrawingFile::ToBytes(*DrawingFile::Load(path, &error));
        ASSERT_FALSE(opened.empty()) << error;
        long failed = 0;
        for (long k = 1;; ++k) {
            Host host(m_folder.Path().string());
            host.GetDrawing().AddBody(MakeBox(1, 2, 3), Mat4::Translation({4, 5, 6}));
            host.GetDrawing().SetFileName("open.prt");
            const std::string drawing = DrawingFile::ToBytes(host.GetDrawing());
            const std::set<std::string> names = Names(m_folder.Path());
            bool done = false;
            const bool fired = WithFault(k, [&] { done = host.OpenDrawing(path, &error); });
            SCOPED_TRACE("allocation " + std::to_string(k));
            if (done) {
                ASSERT_TRUE(DrawingFile::ToBytes(host.GetDrawing()) == opened);
                if (!fired)
                    break;
                continue;
            }
            ++failed;
            EXPECT_TRUE(fired) << error;
            EXPECT_FALSE(error.empty());
            ASSERT_TRUE(DrawingFile::ToBytes(host.GetDrawing()) == drawing) << error;
            ASSERT_EQ(host.GetDrawing().FileName(), "open.prt");
            ASSERT_EQ(Names(m_folder.Path()), names) << "the other drawing's working files went again";
        }
        EXPECT_GT(failed, 0);
        std::printf("allocation faults | open %s | %ld opens failed and reported\n", name, failed);
    }
}

} // namespace
