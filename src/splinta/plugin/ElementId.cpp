/*
 * Marks drawing entities with a random 32-bit ID held in a 16-byte application-data record. A
 * lookup starts from an empty record, lets the host fill it, and attaches a new ID only when the
 * host answers 0. Attaching builds the same record, so both paths agree on its header.
 */
#include "splinta/plugin/ElementId.h"

#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/Refresh.h"

#include <cerrno>
#include <cstddef>
#include <random>
#include <sys/random.h>

static_assert(offsetof(MyAppData_t, appDataId) == 0);
static_assert(offsetof(MyAppData_t, zero) == 2);
static_assert(offsetof(MyAppData_t, length) == 4);
static_assert(offsetof(MyAppData_t, tag) == 8);
static_assert(offsetof(MyAppData_t, elementId) == 12);
static_assert(sizeof(MyAppData_t) == 16);

namespace {

// From the kernel's cryptographic source; element IDs must not repeat across sessions and drawings.
uint32_t RandomElementId()
{
    uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    size_t have = 0;
    // The kernel may return fewer bytes than asked, or none after a signal, so each pass continues
    // behind what has arrived: with 3 bytes in hand it asks for 1.
    while (have < sizeof value) {
        ssize_t got = getrandom(bytes + have, sizeof value - have, 0);
        if (got > 0) {
            have += static_cast<size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // No getrandom on this kernel: the C++ runtime's own source of the same device.
            std::random_device device;
            return static_cast<uint32_t>(device());
        }
    }
    return value;
}

} // namespace

MyAppData_t MakeElementIdRecord()
{
    // The length 8 counts the tag and the element ID, not the 8-byte header.
    return MyAppData_t{AppDataId, 0, 8, ElementIdTag, 0};
}

uint32_t GetOrCreateElementId(uint32_t handle)
{
    MyAppData_t record = MakeElementIdRecord();
    if (GetEntityAppData(handle, AppDataId, &record, 8) != 0)
        return record.elementId;
    return CreateElementId(handle);
}

uint32_t CreateElementId(uint32_t handle)
{
    MyAppData_t record = MakeElementIdRecord();
    record.elementId = RandomElementId();
    SetEntityAppData(handle, &record);
    RequestRefresh();
    return record.elementId;
}
