#pragma once
// The command "Explode automatically...", engine side: the bodies' triangles come from the host
// (operation 0x200, in pieces of a fixed size, reduced to a budget as they arrive; a host that does
// not offer it gives the bodies' extents only), the planner finds the order and the distances, and
// the result becomes a new variation of the module's own kind: the standard axes (and an axis of
// kind "Axis" for every other direction used) with a percentage per body, so the stored format and
// the ordinary run are those of any variation. The run that variation plays is then proved.
//
// The drawing is not changed, except that bodies without an element ID get one, as when they are
// added to an axis by hand.
#include "splinta/engine/autoexplode/ExplodePlanner.h"
#include "splinta/engine/autoexplode/ExplodeProof.h"
#include "splinta/model/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

struct AutoExplodeSettings_t {
    bool selectionOnly = false; // the bodies the user selects; else every visible body
    uint32_t baseHandle = 0;    // the part that stays; 0 = the largest
    bool principalAxes = false; // also the assembly's own principal axes
    double gapPercent = 5.0;    // gap between parted bodies, in percent of the assembly's size
    bool unitsFirst = true;     // sub-assemblies come apart as units first
    std::string name = "Automatic";
};

struct AutoExplodeResult_t {
    bool cancelled = false;
    bool extentOnly = false; // the host gave no triangles: planned from the bodies' extents
    CVariant variant;
    size_t bodies = 0, moved = 0, levels = 0;
    std::vector<uint32_t> stuck;       // handles of the bodies no straight move frees
    ProofResult_t simultaneous, steps; // the pairs they name are handles
};

// Handles of every 3D body of the drawing that the host shows (all of them when the host does not say).
std::vector<uint32_t> VisibleBodies();

// Plans the bodies and builds the variation. progress: 0 to 1, false cancels.
AutoExplodeResult_t ExplodeAutomatically(const std::vector<uint32_t>& bodies,
                                         const AutoExplodeSettings_t& settings,
                                         const PlanProgress& progress = {});

// The bodies as the planner takes them, and in kept the handles of those it could read (exposed for
// the benchmark and the tests). extentOnly is set when the host gave no triangles for some body.
std::vector<PlanBody_t> CollectBodies(const std::vector<uint32_t>& bodies, std::vector<uint32_t>& kept,
                                      bool& extentOnly, const PlanProgress& progress = {});

// Where each body of variant is at full explosion (what its run gives), by handle; 0 for bodies on
// no axis.
std::vector<PlanVector> ExplodedOffsets(CVariant& variant, const std::vector<uint32_t>& bodies);
