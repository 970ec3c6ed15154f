/*
 * Checks how a set of axes finds its drawing entities again by element ID and drops those that no
 * longer exist. Entries whose handle can still be read keep it; the rest are looked up by
 * enumerating the drawing and comparing IDs. SyncWithDrawing then also removes what stayed
 * missing, while ReconnectToDrawing leaves such entries in place with handle 0. A simple reference
 * version, written out below, fixes the rules for repeated IDs, and a test with random drawings
 * compares it with the real one entry by entry.
 */
#include "ModelFixture.h"

#include "splinta/model/SetOfAxes.h"

#include <algorithm>
#include <random>
#include <vector>

TEST_P(ModelTest, SyncDropsEntitiesDeletedFromTheDrawing)
{
    CSetOfAxes axes;
    const uint32_t body = AddBox(), child = AddLine(1), other = AddLine(2);
    CSetOfExplodingEntities& set = axes[0].m_entities;
    set.Add(EntityFor(body));
    set.Add(EntityFor(child));
    set.Add(EntityFor(other));
    set[0].m_groupParent = true;
    set[1].m_parentId = set[0].ElementId();

    // The enumeration calls back into the module, so an unchanged counter shows that a complete
    // set is checked by handle alone, without walking through the drawing.
    const size_t callbacks = m_connection->CallbacksRun();
    EXPECT_FALSE(axes.SyncWithDrawing());
    EXPECT_EQ(m_connection->CallbacksRun(), callbacks) << "nothing missing: no enumeration";
    EXPECT_EQ(set.GetSize(), 3);

    // The group parent is the one deleted, so besides dropping it the call has to clear the
    // child's parent ID.
    ASSERT_TRUE(Drawing().Remove(body));
    EXPECT_TRUE(axes.SyncWithDrawing());
    ASSERT_EQ(set.GetSize(), 2);
    EXPECT_EQ(set[0].m_handle, child);
    EXPECT_EQ(set[0].m_parentId, 0);
    EXPECT_EQ(set[1].m_handle, other);

    // A path axis whose polyline was deleted becomes a kind "Axis" axis and keeps its entities.
    const uint32_t path = AddPath(), rider = AddBox(30);
    CExplodeAxis& lift = axes[4];
    lift.m_kind = KIND_POLYLINE;
    // The ID is stored along with the handle, since it is what a later search for the polyline
    // would go by.
    lift.m_pathId = static_cast<int32_t>(GetOrCreateElementId(path));
    lift.m_pathHandle = path;
    lift.m_entities.Add(EntityFor(rider));
    EXPECT_FALSE(axes.SyncWithDrawing());
    ASSERT_TRUE(Drawing().Remove(path));
    EXPECT_TRUE(axes.SyncWithDrawing());
    EXPECT_EQ(lift.m_kind, KIND_AXIS);
    EXPECT_EQ(lift.m_vector.m_z, 1.0);
    EXPECT_EQ(lift.m_vector.m_y, 0.0);
    EXPECT_EQ(lift.m_length, 50.0);
    ASSERT_EQ(lift.m_entities.GetSize(), 1);
    EXPECT_EQ(lift.m_entities[0].m_handle, rider);
    // The repair of the path axis leaves the first axis, which was already in order, as it was.
    EXPECT_EQ(set.GetSize(), 2);
}

TEST_P(ModelTest, ReconnectFindsEntitiesWhoseHandlesChanged)
{
    const uint32_t body = AddBox(), line = AddLine(), path = AddPath();
    SetId(body, 101);
    SetId(line, 102);
    SetId(path, 103);
    // As read from the explode data: IDs only.
    CSetOfAxes axes;
    axes[0].m_entities.Add(StoredEntity(101));
    axes[0].m_entities.Add(StoredEntity(102));
    axes[1].m_kind = KIND_POLYLINE;
    axes[1].m_pathId = 103;
    axes[1].m_pathHandle = path;               // a stale handle from before
    axes[1].m_entities.Add(StoredEntity(999)); // no longer in the drawing

    // The body moves, and every entity gets a new handle (as when the drawing is reopened).
    Drawing().Find(body)->placement = ostrana::Mat4::Translation({100, 0, 0});
    // New handles make the stored ones useless, so only the IDs set above can lead back to the
    // entities.
    const uint32_t newBody = Drawing().Renumber(body), newLine = Drawing().Renumber(line),
                   newPath = Drawing().Renumber(path);

    EXPECT_TRUE(axes.SyncWithDrawing());
    // Reconnecting also refreshes type and reference point: the box centre at x = 5 plus the shift
    // of 100 gives 105, while z stays 15.
    EXPECT_EQ(axes[0].m_entities[0].m_handle, newBody);
    EXPECT_EQ(axes[0].m_entities[0].m_entityType, 27);
    EXPECT_DOUBLE_EQ(axes[0].m_entities[0].m_refPoint.m_x, 105.0);
    EXPECT_DOUBLE_EQ(axes[0].m_entities[0].m_refPoint.m_z, 15.0);
    EXPECT_EQ(axes[0].m_entities[1].m_handle, newLine);
    EXPECT_EQ(axes[0].m_entities[1].m_entityType, 3);
    EXPECT_EQ(axes[1].m_pathHandle, newPath);
    EXPECT_EQ(axes[1].m_kind, KIND_POLYLINE);
    // The entry with ID 999 is dropped, but losing its last entity does not change the kind of an
    // axis whose path was found.
    EXPECT_EQ(axes[1].m_entities.GetSize(), 0);
}

