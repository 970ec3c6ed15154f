// Where the module's run shows every body, for each variation of the explosion and each
// percentage from 0 to 100: what the animated exports (glTF, web page) play and what a sheet of a
// state draws. Taken from the module itself (its dialog must be open): the host pauses a run at
// each percentage in turn and keeps where the module had each body drawn, so that whatever the
// module's engine does (paths, the order of levels) is what comes out.
#pragma once

#include "host/core/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrana {

class HostWindow;

struct RunStates {
    static constexpr int Percentages = 101; // 0 to 100 %
    struct Variation {
        std::string name;
        // positions[percent][i]: the world translation of bodies[i]'s placement at that state.
        std::vector<std::vector<Vec3>> positions;
    };
    std::vector<uint64_t> bodies; // serials of the drawing's visible bodies, in the drawing's order
    std::vector<Variation> variations;
    int current = 0; // the variation the module's dialog showed
};

// Every variation of the module's open dialog, each once through 0 to 100 %; the dialog shows the
// variation it showed before afterwards and the drawing is unchanged. False with a message when
// no dialog of the module is open or a run does not go through.
bool SampleRunStates(HostWindow& window, RunStates& out, std::string* error);

// The drawing's visible bodies at rest, as one variation of one state, for drawings without a
// module run (no explode data): every export still works, with the assembly as it stands.
RunStates RestingStates(const HostWindow& window);

} // namespace ostrana
