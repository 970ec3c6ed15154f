// Loads the built Splinta.so into the host core and checks the entry protocol from the host's side.
#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "support/QtEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace ostrana;

namespace {

// The host makes its application object before it loads a module.
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new support::QtEnvironment("splinta_e2e_tests"));

const std::string ModulePath = std::string(SPLINTA_LIB_DIR) + "/Splinta.so";

// The module's local files land in a folder of the test's own, the current directory meanwhile.
class LoadedModule : public ::testing::Test {
protected:
    support::ScratchFolder m_folder{"splinta-e2e"};
};

} // namespace

TEST_F(LoadedModule, EntryProtocolAndCommandStartRegistration)
{
    Host host;
    std::string error;
    ModuleConnection* m = host.LoadModule(ModulePath, &error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_TRUE(m->Connected());
    EXPECT_EQ(m->AnswerToQuery2(), 8);
    EXPECT_EQ(m->AnswerToQuery8(), 2);
    for (int32_t code : {0, 6, 9, -1})
        EXPECT_EQ(m->Entry(code), -1) << code;
    EXPECT_EQ(m->FreeBuffer(), -1);

    EXPECT_EQ(m->RunCommand(), 0);
    EXPECT_EQ(host.CommandNames(), std::vector<std::string>{"Splinta"});
    EXPECT_EQ(host.ApplicationNames(), std::vector<std::string>{"Splinta"});
    EXPECT_EQ(m->RunCommand(), 0);
    EXPECT_EQ(host.CommandNames().size(), 2u) << "every command start registers again";
    EXPECT_EQ(host.ApplicationNames().size(), 1u) << "under the same application name";
}

TEST_F(LoadedModule, CommandStartRunsTheModulesCallbacksDirectlyOrThroughEntryCodeOne)
{
    for (CallbackMode mode : {CallbackMode::ThroughEntry, CallbackMode::Direct}) {
        SCOPED_TRACE(mode == CallbackMode::Direct ? "direct" : "through entry code 1");
        Host host;
        ScriptedInteraction script;
        host.SetInteraction(&script);
        host.GetDrawing().AddBody(MakeBox(10, 10, 10), Mat4{});
        host.GetDrawing().AddEmbeddedFile("notes.txt", {'h', 'i'});
        std::string error;
        ModuleConnection* m = host.LoadModule(ModulePath, &error, mode);
        ASSERT_NE(m, nullptr) << error;
        EXPECT_EQ(m->RunCommand(), 0);
        // Opening the dialog loads the explode data, which looks for the embedded file through an
        // enumeration callback of the module.
        EXPECT_GT(m->CallbacksRun(), 0u);
        EXPECT_EQ(m->CallbacksThroughEntry() > 0, mode == CallbackMode::ThroughEntry);
        EXPECT_EQ(m->CallbacksThroughEntry() == m->CallbacksRun(), mode == CallbackMode::ThroughEntry);
    }
}