TEST_P(ModelTest, OnePolylineServesEveryPathAxisWhateverEntityItServes)
{
    const uint32_t path = AddPath();
    SetId(path, 7);
    CSetOfAxes axes;
    for (int a : {0, 1, 2, 6}) {
        // Grows the set only when the index lies beyond its end, so axis 6 needs a size of at
        // least 7 and existing axes are never cut off.
        axes.SetSize(std::max(axes.GetSize(), a + 1));
        axes[a].m_kind = KIND_POLYLINE;
        axes[a].m_pathId = 7;
    }
    axes[1].m_entities.Add(StoredEntity(7)); // the polyline is also an exploding entity on axis 1

    // The drawing has one entity with ID 7, yet five places wait for it: four paths and one
    // exploding entity. A search that stops at the first match would leave some of them at 0.
    axes.ReconnectToDrawing();
    for (int a : {0, 1, 2, 6})
        EXPECT_EQ(axes[a].m_pathHandle, path) << "axis " << a;
    EXPECT_EQ(axes[1].m_entities[0].m_handle, path);
}

// ---- the reconnection in its plain form, one comparison per pair, as a reference ----

namespace {

// Shared by the callback's runs: the axes to fill and the number of places still without a handle,
// which ends the enumeration early when it reaches 0.
struct ReferenceContext {
    CSetOfAxes* m_axes;
    int m_missing;
};
// The record has to come first, because the callback gets one address and reads both the record
// and the context pointer behind it from there.
struct ReferenceBuffer {
    _entity m_record;
    ReferenceContext* m_context;
};

// Called for each enumerated entity; returns 0 to continue and 2 to stop. An entity without an
// element ID cannot match and is passed over.
extern "C" uint32_t ReferenceResolve(uint32_t address)
{
    auto* buffer = reinterpret_cast<ReferenceBuffer*>(static_cast<uintptr_t>(address));
    const _entity& record = buffer->m_record;
    ReferenceContext& c = *buffer->m_context;
    MyAppData_t idRecord = MakeElementIdRecord();
    if (GetEntityAppData(record.m_handle, AppDataId, &idRecord, 8) == 0)
        return 0;
    const int32_t id = static_cast<int32_t>(idRecord.elementId);
    // A polyline serves every path axis that waits for its ID, so this loop does not stop at a
    // match. Handles that are already set are left alone.
    for (CExplodeAxis& axis : *c.m_axes) {
        if (axis.m_kind == KIND_POLYLINE && axis.m_pathHandle == 0 && axis.m_pathId == id) {
            axis.m_pathHandle = record.m_handle;
            --c.m_missing;
        }
    }
    // An exploding entity is served once per drawing entity: the first waiting entry on the first
    // axis that has one. If ID 1005 is missing on axes 1 and 3, the first drawing entity with that
    // ID goes to axis 1 and a second one to axis 3, so the order of enumeration matters.
    for (CExplodeAxis& axis : *c.m_axes) {
        bool served = false;
        for (CExplodingEntity& e : axis.m_entities) {
            if (e.m_handle == 0 && e.ElementId() == id) {
                e.m_handle = record.m_handle;
                e.TakeTypeAndRefPoint(record);
                --c.m_missing;
                served = true;
                break;
            }
        }
        if (served)
            break;
    }
    return c.m_missing <= 0 ? 2 : 0;
}

// First settles which handles are still readable, then enumerates only if some are not. A readable
// handle is kept without comparing IDs; the unreadable ones must be set to 0 before the
// enumeration, since the callback fills only places holding 0.
void ReferenceReconnect(CSetOfAxes& axes)
{
    ReferenceContext c{&axes, 0};
    _entity record{};
    for (CExplodeAxis& axis : axes) {
        if (axis.m_kind == KIND_POLYLINE &&
            ReadEntity(axis.m_pathHandle, &record, nullptr, 0, nullptr) == 0) {
            axis.m_pathHandle = 0;
            ++c.m_missing;
        }
        for (CExplodingEntity& e : axis.m_entities) {
            if (ReadEntity(e.m_handle, &record, nullptr, 0, nullptr) == 0) {
                e.m_handle = 0;
                ++c.m_missing;
            } else {
                // Entries that keep their handle are refreshed too, as the entity may have moved
                // in the meantime.
                e.TakeTypeAndRefPoint(record);
            }
        }
    }
    if (c.m_missing > 0) {
        ReferenceBuffer buffer{};
        buffer.m_context = &c;
        EnumerateEntities(TypeMask.m_low, TypeMask.m_high, &ReferenceResolve, &buffer, 0, 0, 0);
    }
}

} // namespace

