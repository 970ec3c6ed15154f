// What the view draws is what goes out: STEP and glTF exports during the module's run, of a work
// view and of the model, read back at the drawn placements; the command line's --state and
// --variation, which drive the module's dialog.
#include "AppTestSupport.h"

#include "host/app/CadActions.h"
#include "host/app/CommandLine.h"
#include "host/app/HeadlessOutput.h"
#include "host/app/ModuleDriver.h"
#include "host/cad/CadImport.h"
#include "host/core/DrawnState.h"

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <map>

using namespace ostrana;
using apptest::AppTest;

namespace {

const std::string ModulePath = std::string(SPLINTA_LIB_DIR) + "/Splinta.so";
const std::string ExplodedSample = std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox-exploded.prt";

class DrawnStateTest : public AppTest {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(ExplodedSample, File("exploded.prt"));
        std::string error;
        ASSERT_TRUE(Window(320, 240).LoadModule(ModulePath, &error)) << error;
        ASSERT_TRUE(Window().OpenFile(File("exploded.prt"), &error)) << error;
        Window().View().Rendered();
        ASSERT_EQ(Window().RunModuleCommand(), 0);
        Window().GetHost().SetDynamicStepLimit(400); // a run that never ends fails, not hangs
    }

    // Body placements by name, as the drawing names them.
    std::map<std::string, Mat4> ByName(const DrawnState& state) const
    {
        std::map<std::string, Mat4> out;
        for (const auto& [serial, m] : state.placements)
            if (const Entity* e = Window().GetHost().GetDrawing().FindSerial(serial);
                e && e->type == type::Body && e->mesh)
                out[e->name] = m;
        return out;
    }
    HostWindow& Window() const { return *m_window; }
    using AppTest::Window;
};

std::map<std::string, Mat4> Imported(const std::string& path)
{
    cad::ImportedFile file;
    std::string error;
    EXPECT_EQ(cad::ReadCadFile(path, {}, {}, file, &error), cad::ReadResult::Read) << error;
    Drawing d;
    cad::AddToDrawing(file, d);
    std::map<std::string, Mat4> out;
    for (const auto& [serial, e] : d.Entities())
        if (e.type == type::Body) {
            EXPECT_FALSE(out.count(e.name)) << "two bodies named " << e.name;
            out[e.name] = e.placement;
        }
    return out;
}

double Largest(const Mat4& a, const Mat4& b)
{
    double worst = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(a.m[r][c] - b.m[r][c]));
    return worst;
}

} // namespace

