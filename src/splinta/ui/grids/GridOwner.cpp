/*
 * Builds the helpers shared by the grids on the virtual methods that the owning dialog supplies.
 */
#include "splinta/ui/grids/GridOwner.h"

#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/model/CurrentVariation.h"

bool IGridOwner::StopRunIfRunning()
{
    if (!CExplodeAnimation::IsRunningState(AnimState()))
        return false;
    RequestAnimationStop();
    return true;
}

void IGridOwner::MarkModified()
{
    Variation().Variants().SetModified();
}
