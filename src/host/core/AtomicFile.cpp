/*
 * Replaces files by writing the new ones into a scratch folder beside them and renaming them into
 * place once they are whole on the disk. AtomicFile::Write takes one FileSet through the order it
 * needs: Begin, writing to the Scratch path, Commit. Commit takes the names to place from the
 * scratch folder itself, and on a failure midway puts the older files back. The cause of a failure
 * travels in errno, so it is copied before any cleaning up that could change it.
 */
#include "host/core/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ostrana {

namespace atomic {

namespace {

// Removes a file or a folder and everything in it (our scratch folders hold plain files only).
void RemoveAll(const std::string& path)
{
    // Allocates nothing: it also runs where memory has run out.
    if (::unlink(path.c_str()) == 0 || errno != EISDIR)
        return;
    // A folder is what gets this far: on Linux unlink answers EISDIR for one, and any other
    // failure has returned above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // fdopendir takes over fd and closedir closes it; only when fdopendir fails is fd still to
        // be closed here.
        if (DIR* d = ::fdopendir(fd)) {
            while (const dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
                    ::unlinkat(fd, e->d_name, 0) != 0 && errno == EISDIR)
                    ::unlinkat(fd, e->d_name, AT_REMOVEDIR);
            ::closedir(d);
        } else {
            ::close(fd);
        }
    }
    ::rmdir(path.c_str());
}

// "/a/b.txt" gives "/a" with base "b.txt", "b.txt" gives "." and "/b.txt" gives "/". A path ending
// in a slash has an empty base, which Begin refuses.
std::string FolderOf(const std::string& path, std::string* base)
{
    const size_t slash = path.rfind('/');
    if (base)
        *base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// Follows links in the last name of the path, so that the file behind a link is replaced; a rename
// onto the link would replace the link itself.
std::string WriteTarget(const std::string& path)
{
    std::string at = path;
    // A bounded walk: a loop of links ends in the open that follows, with the system's message.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        char link[PATH_MAX];
        // readlink adds no end mark, so one byte is held back for it.
        const ssize_t n = ::readlink(at.c_str(), link, sizeof link - 1);
        if (n <= 0)
            return at;
        link[n] = '\0';
        // A relative link counts from the folder it lies in: "/a/x" pointing to "../b/y" becomes
        // "/a/../b/y".
        at = link[0] == '/' ? std::string(link) : FolderOf(at, nullptr) + "/" + link;
    }
    return at;
}

// Removes scratch folders left by processes that have ended. The owner is read from the name,
// which Begin builds as the prefix, the process number and a dash.
void SweepTemporaries(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    std::vector<std::string> gone;
    const size_t prefix = std::strlen(Prefix);
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, Prefix, prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(e->d_name + prefix, &end, 10);
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; EPERM means it runs under another user, so its folder stays. Folders of this
        // process are kept because another FileSet may be using them.
        if (pid > 0 && end && *end == '-' && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
            errno == ESRCH)
            gone.push_back(folder + "/" + e->d_name);
    }
    ::closedir(d);
    for (const std::string& g : gone)
        RemoveAll(g);
}

bool SyncPath(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // close may overwrite errno, and callers report the reason fsync gave.
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced)
        errno = err;
    return synced && closed;
}

} // namespace atomic

bool FileSet::Fail(std::string* error, const std::string& name, int err)
{
    if (error)
        *error = "cannot write \"" + (name.empty() ? m_folder + "/" + m_target : name) +
                 "\": " + std::strerror(err);
    return false;
}

bool FileSet::Begin(const std::string& target, std::string* error)
{
    // This also clears the names to retire, so they count only when given after Begin.
    Abandon();
    m_folder = atomic::FolderOf(atomic::WriteTarget(target), &m_target);
    if (m_target.empty()) {
        if (error)
            *error = "no file name in \"" + target + "\"";
        return false;
    }
    atomic::SweepTemporaries(m_folder);
    // The scratch folder lies in the target's own folder because rename and link do not work
    // across file systems. mkdtemp replaces the six X in place.
    std::string pattern = m_folder + "/" + atomic::Prefix + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return Fail(error, target, errno);
    m_scratch = std::move(pattern); // no allocation between making the folder and knowing it
    return true;
}

