// "Move levels one after another": the distinct percentages of an axis move in turn, the outermost
// first, in the run and in every state the drawing is given (work views, exports); off, they all
// move together.
#include "EngineFixture.h"

#include "splinta/engine/ApplyExplosion.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/engine/LevelSteps.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"

#include "platform/framework/WinApp.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

using ostrana::Vec3;

class QuietDialog : public IAnimationDialog {
public:
    void UpdateControls() override {}
    void SetSliderPosition(int) override {}
    bool Confirm2dElements() override { return true; }
    void PostCommand(int) override {}
    void DeselectAxis() override {}
    void ShowVariationAfresh() override {}
    void RefreshGridsAfterRun() override {}
};

// The option in a profile of the test's own, which goes with it.
class OptionSet {
public:
    explicit OptionSet(bool on) : m_app(Name().c_str())
    {
        m_app.SetRegistryKey("QuendalTest");
        SetLevelsOneAfterAnother(on);
    }
    ~OptionSet()
    {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        const std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.config";
        std::error_code ignored;
        std::filesystem::remove(base + "/QuendalTest/" + Name() + ".conf", ignored);
    }

private:
    static std::string Name() { return "SplintaLevelsTest-" + std::to_string(getpid()); }
    fw::CWinApp m_app;
};

class LevelStepsTest : public EngineTest {
protected:
    LevelStepsTest()
    {
        m_variants.ResetVariations();
        X().m_length = 100;
        // Levels 100, 60 and 30 (two bodies on the outermost), and a child that follows its parent.
        const double shares[] = {100, 60, 100, 30};
        for (int i = 0; i < 4; ++i) {
            m_bodies.push_back(AddBox({double(20 * i), 0, 0}));
            m_ids.push_back(Attach(X(), m_bodies.back(), 0, shares[i]));
            m_level[m_bodies.back()] = shares[i];
        }
        ById(X(), m_ids[3]).m_groupParent = true;
        m_child = AddBox({0, 50, 0});
        Attach(X(), m_child, m_ids[3], 5);
        m_level[m_child] = 30;
    }
    CExplodeAxis& X() { return m_current.Axes()[0]; }

    // Where each body was drawn at every step of a played cycle (1 to 99 %), by body.
    std::vector<std::map<uint32_t, double>> PlayCycle()
    {
        std::vector<std::map<uint32_t, double>> steps;
        for (int step = 1; step <= 99; ++step)
            m_script.AtStep(step, [&] {
                std::map<uint32_t, double> at;
                for (const auto& [h, level] : m_level) {
                    const std::optional<Vec3> d = m_host.LastDrawnDisplacement(h);
                    at[h] = d ? d->x : -1;
                }
                steps.push_back(at);
            });
        m_script.AtStep(99, [&] { m_anim.OnStop(); });
        m_anim.OnPlay();
        return steps;
    }

    // The levels that moved from each step to the next.
    std::vector<std::set<double>> Moving(const std::vector<std::map<uint32_t, double>>& steps) const
    {
        std::vector<std::set<double>> moving;
        for (size_t i = 1; i < steps.size(); ++i) {
            std::set<double> m;
            for (const auto& [h, x] : steps[i])
                if (std::abs(x - steps[i - 1].at(h)) > 1e-9)
                    m.insert(m_level.at(h));
            moving.push_back(m);
        }
        return moving;
    }

    CSetOfVariants m_variants;
    CCurrentVariation m_current{m_variants};
    QuietDialog m_dialog;
    CExplodeAnimation m_anim{m_dialog, m_current};
    std::vector<uint32_t> m_bodies;
    std::vector<int32_t> m_ids;
    uint32_t m_child = 0;
    std::map<uint32_t, double> m_level; // handle -> the level it moves with
};

} // namespace

