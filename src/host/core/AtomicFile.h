// Writing files so that each is either wholly replaced or left exactly as it was, the one way every
// writer of the host does it.
//
// A FileSet is written into a private folder beside its targets (named ".ostrana-PID-XXXXXX", short
// whatever the targets are called); Commit syncs every file, puts each in place by rename (an older
// file of that name kept aside until the end), retires older files the new set no longer has, and
// syncs the folder. A failure at any step puts every older file back: the set is all new or all old.
// A target that is a symbolic link is written through it: the linked file is replaced, the link
// stays. Temporaries left by a process that is gone are removed by the next write in that folder.
//
//   FileSet set;
//   if (!set.Begin("out/model.gltf", &error)) ...
//   writer.Write(set.Scratch("model.gltf"));            // and model.bin beside it
//   if (!set.Commit(&error)) ...                         // message names the file and the reason
#pragma once

#include "host/core/ByteStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrana {

// The numbers are those SaveDrawingAs answers.
enum class SaveResult : int32_t { Written = 0, WriteError = -1, CannotOpen = -2 };

class FileSet {
public:
    FileSet() = default;
    ~FileSet() { Abandon(); }
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // Makes the private folder beside `target` (through a link, beside the linked file). False with
    // "cannot write \"TARGET\": REASON".
    bool Begin(const std::string& target, std::string* error);
    // The folder the set goes into, and where to write the file `name` (a plain name) till Commit.
    const std::string& Folder() const { return m_folder; }
    // The plain name of the (link-resolved) target.
    const std::string& Target() const { return m_target; }
    std::string Scratch(const std::string& name) const;
    // An older file of the folder that goes when the set is put in place (a frame of a longer
    // sequence of the same name).
    void Retire(const std::string& name) { m_retire.push_back(name); }
    // Puts every file written in the scratch folder in place, companions before `target` itself.
    bool Commit(std::string* error);
    // Removes what was written; the folder stays as it was.
    void Abandon();

private:
    bool Fail(std::string* error, const std::string& name, int err);

    std::string m_target; // the plain name of the file the set is for
    std::string m_folder; // where it goes
    std::string m_scratch;
    std::vector<std::string> m_retire;
};

class AtomicFile {
public:
    // The bytes as the whole new content of path (one file of a FileSet).
    static SaveResult Write(const std::string& path, const std::string& bytes, std::string* error);
    // Streams the bytes: produce hands them to the sink it is given, and answers false to give up
    // (with a reason in why, or none when the sink refused bytes). Running out of memory anywhere
    // is a write error; the target is left as it was in every failure.
    using Producer = std::function<bool(const ByteSink& sink, std::string* why)>;
    static SaveResult Write(const std::string& path, const Producer& produce, std::string* error);
};

namespace atomic {
// What a write to path replaces: a symbolic link's final target, else path itself.
std::string WriteTarget(const std::string& path);
// Removes temporaries of ours in the folder whose process is gone.
void SweepTemporaries(const std::string& folder);
// fsync of a file or folder by name; false with errno set.
bool SyncPath(const std::string& path, bool folder);
// The prefix of every temporary name of ours.
constexpr const char* Prefix = ".ostrana-";
} // namespace atomic

} // namespace ostrana
