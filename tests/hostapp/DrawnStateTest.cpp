// What the view draws is what goes out: STEP and glTF exports during the module's run, of a work
// view and of the model, read back at the drawn placements; the command line's --state and
// --variation, which drive the module's dialog.
#include "AppTestSupport.h"

#include "host/app/CadActions.h"
#include "host/app/CommandLine.h"
#include "host/app/Film.h"
#include "host/app/Framing.h"
#include "host/app/HeadlessOutput.h"
#include "host/app/ImageExport.h"
#include "host/app/ModuleDriver.h"
#include "host/app/ViewProjection.h"
#include "host/cad/CadImport.h"
#include "host/core/DrawnState.h"

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <map>

using namespace ostrana;
using apptest::AppTest;

namespace {

// Checks that exported files, pictures and film frames agree with what the view shows at the same
// moment. The fixture opens a copy of a sample and starts the module's command; a test then holds
// the run at a percentage, or shows a work view, and calls an export from inside that callback.
// The state captured there is the reference: exported files are read back into a fresh drawing and
// compared by body name, while pictures are checked through the projected points and their blank
// borders. The command-line options that select such a state are tested separately, without a
// window.
const std::string ModulePath = std::string(SPLINTA_LIB_DIR) + "/Splinta.so";
const std::string ExplodedSample = std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox-exploded.prt";

// Leaves each test with the sample open and the module's command already started. A fatal failure
// in SetUp makes GoogleTest skip the test body, so the tests need not check that the module and
// the drawing were loaded.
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
        // Serials that no longer resolve, and entities that are not bodies with a mesh, are
        // dropped. Two bodies of one name would leave a single entry, so a caller has to compare
        // the map's size with the number of bodies.
        std::map<std::string, Mat4> out;
        for (const auto& [serial, m] : state.placements)
            if (const Entity* e = Window().GetHost().GetDrawing().FindSerial(serial);
                e && e->type == type::Body && e->mesh)
                out[e->name] = m;
        return out;
    }
    // ByName is const and needs a const way to the window. Declaring this overload hides the
    // base's Window functions, and the using-declaration brings them back; without it Window(320,
    // 240) would not compile.
    HostWindow& Window() const { return *m_window; }
    using AppTest::Window;
};

// Reads an exported file into a new drawing, so nothing of the open one can leak into the result.
// A failed read is recorded and yields a map without bodies, which the caller's size check then
// stops at.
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