std::string FileSet::Scratch(const std::string& name) const
{
    return m_scratch + "/" + name;
}

bool FileSet::Commit(std::string* error)
{
    if (m_scratch.empty())
        return Fail(error, "", ENOENT);
    std::vector<std::string> made;
    if (DIR* d = ::opendir(m_scratch.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                made.push_back(e->d_name);
        ::closedir(d);
    } else {
        return Fail(error, "", errno);
    }
    // Companions first, so that the file never names one that is not there yet.
    std::sort(made.begin(), made.end());
    // With target "a.obj", the sorted names a.obj, b.mtl, c.mtl become b.mtl, c.mtl, a.obj.
    std::stable_partition(made.begin(), made.end(), [&](const std::string& n) { return n != m_target; });
    // umask can be read only by setting it, so it is put back at once. A mask of 022 gives new
    // files 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);

    // Every file whole on the disk, with the mode of the file it replaces (new ones the usual).
    for (const std::string& name : made) {
        const std::string target = m_folder + "/" + name, scratch = Scratch(name);
        struct stat old;
        if (::stat(target.c_str(), &old) == 0) {
            // A file that may not be written is not replaced, even where its folder would allow it.
            if (S_ISDIR(old.st_mode) || ::access(target.c_str(), W_OK) != 0)
                return Fail(error, target, S_ISDIR(old.st_mode) ? EISDIR : EACCES);
            ::chmod(scratch.c_str(), old.st_mode & 07777);
        } else {
            ::chmod(scratch.c_str(), 0666 & ~mask);
        }
        // The contents must reach the disk before the rename does; otherwise a power cut could
        // leave the name on an empty file with the older one gone.
        if (!atomic::SyncPath(scratch, false))
            return Fail(error, target, errno);
    }

    // In place one by one, each older file kept aside (".old-NAME") until all are in. Every name is
    // made before the first rename, so that running out of memory cannot stop the set half in place.
    struct Step {
        std::string target, scratch, aside;
        // Tells undo whether aside holds an older file to rename back or the target was new and is
        // to be unlinked.
        bool hadOld = false;
        // Set once the target has changed; undo passes over steps without it.
        bool done = false;
    };
    std::vector<Step> steps;
    steps.reserve(made.size() + m_retire.size());
    for (const std::string& name : made)
        steps.push_back({m_folder + "/" + name, Scratch(name), Scratch(".old-" + name)});
    // Steps before this index put a file in place, those from it on only take a retired one away.
    const size_t placed = steps.size();
    for (const std::string& r : m_retire)
        if (std::find(made.begin(), made.end(), r) == made.end())
            steps.push_back({m_folder + "/" + r, {}, Scratch(".old-" + r)});
    // Goes backwards through the finished steps, and its own calls change errno, so callers save
    // the error first.
    auto undo = [&] {
        for (size_t i = steps.size(); i-- > 0;) {
            const Step& s = steps[i];
            if (!s.done)
                continue;
            if (s.hadOld)
                ::rename(s.aside.c_str(), s.target.c_str());
            else
                ::unlink(s.target.c_str());
        }
        atomic::SyncPath(m_folder, true);
    };
    for (size_t i = 0; i < placed; ++i) {
        Step& s = steps[i];
        // A second link, not a rename, keeps the older file: its name stays in the folder until
        // the rename below replaces it in one step. ENOENT only means that there was nothing to
        // keep.
        s.hadOld = ::link(s.target.c_str(), s.aside.c_str()) == 0;
        if (!s.hadOld && errno != ENOENT) {
            const int err = errno;
            undo();
            return Fail(error, s.target, err);
        }
        if (::rename(s.scratch.c_str(), s.target.c_str()) != 0) {
            const int err = errno;
            if (s.hadOld)
                ::unlink(s.aside.c_str());
            undo();
            return Fail(error, s.target, err);
        }
        s.done = true;
    }
    // Retired files leave after the new ones are in. One that does not exist is no error, and its
    // step stays undone.
    for (size_t i = placed; i < steps.size(); ++i) {
        Step& s = steps[i];
        if (::rename(s.target.c_str(), s.aside.c_str()) == 0) {
            s.hadOld = s.done = true;
        } else if (errno != ENOENT) {
            const int err = errno;
            undo();
            return Fail(error, s.target, err);
        }
    }
    // The renames are lasting only once the folder itself is synced, so a failure here still takes
    // the whole set back.
    if (!atomic::SyncPath(m_folder, true)) {
        const int err = errno;
        undo();
        return Fail(error, m_folder + "/" + m_target, err);
    }
    Abandon(); // the older files kept aside go with the scratch folder
    return true;
}

void FileSet::Abandon()
{
    if (!m_scratch.empty())
        atomic::RemoveAll(m_scratch);
    m_scratch.clear();
    m_retire.clear();
}

SaveResult AtomicFile::Write(const std::string& path, const std::string& bytes, std::string* error)
{
    return Write(
        path, [&](const ByteSink& sink, std::string*) { return sink(bytes.data(), bytes.size()); }, error);
}

// CannotOpen is returned only before produce has run; WriteError covers later failures and running
// out of memory at any point.
SaveResult AtomicFile::Write(const std::string& path, const Producer& produce, std::string* error)
try {
    FileSet set; // what was written goes again on every way out, also when memory runs out
    if (!set.Begin(path, error))
        return SaveResult::CannotOpen;
    const std::string file = set.Scratch(set.Target());
    // Refused before a byte is written: a folder of that name, a file that may not be written.
    struct stat old;
    if (const std::string target = set.Folder() + "/" + set.Target();
        ::stat(target.c_str(), &old) == 0 && (S_ISDIR(old.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
        if (error)
            *error =
                "cannot write \"" + path + "\": " + std::strerror(S_ISDIR(old.st_mode) ? EISDIR : EACCES);
        return SaveResult::CannotOpen;
    }
    // Closes the file on every early way out; -1 means there is nothing to close.
    struct Descriptor {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } out{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) {
        const int err = errno;
        if (error)
            *error = "cannot write \"" + path + "\": " + std::strerror(err);
        return SaveResult::CannotOpen;
    }
    auto fail = [&](const char* what, int err) {
        if (error)
            *error = std::string(what) + " \"" + path + "\": " + std::strerror(err);
        return SaveResult::WriteError;
    };
    int writeError = 0;
    const ByteSink sink = [&](const char* p, size_t left) {
        // write may take fewer bytes than it was given, so the rest is offered again, also after a
        // signal. A result of 0 sets no errno and is reported as a full disk.
        while (left > 0) {
            const ssize_t n = ::write(out.fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeError = n < 0 ? errno : ENOSPC;
                return false;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        return true;
    };
    std::string why;
    bool produced = false;
    try {
        produced = produce(sink, &why);
    } catch (const std::bad_alloc&) {
        why = "not enough memory";
    }
    if (!produced) {
        // An error the sink recorded is the real cause and goes before the producer's own message;
        // with neither, EIO stands in.
        if (writeError != 0 || why.empty())
            return fail("error writing", writeError != 0 ? writeError : EIO);
        if (error)
            *error = "cannot write \"" + path + "\": " + why;
        return SaveResult::WriteError;
    }
    const int fd = out.fd;
    // Taken from the guard first so that the file is closed once. The result matters because some
    // file systems report a failed write only on closing.
    out.fd = -1;
    if (::close(fd) != 0)
        return fail("error closing", errno);
    if (!set.Commit(error))
        return SaveResult::WriteError;
    return SaveResult::Written;
} catch (const std::bad_alloc&) {
    if (error)
        *error = "cannot write \"" + path + "\": not enough memory";
    return SaveResult::WriteError;
}

} // namespace ostrana
