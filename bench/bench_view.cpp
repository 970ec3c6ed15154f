// The desktop host's 3D view on the grid of bodies (boxes and cylinders sharing two meshes, a line
// on every tenth), drawn with OpenGL in a real window:
// - a frame while orbiting (every entity placed, coloured and instanced from its shared mesh, edges
//   in a second pass) against the floor of this machine's GL: the same triangles and lines, placed
//   once, drawn from one buffer each with no per-entity work, into the same frame buffer;
// - the frame while the camera moves (no mesh edges until it rests);
// - a hover that changes the preselection, and the pick after it;
// - frames per second of the whole paint path while orbiting (frame and composition into the window);
// - the dynamic loop run as the module runs it, every body drawn through the gate at each step:
//   playing (its steps per second) and paused (the share of a core it takes).
// Without a display it runs itself again under xvfb-run (Mesa's software GL there).
#include "BenchTable.h"
#include "host/app/DrawingView.h"
#include "host/app/GlRenderer.h"
#include "host/app/HostWindow.h"
#include "host/app/MeshDisplay.h"
#include "host/core/SampleAssembly.h"
#include "host/core/gate/Blocks.h"
#include "host/core/gate/Gate.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace ostrana;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Scene {
    explicit Scene(size_t bodies) : window(std::filesystem::temp_directory_path().string())
    {
        window.SetQuiet(true);
        window.GetHost().AdoptDrawing(SampleAssembly::Grid(bodies));
        window.View().setFixedSize(kWidth, kHeight);
        window.show();
        for (int i = 0; i < 50 && !window.View().Rendered().LastStats().entities; ++i)
            QApplication::processEvents();
        window.View().FitAll();
        window.View().Rendered();
        surface = window.View().findChild<QOpenGLWidget*>();
        for (uint32_t h : window.GetHost().GetDrawing().Handles())
            if (window.GetHost().GetDrawing().Find(h)->type == type::Body)
                bodies_.push_back(h);
    }
    QOpenGLFunctions_3_3_Core* Gl()
    {
        surface->makeCurrent();
        return QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_3_Core>();
    }
    HostWindow window;
    QOpenGLWidget* surface = nullptr;
    std::vector<uint32_t> bodies_;
};

// Made on first use, gone before the application object.
std::map<size_t, std::unique_ptr<Scene>> g_scenes;

Scene& SceneOf(size_t bodies)
{
    auto& s = g_scenes[bodies];
    if (!s)
        s = std::make_unique<Scene>(bodies);
    return *s;
}

bool NeedsGl(benchmark::State& state, Scene& s)
{
    if (s.window.View().UsesOpenGl() && s.surface)
        return true;
    state.SkipWithError("the view has no OpenGL here");
    return false;
}

// moving: the frames the view draws while the user turns the camera (lighter: no mesh edges).
void ViewFrames(benchmark::State& state, DisplayMode mode, bool moving = false)
{
    Scene& s = SceneOf(static_cast<size_t>(state.range(0)));
    if (!NeedsGl(state, s))
        return;
    DrawingView& view = s.window.View();
    Camera& camera = s.window.GetHost().GetDrawing().GetCamera();
    const DisplayMode before = view.GetDisplayMode();
    view.SetDisplayMode(mode);
    auto* gl = s.Gl();
    for (auto _ : state) {
        OrbitCamera(camera, 0.01, 0.0);
        if (moving)
            view.CameraMoved();
        else
            view.Invalidate();
        view.Rendered();
        gl->glFinish(); // the frame is drawn, not only queued
    }
    view.CameraRested();
    view.SetDisplayMode(before);
}

void BM_ViewFrame(benchmark::State& state)
{
    ViewFrames(state, DisplayMode::ShadedWithEdges);
    benchtable::Describe(state,
                         benchtable::Row("view frame orbiting the grid (OpenGL)", state.range(0))
                             .Reference("BM_OneBuffer/" + std::to_string(state.range(0)) + "/real_time")
                             .AtMost(2));
}

// Without the edge pass: what the lines cost this GL.
void BM_ViewFrameShaded(benchmark::State& state)
{
    ViewFrames(state, DisplayMode::Shaded);
    benchtable::Describe(
        state, benchtable::Row("view frame orbiting the grid, faces only (OpenGL)", state.range(0)));
}

