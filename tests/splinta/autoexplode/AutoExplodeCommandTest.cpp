// The command "Explode automatically..." with its questions answered by a test: OK adds a current
// variation and marks the data modified, every Cancel leaves everything as it was.
#include "TestAssemblies.h"
#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "splinta/engine/AutoExplode.h"
#include "support/InProcessModule.h"
#include "support/TranslatedTexts.h"

#include <gtest/gtest.h>

using namespace autoexplode_test;
using ostrana::Mat4;

namespace {

// Answers the command's questions from fields that a test sets beforehand, and records the
// proposed name, the reports and the progress count for checking afterwards. The defaults accept
// everything, keep the proposal and never cancel.
struct FakeUser : IAutoExplodeUser {
    bool ok = true;
    bool pick = false;
    bool selectionOnly = false;
    uint32_t picked = 0;
    int cancelAfter = -1; // progress reports before Cancel is pressed; -1 never
    std::string name;     // the name typed in; empty keeps the proposal
    std::string proposed;
    std::vector<std::string> reports;
    int progressShown = 0;

    bool AskAutoExplodeSettings(AutoExplodeSettings_t& settings, bool& pickBase) override
    {
        // Recorded before a typed name replaces it, so a test sees what the command itself
        // proposed.
        proposed = settings.name;
        if (!name.empty())
            settings.name = name;
        pickBase = pick;
        settings.selectionOnly = selectionOnly;
        return ok;
    }
    // The default 0 stands for no body picked; with pick set, the command treats it as Cancel.
    uint32_t PickBaseBody() override { return picked; }
    std::vector<uint32_t> SelectBodies() override { return SelectedBodies(); }
    void BeginProgress() override {}
    // With cancelAfter = 3 the first three reports see 0, 1 and 2 and go on, and the fourth sees 3
    // and cancels. With a negative value the test stops at its first half and progressShown stays
    // 0.
    bool ShowProgress(double) override { return cancelAfter < 0 || progressShown++ < cancelAfter; }
    void EndProgress() override {}
    void ShowAutoExplodeReport(const std::string& text) override { reports.push_back(text); }
};

class AutoExplodeCommand : public ::testing::Test {
protected:
    AutoExplodeCommand()
    {
        support::InProcessModule::RegisterApplication();
        m_host.SetInteraction(&m_script);
        m_variants.ResetVariations();
        // A stack: with sizes counted up from each translation, the plate fills z 0 to 10, the box
        // 10 to 50 and the lid 50 to 55. The tests rely on the order of the handles: 0 plate, 1
        // box, 2 lid.
        m_handles = AddToDrawing({{"plate", ostrana::MakeBox(100, 100, 10), Mat4::Translation({0, 0, 0}), {}},
                                  {"box", ostrana::MakeBox(40, 40, 40), Mat4::Translation({30, 30, 10}), {}},
                                  {"lid", ostrana::MakeBox(40, 40, 5), Mat4::Translation({30, 30, 50}), {}}},
                                 m_host.GetDrawing());
    }

    // The order of declaration matters: the module is built from the host and the current
    // variation from the set, so each must come after what it refers to.
    ostrana::Host m_host;
    support::InProcessModule m_module{m_host};
    ostrana::ScriptedInteraction m_script;
    CSetOfVariants m_variants;
    CCurrentVariation m_current{m_variants};
    std::vector<uint32_t> m_handles;
};

} // namespace

