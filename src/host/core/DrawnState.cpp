/*
 * Walks the drawing's entities and picks each one's placement from a single source: a captured
 * state first, then a work view's snapshot, then the host's live display. CaptureDrawnState runs
 * the same walk without a state and keeps the result, which can be passed back to ForEachDrawn
 * later.
 */
#include "host/core/DrawnState.h"

#include "host/core/Host.h"

namespace ostrana {

void ForEachDrawn(const Host& host, const WorkView* workView,
                  const std::function<void(const Entity&, const Mat4&)>& visit, const DrawnState* state)
{
    // Holds pointers into the work view's snapshot, so `visit` must not change that list.
    std::unordered_map<uint64_t, const ViewSnapshotEntry*> snapshot;
    if (workView && !state)
        for (const ViewSnapshotEntry& s : workView->snapshot)
            snapshot[s.serial] = &s;
    for (const auto& [serial, e] : host.GetDrawing().Entities()) {
        // The entity's own visible flag is not asked here, nor for a work view.
        if (state) {
            if (const Mat4* m = state->Find(serial))
                visit(e, *m);
        } else if (workView) {
            auto it = snapshot.find(serial);
            if (it != snapshot.end() && it->second->visible)
                visit(e, it->second->placement);
        } else if (e.visible) {
            visit(e, host.DisplayPlacement(e));
        }
    }
}

DrawnState CaptureDrawnState(const Host& host, const WorkView* workView)
{
    DrawnState state;
    ForEachDrawn(host, workView,
                 [&](const Entity& e, const Mat4& m) { state.placements.emplace(e.serial, m); });
    return state;
}

} // namespace ostrana