TEST_F(DrawnStateTest, StepAndGltfExportsWriteWhatTheViewShowsAndReadBackAtThosePlacements)
{
    Host& host = Window().GetHost();
    DrawingView& view = Window().View();
    // Each case exports what it shows; `moved` says whether bodies stand away from the drawing's
    // placements there (so that writing the drawing's would fail the case).
    struct Case {
        const char* name;
        std::function<void(const std::function<void()>&)> show; // runs the export while it is shown
        bool moved;
    } cases[] = {
        {"run held at 100 %",
         [&](const std::function<void()>& exportNow) {
             std::string error;
             ASSERT_TRUE(HoldRunAt(host, 100, exportNow, &error, &Window())) << error;
         },
         true},
        {"work view",
         [&](const std::function<void()>& exportNow) {
             view.ShowWorkView("Explosion", "Explosion-View-1");
             ASSERT_NE(view.ShownWorkView(), nullptr);
             exportNow();
             view.ShowModel();
         },
         true},
        {"model", [&](const std::function<void()>& exportNow) { exportNow(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, Mat4> drawn;
        std::string stepError = "not exported", gltfError = "not exported";
        bool step = false, gltf = false;
        c.show([&] {
            drawn = ByName(CaptureDrawnState(host, view.ShownWorkView()));
            step = Window().Cad().ExportFile(File("out.step"), &stepError);
            gltf = Window().Cad().ExportFile(File("out.glb"), &gltfError);
        });
        ASSERT_TRUE(step) << stepError;
        ASSERT_TRUE(gltf) << gltfError;
        size_t bodies = 0;
        for (const auto& [serial, e] : host.GetDrawing().Entities())
            bodies += e.type == type::Body;
        ASSERT_EQ(drawn.size(), bodies) << "every body of the gearbox, each by its own name";
        size_t moved = 0;
        for (const auto& [name, m] : drawn)
            for (const auto& [serial, e] : host.GetDrawing().Entities())
                if (e.name == name && Largest(e.placement, m) > 1)
                    ++moved;
        EXPECT_EQ(moved > 0, c.moved) << moved << " bodies away from the drawing's placements";

        for (const char* file : {"out.step", "out.glb"}) {
            SCOPED_TRACE(file);
            const std::map<std::string, Mat4> back = Imported(File(file));
            ASSERT_EQ(back.size(), drawn.size());
            for (const auto& [name, m] : drawn) {
                ASSERT_TRUE(back.count(name)) << name;
                EXPECT_LT(Largest(back.at(name), m), 1e-6) << name;
            }
        }
    }
    EXPECT_FALSE(Window().IsModified()) << "exports leave the drawing as it was";
}

TEST_F(DrawnStateTest, ThePictureOfAStateIsTakenWhileTheModulesRunHoldsIt)
{
    // The picture at 0 % and at 100 % differ; at a variation that moves other parts they differ too.
    std::map<std::string, QImage> pictures;
    const struct {
        const char* file;
        std::vector<std::string> args;
    } cases[] = {
        {"rest.png", {"--state", "0"}},
        {"full.png", {"--state", "100"}},
        {"radial.png", {"--state", "100", "--variation", "Radial"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args{"--export-image", File(c.file), "--size", "160x120", "--view", "iso"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine cl;
        std::string error;
        ASSERT_TRUE(CommandLine::Parse(args, cl, &error)) << error;
        EXPECT_EQ(ExportImageHeadless(Window(), cl), 0);
        EXPECT_FALSE(Window().GetHost().InDynamicLoop());
        pictures[c.file] = QImage(QString::fromStdString(File(c.file)));
        ASSERT_EQ(pictures[c.file].size(), QSize(160, 120));
    }
    EXPECT_NE(pictures["rest.png"], pictures["full.png"]);
    EXPECT_NE(pictures["full.png"], pictures["radial.png"]);
    EXPECT_FALSE(Window().IsModified());

    // A variation the drawing does not have is refused with the names it has.
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(CommandLine::Parse({"--export-image", File("none.png"), "--variation", "Nope"}, cl, &error));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExportImageHeadless(Window(), cl), 4);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no variation \"Nope\" (it has \"Service\", \"Radial\")"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(File("none.png")));
}

TEST(DrawnStateCommandLine, StateAndVariationOptions)
{
    const struct {
        std::vector<std::string> args;
        bool ok;
        int state = -1;
        std::string variation, message;
    } cases[] = {
        {{"a.prt", "--export-image", "a.png", "--state", "100"}, true, 100, "", ""},
        {{"a.prt", "--export-image", "a.png", "--state", "0", "--variation", "Radial"},
         true,
         0,
         "Radial",
         ""},
        {{"a.prt", "--record", "a.mp4", "--variation", "Radial"}, true, -1, "Radial", ""},
        {{"a.prt", "--export-image", "a.png", "--state", "101"}, false, -1, "", "0 to 100"},
        {{"a.prt", "--export-image", "a.png", "--state", "5%"}, false, -1, "", "0 to 100"},
        {{"a.prt", "--export-image", "a.png", "--variation"}, false, -1, "", "--variation needs"},
        {{"a.prt", "--state", "50"}, false, -1, "", "go with --export-image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CommandLine cl;
        std::string error;
        ASSERT_EQ(CommandLine::Parse(c.args, cl, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(cl.state.value_or(-1), c.state);
        EXPECT_EQ(cl.variation, c.variation);
        EXPECT_TRUE(cl.runCommand) << "the module computes the state";
    }
}
