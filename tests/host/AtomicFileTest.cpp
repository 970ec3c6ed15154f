// The one way the host writes files: whole or not at all, through links, with no temporaries left
// behind and none of a process that is gone, a set of files all new or all old.
#include "host/core/AtomicFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrana;
namespace fs = std::filesystem;

namespace {

// Lists direct entries only, and a sub-folder counts by its name. Because a set has no duplicates
// and a fixed order, the results compare directly with an expected list, whatever order the
// directory gives.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace

TEST(AtomicFile, WritesTheFileThroughLinksAndLeavesNoTemporaries)
{
    support::TempFolder folder("ostrana-atomic");
    fs::create_directory(folder.Path() / "real");
    // Common file systems allow 255 bytes in a name, so a temporary named by adding more than five
    // characters to this one could not be created.
    const std::string longName(250, 'n');
    folder.Write("real/linked.prt", "older");
    fs::create_symlink("real/linked.prt", folder.Path() / "link.prt");
    fs::create_symlink("link.prt", folder.Path() / "chain.prt");
    folder.Write("old.prt", "older");
    const struct {
        std::string name;    // written
        std::string written; // where the bytes must be
    } cases[] = {
        {"new.prt", "new.prt"},           {"old.prt", "old.prt"}, {"link.prt", "real/linked.prt"},
        {"chain.prt", "real/linked.prt"}, {longName, longName},
    };
    // link.prt and chain.prt end at the same file, one after the other. The content includes the
    // name written to, so the bytes left by the first cannot satisfy the check of the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        std::string error;
        ASSERT_EQ(AtomicFile::Write(folder.File(c.name), "new bytes " + c.name, &error), SaveResult::Written)
            << error;
        EXPECT_EQ(support::TempFolder::Read(folder.File(c.written)), "new bytes " + c.name);
    }
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "link.prt"));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "chain.prt"));
    EXPECT_EQ(Names(folder.Path()),
              (std::set<std::string>{"new.prt", "old.prt", "link.prt", "chain.prt", longName, "real"}));
    // The links' target lies in this folder, so a temporary made beside the target would show here
    // and not in the listing above.
    EXPECT_EQ(Names(folder.Path() / "real"), std::set<std::string>{"linked.prt"});
}

TEST(AtomicFile, TemporariesOfAProcessThatIsGoneGoAtTheNextWrite)
{
    support::TempFolder folder("ostrana-atomic");
    // A process that has ended: a child reaped at once.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child keeps its process number and would still look alive.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string stale = std::string(atomic::Prefix) + std::to_string(gone) + "-abcdef";
    // The parent of the test process serves as the other host that is still running. The stale
    // entry is a folder with a file in it and the live one a plain file; only the process number
    // decides which goes.
    const std::string live = std::string(atomic::Prefix) + std::to_string(::getppid()) + "-abcdef";
    fs::create_directory(folder.Path() / stale);
    folder.Write(stale + "/half.prt", "cut sh");
    folder.Write(live, "another host's save in progress");
    std::string error;
    ASSERT_EQ(AtomicFile::Write(folder.File("drawing.prt"), "bytes", &error), SaveResult::Written) << error;
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"drawing.prt", live}));
}

TEST(AtomicFile, ASetIsAllNewOrAllOld)
{
    support::TempFolder folder("ostrana-atomic");
    for (const char* name : {"film.gltf", "film.bin", "film-0003.png"})
        folder.Write(name, std::string("old ") + name);
    // Prepares a set without committing it: two files get new bytes in their scratch places and
    // the third is marked for removal.
    auto write = [&](FileSet& set) {
        std::string error;
        EXPECT_TRUE(set.Begin(folder.File("film.gltf"), &error)) << error;
        for (const char* name : {"film.gltf", "film.bin"})
            std::ofstream(set.Scratch(name)) << "new " << name;
        set.Retire("film-0003.png");
    };
    {
        // Goes out of scope without Commit, so the checks after the block see what an abandoned
        // set leaves: the old contents, the retired file still there and no scratch files.
        FileSet abandoned;
        write(abandoned);
    }
    EXPECT_EQ(support::TempFolder::Read(folder.File("film.gltf")), "old film.gltf");
    EXPECT_EQ(support::TempFolder::Read(folder.File("film.bin")), "old film.bin");
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"film.gltf", "film.bin", "film-0003.png"}));

    FileSet set;
    write(set);
    std::string error;
    // Only now do the new bytes take their places and the retired image disappear.
    ASSERT_TRUE(set.Commit(&error)) << error;
    EXPECT_EQ(support::TempFolder::Read(folder.File("film.gltf")), "new film.gltf");
    EXPECT_EQ(support::TempFolder::Read(folder.File("film.bin")), "new film.bin");
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"film.gltf", "film.bin"}));
}
