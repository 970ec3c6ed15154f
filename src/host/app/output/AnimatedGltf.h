// The explosion as an animated glTF 2.0 binary (GLB): the drawing's visible bodies as nodes under
// one root (and the imported assembly tree), one mesh per part and colour shared by every
// instance, names and colours kept, and one animation per variation that moves the body nodes
// through the run's states. A body's keyframes are the run's states less those that a straight
// line between their neighbours already gives to within KeyTolerance of the assembly's size, so
// a player that interpolates linearly is never further than that from the module's state.
#pragma once

#include "host/app/output/RunStates.h"

#include <string>

namespace ostrana {

class Drawing;
class Palette;

struct AnimatedGltfOptions {
    std::string title;                             // the root node's name (UTF-8)
    double secondsPerRun = 4;                      // 0 to 100 % takes this long
    static constexpr double KeyTolerance = 0.0005; // of the assembly's size (half the 0.1 % allowed)
};

// The GLB bytes. bodyNodes, when given, gets the node of each of states.bodies (-1: a body
// without triangles, left out).
std::string AnimatedGlb(const Drawing& drawing, const Palette& palette, const RunStates& states,
                        const AnimatedGltfOptions& options, std::vector<int>* bodyNodes = nullptr);

// Indices (into 0 .. samples - 1) of the states kept as keyframes: the first and last always,
// and enough between them that linear interpolation is within tolerance of every state.
std::vector<int> KeyStates(const std::vector<Vec3>& samples, double tolerance);

// The size of the assembly the tolerances are taken of: the diagonal of the bodies' world box
// over every state of every variation.
double AssemblySize(const Drawing& drawing, const RunStates& states);

} // namespace ostrana
