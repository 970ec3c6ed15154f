#include "splinta/engine/AutoPercentages.h"

#include "splinta/engine/ExplosionComputation.h"
#include "splinta/engine/StableOrder.h"
#include "splinta/geometry/Tolerance.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/BodyCorners.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A level value this close to 0 is 0, so that no rounding residue reads back as negative.
constexpr double kZeroPercentage = 1e-9;

// Near and far of one drawing entity: the distances of its body's two world corners from the plane
// (when plane is given) or from the centre.
void KeysOf(uint32_t handle, const CEbene* plane, const CVector3D* centre, double& nearDist, double& farDist)
{
    nearDist = 0.0;
    farDist = 0.0;
    _entity record{};
    if (ReadEntity(handle, &record, nullptr, 0, nullptr) == 0 || record.m_type != ENTITY_BODY)
        return;
    CVector3D corners[2];
    if (!GetBodyCorners(record.m_data, corners))
        return;
    double d1, d2;
    if (plane != nullptr) {
        d1 = plane->SignedDistance(corners[0]);
        d2 = plane->SignedDistance(corners[1]);
    } else {
        d1 = Distance(corners[0], *centre);
        d2 = Distance(corners[1], *centre);
    }
    nearDist = std::min(d1, d2);
    farDist = std::max(d1, d2);
}

bool SameLevel(const SortElement_t& e, double nearDist, double farDist)
{
    return FloatEqual(e.m_far, farDist, kDistanceTolerance) &&
           FloatEqual(e.m_near, nearDist, kDistanceTolerance);
}

} // namespace

bool BuildSortList(CExplodeAxis& axis, CSortList& list)
{
    list.RemoveAll();
    const CEbene* plane = nullptr;
    const CVector3D* centre = nullptr;
    switch (axis.m_kind) {
    case KIND_AXIS:
        axis.m_plane.PlaneFromNormal(CVec3D(axis.m_vector));
        plane = &axis.m_plane;
        break;
    case KIND_POINT:
        centre = &axis.m_vector;
        break;
    case KIND_POLYLINE: {
        double v0[3], v1[3];
        if (axis.m_pathPolyline.GetVertexCount() < 2 || !axis.m_pathPolyline.VertexToWorld(0, v0) ||
            !axis.m_pathPolyline.VertexToWorld(1, v1))
            return false;
        axis.m_plane.PlaneFromNormal(CVec3D(v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]));
        plane = &axis.m_plane;
        break;
    }
    default:
        return false;
    }
    const CBodyCornerProof proof;
    for (CExplodingEntity& e : axis.m_entities) {
        SortElement_t element;
        element.m_entity = &e;
        KeysOf(e.m_handle, plane, centre, element.m_near, element.m_far);
        list.Add(element);
    }
    return list.GetSize() > 1;
}

int CompareSortElements(const SortElement_t& a, const SortElement_t& b)
{
    if (!FloatEqual(a.m_far, b.m_far, kDistanceTolerance))
        return a.m_far < b.m_far ? -1 : 1;
    if (!FloatEqual(a.m_near, b.m_near, kDistanceTolerance))
        return a.m_near < b.m_near ? -1 : 1;
    return 0;
}

void AssignPercentages(CExplodeAxis& axis, double start, double end)
{
    CSortList list;
    if (!BuildSortList(axis, list))
        return;
    const std::vector<int> order =
        StableOrder(list.GetSize(), [&](int a, int b) { return CompareSortElements(list[a], list[b]); });

    int levels = 0;
    double near0 = 1e36, far0 = 1e36;
    for (int i : order) {
        if (!SameLevel(list[i], near0, far0)) {
            ++levels;
            near0 = list[i].m_near;
            far0 = list[i].m_far;
        }
    }
    if (levels <= 1)
        return;

    // Each level's value is worked out from its number rather than summed step by step, and the
    // last is end itself: a residue of the sum (start 100, end 0 gives -1.4e-14) would be read back
    // as a negative percentage, which the upgrade of older data moves to the opposite axis.
    const double step = (end - start) / (levels - 1);
    auto levelValue = [&](int level) {
        const double value = level == levels - 1 ? end : start + level * step;
        return std::fabs(value) < kZeroPercentage ? 0.0 : value;
    };
    int level = 0;
    near0 = list[order.front()].m_near;
    far0 = list[order.front()].m_far;
    for (int i : order) {
        if (!SameLevel(list[i], near0, far0)) {
            near0 = list[i].m_near;
            far0 = list[i].m_far;
            ++level;
        }
        list[i].m_entity->m_percentage = levelValue(level);
    }
    RefreshDisplay();
}

bool AssignPercentagesAsked(CExplodeAxis& axis, IAssignOptions& options)
{
    int start = kAssignStartDefault;
    int end = kAssignEndDefault;
    if (!options.AskStartAndEnd(start, end))
        return false;
    AssignPercentages(axis, start, end);
    return true;
}

int CompareByPercentage(const CExplodeAxis& axis, const CExplodingEntity& a, const CExplodingEntity& b)
{
    const CExplodingEntity* pa = &a;
    const CExplodingEntity* pb = &b;
    if (pa->m_parentId != 0) {
        if (pa->m_parentId == pb->ElementId())
            return 1;
        pa = axis.m_entities.FindEntityById(pa->m_parentId);
        if (pa == nullptr)
            return 1;
    }
    if (pb->m_parentId != 0) {
        if (pb->m_parentId == pa->ElementId())
            return -1;
        pb = axis.m_entities.FindEntityById(pb->m_parentId);
        if (pb == nullptr)
            return 1;
    }
    if (FloatEqual(pa->m_percentage, pb->m_percentage, kPercentTolerance))
        return 0;
    return pa->m_percentage < pb->m_percentage ? -1 : 1;
}

void SortByPercentage(CExplodeAxis& axis)
{
    CSetOfExplodingEntities& set = axis.m_entities;
    const int n = set.GetSize();
    const std::vector<int> parentOf = ParentIndices(set);

    // The head of each entity's group: itself, or the parent at the top of its chain. A chain that
    // leaves the axis ends in a group of its own that sorts last; an entity on a circle of parents
    // stands alone at the end.
    std::vector<int> head(static_cast<std::size_t>(n));
    std::vector<bool> sortsLast(static_cast<std::size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        int h = i;
        int steps = 0;
        bool last = false;
        while (set[h].m_parentId != 0) {
            const int p = parentOf[static_cast<std::size_t>(h)];
            if (p < 0) {
                last = true;
                break;
            }
            if (++steps > n) {
                h = i;
                last = true;
                break;
            }
            h = p;
        }
        head[static_cast<std::size_t>(i)] = h;
        if (last && h == i)
            sortsLast[static_cast<std::size_t>(i)] = true;
    }

    std::vector<int> heads, lastHeads;
    std::vector<std::vector<int>> members(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int h = head[static_cast<std::size_t>(i)];
        if (h != i)
            members[static_cast<std::size_t>(h)].push_back(i);
        else
            (sortsLast[static_cast<std::size_t>(i)] ? lastHeads : heads).push_back(i);
    }

    const std::vector<int> order = StableOrder(static_cast<int>(heads.size()), [&](int a, int b) {
        return CompareByPercentage(axis, set[heads[a]], set[heads[b]]);
    });

    CSetOfExplodingEntities sorted;
    const auto appendGroup = [&](int h) {
        sorted.Add(set[h]);
        for (int m : members[static_cast<std::size_t>(h)])
            sorted.Add(set[m]);
    };
    for (int k : order)
        appendGroup(heads[k]);
    for (int h : lastHeads)
        appendGroup(h);
    set = sorted;
}