TEST_P(ModelTest, ReconnectGivesTheSameHandlesAsTheStraightforwardForm)
{
    int foundByEnumeration = 0, pathsFound = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // The generator's sequence is fixed by the C++ standard, and the plain remainder below
        // avoids the library's distributions, whose results may differ, so a failing seed can be
        // repeated anywhere. The argument of pick must be above 0.
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        Drawing().RemoveAll();

        // A drawing whose element IDs come from a small pool, so that IDs repeat; some entities
        // carry none, some are of a type the model does not take.
        const int poolSize = 60;
        // Handles of removed entities are kept, to serve later as stale ones.
        std::vector<uint32_t> handles, removed;
        for (int i = 0; i < 150; ++i) {
            uint32_t h = 0;
            switch (pick(4)) {
            case 0:
                h = AddBox(i);
                break;
            case 1:
                h = AddLine(i);
                break;
            case 2:
                h = AddPath();
                break;
            default:
                // Type 2 is outside the accepted types and type 4 within them, so the type mask of
                // the enumeration is exercised as well.
                h = Drawing().AddFlat(pick(2) ? 2 : 4, {{0, 0}, {1, 0}});
                break;
            }
            // About one entity in six stays without an ID; the rest share the 60 values from 1000
            // to 1059, roughly two entities to each.
            if (pick(6) != 0)
                SetId(h, 1000 + pick(poolSize));
            handles.push_back(h);
        }
        for (int i = 0; i < 20; ++i) {
            const int k = pick(static_cast<int>(handles.size()));
            removed.push_back(handles[k]);
            Drawing().Remove(handles[k]);
            handles.erase(handles.begin() + k);
        }

        CSetOfAxes axes;
        axes.SetSize(6 + pick(6));
        // Covers the three states a stored handle can be in: never set, readable, or stale. A
        // readable one may belong to an entity with a quite different ID, which both versions must
        // keep.
        auto someHandle = [&]() -> uint32_t {
            switch (pick(3)) {
            case 0:
                return 0;
            case 1:
                return handles[pick(static_cast<int>(handles.size()))];
            default:
                return removed[pick(static_cast<int>(removed.size()))];
            }
        };
        for (CExplodeAxis& axis : axes) {
            if (pick(3) == 0) {
                axis.m_kind = KIND_POLYLINE;
                // Ten values more than the drawing uses: IDs from 1060 to 1069 belong to no entity
                // there, so these places stay missing and the enumeration cannot stop early.
                axis.m_pathId = 1000 + pick(poolSize + 10);
                axis.m_pathHandle = someHandle();
            }
            const int count = pick(25);
            for (int e = 0; e < count; ++e) {
                // Path axes often hold their own polyline, which decides who gets it first.
                const bool ownPath = axis.m_kind == KIND_POLYLINE && pick(4) == 0;
                CExplodingEntity entity = StoredEntity(ownPath ? axis.m_pathId : 1000 + pick(poolSize + 10));
                entity.m_handle = someHandle();
                axis.m_entities.Add(entity);
            }
        }

        // Both versions start from equal copies, and the original stays unchanged to show
        // afterwards which handles were newly found.
        CSetOfAxes fast(axes), reference(axes);
        fast.ReconnectToDrawing();
        ReferenceReconnect(reference);
        for (int a = 0; a < axes.GetSize(); ++a) {
            EXPECT_EQ(fast[a].m_pathHandle, reference[a].m_pathHandle) << "axis " << a;
            // Counts a path only if it has a handle that differs from the one it started with,
            // meaning it came from the enumeration.
            pathsFound += fast[a].m_pathHandle != 0 && fast[a].m_pathHandle != axes[a].m_pathHandle;
            for (int e = 0; e < axes[a].m_entities.GetSize(); ++e) {
                const CExplodingEntity& f = fast[a].m_entities[e];
                const CExplodingEntity& r = reference[a].m_entities[e];
                foundByEnumeration += f.m_handle != 0 && f.m_handle != axes[a].m_entities[e].m_handle;
                // Comparing by index works because neither version removes entries; those not
                // found remain with handle 0.
                EXPECT_EQ(f.m_handle, r.m_handle) << "axis " << a << " entity " << e;
                EXPECT_EQ(f.m_entityType, r.m_entityType);
                EXPECT_EQ(f.m_refPoint.m_x, r.m_refPoint.m_x);
            }
        }
    }
    // The drawings exercise the enumeration, not only the handles that were still valid.
    EXPECT_GT(foundByEnumeration, 100);
    EXPECT_GT(pathsFound, 10);
}