// The frame the view draws while the camera moves (shaded with edges, which wait for the rest).
void BM_ViewFrameMoving(benchmark::State& state)
{
    ViewFrames(state, DisplayMode::ShadedWithEdges, true);
    benchtable::Describe(
        state, benchtable::Row("view frame while the camera moves, edges at rest (OpenGL)", state.range(0)));
}

// The same triangles and lines the view draws, placed once on the CPU (relative to the camera's
// target, which an orbit keeps), one buffer each, the same lighting, two draw calls a frame.
class OneBuffer {
public:
    explicit OneBuffer(Scene& s) : m_surface(s.surface), m_gl(s.Gl())
    {
        const Host& host = s.window.GetHost();
        m_origin = host.GetDrawing().GetCamera().target;
        std::vector<float> faces, lines;
        auto put = [&](std::vector<float>& out, const Vec3& p) {
            out.push_back(float(p.x - m_origin.x));
            out.push_back(float(p.y - m_origin.y));
            out.push_back(float(p.z - m_origin.z));
        };
        std::map<const Mesh*, MeshDisplay> displays;
        for (const auto& [serial, e] : host.GetDrawing().Entities()) {
            const Mat4& m = e.placement;
            if (e.type == type::Body && e.mesh) {
                auto it = displays.find(e.mesh.get());
                if (it == displays.end())
                    it = displays.emplace(e.mesh.get(), MeshDisplay::Of(*e.mesh)).first;
                const MeshDisplay& d = it->second;
                for (size_t t = 0; t < e.mesh->triangles.size(); ++t)
                    for (int k = 0; k < 3; ++k) {
                        put(faces, m.Apply(e.mesh->vertices[e.mesh->triangles[t][k]]));
                        const Vec3& n = d.normals[t][k];
                        faces.push_back(float(m.m[0][0] * n.x + m.m[0][1] * n.y + m.m[0][2] * n.z));
                        faces.push_back(float(m.m[1][0] * n.x + m.m[1][1] * n.y + m.m[1][2] * n.z));
                        faces.push_back(float(m.m[2][0] * n.x + m.m[2][1] * n.y + m.m[2][2] * n.z));
                    }
                for (const auto& [a, b] : d.edges) {
                    put(lines, m.Apply(e.mesh->vertices[a]));
                    put(lines, m.Apply(e.mesh->vertices[b]));
                }
            } else if (e.type == type::Line && e.points.size() >= 2) {
                put(lines, m.Apply(e.points[0]));
                put(lines, m.Apply(e.points[1]));
            }
        }
        m_faceVertices = int(faces.size() / 6);
        m_lineVertices = int(lines.size() / 3);
        const char* vertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 clip;
out vec3 n;
void main() { gl_Position = clip * vec4(position, 1.0); n = normal; }
)";
        const char* fragment = R"(#version 330 core
in vec3 n;
uniform vec3 key;
uniform vec3 fill;
uniform vec3 forward;
uniform int edges;
out vec4 colour;
void main()
{
    if (edges == 1) { colour = vec4(0.3, 0.3, 0.3, 1.0); return; }
    vec3 m = normalize(n);
    float l = min(1.0, 0.22 + 0.5 * abs(dot(m, key)) + 0.25 * abs(dot(m, fill)) + 0.12 * abs(dot(m, forward)));
    colour = vec4(vec3(0.8) * l, 1.0);
}
)";
        m_program = m_gl->glCreateProgram();
        for (auto [kind, source] :
             {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
            unsigned shader = m_gl->glCreateShader(kind);
            m_gl->glShaderSource(shader, 1, &source, nullptr);
            m_gl->glCompileShader(shader);
            m_gl->glAttachShader(m_program, shader);
        }
        m_gl->glLinkProgram(m_program);
        GLint linked = 0;
        m_gl->glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        m_linked = linked == GL_TRUE;
        m_gl->glGenQueries(1, &m_query);
        m_gl->glGenVertexArrays(2, m_vao);
        m_gl->glGenBuffers(2, m_buffer);
        m_gl->glBindVertexArray(m_vao[0]);
        m_gl->glBindBuffer(GL_ARRAY_BUFFER, m_buffer[0]);
        m_gl->glBufferData(GL_ARRAY_BUFFER, faces.size() * 4, faces.data(), GL_STATIC_DRAW);
        m_gl->glEnableVertexAttribArray(0);
        m_gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        m_gl->glEnableVertexAttribArray(1);
        m_gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        m_gl->glBindVertexArray(m_vao[1]);
        m_gl->glBindBuffer(GL_ARRAY_BUFFER, m_buffer[1]);
        m_gl->glBufferData(GL_ARRAY_BUFFER, lines.size() * 4, lines.data(), GL_STATIC_DRAW);
        m_gl->glEnableVertexAttribArray(0);
        m_gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        m_gl->glBindVertexArray(0);
    }

    // The samples the frame's triangles and lines wrote (0: it drew nothing).
    GLuint Frame(const Camera& camera, int width, int height, double near, double far)
    {
        // Other contexts (the window's composition, the view's) may have been made current since.
        m_surface->makeCurrent();
        const unsigned framebuffer = m_surface->defaultFramebufferObject();
        ViewProjection p(camera, width, height);
        float clip[16];
        GlClipMatrix(p, width, height, near, far, clip);
        // The buffers hold points relative to the origin, the matrix wants them relative to the eye.
        const Vec3 shift = m_origin - p.Eye();
        for (int r = 0; r < 4; ++r)
            clip[12 + r] += float(clip[0 + r] * shift.x + clip[4 + r] * shift.y + clip[8 + r] * shift.z);
        auto& gl = *m_gl;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glViewport(0, 0, width, height);
        gl.glClearColor(0.2f, 0.25f, 0.3f, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glUseProgram(m_program);
        gl.glUniformMatrix4fv(gl.glGetUniformLocation(m_program, "clip"), 1, GL_FALSE, clip);
        float key[3] = {0.5f, 0.6f, 0.6f}, fill[3] = {0.8f, -0.2f, 0.5f}, forward[3] = {0, 0, 1};
        gl.glUniform3fv(gl.glGetUniformLocation(m_program, "key"), 1, key);
        gl.glUniform3fv(gl.glGetUniformLocation(m_program, "fill"), 1, fill);
        gl.glUniform3fv(gl.glGetUniformLocation(m_program, "forward"), 1, forward);
        gl.glBeginQuery(GL_SAMPLES_PASSED, m_query);
        gl.glEnable(GL_POLYGON_OFFSET_FILL);
        gl.glPolygonOffset(1, 2);
        gl.glUniform1i(gl.glGetUniformLocation(m_program, "edges"), 0);
        gl.glBindVertexArray(m_vao[0]);
        gl.glDrawArrays(GL_TRIANGLES, 0, m_faceVertices);
        gl.glDisable(GL_POLYGON_OFFSET_FILL);
        gl.glUniform1i(gl.glGetUniformLocation(m_program, "edges"), 1);
        gl.glBindVertexArray(m_vao[1]);
        gl.glDrawArrays(GL_LINES, 0, m_lineVertices);
        gl.glEndQuery(GL_SAMPLES_PASSED);
        gl.glBindVertexArray(0);
        GLuint samples = 0;
        gl.glGetQueryObjectuiv(m_query, GL_QUERY_RESULT, &samples); // waits for the frame
        return samples;
    }
    int Triangles() const { return m_faceVertices / 3; }
    bool Linked() const { return m_linked; }

private:
    QOpenGLWidget* m_surface;
    QOpenGLFunctions_3_3_Core* m_gl;
    bool m_linked = false;
    unsigned m_query = 0;
    Vec3 m_origin;
    unsigned m_program = 0, m_vao[2] = {}, m_buffer[2] = {};
    int m_faceVertices = 0, m_lineVertices = 0;
};

