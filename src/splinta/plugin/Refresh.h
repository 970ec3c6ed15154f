// Deferred screen refresh: a burst of host changes bracketed by SuspendRefresh/ResumeRefresh redraws
// once, at the end of the outermost suspension, and only if a refresh was requested inside it.
// Suspensions nest. Plain module-wide values; one thread.
#pragma once

#include <cstdint>

extern uint32_t RedrawSuspendCount;
extern bool RedrawPending;

void SuspendRefresh();
// Outside any suspension: refreshes at once. Inside: remembered for the end of the outermost one.
void RequestRefresh();
void ResumeRefresh();

// One suspension for a scope, so that an early return or an exception still closes it.
class RefreshSuspension {
public:
    RefreshSuspension() { SuspendRefresh(); }
    ~RefreshSuspension() { ResumeRefresh(); }
    RefreshSuspension(const RefreshSuspension&) = delete;
    RefreshSuspension& operator=(const RefreshSuspension&) = delete;
};