TEST_F(AutoExplodeCommand, OkAddsTheExplosionAsTheCurrentVariation)
{
    FakeUser user;
    ASSERT_TRUE(ExplodeAutomaticallyAsked(m_current, user));
    EXPECT_EQ(user.proposed, "Automatic");
    // The reset set starts with one variation at index 0; the explosion is added behind it at
    // index 1 and becomes current.
    ASSERT_EQ(m_variants.GetSize(), 2);
    EXPECT_EQ(m_current.Index(), 1);
    EXPECT_EQ(m_variants[1].m_name, "Automatic");
    EXPECT_TRUE(m_variants.IsModified());
    ASSERT_EQ(user.reports.size(), 1u);
    // One of the three bodies stays as the base, hence two moved.
    EXPECT_NE(user.reports[0].find("3 bodies, 2 of them moved"), std::string::npos) << user.reports[0];
    EXPECT_NE(user.reports[0].find("all bodies moving at once: passed"), std::string::npos)
        << user.reports[0];
    // The name taken, the next proposal is another; a name typed in is the variation's.
    FakeUser again;
    // Only the name is replaced; the proposal recorded before it must still avoid the taken
    // "Automatic".
    again.name = "Service";
    ASSERT_TRUE(ExplodeAutomaticallyAsked(m_current, again));
    EXPECT_EQ(again.proposed, "Automatic-2");
    EXPECT_EQ(m_variants[2].m_name, "Service");
    // The report speaks the user's language, numbers filled into the translation.
    const support::TranslatedTexts german(
        {{"Automatic explosion: %d bodies, %d of them moved in %d levels.",
          "Automatische Explosion: %d K\xf6rper, davon %d in %d Stufen bewegt."},
         {"passed", "bestanden"}});
    FakeUser third;
    ASSERT_TRUE(ExplodeAutomaticallyAsked(m_current, third));
    ASSERT_EQ(third.reports.size(), 1u);
    // rfind from position 0 checks that the text begins this way, leaving the number of levels
    // open. The escape \xf6 ends before the r, which is no hex digit, so it yields a single byte.
    EXPECT_EQ(third.reports[0].rfind("Automatische Explosion: 3 K\xf6rper, davon 2 in ", 0), 0u)
        << third.reports[0];
    EXPECT_NE(third.reports[0].find(": bestanden"), std::string::npos) << third.reports[0];
}

TEST_F(AutoExplodeCommand, TheSelectionAndAPickedBaseAreTheUsers)
{
    // Only the box and the lid are selected, and the box is picked to stay: only the lid moves.
    m_script.QueueSelection({m_handles[1], m_handles[2]});
    FakeUser user;
    user.pick = true;
    user.selectionOnly = true;
    user.picked = m_handles[1];
    ASSERT_TRUE(ExplodeAutomaticallyAsked(m_current, user));
    // Gathers the handles over all axes, so the comparison also fails if the lid were listed twice
    // or the box had moved.
    std::vector<uint32_t> moved;
    for (const CExplodeAxis& a : m_variants[1].m_axes)
        for (const CExplodingEntity& e : a.m_entities)
            moved.push_back(e.m_handle);
    EXPECT_EQ(moved, std::vector<uint32_t>{m_handles[2]});
    ASSERT_EQ(user.reports.size(), 1u);
    // The count covers the selected bodies only; the plate in the drawing is left out.
    EXPECT_NE(user.reports[0].find("2 bodies, 1 of them moved"), std::string::npos) << user.reports[0];
}

TEST_F(AutoExplodeCommand, CancelAnywhereLeavesEverythingAsItWas)
{
    struct Case {
        const char* what;
        FakeUser user;
    };
    FakeUser settingsCancelled;
    settingsCancelled.ok = false;
    FakeUser pickCancelled;
    pickCancelled.pick = true;
    FakeUser workCancelled;
    // The work must report progress at least four times for this Cancel to happen; a shorter run
    // would finish and return true.
    workCancelled.cancelAfter = 3;
    // Taken by value because the elements of an initializer list are const, while the command
    // changes the user's records.
    for (Case c : {Case{"the settings", settingsCancelled}, Case{"the pick", pickCancelled},
                   Case{"the work", workCancelled}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ExplodeAutomaticallyAsked(m_current, c.user));
        // All three cases share one fixture, so a variation left by one would also fail the cases
        // after it.
        EXPECT_EQ(m_variants.GetSize(), 1);
        EXPECT_EQ(m_current.Index(), 0);
        EXPECT_FALSE(m_variants.IsModified());
        EXPECT_TRUE(c.user.reports.empty());
    }
}
