// Application object, profile, message boxes and the error boundary, in a process with no GUI.
#include "platform/framework/ErrorBoundary.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/TestResponder.h"
#include "platform/framework/WinApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

using namespace fw;

namespace {

// Exercises the application object, its stored profile, message boxes, the error boundary and the
// module-state depth without opening a window. Applications and responders take effect by being
// constructed and give way to the previous one when destroyed, so scope decides which object
// AfxGetApp and AfxMessageBox reach. Inner blocks and declaration order in the tests are therefore
// part of what is being tested.
struct ProfileTest : ::testing::Test {
    // A key of its own per run, so no earlier run's file answers.
    CWinApp app{"ProfileTestApp"};
    void SetUp() override { app.SetRegistryKey(("QuendalTest" + std::to_string(::getpid())).c_str()); }
};

} // namespace

TEST(WinApp, DefaultNameIsTheModuleFileBaseName)
{
    std::filesystem::path binary = AfxGetModuleFileName();
    ASSERT_TRUE(binary.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(binary));
    EXPECT_EQ(binary.filename(), "framework_app_tests");

    CWinApp app;
    EXPECT_EQ(app.AppName(), "framework_app_tests");
    EXPECT_EQ(AfxGetApp(), &app);
    {
        // The newest application becomes the current one. Its destructor has to put the outer one
        // back, or AfxGetApp would go on pointing at a dead object.
        CWinApp inner("Inner");
        EXPECT_EQ(AfxGetApp(), &inner);
    }
    EXPECT_EQ(AfxGetApp(), &app);
}

TEST_F(ProfileTest, ValuesRoundTripAndMissingOnesGiveTheDefault)
{
    // Nothing has been written under this run's key yet, so the answers can only be the defaults
    // passed in.
    EXPECT_EQ(app.GetProfileInt("Options", "ColHilightAxis", 42), 42);
    EXPECT_EQ(app.GetProfileString("Settings", "LastFileWritten", "none"), "none");

    ASSERT_TRUE(app.WriteProfileInt("Options", "ColHilightAxis", -7));
    // Windows-1252 text survives the trip through the profile.
    const std::string path = "C:\\Teile\\Gr\xF6\xDF"
                             "e \x80.prt";
    // The literal above is split after \xDF because a hex escape takes in every hex digit that
    // follows, and the e of the name is one.
    ASSERT_TRUE(app.WriteProfileString("Settings", "LastFileWritten", path));

    // A second application with the same name and key must read what the first one wrote, so the
    // values cannot live only in the object that wrote them.
    CWinApp again("ProfileTestApp");
    again.SetRegistryKey(app.RegistryKey().c_str());
    EXPECT_EQ(again.GetProfileInt("Options", "ColHilightAxis", 42), -7);
    EXPECT_EQ(again.GetProfileString("Settings", "LastFileWritten"), path);
    // Sections keep their entries apart.
    EXPECT_EQ(again.GetProfileInt("Settings", "ColHilightAxis", 3), 3);

    // Text where a number is expected gives the default.
    ASSERT_TRUE(app.WriteProfileString("Options", "ColHilightEntity", "red"));
    EXPECT_EQ(app.GetProfileInt("Options", "ColHilightEntity", 5), 5);
}

TEST(MessageBox, ResponderAnswersQueuedCodesThenTheDefaultButton)
{
    CWinApp app("Splinta");
    TestResponder responder;
    responder.QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);

    struct Case {
        unsigned type;
        int expected;
    };
    // The queue is empty again after IDNO, so each type now gets its default: OK where there is an
    // OK button, otherwise Yes.
    for (Case c : std::vector<Case>{
             {MB_OK, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO, IDYES}, {MB_YESNOCANCEL | MB_ICONWARNING, IDYES}})
        EXPECT_EQ(AfxMessageBox("x", c.type), c.expected) << c.type;

    // One answer from the queue and four defaults: both kinds are recorded.
    ASSERT_EQ(responder.Messages().size(), 5u);
    EXPECT_EQ(responder.Messages()[0].text, "Save changes?");
    EXPECT_EQ(responder.Messages()[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
}

TEST(MessageBox, RespondersNest)
{
    TestResponder outer;
    {
        TestResponder inner;
        AfxMessageBox("inner");
        EXPECT_EQ(inner.Messages().size(), 1u);
    }
    AfxMessageBox("outer");
    ASSERT_EQ(outer.Messages().size(), 1u);
    EXPECT_EQ(outer.Messages()[0].text, "outer");
}

TEST(MessageBox, WithoutGuiApplicationTheTextGoesToStderr)
{
    CWinApp app("Splinta");
    // A responder still in place would take the message, and nothing would reach stderr.
    ASSERT_EQ(TestResponder::Current(), nullptr);
    testing::internal::CaptureStderr();
    int answer = AfxMessageBox("Disk full", MB_YESNO);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDYES);
    EXPECT_NE(err.find("Splinta"), std::string::npos);
    EXPECT_NE(err.find("Disk full"), std::string::npos);
}

TEST(ErrorBoundary, AnEscapingErrorIsReportedAndTheNeutralResultReturned)
{
    TestResponder responder;
    // The lambda names its return type because a body that only throws would be deduced as void,
    // which does not match the int fallback.
    int r = Guarded(0, []() -> int { throw std::invalid_argument("index outside the array"); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Guarded(0, [] { return 9; }), 9);
    // An int carries no what() text, so the boundary has to supply words of its own. The check
    // below only asks that they are not empty.
    GuardedCall([] { throw 17; });

    // The call that returned 9 adds no message; only the two that threw do.
    ASSERT_EQ(responder.Messages().size(), 2u);
    EXPECT_EQ(responder.Messages()[0].text, "index outside the array");
    EXPECT_EQ(responder.Messages()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_FALSE(responder.Messages()[1].text.empty());
}

TEST(ModuleState, GuardsNestAndRestore)
{
    // Depths are compared with this starting value, so the test holds even if guards are already
    // active.
    int base = ModuleStateGuard::Depth();
    {
        ModuleStateGuard a;
        {
            ModuleStateGuard b;
            EXPECT_EQ(ModuleStateGuard::Depth(), base + 2);
        }
        EXPECT_EQ(ModuleStateGuard::Depth(), base + 1);
    }
    EXPECT_EQ(ModuleStateGuard::Depth(), base);
}
