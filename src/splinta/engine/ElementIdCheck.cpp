#include "splinta/engine/ElementIdCheck.h"

#include "platform/framework/ErrorBoundary.h"
#include "platform/framework/MessageBox.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/Refresh.h"
#include "splinta/settings/AppSettings.h"

#include <algorithm>
#include <string>

namespace {

// Fills the number into the first "%d" of a (translated) text. A translation is not trusted as a
// printf format: it might hold other conversions.
std::string WithNumber(const std::string& text, int64_t number)
{
    std::string out = text;
    const std::size_t at = out.find("%d");
    if (at != std::string::npos)
        out.replace(at, 2, std::to_string(number));
    return out;
}

} // namespace

DoubleIds_t FindDoubleIds(const CRefArray<MyAppData_t>& ids)
{
    // Sorting (ID, index) pairs puts every group of equal IDs together with its first holder in
    // front; a group of k holders holds k (k - 1) / 2 pairs.
    const int count = ids.GetSize();
    std::vector<uint64_t> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        keys.push_back(uint64_t{ids[i].elementId} << 32 | static_cast<uint32_t>(i));
    std::sort(keys.begin(), keys.end());

    DoubleIds_t result;
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t end = start + 1;
        while (end < keys.size() && keys[end] >> 32 == keys[start] >> 32)
            ++end;
        const int64_t holders = static_cast<int64_t>(end - start);
        result.m_pairs += holders * (holders - 1) / 2;
        for (std::size_t k = start + 1; k < end; ++k)
            result.m_laterHolders.push_back(static_cast<int>(keys[k] & 0xFFFFFFFFu));
        start = end;
    }
    std::sort(result.m_laterHolders.begin(), result.m_laterHolders.end());
    return result;
}

extern "C" uint32_t CollectIdCallback(uint32_t record)
{
    return fw::Guarded(0u, [record]() -> uint32_t {
        auto* buffer = reinterpret_cast<CollectIdBuffer_t*>(static_cast<uintptr_t>(record));
        MyAppData_t id = MakeElementIdRecord();
        if (GetEntityAppData(buffer->m_record.m_handle, AppDataId, &id, 8) != 0) {
            buffer->m_ids->Add(id);
            buffer->m_handles->Add(buffer->m_record.m_handle);
        }
        return 0;
    });
}

ElementIdCheckResult_t CheckElementIds(bool report)
{
    CRefArray<MyAppData_t> ids;
    CRefArray<uint32_t> handles;
    CollectIdBuffer_t buffer{};
    buffer.m_ids = &ids;
    buffer.m_handles = &handles;
    EnumerateEntities(TypeMask.m_low, TypeMask.m_high, &CollectIdCallback, &buffer, 0, 0, 0);

    ElementIdCheckResult_t result;
    result.m_count = ids.GetSize();
    const DoubleIds_t doubles = FindDoubleIds(ids);
    result.m_doubleIds = doubles.m_pairs;
    {
        // One redraw for the whole burst of new IDs, not one per ID.
        RefreshSuspension suspension;
        for (int j : doubles.m_laterHolders) {
            // An entity the host cannot read keeps its ID; its pairs still count.
            _entity entity{};
            if (ReadEntity(handles[j], &entity, nullptr, 0, nullptr) != 0)
                CreateElementId(handles[j]);
        }
    }

    if (result.m_doubleIds == 0) {
        if (report)
            fw::AfxMessageBox(
                WithNumber(Translate("Things seem to be okay, %d elements have IDs"), result.m_count),
                fw::MB_OK);
    } else {
        fw::AfxMessageBox(WithNumber(Translate("Errors found (%d double ids). Errors have been corrected"),
                                     result.m_doubleIds),
                          fw::MB_OK);
    }
    return result;
}
