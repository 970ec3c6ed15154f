// What the reader process may do: it grows by at most so much memory, uses at most so much
// processor time, leaves no core file and can write no file anywhere (only its inherited pipe and
// standard error). Applied by the reader to itself before it opens the file it reads.
#pragma once

#include <string>

namespace ostrana::cad {

struct ReaderLimits {
    unsigned memoryMiB = 0;  // address space beyond what the started program has; 0: none
    unsigned cpuSeconds = 0; // 0: none
};

// False with what could not be set. Without the kernel's file-system restrictions (Landlock),
// files are kept from growing by a file-size limit of zero instead, and `confined` says false.
bool LimitThisProcess(const ReaderLimits& limits, bool* confined, std::string* why);

} // namespace ostrana::cad
