// Fails one chosen system call of the process: the k-th write (write, writev), fsync (fsync,
// fdatasync), rename, close or read of a regular file or folder inside a given folder after Arm,
// with the given error number (error 0: a write transfers nothing and returns 0). Files elsewhere
// (the user's profile, the test's own output) are not counted. The program that links it defines
// those functions itself, so every caller in the process goes through it (the module, the host
// core, the C++ library's file streams); each passes on to the system's own function. Disarmed it
// only counts nothing and passes on.
//
// A failed close still closes the descriptor, as Linux does; a failed write writes nothing, a failed
// rename renames nothing.
#pragma once

#include <string>

namespace faultshim {

enum class Call { Write = 0, Fsync = 1, Rename = 2, Close = 3, Read = 4 };
inline constexpr int kCallKinds = 5;

// From now on, count the calls of that kind on files below folder (an absolute path); the k-th
// (1-based) fails with error. k = 0 only counts.
void Arm(Call call, int k, int error, const std::string& folder);
void Disarm();
// Calls of that kind counted since the last Arm.
int Count(Call call);
// The armed call was reached and failed.
bool Fired();

const char* Name(Call call);

// Arms for its lifetime.
class Armed {
public:
    Armed(Call call, int k, int error, const std::string& folder) { Arm(call, k, error, folder); }
    ~Armed() { Disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

} // namespace faultshim
