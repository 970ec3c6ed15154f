/*
 * Applies an explosion to the drawing itself, saves it as a file, and hides the entities in use,
 * checking each time what the drawing holds afterwards. The fixture builds its own set of axes,
 * without dialog or animation, and a test attaches boxes, calls Prepare and then the function
 * under test. Because a move can leave an entity under another handle, positions are compared by
 * serial number, and the axes' stored handles are checked against the drawing.
 */
#include "EngineFixture.h"

#include "splinta/engine/ApplyExplosion.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/engine/ExplosionComputation.h"
#include "splinta/engine/ExportState.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/TestResponder.h"
#include "platform/framework/WinApp.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <optional>

namespace {

using ostrana::Vec3;

class ApplyExplosionTest : public EngineTest {
protected:
    // X axis (length 100) and an inactive Y axis, with the entities of the tests.
    ApplyExplosionTest()
    {
        CExplodeAxis x;
        x.m_vector = {1, 0, 0};
        x.m_length = 100;
        CExplodeAxis y = x;
        // The copy keeps length 100, so Y differs from X in direction and in being inactive, and
        // an entity that stays put on Y does so because of the latter.
        y.m_vector = {0, 1, 0};
        y.m_active = false;
        m_axes.RemoveAll();
        m_axes.Add(x);
        m_axes.Add(y);
    }

    CExplodeAxis& X() { return m_axes[0]; }
    CExplodeAxis& Y() { return m_axes[1]; }

    // What PrepareAxis does at the start of a run, for the active axes.
    void Prepare()
    {
        // PrepareAxis adds to this list, but the tests need only what it does to the axis, so the
        // list is dropped.
        std::vector<uint32_t> handles;
        for (CExplodeAxis& axis : m_axes)
            if (axis.m_active)
                PrepareAxis(axis, handles);
    }