TEST_P(LevelStepsTest, InTurnNoTwoLevelsMoveAtOnceAndTheOutermostGoesFirst)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        OptionSet option(on);
        const auto steps = PlayCycle();
        ASSERT_EQ(steps.size(), 99u);
        const auto moving = Moving(steps);
        size_t together = 0;
        std::vector<double> order; // the levels in the order they start
        for (const std::set<double>& m : moving) {
            together = std::max(together, m.size());
            for (double level : m)
                if (std::find(order.begin(), order.end(), level) == order.end())
                    order.push_back(level);
        }
        if (!on) {
            EXPECT_EQ(together, 3u) << "every level moves at every step";
            continue;
        }
        EXPECT_EQ(together, 1u) << "one level at a time";
        EXPECT_EQ(order, (std::vector<double>{100, 60, 30})) << "outermost first";
        // Each level goes all of its way before the next starts; the child keeps with its parent.
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].at(m_child), steps[i].at(m_bodies[3])) << "step " << i + 1;
            if (steps[i].at(m_bodies[1]) > 0) {
                EXPECT_DOUBLE_EQ(steps[i].at(m_bodies[0]), 100) << "step " << i + 1;
            }
            if (steps[i].at(m_bodies[3]) > 0) {
                EXPECT_DOUBLE_EQ(steps[i].at(m_bodies[1]), 60) << "step " << i + 1;
            }
        }
    }
}

TEST_P(LevelStepsTest, StatesGivenToTheDrawingFollowTheLevelsToo)
{
    // At 50 % in turn the outermost level is out, the middle one half-way, the inner one at rest;
    // at 100 % every level is fully out either way.
    const struct {
        bool on;
        int s;
        double x[4]; // travel of the four bodies along the axis
    } cases[] = {
        {false, 50, {50, 30, 50, 15}},
        {true, 50, {100, 30, 100, 0}},
        {true, 100, {100, 60, 100, 30}},
        {true, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.on) + " at " + std::to_string(c.s));
        OptionSet option(c.on);
        std::vector<double> moved;
        // Records the column translation and leaves the entity as it is (its handle stays).
        const auto record = [](_entity* e, MatrixRecord_t* t, void* into) -> uint32_t {
            static_cast<std::vector<double>*>(into)->push_back(t->m_elements[3]);
            return e->m_handle;
        };
        std::vector<uint32_t> handles;
        PrepareAxis(X(), handles); // as a run does before the state is applied after it
        ApplyExplosion(m_current.Axes(), c.s, record, &moved);
        ASSERT_EQ(moved.size(), 5u) << "the group parent, then the others";
        // Visited: the group parent (body 3) first, then bodies 0, 1, 2 and the child.
        EXPECT_DOUBLE_EQ(moved[0], c.x[3]);
        EXPECT_DOUBLE_EQ(moved[1], c.x[0]);
        EXPECT_DOUBLE_EQ(moved[2], c.x[1]);
        EXPECT_DOUBLE_EQ(moved[3], c.x[2]);
        EXPECT_DOUBLE_EQ(moved[4], c.x[3]) << "the child moves with its parent";
    }
}

TEST(LevelSteps, EachLevelHasItsOwnWholePercentagesOfTheSlider)
{
    // Three levels: 0-33, 33-67, 67-100 of the slider.
    const CLevelSteps three(std::vector<double>{30, 100, 60, 100});
    EXPECT_EQ(three.Count(), 3);
    const struct {
        double percentage;
        int s, at;
    } cases[] = {{100, 0, 0},   {100, 33, 100}, {100, 17, 52}, {60, 33, 0},   {60, 50, 50},
                 {60, 67, 100}, {30, 67, 0},    {30, 99, 97},  {30, 100, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(three.At(c.percentage, c.s), c.at) << c.percentage << " at " << c.s;
    // One level, or the option off: the slider itself.
    for (int s : {0, 37, 100}) {
        EXPECT_EQ(CLevelSteps(std::vector<double>{40, 40}).At(40, s), s);
        EXPECT_EQ(CLevelSteps(std::vector<double>{}).At(40, s), s);
    }
}

SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(LevelStepsTest);