void BM_OneBuffer(benchmark::State& state)
{
    Scene& s = SceneOf(static_cast<size_t>(state.range(0)));
    if (!NeedsGl(state, s))
        return;
    static std::map<long, std::unique_ptr<OneBuffer>> references;
    auto& reference = references[state.range(0)];
    if (!reference)
        reference = std::make_unique<OneBuffer>(s);
    const Renderer::Stats& drawn = s.window.View().Rendered().LastStats();
    if (reference->Triangles() != drawn.triangles) {
        state.SkipWithError("the reference does not draw the view's triangles");
        return;
    }
    if (!reference->Linked()) {
        state.SkipWithError("the reference's shaders do not link");
        return;
    }
    Camera& camera = s.window.GetHost().GetDrawing().GetCamera();
    // Depth range of the grid seen from the camera: the view's own planes are about as tight.
    const double reach = camera.height * 4;
    // A frame that wrote fewer samples than the view's pixels drew little or nothing of the grid,
    // which the fit fills across: its time would not be the floor's.
    const GLuint enough = GLuint(kWidth) * kHeight / 8;
    GLuint fewest = std::numeric_limits<GLuint>::max();
    for (auto _ : state) {
        OrbitCamera(camera, 0.01, 0.0);
        const double distance = (camera.target - camera.eye).Length();
        fewest = std::min(fewest, reference->Frame(camera, kWidth, kHeight,
                                                   camera.projection == 1
                                                       ? std::max(distance - reach, distance * 1e-3)
                                                       : distance - reach,
                                                   distance + reach));
    }
    state.counters["fewest samples"] = double(fewest);
    if (fewest < enough)
        state.SkipWithError("a frame of the reference drew (almost) nothing");
    s.window.View().Invalidate(); // the surface shows the reference's picture now
    benchtable::Describe(state,
                         benchtable::Row("same triangles from one buffer (OpenGL floor)", state.range(0)));
}

