// Everything the host needs from a user: selecting entities, picking an entity or a point, choosing
// a colour, and keeping the interface alive during the dynamic loop. The desktop host answers with
// the user's clicks in its 3D view; tests answer with a ScriptedInteraction.
#pragma once

#include "host/core/Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrana {

class Drawing;

// Bit t of low admits type t (0..31); bit t - 32 of high admits types 32..63.
struct TypeMask {
    uint32_t low = 0xFFFFFFFF;
    uint32_t high = 0xFFFFFFFF;
    bool Admits(uint16_t type) const
    {
        return type < 32 ? (low >> type) & 1 : type < 64 ? (high >> (type - 32)) & 1 : false;
    }
};

class Interaction {
public:
    virtual ~Interaction() = default;

    // The entities the user selects among those the mask admits; empty when cancelled.
    virtual std::vector<uint32_t> SelectEntities(const Drawing& drawing, TypeMask mask) = 0;
    // One entity; 0 when cancelled.
    virtual uint32_t PickEntity(const Drawing& drawing, TypeMask mask) = 0;
    // A world point; none when cancelled. mode 1: one of the two points of a direction.
    virtual std::optional<Vec3> PickPoint(const Drawing& drawing, uint16_t mode) = 0;
    // A colour index; none when cancelled. The host brackets this with its modal-dialog
    // notifications.
    virtual std::optional<uint8_t> ChooseColour(uint8_t current) = 0;
    // Runs between a dynamic-loop step and its frame: the interface's pending events. step counts
    // from 1 in each loop.
    virtual void ProcessPendingEvents(int step) { (void)step; }
    // The drawing should be shown again (refresh, rebuild, dynamic frame).
    virtual void Redraw() {}
};

} // namespace ostrana
