// The host's side of the reader process (ostrana-cad-reader, installed beside the running program):
// starts it with its limits, hands it its input, passes its progress on, hears Cancel, enforces the
// time budget and reads its answer. Whatever the child does (crash, exhaust its limits, hang, lie),
// the host hears a message.
#pragma once

#include "host/cad/CadImport.h"

#include <string>
#include <vector>

namespace ostrana::cad {

// Where the reader program is: beside this process's program.
std::string ReaderProgram();

enum class ChildEnd { Answered, Cancelled, Failed };

struct ChildRun {
    std::vector<std::string> arguments; // after the program's name
    std::string input;                  // written to its standard input
    unsigned seconds = 0;               // ended after this long; 0: no budget
    unsigned memoryMiB = 0;             // what the child was allowed, for the messages
};

// Answered: `answer` holds the child's last frame. Failed: `why` says how the child ended (without
// a file's name). The progress sink is called at least every 50 ms while the child runs, so a
// window stays drawn and its Cancel is heard.
ChildEnd RunReader(const ChildRun& run, const ProgressSink& progress, std::string& answer, std::string* why);

} // namespace ostrana::cad
