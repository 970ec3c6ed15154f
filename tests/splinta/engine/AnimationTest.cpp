/*
 * Runs the explosion animation on a scripted host and checks what it draws, the state it ends in
 * and what it asks of its dialog. A test attaches entities to axes, registers callbacks for
 * numbered steps of the loop and then starts a run. The call that starts it comes back only when
 * the loop has ended, so whatever is to happen during the run, the stop included, has to be
 * registered beforehand. Callbacks press the buttons and compare drawn displacements with the
 * slider's percentage; the checks after the run read the dialog's records, the host's counters and
 * the placements in the drawing.
 */
#include "EngineFixture.h"

#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/engine/ExplosionComputation.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/ElementId.h"

#include "platform/framework/TestResponder.h"

#include <cmath>
#include <optional>

namespace {

using ostrana::Vec3;

// The dialog side of a run, recording what the run asked of it.
class TestDialog : public IAnimationDialog {
public:
    void UpdateControls() override { ++updates; }
    void SetSliderPosition(int position) override { sliderPositions.push_back(position); }
    bool Confirm2dElements() override
    {
        ++warnings;
        guardDuringWarning = animation->FlatEntityCheckGuard();
        // On an idle animation this message starts a run, so sending it while the warning is open
        // shows whether the guard keeps a second run from starting inside the first.
        scrollTakenDuringWarning = animation->OnHScroll(kScrollThumbTrack, 30);
        return confirm;
    }
    void PostCommand(int commandId) override { posted.push_back(commandId); }
    void DeselectAxis() override { ++deselects; }
    void ShowVariationAfresh() override { ++afresh; }
    void RefreshGridsAfterRun() override { ++gridRefreshes; }

    CExplodeAnimation* animation = nullptr;
    bool confirm = true;
    int updates = 0, warnings = 0, deselects = 0, afresh = 0, gridRefreshes = 0;
    // Both flags start at the value the test does not expect, so a warning that never came cannot
    // pass for a guarded one.
    bool guardDuringWarning = false, scrollTakenDuringWarning = true;
    std::vector<int> sliderPositions, posted;
};

class AnimationTest : public EngineTest {
protected:
    AnimationTest()
    {
        m_variants.ResetVariations();
        m_dialog.animation = &m_anim;
        X().m_length = 100; // with percentage 100 an entity is drawn s units along x
    }

    CExplodeAxis& X() { return m_current.Axes()[0]; }
    CExplodeAxis& Y() { return m_current.Axes()[1]; }

    // Gives -1 when the host has drawn nothing for the handle. The expected displacements here are
    // 0 or more, so a missing drawing is told apart from one at 0 %, which a drag from rest shows
    // at its first step.
    double DrawnX(uint32_t handle) const
    {
        const std::optional<Vec3> d = m_host.LastDrawnDisplacement(handle);
        return d ? d->x : -1.0;
    }

    // Checks, after step `step`, that the run stands at `percent` and drew h there.
    void ExpectAt(int step, int percent, uint32_t h, int state)
    {
        // The arguments are captured by value because ExpectAt has returned long before the step
        // runs. The tests' own callbacks may capture by reference, as their locals outlive the
        // call that plays the animation.
        m_script.AtStep(step, [=, this] {
            EXPECT_EQ(m_anim.SliderPercent(), percent) << "step " << step;
            EXPECT_EQ(DrawnX(h), percent) << "step " << step;
            EXPECT_EQ(m_anim.AnimState(), state) << "step " << step;
        });
    }