void BM_ViewPaint(benchmark::State& state)
{
    Scene& s = SceneOf(static_cast<size_t>(state.range(0)));
    if (!NeedsGl(state, s))
        return;
    Camera& camera = s.window.GetHost().GetDrawing().GetCamera();
    // As the view's drag does it: the camera moves, and the frame waits with the edges for its rest.
    for (auto _ : state) {
        OrbitCamera(camera, 0.01, 0.0);
        s.window.View().CameraMoved();
        s.window.View().PaintNow();
        s.Gl()->glFinish();
    }
    s.window.View().CameraRested();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    benchtable::Describe(state, benchtable::Row("view frames per second orbiting (OpenGL)", state.range(0))
                                    .Figure("frames/s")
                                    .AtLeast(20));
}

// A hover that moves the preselection from one body to another, and the pick that follows it (the
// next mouse move asks what is under the cursor).
void BM_Hover(benchmark::State& state)
{
    Scene& s = SceneOf(static_cast<size_t>(state.range(0)));
    if (!NeedsGl(state, s))
        return;
    DrawingView& view = s.window.View();
    // A body near the centre (a marked line is drawn wider, which moves what picks it).
    view.Invalidate();
    QPoint centre(kWidth / 2, kHeight / 2);
    uint32_t under = 0;
    for (int dx = 0; dx < 40 && !under; ++dx) {
        centre = QPoint(kWidth / 2 + dx, kHeight / 2);
        const uint32_t h = view.EntityAt(centre, 0);
        if (h && s.window.GetHost().GetDrawing().Find(h)->type == type::Body)
            under = h;
    }
    if (!under || s.bodies_.size() < 2) {
        state.SkipWithError("no body near the centre of the view");
        return;
    }
    const uint32_t other = s.bodies_[0] == under ? s.bodies_[1] : s.bodies_[0];
    auto* gl = s.Gl();
    bool flip = false;
    const auto& renderer = dynamic_cast<const GlRenderer&>(view.Rendered());
    const int passes = renderer.IdPasses();
    for (auto _ : state) {
        view.SetPreselection((flip = !flip) ? under : other);
        view.Rendered();
        if (view.EntityAt(centre, 0) != under) {
            state.SkipWithError("the pick after the hover answers another entity");
            break;
        }
        gl->glFinish();
    }
    state.counters["ID passes"] =
        benchmark::Counter(renderer.IdPasses() - passes, benchmark::Counter::kAvgIterations);
    view.SetPreselection(0);
    benchtable::Describe(state, benchtable::Row("hover: a new preselection and a pick", state.range(0)));
}

