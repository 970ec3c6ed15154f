/*
 * Counts nested suspensions and keeps one pending flag, so that many requests end in a single
 * redraw.
 */
#include "splinta/plugin/Refresh.h"

#include "splinta/plugin/HostOps.h"

uint32_t RedrawSuspendCount = 0;
bool RedrawPending = false;

void SuspendRefresh()
{
    if (RedrawSuspendCount == 0)
        RedrawPending = false;
    ++RedrawSuspendCount;
}

void RequestRefresh()
{
    if (RedrawSuspendCount == 0) {
        RefreshDisplay();
        RedrawPending = false;
    } else {
        RedrawPending = true;
    }
}

void ResumeRefresh()
{
    --RedrawSuspendCount;
    // With two suspensions open, the first resume leaves 1 and draws nothing; the second reaches
    // 0.
    if (RedrawSuspendCount == 0 && RedrawPending) {
        RefreshDisplay();
        RedrawPending = false;
    }
}