    // Declaration order matters: m_current is built on m_variants, and m_anim on m_dialog and
    // m_current. The dialog's pointer back to the animation can therefore only be set in the
    // constructor's body.
    CSetOfVariants m_variants;
    CCurrentVariation m_current{m_variants};
    TestDialog m_dialog;
    CExplodeAnimation m_anim{m_dialog, m_current};
};

TEST_P(AnimationTest, PlayAdvancesOnePerStepWrapsAndStopsWithoutChangingTheDrawing)
{
    const uint32_t body = AddBox({1, 2, 3});
    Attach(X(), body);
    const auto before = Placements();

    std::vector<int> seen;
    for (int step = 1; step <= 101; ++step)
        m_script.AtStep(step, [&] { seen.push_back(static_cast<int>(DrawnX(body))); });
    // Registered after the loop above, so that step 101 is recorded as well as ending the run; the
    // size check below counts on all 101 values.
    m_script.AtStep(101, [&] { m_anim.OnStop(); });
    m_anim.OnPlay();

    ASSERT_EQ(seen.size(), 101u);
    // The percentage runs from 0 to 99 and never shows 100: step 1 draws 1, step 99 draws 99, step
    // 100 draws 0 and step 101 draws 1 again. That last 1 is also what SliderPercent still gives
    // after the run.
    for (int step = 1; step <= 101; ++step)
        EXPECT_EQ(seen[step - 1], step % 100) << "step " << step;
    EXPECT_EQ(m_host.GetCounters().stepLimitHits, 0) << "the step itself ended the loop";
    EXPECT_EQ(m_anim.AnimState(), ANIM_IDLE);
    EXPECT_EQ(m_anim.LastAnimState(), ANIM_STOP);
    EXPECT_EQ(m_anim.SliderPercent(), 1);
    ASSERT_FALSE(m_dialog.sliderPositions.empty());
    EXPECT_EQ(m_dialog.sliderPositions.back(), 0) << "the slider goes back to 0";
    // One position is sent per step, so index 98 belongs to step 99 and index 99 to the wrap at
    // step 100.
    EXPECT_EQ(m_dialog.sliderPositions[98], 99);
    EXPECT_EQ(m_dialog.sliderPositions[99], 0);
    EXPECT_TRUE(m_host.DynamicEntities().empty());
    EXPECT_EQ(m_dialog.deselects, 1);
    EXPECT_EQ(m_dialog.afresh, 0) << "the reconnection changed nothing";
    EXPECT_EQ(m_dialog.gridRefreshes, 1);
    EXPECT_TRUE(m_dialog.posted.empty());

    const auto after = Placements();
    ASSERT_EQ(after.size(), before.size());
    // Exact equality is meant: playing shows displacements only and must not write a placement,
    // not even one that differs by rounding.
    for (const auto& [serial, placement] : before)
        EXPECT_EQ(after.at(serial).m, placement.m);
    EXPECT_NE(Drawing().Find(body), nullptr) << "no entity was replaced";
}

TEST_P(AnimationTest, PauseHoldsAndPlayResumesFromThere)
{
    const uint32_t body = AddBox({0, 0, 0});
    Attach(X(), body);
    m_script.AtStep(10, [&] { m_anim.OnPause(); });
    ExpectAt(15, 10, body, ANIM_PAUSED);
    // The check for step 15 is registered first and has to run first, since it expects ANIM_PAUSED
    // and this call ends the pause. Steps 16 to 20 then advance by one each, from 10 to 15.
    m_script.AtStep(15, [&] { m_anim.OnPlay(); });
    ExpectAt(20, 15, body, ANIM_PLAYING);
    m_script.AtStep(20, [&] { m_anim.OnStop(); });
    m_anim.OnPlay();
    EXPECT_EQ(m_anim.LastAnimState(), ANIM_STOP);
}

TEST_P(AnimationTest, DraggingTheSliderStartsPausedThenTracksAndReleases)
{
    const uint32_t body = AddBox({0, 0, 0});
    Attach(X(), body);
    ExpectAt(1, 0, body, ANIM_PAUSED);
    // The new position shows one step later: 40 is set during step 2 and drawn at step 3. Being
    // paused, the run does not move on from it by itself.
    m_script.AtStep(2, [&] { EXPECT_TRUE(m_anim.OnHScroll(kScrollThumbTrack, 40)); });
    ExpectAt(3, 40, body, ANIM_PAUSED);
    m_script.AtStep(3, [&] { m_anim.OnHScroll(kScrollEnd, 40); });
    // Only the two thumb messages set the run's percentage in this test. The 70 sent here is not
    // taken over, which is why step 6 still stands at 40, while the thumb position 55 sent at step
    // 6 is drawn at step 7 and takes the run from released back to paused.
    m_script.AtStep(4, [&] { m_anim.OnHScroll(3 /* page down */, 70); }); // moves the control only
    ExpectAt(6, 40, body, ANIM_RELEASED);
    m_script.AtStep(6, [&] { m_anim.OnHScroll(kScrollThumbPosition, 55); });
    ExpectAt(7, 55, body, ANIM_PAUSED);
    m_script.AtStep(7, [&] { m_anim.OnStop(); });

    EXPECT_TRUE(m_anim.OnHScroll(kScrollThumbTrack, 0)); // idle: the whole run happens in here
    EXPECT_EQ(m_host.GetCounters().loops, 1);
    EXPECT_EQ(m_anim.AnimState(), ANIM_IDLE);
    EXPECT_EQ(m_anim.LastAnimState(), ANIM_STOP);
    EXPECT_EQ(m_dialog.sliderPositions, std::vector<int>{0}) << "only the end of the run moves the slider";
}

TEST_P(AnimationTest, CloseOrCancelDuringARunEndsItThenRepeatsTheCommand)
{
    const uint32_t body = AddBox({0, 0, 0});
    Attach(X(), body);
    const struct {
        bool close, thenStop; // Stop pressed in the same turn wins
        int state;
        std::vector<int> posted;
    } cases[] = {
        {true, false, ANIM_CLOSE, {kCloseCommandId}},
        {false, false, ANIM_CANCEL, {kCancelCommandId}},
        {true, true, ANIM_STOP, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        m_dialog.posted.clear();
        // The host's counter goes on over all the runs, so each case measures its own share. The
        // step numbers given to AtStep start again with each run, which is why every case can use
        // 3.
        const int steps = m_host.GetCounters().steps;
        m_script.AtStep(3, [&] {
            EXPECT_TRUE(c.close ? m_anim.OnClose() : m_anim.OnCancel());
            if (c.thenStop)
                m_anim.OnStop();
            EXPECT_TRUE(m_dialog.posted.empty()) << "nothing is posted during the run";
        });
        m_anim.OnPlay();
        // The command at step 3 only records how the run is to end. One more step notices it,
        // hence 4 steps, and the dialog's command is posted after the loop.
        EXPECT_EQ(m_host.GetCounters().steps - steps, 4) << "the next step ends the loop";
        EXPECT_EQ(m_anim.LastAnimState(), c.state);
        EXPECT_EQ(m_dialog.posted, c.posted);
        EXPECT_FALSE(c.close ? m_anim.OnClose() : m_anim.OnCancel()) << "idle: the dialog's own handling";
    }
}

TEST_P(AnimationTest, FlatEntitiesOutsideGroupsAreWarnedAbout)
{
    const uint32_t body = AddBox({0, 0, 0});
    const int32_t parent = Attach(X(), body);
    ById(X(), parent).m_groupParent = true;
    // The line sits on Y while the group parent sits on X, so the last case also shows that a
    // parent on another axis is enough to count as grouped.
    const int32_t line = Attach(Y(), AddLine({0, 0}, {5, 5}));

    const struct {
        const char* name;
        bool lineEnabled, yActive;
        int32_t lineParent;
        bool warned;
    } cases[] = {
        {"ungrouped and enabled", true, true, 0, true},
        {"disabled", false, true, 0, false},
        {"on an inactive axis", true, false, 0, false},
        {"a group child", true, true, parent, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ById(Y(), line).m_enabled = c.lineEnabled;
        ById(Y(), line).m_parentId = c.lineParent;
        Y().m_active = c.yActive;
        EXPECT_EQ(m_anim.HasUngroupedFlatEntities(), c.warned);
    }

    // The last case left the line as a group child, which gives no warning. Ungrouped, enabled and
    // on an active axis is the one combination that does.
    ById(Y(), line).m_parentId = 0;
    Y().m_active = true;
    ById(Y(), line).m_enabled = true;
    m_dialog.confirm = false;
    // Refusing the warning must leave no trace: the host sees neither an interaction nor a loop,
    // and the guard is lifted again so that the next start can ask anew.
    EXPECT_FALSE(m_anim.StartAnimation(ANIM_PLAYING));
    EXPECT_EQ(m_dialog.warnings, 1);
    EXPECT_TRUE(m_dialog.guardDuringWarning);
    EXPECT_FALSE(m_dialog.scrollTakenDuringWarning) << "slider messages are ignored meanwhile";
    EXPECT_FALSE(m_anim.FlatEntityCheckGuard());
    EXPECT_EQ(m_host.GetCounters().interactions, 0);
    EXPECT_EQ(m_host.GetCounters().loops, 0);
    EXPECT_EQ(m_anim.AnimState(), ANIM_IDLE);

    m_dialog.confirm = true;
    m_script.AtStep(2, [&] { m_anim.OnStop(); });
    EXPECT_TRUE(m_anim.StartAnimation(ANIM_PLAYING));
    EXPECT_EQ(m_dialog.warnings, 2);
    EXPECT_EQ(m_host.GetCounters().loops, 1);
}

TEST_P(AnimationTest, ChildrenFollowTheirParentAndInactiveAxesAreNotDrawn)
{
    const uint32_t child = AddLine({0, 0}, {1, 1});
    const uint32_t parent = AddBox({0, 0, 0});
    const uint32_t idle = AddBox({0, 50, 0});
    const uint32_t hidden = AddBox({0, 90, 0});
    const int32_t childId = Attach(X(), child);
    // The parent's 50 rules for both: at step 30 parent and child are drawn at 100 * 0.30 * 0.50 =
    // 15. The child's own percentage would take it to 30.
    const int32_t parentId = Attach(X(), parent, 0, 50);
    ById(X(), parentId).m_groupParent = true;
    ById(X(), childId).m_parentId = parentId; // listed before its parent
    const int32_t idleId = Attach(X(), idle);
    ById(X(), idleId).m_enabled = false;
    Attach(Y(), hidden);
    Y().m_active = false;
    // An entity gone from the drawing is dropped by the reconnection, and the grid shows the change.
    const int32_t goneId = Attach(X(), AddBox({0, 70, 0}));
    Drawing().Remove(ById(X(), goneId).m_handle);

    for (int step = 1; step <= 30; ++step)
        m_script.AtStep(step, [&, step] {
            EXPECT_EQ(DrawnX(parent), step * 0.5) << step;
            EXPECT_EQ(DrawnX(child), DrawnX(parent)) << step;
        });
    m_script.AtStep(1, [&] {
        // The host gets the entities in the order of the axis's list, child first, although the
        // child's displacement depends on the parent that follows it.
        EXPECT_EQ(m_host.DynamicEntities(), (std::vector<uint32_t>{child, parent}));
        EXPECT_FALSE(m_host.LastDrawnDisplacement(idle).has_value());
        EXPECT_FALSE(m_host.LastDrawnDisplacement(hidden).has_value());
    });
    m_script.AtStep(30, [&] { m_anim.OnStop(); });
    m_anim.OnPlay();
    // The index is the entity's place among those handed to the host, with -1 for one that takes
    // no part in the run.
    EXPECT_EQ(ById(X(), idleId).m_animIndex, -1);
    EXPECT_EQ(ById(X(), childId).m_animIndex, 0);
    EXPECT_EQ(X().FindById(goneId), -1);
    EXPECT_EQ(m_dialog.afresh, 1);
}

// A step draws, for every kind of axis, exactly what ComputeTransform gives at the slider's
// percentage, and that is where the host's own geometry says it goes: the reference of a turned body
// is its extent's centre as the host places it, and a path in a turned plane runs in that plane.
TEST_P(AnimationTest, EachKindOfAxisIsDrawnWhereTheStateWouldPutIt)
{
    struct Case {
        const char* name;
        int kind;
        bool dynamic;
    };
    const Case cases[] = {
        {"axis", KIND_AXIS, true},
        {"axis, not dynamic", KIND_AXIS, false},
        {"centre point", KIND_POINT, true},
        {"fixed target", KIND_FIXED, true},
        {"fixed, not dynamic", KIND_FIXED, false},
        {"path", KIND_POLYLINE, true},
    };
    // The path's plane: its x along world y, its y up world z, turned a little about its own normal.
    const ostrana::Mat4 plane =
        ostrana::Mat4::Frame({3, -2, 11}, {0, 1, 0}, {0, 0, 1}) * ostrana::Mat4::RotationZ(0.3);
    const uint32_t path =
        Drawing().AddPolyline({{0, 0, 0}, {0, 40.5, 0}, {0.5, 40.5, 30}, {-20, 3, 7}}, plane);
    const Vec3 centre{0.3, -1.7, 2.9};
    const Vec3 target{-40, 12.5, 99};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CExplodeAxis& axis = m_current.Axes()[2];
        // Emptying the list drops the body of the previous case, which has been removed from the
        // drawing, and makes the new body entity 0, the index ComputeTransform is called with
        // below.
        axis.m_entities.RemoveAll();
        axis.m_kind = c.kind;
        axis.m_vector = {centre.x, centre.y, centre.z};
        axis.m_length = 123.4;
        axis.m_pathHandle = c.kind == KIND_POLYLINE ? path : 0;
        const uint32_t body = Drawing().AddBody(ostrana::MakeBox(10, 10, 10),
                                                ostrana::Mat4::RotationZ(0.4, {7.5, -3.25, 1.125}));
        const double percentage = 37.5;
        CExplodingEntity& e = ById(axis, Attach(axis, body, 0, percentage));
        e.m_dynamic = c.dynamic;
        e.m_targetPos = {target.x, target.y, target.z};

        // Every percentage from 1 to 29.
        int checked = 0;
        double lastMove = 0.0;
        auto check = [&] {
            const int s = m_anim.SliderPercent();
            const std::optional<Vec3> drawn = m_host.LastDrawnDisplacement(e.m_handle);
            ASSERT_TRUE(drawn.has_value());
            // The two comparisons differ on purpose. Against ComputeTransform the values must be
            // identical, so that drawing and applying cannot drift apart; against the geometry
            // worked out below, which takes another route, 1e-9 is allowed.
            const MatrixRecord_t* t = ComputeTransform(axis, 0, s, true);
            EXPECT_EQ(drawn->x, t->Get(3, 0)) << s;
            EXPECT_EQ(drawn->y, t->Get(3, 1)) << s;
            EXPECT_EQ(drawn->z, t->Get(3, 2)) << s;
            // An entity that is not dynamic stands at its full displacement from the first step,
            // whatever the slider says.
            const double at = c.dynamic ? s / 100.0 : 1.0;
            // The kinds use the body differently. An axis ignores the reference and takes its
            // vector unnormalised: at 29 % the factor is 123.4 * 0.29 * 0.375, about 13.42, times
            // a vector about 3.37 long. A centre point gives only a direction, so it is
            // normalised. A fixed target leaves out length and percentage and covers the whole way
            // to the target at 100 %.
            const Vec3 reference = Drawing().Find(e.m_handle)->WorldReference();
            Vec3 expected;
            if (c.kind == KIND_AXIS)
                expected = centre * (axis.m_length * at * percentage / 100.0);
            else if (c.kind == KIND_POINT)
                expected = (reference - centre).Normalised() * (axis.m_length * at * percentage / 100.0);
            else if (c.kind == KIND_FIXED)
                expected = (target - reference) * at;
            else {
                double from[2], to[2];
                // The test never fills m_pathPolyline itself; the run does so when it prepares the
                // axis, so it is read inside a step. At 29 % the parameter is 37.5 * 29 / 10000 =
                // 0.10875.
                ASSERT_TRUE(axis.m_pathPolyline.PointAt(0.0, from, nullptr));
                ASSERT_TRUE(axis.m_pathPolyline.PointAt(percentage * s / 10000.0, to, nullptr));
                expected =
                    plane.Apply(ostrana::Vec2{to[0], to[1]}) - plane.Apply(ostrana::Vec2{from[0], from[1]});
            }
            EXPECT_TRUE(SameVec(*drawn, expected, 1e-9)) << s;
            lastMove = expected.Length();
            ++checked;
        };
        for (int step = 1; step <= 29; ++step)
            m_script.AtStep(step, check);
        m_script.AtStep(29, [&] { m_anim.OnStop(); });
        m_anim.OnPlay();
        // A failed ASSERT in the callback leaves only the callback, before the count goes up, so
        // this also catches steps that were cut short or never ran.
        EXPECT_EQ(checked, 29);
        EXPECT_GT(lastMove, 1.0) << "the case moves the entity";
        Drawing().Remove(body);
    }
}

TEST_P(AnimationTest, SavingTheStateOrMakingAWorkViewAfterTheLoopPutsEverythingBack)
{
    support::TempFolder folder{"splinta-engine"};
    const uint32_t body = AddBox({0.5, 0.25, 0});
    const int32_t parent = Attach(X(), body, 0, 70);
    ById(X(), parent).m_groupParent = true;
    Attach(X(), AddLine({0, 0}, {3, 1}), parent);
    Attach(Y(), AddBox({10, 0, 0}), 0, 30);
    const auto before = Placements();

    for (const bool workView : {false, true}) {
        SCOPED_TRACE(workView ? "work view" : "save state");
        fw::TestResponder responder;
        responder.QueueSaveFileAnswer(folder.File("state.prt"));
        m_script.AtStep(7, [&] { workView ? m_anim.OnCreateWorkView() : m_anim.OnSaveCurrentState(); });
        const int steps = m_host.GetCounters().steps;
        m_anim.OnPlay();
        EXPECT_EQ(m_host.GetCounters().steps - steps, 8) << "the next step ends the loop";
        EXPECT_EQ(m_anim.LastAnimState(), workView ? ANIM_WORK_VIEW : ANIM_SAVE_STATE);

        const auto after = Placements();
        ASSERT_EQ(after.size(), before.size());
        // Here the entities really are moved and moved back, so the placements may differ by
        // rounding, unlike after plain playing.
        for (const auto& [serial, placement] : before)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_TRUE(WithinUlp(after.at(serial).m[r][c], placement.m[r][c], 100.0)) << serial;
        if (workView) {
            const ostrana::WorkView* view = Drawing().CurrentLayout().Find("Explosion-View-1");
            ASSERT_NE(view, nullptr);
            // The body has 70 % on an axis of length 100, so 7 % moves it by 100 * 0.07 * 0.7 =
            // 4.9, from 0.5 to 5.4. This is the second run of the test, so it also shows that a
            // run starts from 0 and not from where the last one stopped.
            EXPECT_NEAR(view->snapshot.front().placement.GetTranslation().x, 0.5 + 7 * 0.7, 1e-12)
                << "exploded at 7 %";
        } else {
            EXPECT_TRUE(std::filesystem::exists(folder.File("state.prt")));
            EXPECT_EQ(responder.Messages().size(), 1u);
        }
    }
}

} // namespace

// GoogleTest pairs parameterised tests with their instantiations at start-up, so the test that
// follows this line is run as well.
SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(AnimationTest);

TEST_P(AnimationTest, APathAxisWhosePathIsGoneIsNamedWhenTheRunMakesItStraight)
{
    CExplodeAxis& lift = m_current.Axes()[2];
    const uint32_t path = Drawing().AddPolyline({{0, 0, 0}, {0, 40, 0}}, ostrana::Mat4::Identity());
    lift.m_kind = KIND_POLYLINE;
    lift.m_name = "Shaft path";
    lift.m_pathHandle = path;
    // The id is taken while the polyline still exists; the axis then holds both a handle and an id
    // that lead nowhere once it is removed.
    lift.m_pathId = static_cast<int32_t>(GetOrCreateElementId(path));
    Attach(lift, AddBox({0, 0, 0}));
    Drawing().Remove(path);

    fw::TestResponder responder;
    m_script.AtStep(2, [&] { m_anim.OnStop(); });
    ASSERT_TRUE(m_anim.StartAnimation(ANIM_PLAYING));
    // The run goes ahead with a straight axis in place of the path. The change stays in the axis,
    // and so the second run finds nothing to report.
    EXPECT_EQ(lift.m_kind, KIND_AXIS);
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_NE(responder.Messages()[0].text.find("axis <Shaft path> is no longer in the drawing"),
              std::string::npos)
        << responder.Messages()[0].text;
    // Vector and length are not set by this test: they are what the third axis has after
    // ResetVariations.
    EXPECT_NE(responder.Messages()[0].text.find("+Z with length 50"), std::string::npos);

    // Told once: the next run has nothing to say.
    m_script.AtStep(4, [&] { m_anim.OnStop(); });
    ASSERT_TRUE(m_anim.StartAnimation(ANIM_PLAYING));
    EXPECT_EQ(responder.Messages().size(), 1u);
}
