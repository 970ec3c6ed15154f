/*
 * Looks up the module's own record on a drawing entity; when the lookup fails, id keeps the
 * caller's value.
 */
#include "splinta/model/EntityElementId.h"

#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"

bool FindElementId(uint32_t handle, int32_t& id)
{
    MyAppData_t record = MakeElementIdRecord();
    if (GetEntityAppData(handle, AppDataId, &record, 8) == 0)
        return false;
    id = static_cast<int32_t>(record.elementId);
    return true;
}
