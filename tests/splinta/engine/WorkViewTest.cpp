/*
 * Checks work views: the number, place and picture a new view gets, and the way the drawing is
 * moved out for it and back again. ExplodeForWorkView moves the entities and leaves their shifts
 * in the set of axes, MakeWorkView records the view, and RevertWorkView, called with the same s,
 * empties the shifts again. The axes have to be prepared before this. Placements are compared by
 * serial, which stays the same when an entity is replaced.
 */
#include "EngineFixture.h"

#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/engine/WorkView.h"

#include <array>
#include <set>

namespace {

using ostrana::Vec3;

class WorkViewTest : public EngineTest {};

TEST_P(WorkViewTest, TakesTheFirstFreeNumberAndItsPlaceOnTheLayout)
{
    // A gap is filled first: with 1 and 3 present the new view is 2, to the right of 1. View 3
    // starts the next row, at y = 500.
    const struct {
        std::vector<int> present;
        int expected;
        std::array<double, 4> rect;
    } cases[] = {
        {{}, 1, {0, 0, 300, 500}},
        {{1, 2}, 3, {0, 500, 300, 1000}},
        {{1, 3}, 2, {300, 0, 600, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Drawing().Layouts().clear();
        Drawing().AddLayout(ostrana::Drawing::DefaultLayout);
        Drawing().AddLayout(kWorkViewLayout);
        Drawing().SelectLayout(kWorkViewLayout);
        for (int n : c.present)
            Drawing().AddWorkView(WorkViewName(n), {}, WorkViewRect(n));
        // Switched back so that MakeWorkView itself has to select the work view layout, which is
        // checked below.
        Drawing().SelectLayout(ostrana::Drawing::DefaultLayout);

        std::array<uint8_t, kViewRecordSize> captured{};
        GetCurrentView(captured.data());
        const int zooms = m_host.GetCounters().autoZooms;
        EXPECT_EQ(MakeWorkView(captured.data()), c.expected);

        EXPECT_EQ(Drawing().CurrentLayout().name, kWorkViewLayout);
        const ostrana::WorkView* view =
            Drawing().CurrentLayout().Find("Explosion-View-" + std::to_string(c.expected));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->rectangle, c.rect);
        EXPECT_EQ(view->viewRecord, captured);
        EXPECT_EQ(Drawing().CurrentLayout().views.size(), c.present.size() + 1);
        EXPECT_EQ(m_host.GetCounters().autoZooms, zooms + 1);
    }
}

TEST_P(WorkViewTest, EveryEntityStandsWhereItStoodAfterwards)
{
    CSetOfAxes axes;
    // Emptied so that the axes added below are axes[0] to axes[2].
    axes.RemoveAll();
    CExplodeAxis along, away, path;
    along.m_vector = {0.3, -0.7, 0.1}; // not of unit length: travels are not round numbers
    along.m_length = 333.3;
    away.m_kind = KIND_POINT;
    away.m_vector = {1.1, 2.2, -3.3};
    away.m_length = 77.7;
    path.m_kind = KIND_POLYLINE;
    path.m_pathHandle = Drawing().AddPolyline({{0, 0, 0}, {0, 10.1, 0}, {-4.1, 10.1, 10}},
                                              ostrana::Mat4::Translation({0.7, 0.3, 0.1}));
    axes.Add(along);
    axes.Add(away);
    axes.Add(path);
    const Vec3 corners[] = {{0.1, 0.2, 0.3}, {-1e3, 7.77, 0}, {12.5, -3.3, 1e-3}, {5, 5, 5}, {-0.01, 40, 2}};
    // Three entities per axis, nine in all, which is the number of shifts and of moved entities
    // expected later.
    for (int a = 0; a < 3; ++a) {
        const int32_t parent = Attach(axes[a], AddBox(corners[a]), 0, 33.3 + 10 * a);
        ById(axes[a], parent).m_groupParent = true;
        Attach(axes[a], AddLine({0.1 * a, 1}, {2, 3.3}), parent); // a flat child rides along
        Attach(axes[a], AddBox(corners[a + 2]), 0, 71.1);
    }
    const uint32_t bystander = AddBox({9, 9, 9});
    const auto before = Placements();
    std::vector<uint32_t> handles;
    // Preparing fills the path axis's copy of its polyline, without which it would have no way to
    // move its entities along.
    for (CExplodeAxis& axis : axes)
        PrepareAxis(axis, handles);

    const int s = 67;
    // A reference, so later reads see the counters move on; the number of rebuilds to compare with
    // is copied.
    const ostrana::Host::Counters& count = m_host.GetCounters();
    const int rebuilds = count.rebuilds;
    ExplodeForWorkView(axes, s);
    const auto exploded = Placements();
    EXPECT_EQ(axes.m_workViewShifts.GetSize(), 9);
    EXPECT_EQ(count.rebuilds, rebuilds + 1);
    MakeWorkView(nullptr);
    EXPECT_EQ(count.endCaptures, 0);
    RevertWorkView(axes, s);
    EXPECT_EQ(count.endCaptures, 1) << "operation 0x1A0 once before the way back";
    EXPECT_EQ(count.rebuilds, rebuilds + 2);

    EXPECT_TRUE(axes.m_workViewShifts.IsEmpty());
    const auto after = Placements();
    ASSERT_EQ(after.size(), before.size());
    int moved = 0;
    for (const auto& [serial, placement] : before) {
        // The exploded value sets the size of the allowed rounding: adding a shift and taking it
        // off again rounds at the larger number, so a value near 0 may not return to the last bit.
        const auto& out = exploded.at(serial).m;
        moved += out != placement.m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(WithinUlp(after.at(serial).m[r][c], placement.m[r][c], out[r][c]))
                    << "entity " << serial << " element " << r << "," << c << ": " << after.at(serial).m[r][c]
                    << " was " << placement.m[r][c];
    }
    EXPECT_EQ(moved, 9) << "every entity on an axis moved out, the path and the bystander did not";
    EXPECT_EQ(Drawing().Find(bystander)->placement.m, before.at(SerialOf(bystander)).m);

    // The view keeps the picture of its moment.
    const ostrana::WorkView* view = Drawing().CurrentLayout().Find("Explosion-View-1");
    ASSERT_NE(view, nullptr);
    for (const ostrana::ViewSnapshotEntry& entry : view->snapshot)
        EXPECT_EQ(entry.placement.m, exploded.at(entry.serial).m);
}

} // namespace

SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(WorkViewTest);
