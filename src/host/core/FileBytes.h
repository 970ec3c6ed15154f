// Reading a whole file with the system's calls, so that a read error is an answer rather than an
// exception out of a stream buffer (the C++ library's file streams throw on EIO).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrana {

enum class FileRead { Read, Missing, Failed };

// Missing: there is no such file. Failed: it could not be opened or read; `err` holds errno.
FileRead ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, int* err = nullptr);

} // namespace ostrana
