// Explode lines: the routes the host keeps of a run, and the line list computed from them, with the
// real module's animation running in the host core.
#include "splinta/engine/EngineFixture.h"

#include "host/core/DrawingFile.h"
#include "host/core/ExplodeRoutes.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/ElementId.h"
#include "support/LegacyDrawingJson.h"

#include <cmath>

namespace {

using ostrana::ExplodeLine;
using ostrana::ExplodeRoutes;
using ostrana::Vec3;

::testing::AssertionResult SameRoute(const std::vector<Vec3>& got, const std::vector<Vec3>& expected)
{
    // The sizes are compared first, so the loop cannot index past the end of the expected points.
    // A failure prints only the points that were got, since the expected ones stand in the test's
    // table.
    bool same = got.size() == expected.size();
    for (size_t i = 0; same && i < got.size(); ++i)
        same = SameVec(got[i], expected[i]);
    if (same)
        return ::testing::AssertionSuccess();
    auto result = ::testing::AssertionFailure() << "route";
    for (const Vec3& p : got)
        result << " (" << p.x << ", " << p.y << ", " << p.z << ")";
    return result;
}

TEST(ExplodeRoutes, KeepOneRouteFromRestToTheLastPosition)
{
    // The drawn positions are displacements from rest, and the route starts at zero even if zero
    // was not recorded. In the earlier-corner row, (4,2,0) lies on the stretch from (4,0,0) to
    // (4,3,0), so (4,3,0) and (1,3,0) drop out and the route ends at (4,2,0).
    const struct {
        const char* name;
        std::vector<Vec3> drawn;
        std::vector<Vec3> route;
    } cases[] = {
        {"a straight run is one stretch",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         {{0, 0, 0}, {3, 0, 0}}},
        {"back along it ends it there", {{1, 0, 0}, {4, 0, 0}, {2, 0, 0}}, {{0, 0, 0}, {2, 0, 0}}},
        {"a restart at rest begins afresh",
         {{1, 1, 0}, {5, 5, 0}, {0, 0, 0}, {0, 0, 1}},
         {{0, 0, 0}, {0, 0, 1}}},
        {"a bend keeps its corner", {{2, 0, 0}, {4, 0, 0}, {4, 3, 0}}, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}},
        {"back to an earlier corner cuts the rest",
         {{4, 0, 0}, {4, 3, 0}, {1, 3, 0}, {4, 2, 0}},
         {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}}},
        {"turning back on the last stretch is a cut, not a new point",
         {{4, 0, 0}, {4, 3, 0}, {4, 1, 0}},
         {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}}},
        {"the same position twice is one point",
         {{0, 2, 0}, {1, 2, 0}, {1, 2, 0}},
         {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}}},
        {"positions that are not numbers are ignored",
         {{1, 0, 0}, {NAN, 0, 0}, {INFINITY, 1, 1}},
         {{0, 0, 0}, {1, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own store, because a route depends on what was recorded before under
        // the same number.
        ExplodeRoutes routes;
        for (const Vec3& d : c.drawn)
            routes.Record(7, d);
        ASSERT_NE(routes.Route(7), nullptr);
        EXPECT_TRUE(SameRoute(*routes.Route(7), c.route));
        // A number that was not recorded gives null, not an empty route, so callers have to test
        // the pointer first.
        EXPECT_EQ(routes.Route(8), nullptr);
    }
}

TEST(ExplodeRoutes, AnEndlessCurveStopsGrowingAtTheLimit)
{
    ExplodeRoutes routes;
    for (size_t i = 1; i <= ExplodeRoutes::MaxPoints + 100; ++i) {
        // Each step turns by 0.05 radians and raises z by 0.001, so neighbouring points are not in
        // line and cannot be merged into one stretch.
        const double a = 1e-3 * static_cast<double>(i); // a spiral never comes back onto itself
        routes.Record(1, {a * std::cos(a * 50), a * std::sin(a * 50), a});
    }
    ASSERT_NE(routes.Route(1), nullptr);
    EXPECT_EQ(routes.Route(1)->size(), ExplodeRoutes::MaxPoints);
    // The 100 positions past the limit add no points, yet the last point still moves along: its z
    // is that of the final position recorded, not of the one that filled the route.
    EXPECT_NEAR(routes.Route(1)->back().z, 1e-3 * (ExplodeRoutes::MaxPoints + 100), 1e-9)
        << "the end is still where it is drawn";
}

// The module's animation, as the main dialog runs it, with the host keeping routes.
class ExplodeLinesRun : public EngineTest {
protected:
    ExplodeLinesRun()
    {
        // X() indexes axis 0 directly, so the variations are reset before its length is set below.
        m_variants.ResetVariations();
        m_host.SetKeepRoutes(true);
        X().m_length = 100; // with percentage 100 a body is drawn s units along x at s %
    }
    CExplodeAxis& X() { return m_current.Axes()[0]; }

    const ExplodeLine* LineOf(const std::vector<ExplodeLine>& lines, uint32_t handle)
    {
        // Lines carry serials while the tests hold handles, so the handle is translated before
        // comparing. The result points into the caller's vector and is valid only as long as that
        // vector is.
        for (const ExplodeLine& l : lines)
            if (l.serial == SerialOf(handle))
                return &l;
        // Null is a normal answer here: the tests use it to check that a body has no line.
        return nullptr;
    }

    // A path axis along the polyline: 100 along x, then a quarter circle of radius 50 up to (150, 50)
    // (h: the signed height of the arc's middle over its chord; negative bends it to the left).
    CExplodeAxis& PathAxis()
    {
        CExplodeAxis path;
        path.m_kind = KIND_POLYLINE;
        // Each vertex is written as h, x, y, and h belongs to the segment ending there. For a
        // quarter circle of radius 50 the height over the chord is 50 * (1 - cos 45°), about
        // 14.64, negative here to bend left.
        path.m_pathHandle =
            Drawing().AddPolyline({{0, 0, 0}, {0, 100, 0}, {-50 * (1 - std::sqrt(0.5)), 150, 50}});
        path.m_pathId = static_cast<int32_t>(GetOrCreateElementId(path.m_pathHandle));
        m_current.Axes().Add(path);
        // The reference is to the element inside the axis array, because the local axis ends with
        // this function and the test attaches bodies to what it gets back.
        return m_current.Axes()[m_current.Axes().GetSize() - 1];
    }

    // The animation needs a dialog to talk to, but the tests look only at the drawing and the
    // animation state. The calls are therefore ignored, and the one question asked is answered
    // with yes.
    struct TestDialog : IAnimationDialog {
        void UpdateControls() override {}
        void SetSliderPosition(int) override {}
        bool Confirm2dElements() override { return true; }
        void PostCommand(int) override {}
        void DeselectAxis() override {}
        void ShowVariationAfresh() override {}
        void RefreshGridsAfterRun() override {}
    };
    // The order of these members matters: they are constructed from top to bottom, and the current
    // variation needs the set, while the animation needs both the dialog and the current
    // variation.
    CSetOfVariants m_variants;
    CCurrentVariation m_current{m_variants};
    TestDialog m_dialog;
    CExplodeAnimation m_anim{m_dialog, m_current};
};

TEST_P(ExplodeLinesRun, AStraightAxisGivesALineFromTheRestPointToTheDrawnPoint)
{
    const uint32_t body = AddBox({1, 2, 3});
    const uint32_t still = AddBox({50, 50, 50});
    Attach(X(), body);
    Attach(X(), still, 0, 0.0); // on the axis but never moves away
    // Taken by value before the run starts, since the body is drawn displaced while the animation
    // is running.
    const Vec3 rest = Drawing().Find(body)->WorldReference();
    const struct {
        int step;
        double minLength;
        std::vector<Vec3> line; // empty: no line
    } cases[] = {
        {40, 0.5, {rest, rest + Vec3{40, 0, 0}}},
        {60, 0.5, {rest, rest + Vec3{60, 0, 0}}},
        {60, 61, {}},                             // shorter than the threshold
        {101, 0.5, {rest, rest + Vec3{1, 0, 0}}}, // after 99 comes 0: the line starts again
    };
    // The checks are queued before OnPlay and run during it. They capture the row by reference,
    // which works because the table lives until the end of the test. Step 101 lies in the second
    // pass, so the expected shift is 1 and not 101.
    for (const auto& c : cases)
        m_script.AtStep(c.step, [&] {
            SCOPED_TRACE(c.step);
            const std::vector<ExplodeLine> lines = ostrana::RunExplodeLines(m_host, c.minLength);
            EXPECT_EQ(LineOf(lines, still), nullptr) << "a body that did not move has no line";
            const ExplodeLine* line = LineOf(lines, body);
            // The line must exist exactly when the row lists points. A failed assertion leaves
            // only this callback, not the whole test.
            ASSERT_EQ(line != nullptr, !c.line.empty());
            if (line) {
                EXPECT_TRUE(SameRoute(line->points, c.line));
            }
        });
    m_script.AtStep(101, [&] { m_anim.OnStop(); });
    m_anim.OnPlay();
    // With a threshold of 0 no line is dropped for being short, so an empty result means that no
    // body is displaced any more.
    EXPECT_TRUE(ostrana::RunExplodeLines(m_host, 0).empty()) << "after the run nothing is drawn displaced";
}

TEST_P(ExplodeLinesRun, APathRouteFollowsTheArcAndAWorkViewKeepsItThroughSaveAndLoad)
{
    const uint32_t body = AddBox({0, 0, 0}); // reference (5, 5, 5)
    const uint64_t serial = SerialOf(body);  // the work view replaces it
    Attach(PathAxis(), body);
    // Filled inside the callback and compared after the run, so it has to live outside it. The
    // line is read before the work view is made, because making the view ends the run.
    std::vector<Vec3> atStep90;
    m_script.AtStep(90, [&] {
        const std::vector<ExplodeLine> lines = ostrana::RunExplodeLines(m_host, 1);
        ASSERT_EQ(lines.size(), 1u);
        atStep90 = lines[0].points;
        m_anim.OnCreateWorkView();
    });
    m_anim.OnPlay();
    ASSERT_EQ(m_anim.LastAnimState(), ANIM_WORK_VIEW);

    // The run's line: from the rest point along x, then on the circle about (100, 50) + (5, 5, 5).
    ASSERT_GT(atStep90.size(), 10u) << "a curve, not a chord";
    EXPECT_TRUE(SameVec(atStep90.front(), {5, 5, 5}));
    // The arc's own centre (100, 50, 0) is shifted by the body's reference point (5, 5, 5),
    // because the route is traced by that point.
    const Vec3 centre{105, 55, 5};
    int onArc = 0;
    for (size_t i = 1; i < atStep90.size(); ++i) {
        const Vec3& p = atStep90[i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(p.z, 5, 1e-9);
        // Up to x = 105 the route must stay at y = 5; beyond that it must keep a distance of 50
        // from the centre. The corner (105, 5) satisfies both, so the small tolerance decides
        // nothing important.
        if (p.x <= 105 + 1e-9) {
            EXPECT_NEAR(p.y, 5, 1e-9) << "the straight stretch";
        } else {
            EXPECT_NEAR((p - centre).Length(), 50, 1e-6) << "on the arc";
            ++onArc;
        }
    }
    EXPECT_GT(onArc, 10);
    const Vec3 end = atStep90.back();
    // The middle of the arc lies at x = 105 + 35.36 = 140.36, so a route that stopped growing
    // early would fail here.
    EXPECT_GT(end.x, 105 + 50 * std::sin(M_PI / 4)) << "past the middle of the arc at 90 %";

    // The work view made at 90 % shows the same line, also after the drawing went through a file.
    const ostrana::WorkView* view = Drawing().CurrentLayout().Find("Explosion-View-1");
    ASSERT_NE(view, nullptr);
    // Computed once and used for the loaded copy as well, so both line lists are filtered by the
    // same length.
    const double threshold = ostrana::ExplodeLineThreshold(Drawing().GetCamera());
    std::vector<ExplodeLine> lines = ostrana::WorkViewExplodeLines(Drawing(), *view, threshold);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(SameRoute(lines[0].points, atStep90));
    // The lookup goes by serial because the body's handle is no longer the one AddBox returned.
    EXPECT_TRUE(SameVec(Drawing().FindSerial(serial)->WorldReference(), {5, 5, 5}))
        << "the body is back in place";

    std::string error;
    auto copy = ostrana::DrawingFile::FromBytes(ostrana::DrawingFile::ToBytes(Drawing()), &error);
    ASSERT_NE(copy, nullptr) << error;
    ASSERT_TRUE(copy->SelectLayout("Explosion"));
    // The view is looked up again in the copy, since the earlier pointer belongs to the source
    // drawing.
    view = copy->CurrentLayout().Find("Explosion-View-1");
    ASSERT_NE(view, nullptr);
    lines = ostrana::WorkViewExplodeLines(*copy, *view, threshold);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(SameRoute(lines[0].points, atStep90));
}

TEST_P(ExplodeLinesRun, AWorkViewWithoutARouteGetsAStraightLineAndTheFlagTravelsWithTheFile)
{
    // This overrides the fixture's setting and has to come before OnPlay, so that the run leaves
    // no route for the work view.
    m_host.SetKeepRoutes(false);
    const uint32_t body = AddBox({0, 0, 0});
    Attach(X(), body);
    m_script.AtStep(30, [&] { m_anim.OnCreateWorkView(); });
    m_anim.OnPlay();
    const ostrana::WorkView* view = Drawing().CurrentLayout().Find("Explosion-View-1");
    ASSERT_NE(view, nullptr);
    std::vector<ExplodeLine> lines = ostrana::WorkViewExplodeLines(Drawing(), *view, 1);
    ASSERT_EQ(lines.size(), 1u);
    // Without a route the line joins the rest point and the drawn point: 30 units along x at step
    // 30. The next check uses a threshold of 31, just above that length, and gets nothing.
    EXPECT_TRUE(SameRoute(lines[0].points, {{5, 5, 5}, {35, 5, 5}}));
    EXPECT_TRUE(ostrana::WorkViewExplodeLines(Drawing(), *view, 31).empty());

    // Both values are tried, because a loader that ignored the flag would still pass with one of
    // them.
    for (bool on : {true, false}) {
        Drawing().SetShowExplodeLines(on);
        std::string error;
        auto copy = ostrana::DrawingFile::FromBytes(ostrana::DrawingFile::ToBytes(Drawing()), &error);
        ASSERT_NE(copy, nullptr) << error;
        EXPECT_EQ(copy->ShowsExplodeLines(), on);
    }
}

TEST(ExplodeLinesFile, BadRoutesAndFlagsAreRefusedWithTheirPlace)
{
    ostrana::Drawing d;
    // The body is added before the work view because the test goes on to index the view's first
    // snapshot entry.
    d.AddBody(ostrana::MakeBox(1, 1, 1), {});
    ostrana::WorkView& v = d.AddWorkView("V", {}, {0, 0, 1, 1});
    v.snapshot[0].route = {{0, 0, 0}, {1, 2, 3}};
    const std::string good = support::LegacyDrawingJson(d);
    ASSERT_NE(good.find("\"route\""), std::string::npos);
    // The first row turns the route into a number and moves its points under another key, so the
    // text stays well-formed and only the type is wrong. The second gives the flag a number
    // instead of true or false.
    const struct {
        std::string from, to, message;
    } cases[] = {
        {"\"route\": [", "\"route\": 5, \"x\": [", "snapshot[0].route"},
        {"\"format\"", "\"explodeLines\": 1, \"format\"", "explodeLines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string text = good;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        std::string error;
        // Refusal means a null drawing plus an error text that names the offending place, so both
        // are checked.
        EXPECT_EQ(ostrana::DrawingFile::FromBytes(text, &error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace

// Parameterised tests run only when instantiated; this runs the suite under both placement
// conventions.
SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(ExplodeLinesRun);
