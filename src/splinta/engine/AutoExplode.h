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
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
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

// Handles of the 3D bodies the user selects (inside the host's interaction context).
std::vector<uint32_t> SelectedBodies();

// Plans the bodies and builds the variation. progress: 0 to 1, false cancels.
AutoExplodeResult_t ExplodeAutomatically(const std::vector<uint32_t>& bodies,
                                         const AutoExplodeSettings_t& settings,
                                         const PlanProgress& progress = {});

// The bodies as the planner takes them, and in kept the handles of those it could read (exposed for
// the benchmark and the tests). extentOnly is set when the host gave no triangles for some body.
std::vector<PlanBody_t> CollectBodies(const std::vector<uint32_t>& bodies, std::vector<uint32_t>& kept,
                                      bool& extentOnly, const PlanProgress& progress = {});

// The name proposed for the new variation: "Automatic", or "Automatic-2", -3 ... when it is taken.
std::string ProposedAutoExplodeName(const CSetOfVariants& variants);

// What the command asks of its user: the dialogs, a pick, a selection, the progress with its Cancel
// (a test answers in their place).
class IAutoExplodeUser {
public:
    virtual ~IAutoExplodeUser() = default;
    // Shows the settings; true on OK with the answers in settings. pickBase: the user picks the part
    // that stays next (else the largest stays).
    virtual bool AskAutoExplodeSettings(AutoExplodeSettings_t& settings, bool& pickBase) = 0;
    // 0 when the pick was cancelled.
    virtual uint32_t PickBaseBody() = 0;
    virtual std::vector<uint32_t> SelectBodies() = 0;
    virtual void BeginProgress() = 0;
    // false: the user cancelled.
    virtual bool ShowProgress(double done) = 0;
    virtual void EndProgress() = 0;
    virtual void ShowAutoExplodeReport(const std::string& text) = 0;
};

// The command "Explode automatically...": on OK the explosion becomes a new variation, the current
// one, and the explode data are marked modified; the report ends it. Cancel at any point leaves
// everything as it was. True when a variation was added.
bool ExplodeAutomaticallyAsked(CCurrentVariation& current, IAutoExplodeUser& user);

// The report shown at the end (translated): what moved, what stays, the proof of both runs.
std::string DescribeAutoExplode(const AutoExplodeResult_t& result);

// Where each body of variant is at full explosion (what its run gives), by handle; 0 for bodies on
// no axis.
std::vector<PlanVector> ExplodedOffsets(CVariant& variant, const std::vector<uint32_t>& bodies);