    CSetOfAxes m_axes;
};

// Records what reached the action, then moves the entity.
struct Recorded {
    uint32_t handle;
    MatrixRecord_t transform;
};
// The action is a plain function, so its record lives outside the fixture. It outlasts a test, and
// the suite runs once per placement convention, so it has to be cleared before each use.
std::vector<Recorded> g_recorded;
uint32_t RecordingMove(_entity* record, MatrixRecord_t* transform, void* context)
{
    // Handle and matrix are copied before the move, as the test compares them with the state from
    // before it.
    Recorded r{record->m_handle, {}};
    r.transform.CopyMatrix(*transform);
    g_recorded.push_back(r);
    return MoveEntityAction(record, transform, context);
}

TEST_P(ApplyExplosionTest, GroupsInactiveAxesDisabledParentsAndUnreadableEntities)
{
    const uint32_t plain = AddBox({0, 0, 0});
    const uint32_t child = AddBox({0, 20, 0});
    const uint32_t parent = AddBox({0, 40, 0});
    const uint32_t offParent = AddBox({0, 60, 0});
    const uint32_t offChild = AddBox({0, 80, 0});
    const uint32_t inactive = AddBox({0, 100, 0});
    const uint32_t childSerial = SerialOf(child), parentSerial = SerialOf(parent);

    Attach(X(), plain);
    // At 50 % the parent moves 100 * 0.5 * 0.6 = 30 and the child with it; by its own 10 the child
    // would move only 5.
    const int32_t parentId = [&] {
        // The child is listed before its parent; its own percentage plays no part.
        const int32_t cid = Attach(X(), child, 0, 10);
        const int32_t pid = Attach(X(), parent, 0, 60);
        ById(X(), cid).m_parentId = pid;
        ById(X(), pid).m_groupParent = true;
        return pid;
    }();
    const int32_t offId = Attach(X(), offParent);
    ById(X(), offId).m_groupParent = true;
    ById(X(), offId).m_enabled = false;
    Attach(X(), offChild, offId);
    Attach(Y(), inactive);
    CExplodingEntity gone;
    gone.m_handle = 0x7777; // no entity of the drawing
    X().m_entities.Add(gone);
    Prepare();
    // What an animation leaves in row 3 must not reach the host.
    for (CExplodingEntity& e : X().m_entities)
        WriteTranslation(e.m_transform, CVector3D(5, 5, 5), true);
    const auto before = Placements();

    g_recorded.clear();
    ApplyExplosion(m_axes, 50, RecordingMove, nullptr);

    const struct {
        uint32_t original;
        double dx;
    } expected[] = {{plain, 50}, {child, 30}, {parent, 30}, {offParent, 0}, {offChild, 0}, {inactive, 0}};
    int i = 0;
    // The expected rows are matched by position alone: the placements come in order of serial
    // number, which is the order the boxes were added in. A box added to this test needs its row
    // at the same place.
    for (const auto& [serial, placement] : before) {
        const Vec3 want = placement.GetTranslation() + Vec3{expected[i].dx, 0, 0};
        EXPECT_TRUE(SameVec(Position(serial), want)) << "entity " << i;
        ++i;
    }
    // Parents first; the disabled parent takes no part, its child is visited and stays; the
    // unreadable one reaches no action.
    ASSERT_EQ(g_recorded.size(), 4u);
    EXPECT_EQ(g_recorded[0].handle, parent);
    for (const Recorded& r : g_recorded)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(r.transform.Get(3, k), 0.0);
    EXPECT_EQ(X().m_entities[5].m_handle, 0x7777u) << "an entity the host cannot read keeps its handle";
    EXPECT_EQ(ById(X(), parentId).m_handle, Drawing().FindSerial(parentSerial)->handle);
    EXPECT_EQ(X().m_entities[1].m_handle, Drawing().FindSerial(childSerial)->handle);
}

TEST_P(ApplyExplosionTest, SaveStateAsLeavesTheDrawingAsItWasWhateverTheOutcome)
{
    support::TempFolder folder{"splinta-engine"};
    // The process id keeps test processes running side by side from sharing one profile.
    const std::string appName = "SplintaEngineTest-" + std::to_string(getpid());
    // The profile of this run is removed afterwards (the user's configuration folder).
    struct ProfileCleanup {
        std::string file;
        ~ProfileCleanup()
        {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } cleanup{[&] {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        const std::string base =
            xdg != nullptr && *xdg != 0 ? xdg : std::string(home ? home : ".") + "/.config";
        return base + "/QuendalTest/" + appName + ".conf";
    }()};
    fw::CWinApp app(appName.c_str());
    app.SetRegistryKey("QuendalTest");

    Attach(X(), AddBox({0, 0, 0}));
    Attach(X(), AddBox({3, 7, 1}), 0, 40);
    // Big enough that a file size limit below it makes the host fail while writing.
    Drawing().AddBody(ostrana::MakeGear(60, 40, 45, 10, 5), ostrana::Mat4::Translation({0, 0, 50}));
    const auto before = Placements();
    constexpr rlim_t kSmallFileLimit = 4096;

    const struct {
        std::optional<std::string> answer;
        const char* message; // with the path in place of %s; null: no message
        bool limitFileSize;
    } cases[] = {
        {folder.File("state.prt"), "File <%s> successfully created", false},
        {std::nullopt, nullptr, false},
        {folder.File("missing/state.prt"), "File <%s> could not be opened for writing", false},
        {folder.File("big.prt"), "Error occurred writing file <%s>", true},
    };
    std::string lastWritten = kLastFileDefault;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.value_or("cancelled"));
        fw::TestResponder responder;
        responder.QueueSaveFileAnswer(c.answer);
        Prepare();
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (c.limitFileSize) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
            // Only the soft limit is lowered; the hard limit stays, so the process may raise it
            // again afterwards. The limit holds for every file the process writes, so it is put
            // back straight after the call.
            rlimit small = saved;
            small.rlim_cur = kSmallFileLimit;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        const std::filesystem::path cwd = std::filesystem::current_path();
        Interactive::Run([&] { SaveStateAs(m_axes, 100); });
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(std::filesystem::current_path(), cwd) << "the file dialog leaves the current folder";

        const auto after = Placements();
        ASSERT_EQ(after.size(), before.size());
        // Exact equality, for success, cancelling and both failures alike: the explosion made for
        // the file must leave no rounding behind.
        for (const auto& [serial, placement] : before)
            EXPECT_EQ(after.at(serial).m, placement.m);

        ASSERT_EQ(responder.SaveFileRequests().size(), 1u);
        const auto& request = responder.SaveFileRequests()[0];
        EXPECT_EQ(request.initialName, "Splinta-Expl.prt");
        // The dialog opens in the folder of the last path chosen. Cancelling chooses none, so the
        // third case still starts from the first one's folder.
        EXPECT_EQ(request.initialFolder, FolderOf(lastWritten));
        EXPECT_EQ(request.defaultExt, "prt");
        EXPECT_EQ(request.filter, "Ostrana files (*.prt)|*.prt");
        EXPECT_TRUE(request.promptOverwrite);
        EXPECT_TRUE(request.hideReadOnly);
        if (c.message == nullptr) {
            EXPECT_TRUE(responder.Messages().empty());
            continue;
        }
        std::string text = c.message;
        text.replace(text.find("%s"), 2, *c.answer);
        ASSERT_EQ(responder.Messages().size(), 1u);
        EXPECT_EQ(responder.Messages()[0].text, text);
        EXPECT_EQ(responder.Messages()[0].type & fw::MB_TYPEMASK, fw::MB_OK);
        // The path is remembered even when writing failed, so the fourth case is offered the
        // folder that does not exist.
        lastWritten = *c.answer;
        EXPECT_EQ(m_axes.m_lastExportPath, lastWritten);
        EXPECT_EQ(app.GetProfileString(kLastFileSection, kLastFileEntry), lastWritten);
    }

