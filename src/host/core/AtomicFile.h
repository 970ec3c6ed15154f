// Writes a file so that it is either fully replaced or left exactly as it was: the bytes go to a
// temporary file in the same folder, which is flushed, synced and then renamed over the target.
#pragma once

#include <cstdint>
#include <string>

namespace ostrana {

// The numbers are those SaveDrawingAs answers.
enum class SaveResult : int32_t { Written = 0, WriteError = -1, CannotOpen = -2 };

class AtomicFile {
public:
    static SaveResult Write(const std::string& path, const std::string& bytes, std::string* error);
};

} // namespace ostrana