// Compares the upper three rows entry by entry, rotation and translation on one scale. For equal
// rotations and translations of (10, 0, 0) and (10, 4, 1) the result is 4.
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
        // The export has to run inside this call: the run is held, or the work view shown, only
        // for the length of the callback.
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
             // The first name is the layout, the second the view in it. The null check catches a
             // name that was not found, and ShowModel afterwards keeps the work view from leaking
             // into the next case.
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
        // A fatal assertion inside a lambda leaves only that lambda. If a case fails before it
        // exports, these start values remain and the assertions after the call stop the test.
        std::string stepError = "not exported", gltfError = "not exported";
        bool step = false, gltf = false;
        c.show([&] {
            // Captured in the same callback as both exports, so the reference and the two files
            // describe one moment. The shown work view is null for the held run and for the model.
            drawn = ByName(CaptureDrawnState(host, view.ShownWorkView()));
            step = Window().Cad().ExportFile(File("out.step"), &stepError);
            gltf = Window().Cad().ExportFile(File("out.glb"), &gltfError);
        });
        ASSERT_TRUE(step) << stepError;
        ASSERT_TRUE(gltf) << gltfError;
        size_t bodies = 0;
        for (const auto& [serial, e] : host.GetDrawing().Entities())
            bodies += e.type == type::Body;
        // Equality also proves that the names are distinct, which the comparisons by name below
        // depend on.
        ASSERT_EQ(drawn.size(), bodies) << "every body of the gearbox, each by its own name";
        size_t moved = 0;
        // Counts bodies with a matrix entry more than 1 away from the drawing's own placement, far
        // above rounding. The model case must count none, the other two at least one.
        for (const auto& [name, m] : drawn)
            for (const auto& [serial, e] : host.GetDrawing().Entities())
                if (e.name == name && Largest(e.placement, m) > 1)
                    ++moved;
        EXPECT_EQ(moved > 0, c.moved) << moved << " bodies away from the drawing's placements";

        for (const char* file : {"out.step", "out.glb"}) {
            SCOPED_TRACE(file);
            const std::map<std::string, Mat4> back = Imported(File(file));
            // Equal sizes together with each drawn name being found mean that the two sets of
            // names are the same, with no extra body in the file.
            ASSERT_EQ(back.size(), drawn.size());
            for (const auto& [name, m] : drawn) {
                ASSERT_TRUE(back.count(name)) << name;
                // The bound is a million times smaller than the displacement that counts as moved,
                // so a file holding the drawing's placements fails in the two displaced cases.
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
    // The picture full.png is the reference. Each of the others changes one thing against it: the
    // percentage, the variation, how lines are layered or how wide they are.
    const struct {
        const char* file;
        std::vector<std::string> args;
    } cases[] = {
        {"rest.png", {"--state", "0"}},
        {"full.png", {"--state", "100"}},
        {"radial.png", {"--state", "100", "--variation", "Radial"}},
        {"front.png", {"--state", "100", "--lines", "front"}},
        {"thin.png", {"--state", "100", "--line-width", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Size and view direction are the same in all cases, so a difference between two pictures
        // comes from the case's own arguments.
        std::vector<std::string> args{"--export-image", File(c.file), "--size", "160x120", "--view", "iso"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine cl;
        std::string error;
        ASSERT_TRUE(CommandLine::Parse(args, cl, &error)) << error;
        EXPECT_EQ(ExportImageHeadless(Window(), cl), 0);
        EXPECT_FALSE(Window().GetHost().InDynamicLoop());
        // QImage is null, with size 0 by 0, when the file is absent or unreadable, so the size
        // check below covers that as well.
        pictures[c.file] = QImage(QString::fromStdString(File(c.file)));
        ASSERT_EQ(pictures[c.file].size(), QSize(160, 120));
    }
    EXPECT_NE(pictures["rest.png"], pictures["full.png"]);
    EXPECT_NE(pictures["full.png"], pictures["front.png"]) << "lines in front of the parts they pass behind";
    EXPECT_NE(pictures["full.png"], pictures["thin.png"]);
    EXPECT_NE(pictures["full.png"], pictures["radial.png"]);
    EXPECT_FALSE(Window().IsModified());

    // A variation the drawing does not have is refused with the names it has.
    CommandLine cl;
    std::string error;
    // The parser accepts any variation name, since it does not know the drawing. The refusal comes
    // from the export itself, as exit code 4 with a message on stderr.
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
        // Stands for an option that was not given. It lies outside 0 to 100, so a missing --state
        // stays distinct from --state 0.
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
        {{"a.prt", "--record", "a.mp4", "--state", "60", "--seconds", "2.5"}, true, 60, "", ""},
        {{"a.prt", "--record", "a.mp4", "--seconds", "0"}, false, -1, "", "--seconds needs"},
        {{"a.prt", "--record", "a.mp4", "--orbit", "quarter"}, false, -1, "", "--orbit needs"},
        {{"a.prt", "--export-image", "a.png", "--background", "pink"},
         false,
         -1,
         "",
         "white, transparent or gradient"},
        {{"a.prt", "--export-image", "a.png", "--line-width", "9"}, false, -1, "", "1 to 8"},
        {{"a.prt", "--export-image", "a.png", "--lines", "above"}, false, -1, "", "front or hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CommandLine cl;
        std::string error;
        ASSERT_EQ(CommandLine::Parse(c.args, cl, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            // After a refused parse only the message matters; the fields of the command line are
            // not looked at.
            continue;
        }
        EXPECT_EQ(cl.state.value_or(-1), c.state);
        EXPECT_EQ(cl.variation, c.variation);
        EXPECT_TRUE(cl.runCommand) << "the module computes the state";
    }
}

namespace {

// Every point inside the picture of that size seen from the camera, at least `margin` pixels
// from each side; the smallest distance found.
double Inside(const std::vector<Vec3>& points, const Camera& camera, QSize size)
{
    const ViewProjection p(camera, size.width(), size.height());
    // An empty list of points returns this huge value and would pass any margin, so a caller has
    // to know that there are points.
    double least = 1e300;
    for (const Vec3& q : points) {
        double x, y, depth;
        if (!p.Project(q, x, y, depth))
            return -1;
        // The point's distances to the four sides join the running minimum. In a 400 by 200
        // picture a point at (30, 180) is 30, 180, 370 and 20 pixels from them, so it counts as
        // 20. A point that cannot be projected ends the search with -1, which fails any margin.
        least = std::min({least, x, y, size.width() - x, size.height() - y});
    }
    return least;
}

// Rows and columns along the picture's border that hold anything but the background.
bool BorderIsBlank(const QImage& picture, int band)
{
    // The corner pixel is taken as the background, so the check needs a background of one colour.
    // With band 5 a 120 by 90 picture is compared where x is below 5 or from 115, or y is below 5
    // or from 85.
    const QRgb blank = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((x < band || y < band || x >= picture.width() - band || y >= picture.height() - band) &&
                picture.pixel(x, y) != blank)
                return false;
    return true;
}

} // namespace

TEST_F(DrawnStateTest, APictureFramesWhatIsDrawnWithAMargin)
{
    Host& host = Window().GetHost();
    DrawingView& view = Window().View();
    // The view's camera is left far off, so that only the framing can bring the bodies in.
    host.GetDrawing().GetCamera().height = 30;
    const struct {
        const char* what;
        bool workView;
        QSize size;
    } cases[] = {
        {"the state at 100 %, wide", false, {400, 200}},
        {"the state at 100 %, tall", false, {200, 400}},
        {"the work view", true, {320, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vec3> drawn;
        Camera used;
        bool written = false;
        std::string error;
        // Collects the drawn points, the picture and the fitted camera while the state is shown;
        // afterwards the view no longer shows what the picture holds.
        const auto exportNow = [&] {
            drawn = DrawnPoints(host, view.ShownWorkView());
            ImageExportOptions options(c.size);
            options.fit = true;
            // Fitting chooses a camera other than the view's, and the points can only be checked
            // against that one. The pointer refers to a local that outlives the export.
            options.cameraUsed = &used;
            written = ExportImage(host, view, File("framed.png"), options, &error);
        };
        if (c.workView) {
            view.ShowWorkView("Explosion", "Explosion-View-1");
            exportNow();
            view.ShowModel();
        } else {
            ASSERT_TRUE(HoldRunAt(host, 100, exportNow, &error, &Window())) << error;
        }
        ASSERT_TRUE(written) << error;
        ASSERT_FALSE(drawn.empty());
        // A twelfth of the shorter side: about 16.7 pixels for 400 by 200 and 20 for 320 by 240.
        // The factors 0.99 for points and 0.9 for pixels leave room for rounding and for the width
        // of drawn lines.
        const double margin = std::min(c.size.width(), c.size.height()) / 12.0;
        EXPECT_GE(Inside(drawn, used, c.size), margin * 0.99) << "every body inside, a margin left";
        const QImage picture(QString::fromStdString(File("framed.png")));
        ASSERT_EQ(picture.size(), c.size);
        EXPECT_TRUE(BorderIsBlank(picture, static_cast<int>(margin * 0.9)));
    }
}

TEST_F(DrawnStateTest, EveryFrameOfAFilmKeepsEveryBodyInside)
{
    // The film's frames: their states and cameras, checked point by point; and the pictures of a
    // PNG sequence, whose borders stay blank.
    const struct {
        const char* what;
        double orbit;
        bool assemble;
        QSize size;
    } cases[] = {
        {"still camera", 0, false, {160, 90}},
        {"half a turn, and back to the assembly", 180, true, {90, 160}},
    };
    RunTrack track;
    std::string error;
    // The module runs once here and both films are planned from the recorded states. There are 101
    // of them because 0 % and 100 % both count.
    ASSERT_TRUE(TrackRun(Window(), 100, track, &error)) << error;
    ASSERT_EQ(track.states.size(), 101u);
    EXPECT_FALSE(Window().GetHost().InDynamicLoop());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilmOptions options;
        options.size = c.size;
        options.framesPerSecond = 10;
        options.seconds = 2;
        options.orbitDegrees = c.orbit;
        options.assemble = c.assemble;
        // The plan receives the points of the whole track, so its cameras can allow for bodies
        // that only later move outwards.
        const auto plan =
            PlanFilm(options, Window().GetHost().GetDrawing().GetCamera(), TrackPoints(Window(), track));
        // Two seconds at 10 frames per second make 20 steps of travel, and a plan has to hold more
        // frames than that.
        ASSERT_GT(plan.size(), 20u);
        EXPECT_EQ(plan.front().percent, 0);
        EXPECT_EQ(plan.back().percent, c.assemble ? 0.0 : 100.0) << "ends assembled or exploded";
        // A film that returns to the assembly ends at 0 %, so its last frame does not show that it
        // was ever fully exploded. The highest percentage does.
        double maximum = 0;
        const double margin = std::min(c.size.width(), c.size.height()) / 12.0;
        for (size_t i = 0; i < plan.size(); ++i) {
            maximum = std::max(maximum, plan[i].percent);
            const DrawnState state = track.At(plan[i].percent);
            // Passing the state explicitly takes the points from the recorded track, with the
            // module's run already over.
            EXPECT_GE(Inside(DrawnPoints(Window().GetHost(), nullptr, &state), plan[i].camera, c.size),
                      margin * 0.99)
                << "frame " << i << " at " << plan[i].percent << " %";
        }
        EXPECT_EQ(maximum, 100);
    }

    CommandLine cl;
    ASSERT_TRUE(CommandLine::Parse(
        {"--record", File("film.png"), "--size", "120x90", "--fps", "8", "--seconds", "1", "--orbit", "90"},
        cl, &error));
    ASSERT_EQ(RecordHeadless(Window(), cl), 0);
    int frames = 0;
    // Frames are numbered from 1 without gaps, and the first name that does not load ends the
    // count. A gap would therefore show up as too few frames.
    for (;; ++frames) {
        char name[32];
        std::snprintf(name, sizeof name, "film-%04d.png", frames + 1);
        const QImage frame(QString::fromStdString(File(name)));
        if (frame.isNull())
            break;
        // The margin here is 90 / 12 = 7.5 pixels, so a band of 5 leaves 2.5 for line width and
        // rounding.
        EXPECT_TRUE(BorderIsBlank(frame, 5)) << name;
    }
    // One second at 8 frames per second is 8 steps and so 9 frames with both ends. The film rests
    // for 4 frames before the travel and 8 after it, 21 in all.
    EXPECT_EQ(frames, 4 + 9 + 8) << "held, travelled, held";
}