    // The file written holds the exploded state: the second box 40 along x.
    ostrana::Host other;
    std::string error;
    ASSERT_TRUE(other.OpenDrawing(folder.File("state.prt"), &error)) << error;
    // Shows that the limited case was a real one: the drawing needs more than 4096 bytes, so under
    // the limit it cannot be written whole.
    EXPECT_GT(std::filesystem::file_size(folder.File("state.prt")), kSmallFileLimit);
    EXPECT_FALSE(std::filesystem::exists(folder.File("big.prt")));
    std::vector<Vec3> written;
    for (const auto& [serial, e] : other.GetDrawing().Entities())
        written.push_back(e.placement.GetTranslation());
    // The gear is on no axis but still belongs in the file, hence three. The second box goes from
    // x = 3 by 40 % of 100 to 43.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_TRUE(SameVec(written[0], {100, 0, 0}));
    EXPECT_TRUE(SameVec(written[1], {43, 7, 1}));
}

TEST_P(ApplyExplosionTest, UsedEntitiesAreHiddenWhileSelectingAndShownAfterwards)
{
    const uint32_t a = AddBox({0, 0, 0}), b = AddBox({0, 20, 0}), free = AddBox({0, 40, 0});
    Attach(X(), a);
    Attach(Y(), b); // inactive axes count too
    // A disabled entity still counts as used, so it must be hidden like the one on the inactive
    // axis.
    X().m_entities[0].m_enabled = false;

    m_axes.HideUsedEntities();
    EXPECT_FALSE(Drawing().Find(a)->visible);
    EXPECT_FALSE(Drawing().Find(b)->visible);
    EXPECT_TRUE(Drawing().Find(free)->visible);
    m_axes.ShowUsedEntities();
    EXPECT_TRUE(Drawing().Find(a)->visible);
    EXPECT_TRUE(Drawing().Find(b)->visible);
    EXPECT_TRUE(m_host.HighlightSets().empty());
}

} // namespace

SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(ApplyExplosionTest);
