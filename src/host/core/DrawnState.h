// What the view shows, entity by entity: a work view's picture (the snapshot it was made with), or
// the drawing where the host displays it (displaced while a module's run draws it). Pictures, the
// view's fit and the CAD exports all take their placements from here, so that what is written is
// what was on the screen.
#pragma once

#include "host/core/Geometry.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace ostrana {

class Host;
struct Entity;
struct WorkView;

// Placements by entity serial; an entity that is not in it is not shown.
struct DrawnState {
    std::unordered_map<uint64_t, Mat4> placements;

    const Mat4* Find(uint64_t serial) const
    {
        auto it = placements.find(serial);
        return it == placements.end() ? nullptr : &it->second;
    }
};

// Every shown entity in the drawing's order with the placement it is drawn at: the work view's
// when one is given (entities it does not hold, or holds hidden, are not shown), else the visible
// entities at the host's display placement. A state, when given, replaces those placements (for
// its entities; the others are not shown).
void ForEachDrawn(const Host& host, const WorkView* workView,
                  const std::function<void(const Entity&, const Mat4&)>& visit,
                  const DrawnState* state = nullptr);

// The same, kept: what the view shows now.
DrawnState CaptureDrawnState(const Host& host, const WorkView* workView);

} // namespace ostrana