// The dynamic loop as the module runs it: every body drawn at each step, moving or (paused) not.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t); // every thread, the GL's too
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The dynamic loop as the module runs it: every body drawn at each step, moving or (paused) not.
// Measured from the start of step kSettle (the run's first frames are behind it) to the last.
constexpr int kSettle = 6, kSteps = 36;
struct LoopRun {
    Host* host;
    const std::vector<uint32_t>* bodies;
    bool moving;
    int steps = 0;
    double cpu0 = 0, wall0 = 0, cpu = 0, wall = 0;
};

uint32_t LoopStep(uint32_t argument)
{
    auto& run = *AddressOf<LoopRun>(argument);
    ++run.steps;
    if (run.steps == kSettle) {
        run.cpu0 = CpuSeconds();
        run.wall0 = WallSeconds();
    }
    if (run.steps > kSteps) {
        run.cpu = CpuSeconds() - run.cpu0;
        run.wall = WallSeconds() - run.wall0;
        return CallbackStop;
    }
    uint8_t matrix[132] = {};
    for (int i = 0; i < 4; ++i)
        PutF64(matrix, (i * 4 + i) * 8, 1.0);
    PutF64(matrix, 12 * 8, run.moving ? run.steps % 100 : 50);
    uint8_t draw[12];
    Put32(draw, 4, AddressField(matrix));
    Put32(draw, 8, 3);
    for (uint32_t h : *run.bodies) {
        Put32(draw, 0, h);
        run.host->GetGate().Call(op::DrawEntityTransformed, draw);
    }
    return 0;
}

void RunLoop(benchmark::State& state, bool moving)
{
    Scene& s = SceneOf(static_cast<size_t>(state.range(0)));
    if (!NeedsGl(state, s))
        return;
    Host& host = s.window.GetHost();
    s.window.GetInteraction().SetStepRate(60); // as the desktop host runs
    uint8_t dynamic[8];
    Put32(dynamic, 0, AddressField(s.bodies_.data()));
    Put32(dynamic, 4, static_cast<uint32_t>(s.bodies_.size()));
    host.GetGate().Call(op::SetDynamicEntities, dynamic);
    double cpu = 0, wall = 0;
    int steps = 0;
    for (auto _ : state) {
        LoopRun run{&host, &s.bodies_, moving};
        uint8_t loop[12] = {};
        Put32(loop, 0, AddressField(reinterpret_cast<void*>(&LoopStep)));
        Put32(loop, 4, AddressField(&run));
        host.GetGate().Call(op::RunDynamicLoop, loop);
        cpu += run.cpu;
        wall += run.wall;
        steps += kSteps - kSettle + 1;
    }
    Put32(dynamic, 0, 0);
    Put32(dynamic, 4, 0);
    host.GetGate().Call(op::SetDynamicEntities, dynamic);
    state.counters["core share"] = cpu / wall;
    state.counters["steps/s"] = steps / wall;
    if (moving)
        benchtable::Describe(state, benchtable::Row("playing run, steps per second (paced)", state.range(0))
                                        .Figure("steps/s")
                                        .AtMost(60));
    else
        benchtable::Describe(
            state,
            benchtable::Row("paused run, share of a core", state.range(0)).Figure("core share").AtMost(0.05));
}

void BM_PlayingRun(benchmark::State& state)
{
    RunLoop(state, true);
}

void BM_PausedRun(benchmark::State& state)
{
    RunLoop(state, false);
}

BENCHMARK(BM_ViewFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewFrameMoving)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewFrameShaded)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneBuffer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hover)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewPaint)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayingRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PausedRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // OpenGL needs a display: without one, run again under a virtual X server.
    if (!std::getenv("DISPLAY") && !std::getenv("OSTRANA_BENCH_NO_XVFB")) {
        setenv("OSTRANA_BENCH_NO_XVFB", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"), const_cast<char*>("-screen 0 1600x1200x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("bench_view: xvfb-run");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1); // the view's OpenGL needs the display
    setenv("OSTRANA_RENDERER", "opengl", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scenes.clear();
    return 0;
}
