// The writers' toolkit with each write, sync (of a file or of the folder), rename and close failing
// in turn: a set of files (a glTF and its buffer over older ones, an older sequence's last frame
// retired) is all new or all old afterwards, with no temporary left, and a retry succeeds.
#include "reliability/FaultShim.h"

#include "host/core/AtomicFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

using faultshim::Call;
using Files = std::map<std::string, std::string>;

// Maps each name in the folder to its bytes, one level deep. A subfolder appears as "(folder)", so
// a scratch file or folder left behind makes the comparison with the expected set fail.
Files Contents(const std::filesystem::path& folder)
{
    Files files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] =
            e.is_regular_file() ? support::TempFolder::Read(e.path().string()) : "(folder)";
    return files;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure. The result is kept first so that close runs in either
    // case and no descriptor stays open; a failing close also makes the whole write fail.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

} // namespace

TEST(FileSetFaults, EveryFaultLeavesTheOlderSetWholeAndNothingElse)
{
    support::TempFolder folder("ostrana-fileset");
    const Files older = {
        {"film.gltf", "old text"}, {"film.bin", "old buffer"}, {"film-0003.png", "old frame"}};
    const Files newer = {{"film.gltf", "new text"}, {"film.bin", "new buffer"}};
    // The shim compares against resolved paths from /proc, so the folder is made canonical first.
    const std::string where = std::filesystem::canonical(folder.Path()).string();
    for (Call call : {Call::Write, Call::Fsync, Call::Rename, Call::Close}) {
        for (int error : {ENOSPC, EIO}) {
            bool fired = true;
            int failed = 0;
            // Runs with a rising k until the k-th call is never reached: with three matching
            // calls, k = 1 to 3 fire and k = 4 ends the loop. The limit of 100 stops a set that
            // would never run clean.
            for (int k = 1; fired && k <= 100; ++k) {
                SCOPED_TRACE(std::string(faultshim::Name(call)) + " #" + std::to_string(k));
                // Restores the older set each round, since a round that succeeds has replaced two
                // files and retired the third.
                for (const auto& [name, bytes] : older)
                    folder.Write(name, bytes);
                std::string message;
                bool ok = false;
                {
                    // Declared before the set, so the set is destroyed while the shim is still
                    // armed, and the files are compared only after both are gone.
                    faultshim::Armed armed(call, k, error, where);
                    ostrana::FileSet set;
                    ok = set.Begin(folder.File("film.gltf"), &message);
                    // After the first failure the remaining files and Commit are skipped, which
                    // leaves undoing the work to the set.
                    for (const auto& [name, bytes] : newer)
                        ok = ok && WriteFile(set.Scratch(name), bytes);
                    set.Retire("film-0003.png");
                    ok = ok && set.Commit(&message);
                    fired = faultshim::Fired();
                }
                // Success is allowed even when the fault fired, but then the newer set must be
                // complete. The loop goes on to the next k.
                if (ok) {
                    EXPECT_EQ(Contents(folder.Path()), newer);
                    continue;
                }
                ++failed;
                EXPECT_TRUE(fired) << "failed without a fault: " << message;
                EXPECT_EQ(Contents(folder.Path()), older) << message;
            }
            EXPECT_FALSE(fired) << "the set never got past its calls";
            // Without this, a shim that intercepted nothing would pass after a single clean round.
            EXPECT_GT(failed, 0);
            std::printf(
                "fault loop | writers' file set | %s %s | %d sets failed and reported | older set whole\n",
                faultshim::Name(call), error == ENOSPC ? "ENOSPC" : "EIO", failed);
        }
    }
}
