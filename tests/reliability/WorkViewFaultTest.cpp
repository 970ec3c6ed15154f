// A work view or a state export during which the host refuses one ReplaceEntity, the k-th of the
// run, for every k: every entity ends where it stood, and when the refusal cost something the user
// is told.

#include "splinta/ui/maindialog/MainDialogFixture.h"

#include "host/core/gate/Gate.h"
#include "platform/framework/MessageBox.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/plugin/HostGate.h"

#include <map>

namespace {

constexpr uint32_t kReplaceEntity = 0x14;
// The replacement gate is a free function, so its count and target live in globals that
// RefusingGate resets for each run.
int g_replaceCalls = 0;
int g_refuseAt = 0;

// The real host's gate, except that the k-th ReplaceEntity is refused (answered 0).
uint32_t GateRefusingOneReplace(void* block, uint32_t context, uint32_t code)
{
    // The code is tested first, so other requests do not advance the count. Equality refuses a
    // single call; later replacements, such as those that put entities back, reach the real gate.
    if (code == kReplaceEntity && ++g_replaceCalls == g_refuseAt)
        return 0;
    return ostrana::Gate::Enter(block, context, code);
}

// Swaps the global HostGate for its lifetime. The earlier gate is saved in the initialiser, before
// the body overwrites it, and the destructor restores it even when an assertion leaves the scope
// early. Copies are forbidden because each would restore the gate again.
class RefusingGate {
public:
    explicit RefusingGate(int k) : m_real(HostGate)
    {
        g_replaceCalls = 0;
        g_refuseAt = k;
        HostGate = &GateRefusingOneReplace;
    }
    ~RefusingGate() { HostGate = m_real; }
    RefusingGate(const RefusingGate&) = delete;
    RefusingGate& operator=(const RefusingGate&) = delete;
    // True once the k-th call was reached: with k = 3, two replacements give false and three or
    // more give true. k must be at least 1, as 0 would give true with nothing refused.
    bool Refused() const { return g_replaceCalls >= g_refuseAt; }

private:
    HostGateFn m_real;
};

} // namespace

class WorkViewFault : public MainDialogTest {
protected:
    std::map<uint64_t, ostrana::Mat4> Placements() const
    {
        std::map<uint64_t, ostrana::Mat4> placements;
        for (const auto& [serial, e] : m_host.GetDrawing().Entities())
            placements[serial] = e.placement;
        return placements;
    }
};

TEST_F(WorkViewFault, ARefusedReplaceLeavesEveryEntityWhereItStood)
{
    CDlgExplodeData* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    std::vector<uint32_t> boxes;
    for (int i = 0; i < 4; ++i)
        boxes.push_back(AddBox({20.0 * i, 0, 0}));
    m_script.QueueSelection(boxes);
    Click(IDC_ADD_TO_AXIS);
    const std::filesystem::path part = m_folder.Path() / "state.prt";
    // Taken once for all runs, so a displacement left by one run also shows in the following ones.
    const auto before = Placements();

    for (int button : {IDC_WORK_VIEW, IDC_SAVE_STATE}) {
        bool refused = true;
        for (int k = 1; refused && k <= 100; ++k) {
            SCOPED_TRACE(std::string(button == IDC_WORK_VIEW ? "work view" : "state export") +
                         ", ReplaceEntity #" + std::to_string(k) + " refused");
            // Drops the messages of earlier runs, so the texts checked below belong to this k
            // alone.
            m_responder.ClearRecords();
            if (button == IDC_SAVE_STATE)
                m_responder.QueueSaveFileAnswer(part.string());
            // Set up before Play is clicked, so that the button is pressed in the middle of the
            // run.
            m_script.AtStep(5, [&] { Click(button); });
            {
                RefusingGate gate(k);
                Click(IDC_PLAY);
                refused = gate.Refused();
            }
            // Proves that the run took the intended path; otherwise unmoved entities would say
            // nothing about the refusal.
            ASSERT_EQ(dialog->Animation().LastAnimState(),
                      button == IDC_WORK_VIEW ? ANIM_WORK_VIEW : ANIM_SAVE_STATE);
            const auto after = Placements();
            // Equal sizes together with the lookup of every earlier serial show that no entity was
            // added or lost.
            ASSERT_EQ(after.size(), before.size());
            for (const auto& [serial, placement] : before)
                EXPECT_EQ(after.at(serial).m, placement.m) << "entity " << serial << " stands where it stood";
            std::vector<std::string> texts;
            for (const auto& m : m_responder.Messages())
                texts.push_back(m.text);
            // If a run makes five replacements, k = 1 to 5 are refused and k = 6 arrives here,
            // where the outcome must be that of an undisturbed run.
            if (!refused) {
                // Past the last replacement of the run: the clean run.
                if (button == IDC_SAVE_STATE) {
                    ASSERT_EQ(texts.size(), 1u);
                    EXPECT_EQ(texts[0], "File <" + part.string() + "> successfully created");
                } else {
                    EXPECT_TRUE(texts.empty());
                }
                break;
            }
            EXPECT_FALSE(texts.empty()) << "the user is told";
        }
        // Fails when the loop stopped at its limit of 100 without reaching a clean run.
        EXPECT_FALSE(refused);
    }
}
