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
// Starts a reader ahead of need (the host calls it when it starts): the next read finds it warm.
// Each read starts the next one when it ends.
void PrepareReader();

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

// Loads each kept shape in the reader process, as an export would (Open CASCADE's BREP reader is
// not memory-safe on damaged ones), within `seconds`. False with why when the reader did not answer
// (crashed, ran out of time); else `damaged`
// holds, per shape, why it cannot be loaded (empty for a good one).
bool CheckKeptShapes(const std::vector<const ExactShape*>& shapes, unsigned seconds,
                     std::vector<std::string>& damaged, std::string* why);

} // namespace ostrana::cad
