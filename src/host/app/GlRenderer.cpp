/*
 * Draws the host's scene through OpenGL 3.3 into a widget or into an image, and answers which
 * entity and depth lie under a pixel. Each frame runs in one order: EnsureReady makes the GL
 * objects, Build turns the scene into CPU lists and a clip matrix, Upload copies the lists to
 * buffers, Draw issues the passes, and DrawLabels paints text on top. Build also decides whether
 * the last ID buffer still holds; that buffer serves both the rims around marked bodies and the
 * picks. Drawn positions are relative to the eye. The GL steps need the surface's context to be
 * current.
 */
#include "host/app/GlRenderer.h"

#include "host/app/FlatShapes.h"
#include "host/app/SceneRenderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QOpenGLWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ostrana {

namespace {

// ProbeSamples clamps to this, so a GL that offers 16 samples is used with 4 and one that offers 2
// is used with 2.
constexpr int MaxSamples = 4;

// The one format for both the probe and the widget, so what ProbeSamples finds usable is what
// GlSurface later asks for.
QSurfaceFormat Format(int samples)
{
    QSurfaceFormat f;
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    // Not forward-compatible, so that lines of two pixels stay allowed.
    f.setOption(QSurfaceFormat::DeprecatedFunctions);
    f.setDepthBufferSize(24);
    f.setSamples(samples);
    return f;
}

// The multisampling this GL offers, up to what the view wants; -1 when there is no usable GL.
int ProbeSamples()
{
    QOpenGLContext context;
    context.setFormat(Format(0));
    if (!context.create())
        return -1;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return -1;
    // The context may come out with another version than requested, so the one actually got is
    // checked: 4.1 counts as 41 and passes, 3.2 counts as 32 and is refused.
    QSurfaceFormat got = context.format();
    if (got.majorVersion() * 10 + got.minorVersion() < 33)
        return -1;
    GLint samples = 0;
    context.functions()->glGetIntegerv(GL_MAX_SAMPLES, &samples);
    context.doneCurrent();
    return std::clamp<int>(samples, 0, MaxSamples);
}

// Worked out once, on the first call, and fixed for the process; a later change of the environment
// variable has no effect. -1 means no GL. "software" turns GL off without probing, "opengl" makes
// the probe run even on the offscreen platform, and any other value behaves as if unset.
int Samples()
{
    static const int samples = [] {
        const char* choice = std::getenv("OSTRANA_RENDERER");
        std::string c = choice ? choice : "";
        if (c == "software")
            return -1;
        if (c != "opengl" && QGuiApplication::platformName() == "offscreen")
            return -1;
        return ProbeSamples();
    }();
    return samples;
}

// Splits 0xRRGGBB into three floats from 0 to 1; 0xFF8000 gives 1.0, about 0.502 and 0.0. Bits
// above the lowest 24 are ignored.
void Channels(uint32_t rgb, float* out)
{
    out[0] = ((rgb >> 16) & 0xFF) / 255.0f;
    out[1] = ((rgb >> 8) & 0xFF) / 255.0f;
    out[2] = (rgb & 0xFF) / 255.0f;
}

// Narrows to float, so a world position must have the eye subtracted before it comes here; see
// Sink::Vertex for what would be lost otherwise.
void Store(const Vec3& v, float* out)
{
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

// Guards the depth range and the vertex lists: one NaN or infinity in any coordinate makes the
// shape or segment be left out.
bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The placement arrives per instance as three rows of four, and each dot product gives one
// eye-relative coordinate. Normals go through the three-by-three part alone, since a direction has
// no offset, and are brought to unit length in the fragment shader.
const char* const BodyVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 row0;
layout(location = 3) in vec4 row1;
layout(location = 4) in vec4 row2;
layout(location = 5) in vec4 colour;
layout(location = 6) in uint id;
uniform mat4 clip;
out vec3 n;
out vec4 c;
flat out uint vid;
void main()
{
    vec4 p = vec4(position, 1.0);
    gl_Position = clip * vec4(dot(row0, p), dot(row1, p), dot(row2, p), 1.0);
    n = vec3(dot(row0.xyz, normal), dot(row1.xyz, normal), dot(row2.xyz, normal));
    c = colour;
    vid = id;
}
)";

// Lit from both sides, as meshes promise no winding: a key light, a fill and a little facing.
const char* const BodyFragment = R"(#version 330 core
in vec3 n;
in vec4 c;
uniform vec3 key;
uniform vec3 fill;
uniform vec3 forward;
uniform int edges; // 0 faces, 1 edges over faces, 2 edges alone
out vec4 colour;
void main()
{
    if (edges == 1) {
        colour = vec4(clamp(c.rgb * (c.a > 0.5 ? 1.25 : 0.35), 0.0, 1.0), 1.0);
        return;
    }
    if (edges == 2) {
        colour = vec4(c.rgb, 1.0);
        return;
    }
    vec3 m = normalize(n);
    float l = min(1.0, 0.22 + 0.5 * abs(dot(m, key)) + 0.25 * abs(dot(m, fill)) + 0.12 * abs(dot(m, forward)));
    colour = vec4(c.rgb * l, 1.0);
}
)";

// Shared by bodies and lines, since both vertex shaders put out vid. It must be flat: an integer
// cannot be interpolated, and a value between two IDs would name a third entity.
const char* const IdFragment = R"(#version 330 core
flat in uint vid;
out uint id;
void main()
{
    id = vid;
}
)";

// Takes positions that already are relative to the eye, so unlike BodyVertex it applies no
// placement.
const char* const LineVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 colour;
layout(location = 2) in uint id;
uniform mat4 clip;
out vec4 c;
flat out uint vid;
void main()
{
    gl_Position = clip * vec4(position, 1.0);
    c = vec4(colour, 1.0);
    vid = id;
}
)";

const char* const LineFragment = R"(#version 330 core
in vec4 c;
out vec4 colour;
void main()
{
    colour = c;
}
)";

// One triangle over the whole target.
const char* const ScreenVertex = R"(#version 330 core
void main()
{
    vec2 p = vec2((gl_VertexID & 1) * 4.0 - 1.0, (gl_VertexID & 2) * 2.0 - 1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// gl_FragCoord counts from the bottom with pixel centres at .5, so the row is turned round. In a
// target 100 high with fromTop 0, the top row (99.5) becomes 1 and the bottom row (0.5) becomes
// 100. Through fromTop each tile of a larger picture continues the same gradient.
const char* const BackgroundFragment = R"(#version 330 core
uniform vec3 top;
uniform vec3 bottom;
uniform float fromTop;    // rows of the whole picture above the target's top row
uniform float height;     // of the target
uniform float fullHeight; // of the whole picture
out vec4 colour;
void main()
{
    float row = fromTop + height - gl_FragCoord.y + 0.5;
    colour = vec4(mix(top, bottom, clamp(row / fullHeight, 0.0, 1.0)), 1.0);
}
)";

// A pixel of a marked body is on its rim when a pixel up to two away shows something else.
const char* const RimFragment = R"(#version 330 core
uniform usampler2D ids;
uniform samplerBuffer rims;
uniform float ratio; // device pixels per pixel of the ID buffer
out vec4 colour;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy / ratio);
    ivec2 size = textureSize(ids, 0);
    uint id = texelFetch(ids, p, 0).r;
    if (id == 0u)
        discard;
    vec4 rim = texelFetch(rims, int(id) - 1);
    if (rim.a == 0.0)
        discard;
    for (int k = 1; k <= 2; ++k) {
        ivec2 around[4] = ivec2[4](ivec2(-k, 0), ivec2(k, 0), ivec2(0, -k), ivec2(0, k));
        for (int i = 0; i < 4; ++i) {
            ivec2 q = p + around[i];
            if (any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, size)))
                continue;
            if (texelFetch(ids, q, 0).r != id) {
                colour = vec4(rim.rgb, 1.0);
                return;
            }
        }
    }
    discard;
}
)";

} // namespace

// Builds the matrix from eye-relative positions to clip space, so no row holds the eye's position.
// Depth n lands on -1 and depth f on +1, which needs f > n. In perspective with n = 1 and f = 3, a
// point at depth 2 gets z = (4 * 2 - 6) / 2 = 1 and w = 2, so 0.5. DepthAt undoes exactly this and
// must change with it.
void GlClipMatrix(const ViewProjection& p, int width, int height, double n, double f, float out[16])
{
    // Rows of P * V, matching ViewProjection's pixels.
    const Vec3 forward = p.Forward();
    const double s = p.Scale(), D = p.TargetDepth();
    // Where the view's centre falls in the target, from -1 to 1. It is 0 for a whole picture
    // centred on its middle; for a tile 100 wide with the centre at pixel 25 it is -0.5. Y is
    // negated because pixels count downwards and clip space upwards.
    const double ox = 2 * p.CentreX() / width - 1, oy = 1 - 2 * p.CentreY() / height;
    Vec3 rows[4];
    double w[4];
    if (p.Perspective()) {
        // The later division by w, the depth, shrinks what is farther away. At the target's depth
        // D it cancels the factor D, leaving s pixels per unit; the offset is multiplied by the
        // depth so that it survives the division unchanged.
        rows[0] = p.Right() * (2 * s * D / width) + forward * ox;
        rows[1] = p.Up() * (2 * s * D / height) + forward * oy;
        rows[2] = forward * ((f + n) / (f - n));
        rows[3] = forward;
        w[0] = w[1] = w[3] = 0;
        w[2] = -2 * f * n / (f - n);
    } else {
        // Without perspective w stays 1, so the scale is the same at every depth and the centre's
        // offset is a plain constant.
        rows[0] = p.Right() * (2 * s / width);
        rows[1] = p.Up() * (2 * s / height);
        rows[2] = forward * (2 / (f - n));
        rows[3] = {};
        w[0] = ox;
        w[1] = oy;
        w[2] = -(f + n) / (f - n);
        w[3] = 1;
    }
    // GL reads matrices column by column: element r of column c goes to out[c * 4 + r]. Draw
    // therefore passes GL_FALSE for transposing.
    for (int r = 0; r < 4; ++r) {
        out[0 * 4 + r] = static_cast<float>(rows[r].x);
        out[1 * 4 + r] = static_cast<float>(rows[r].y);
        out[2 * 4 + r] = static_cast<float>(rows[r].z);
        out[3 * 4 + r] = static_cast<float>(w[r]);
    }
}

// The off-screen buffer of entity IDs with its own depth. Its size is in the view's pixels, not
// device pixels, so a mouse position indexes it directly. EnsureIdTarget makes and resizes it,
// Release deletes it.
struct GlRenderer::Target {
    unsigned framebuffer = 0, ids = 0, depth = 0;
    int width = 0, height = 0;
};

// Tells whether a usable GL was found. The first call may create a context for the probe, so the
// application object must exist by then.
bool GlRenderer::Available()
{
    return Samples() >= 0;
}

namespace {
// A widget that only lends its context and frame buffer: Qt makes the context current before
// paintGL, which hands straight on to the owner's callback.
class GlSurface : public QOpenGLWidget {
public:
    GlSurface(QWidget* parent, std::function<void()> paint) : QOpenGLWidget(parent), m_paint(std::move(paint))
    {
        setFormat(Format(std::max(Samples(), 0)));
        // Frames are drawn when the drawing changes, not at every paint: the picture must stay.
        setUpdateBehavior(QOpenGLWidget::PartialUpdate);
        // The view owning it takes the mouse, the wheel and the keys.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintGL() override { m_paint(); }

private:
    std::function<void()> m_paint;
};
} // namespace

// Makes no GL call, as the widget has no context before it is shown; EnsureReady does that work
// later. The parent owns the surface, so the destructor does not delete it.
GlRenderer::GlRenderer(QWidget* parent, std::function<void()> paint)
    : m_surface(new GlSurface(parent, std::move(paint))), m_samples(std::max(Samples(), 0))
{}

GlRenderer::~GlRenderer()
{
    // The surface is the view's child and outlives the renderer by a moment; its context must not
    // call back into a renderer that is gone.
    QObject::disconnect(m_contextGone);
    // When the context went first, Release has already run and cleared m_ready, and there is
    // nothing left to delete.
    if (m_ready && m_surface->isValid()) {
        m_surface->makeCurrent();
        Release();
        m_surface->doneCurrent();
    }
}

// Deletes all GL objects and returns to the state before EnsureReady, which can then build
// everything again in a new context. The context that made the objects must be current, since the
// same numbers may name other objects elsewhere.
void GlRenderer::Release()
{
    for (auto& [mesh, g] : m_meshes) {
        glDeleteVertexArrays(1, &g.faceVao);
        glDeleteVertexArrays(1, &g.edgeVao);
        unsigned buffers[] = {g.faceBuffer, g.edgeBuffer, g.instanceBuffer};
        glDeleteBuffers(3, buffers);
    }
    // The entries hold names of deleted buffers, so they must go too; Gpu then uploads each mesh
    // again when it is next drawn.
    m_meshes.clear();
    for (unsigned p :
         {m_bodyProgram, m_idBodyProgram, m_lineProgram, m_idLineProgram, m_backgroundProgram, m_rimProgram})
        glDeleteProgram(p);
    glDeleteVertexArrays(1, &m_lineVao);
    glDeleteVertexArrays(1, &m_emptyVao);
    glDeleteBuffers(1, &m_lineBuffer);
    glDeleteBuffers(1, &m_rimBuffer);
    glDeleteTextures(1, &m_rimTexture);
    if (m_ids) {
        glDeleteFramebuffers(1, &m_ids->framebuffer);
        glDeleteTextures(1, &m_ids->ids);
        glDeleteRenderbuffers(1, &m_ids->depth);
        m_ids.reset();
    }
    // The pixels belonged to the deleted buffer. With the key at 0, which IdKey never returns, the
    // next Build cannot take them for current.
    m_idsDrawn = m_idsRead = false;
    m_idsKey = 0;
    m_ready = false;
}

// Creates programs, buffers and vertex arrays on first use and leaves the context current when it
// does so. A surface without a context yet gives false and may be asked again; a failure sets
// m_failed, after which no further attempt is made. RenderToImage then falls back to the software
// renderer.
bool GlRenderer::EnsureReady()
{
    if (m_ready)
        return true;
    if (m_failed || !m_surface->isValid())
        return false;
    m_surface->makeCurrent();
    if (!initializeOpenGLFunctions()) {
        m_failed = true;
        return false;
    }
    // Compiles and links one program. An error sets m_failed but does not stop here, so every
    // shader that fails is reported in the same run; the flag is checked once at the end.
    auto compile = [&](const char* vertex, const char* fragment) -> unsigned {
        unsigned program = glCreateProgram();
        for (auto [kind, source] :
             {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
            unsigned shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok) {
                char log[1024] = {};
                glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
                std::fprintf(stderr, "ostrana-host: a shader of the 3D view does not compile: %s\n", log);
                m_failed = true;
            }
            glAttachShader(program, shader);
            // An attached shader is only marked for deletion and goes together with its program,
            // so Release needs to keep track of programs alone.
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        m_failed = m_failed || !linked;
        return program;
    };
    m_bodyProgram = compile(BodyVertex, BodyFragment);
    m_idBodyProgram = compile(BodyVertex, IdFragment);
    m_lineProgram = compile(LineVertexShader, LineFragment);
    m_idLineProgram = compile(LineVertexShader, IdFragment);
    m_backgroundProgram = compile(ScreenVertex, BackgroundFragment);
    m_rimProgram = compile(ScreenVertex, RimFragment);
    // The core profile draws nothing without a vertex array bound, even when, as with
    // ScreenVertex, the shader reads no attribute. This one stays empty for that purpose.
    glGenVertexArrays(1, &m_emptyVao);
    glGenVertexArrays(1, &m_lineVao);
    glGenBuffers(1, &m_lineBuffer);
    // The vertex array remembers the buffer and the layout, so Upload may refill m_lineBuffer at
    // any size without setting the attributes again. The offsets must follow LineVertex.
    glBindVertexArray(m_lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_lineBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<void*>(offsetof(LineVertex, colour)));
    glEnableVertexAttribArray(2);
    glVertexAttribIPointer(2, 1, GL_UNSIGNED_INT, sizeof(LineVertex),
                           reinterpret_cast<void*>(offsetof(LineVertex, id)));
    glBindVertexArray(0);
    glGenBuffers(1, &m_rimBuffer);
    glGenTextures(1, &m_rimTexture);
    if (m_failed)
        return false;
    m_ready = true;
    // The context goes with the widget's window (a reparented widget gets a new one).
    QObject::disconnect(m_contextGone);
    // The connection to a former context is dropped first, so Release is tied to just the current
    // one.
    m_contextGone =
        QObject::connect(m_surface->context(), &QOpenGLContext::aboutToBeDestroyed, m_surface, [this] {
            m_surface->makeCurrent();
            Release();
        });
    return true;
}

// Returns the GL copy of a mesh, made on first sight and found by the mesh's address afterwards,
// so many placements of one body share its buffers. It must run with the context current, because
// a new mesh is uploaded at once.
GlRenderer::GpuMesh& GlRenderer::Gpu(const MeshPtr& mesh)
{
    auto it = m_meshes.find(mesh.get());
    if (it != m_meshes.end())
        return it->second;
    GpuMesh& g = m_meshes[mesh.get()];
    g.mesh = mesh;
    const Mesh& m = *mesh;
    const MeshDisplay display = MeshDisplay::Of(m);
    // Vertices are not shared between triangles, because each corner has its own normal: three
    // corners of six floats make the 18 reserved per triangle.
    std::vector<float> faces;
    faces.reserve(m.triangles.size() * 18);
    for (size_t t = 0; t < m.triangles.size(); ++t) {
        const auto& tri = m.triangles[t];
        // A triangle with an index past the vertices is left out. The normals are still read by t,
        // the original number, so a skipped one does not shift those of the triangles after it.
        if (tri[0] >= m.vertices.size() || tri[1] >= m.vertices.size() || tri[2] >= m.vertices.size())
            continue;
        for (int k = 0; k < 3; ++k) {
            float v[6];
            Store(m.vertices[tri[k]], v);
            Store(display.normals[t][k], v + 3);
            faces.insert(faces.end(), v, v + 6);
        }
        ++g.triangles;
    }
    std::vector<float> edges;
    edges.reserve(display.edges.size() * 6);
    for (const auto& [a, b] : display.edges) {
        float v[6];
        Store(m.vertices[a], v);
        Store(m.vertices[b], v + 3);
        edges.insert(edges.end(), v, v + 6);
    }
    // A sphere around the mesh's extent, from which Build takes the depth range without visiting
    // vertices. A box of 3 by 4 by 12 has a diagonal of 13 and so a radius of 6.5.
    Vec3 lo, hi;
    m.Extent(lo, hi);
    g.centre = (lo + hi) * 0.5;
    g.radius = (hi - lo).Length() * 0.5;
    // Counts of vertices, not of faces or edges: a face vertex has six floats, an edge vertex
    // three, and each edge has two vertices. Build halves edgeVertices for its statistics.
    g.faceVertices = static_cast<int>(faces.size() / 6);
    g.edgeVertices = static_cast<int>(edges.size() / 3);
    glGenBuffers(1, &g.faceBuffer);
    glGenBuffers(1, &g.edgeBuffer);
    glGenBuffers(1, &g.instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, g.faceBuffer);
    glBufferData(GL_ARRAY_BUFFER, faces.size() * sizeof(float), faces.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, g.edgeBuffer);
    glBufferData(GL_ARRAY_BUFFER, edges.size() * sizeof(float), edges.data(), GL_STATIC_DRAW);
    // Describes the per-instance attributes to whichever vertex array is bound, so it is called
    // once for faces and once for edges. The divisor of 1 makes them advance per placed body
    // instead of per vertex. Locations 2 to 6 must match BodyVertex.
    auto instanced = [&] {
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
        for (int r = 0; r < 3; ++r) {
            glEnableVertexAttribArray(2 + r);
            glVertexAttribPointer(2 + r, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(offsetof(Instance, rows) + r * 4 * sizeof(float)));
            glVertexAttribDivisor(2 + r, 1);
        }
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(offsetof(Instance, colour)));
        glVertexAttribDivisor(5, 1);
        glEnableVertexAttribArray(6);
        glVertexAttribIPointer(6, 1, GL_UNSIGNED_INT, sizeof(Instance),
                               reinterpret_cast<void*>(offsetof(Instance, id)));
        glVertexAttribDivisor(6, 1);
    };
    glGenVertexArrays(1, &g.faceVao);
    glBindVertexArray(g.faceVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.faceBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    instanced();
    glGenVertexArrays(1, &g.edgeVao);
    glBindVertexArray(g.edgeVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.edgeBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), reinterpret_cast<void*>(0));
    // Edge vertices carry no normal. BodyFragment returns before it reads one when drawing edges,
    // so the attribute can stay off.
    glDisableVertexAttribArray(1);
    instanced();
    glBindVertexArray(0);
    return g;
}

// Fills the lists, matrix and depth range for one target, which is the rectangle at x, y of a
// picture of fullWidth by fullHeight; for the view both are the same. It draws nothing, but Gpu
// may upload new meshes, so the context must be current. Upload has to follow before Draw, or the
// buffers still hold the previous lists.
void GlRenderer::Build(const Host& host, int fullWidth, int fullHeight, int x, int y, int width, int height,
                       const WorkView* workView, bool forView)
{
    m_width = width;
    m_height = height;
    m_stats = {};
    m_lines.clear();
    m_wide.clear();
    m_dashes.clear();
    m_points.clear();
    m_labels.clear();
    m_handles.clear();
    m_rims.clear();
    m_anyRim = false;
    m_grabbed = QImage();
    // Only the placements are cleared; the uploaded meshes stay for the next frame.
    for (auto& [mesh, g] : m_meshes)
        g.instances.clear();
    const Camera camera = CameraFor(host, workView);
    m_projection = ViewProjection(camera, fullWidth, fullHeight).Tile(x, y);
    const ViewProjection& p = m_projection;
    const Vec3 eye = p.Eye(), forward = p.Forward();
    // The lights are tied to the camera, not the world, so a body is lit alike from wherever it is
    // seen.
    Store((forward * -1 + p.Up() * 0.6 + p.Right() * -0.35).Normalised(), m_key);
    Store((forward * -0.5 + p.Right() * 1.0 + p.Up() * -0.2).Normalised(), m_fill);
    Store(forward, m_forward);

    // The range starts inside out, so that a frame in which nothing calls reach can be told apart
    // below. Depths are measured from the eye along the view direction.
    double nearest = 1e300, farthest = -1e300;
    auto reach = [&](double depth, double radius) {
        if (!std::isfinite(depth) || !std::isfinite(radius))
            return;
        nearest = std::min(nearest, depth - radius);
        farthest = std::max(farthest, depth + radius);
    };
    // Receives the segments and labels of flat entities from DrawFlatEntity and files them in the
    // renderer's lists, stamped with the current id. The id must be set before each entity.
    struct Sink : ShapeSink {
        GlRenderer& r;
        const Vec3& eye;
        std::function<void(double, double)> reach;
        uint32_t id = 0;
        Sink(GlRenderer& renderer, const Vec3& e) : r(renderer), eye(e) {}
        LineVertex Vertex(const Vec3& p, uint32_t rgb) const
        {
            LineVertex v;
            // The eye is subtracted in double, before narrowing. Near 1,000,000 a float moves in
            // steps of 0.0625, so a detail of 0.01 would vanish; relative to a nearby eye it keeps
            // its digits.
            Store(p - eye, v.position);
            Channels(rgb, v.colour);
            v.id = id;
            return v;
        }
        void Segment(const Vec3& a, const Vec3& b, uint32_t rgb, int width) override
        {
            if (!Finite(a) || !Finite(b))
                return;
            // Two lists, because the line width is a GL state and not a vertex attribute: each
            // list is drawn in one call at its own width.
            auto& list = width > 1 ? r.m_wide : r.m_lines;
            list.push_back(Vertex(a, rgb));
            list.push_back(Vertex(b, rgb));
            reach((a - eye).Dot(r.m_projection.Forward()), 0);
            reach((b - eye).Dot(r.m_projection.Forward()), 0);
            ++r.m_stats.segments;
        }
        void Label(const Vec3& at, double dx, double dy, const std::string& text, uint32_t rgb,
                   bool pickable) override
        {
            if (!Finite(at))
                return;
            r.m_labels.push_back({at, dx, dy, text, rgb});
            // The text itself is not in the ID buffer; this point at its anchor is, so that a
            // label can be picked. Draw uses m_points in the ID pass alone.
            if (pickable)
                r.m_points.push_back(Vertex(at, rgb));
        }
    } sink(*this, eye);
    sink.reach = reach;

    const uint32_t preselection = m_preselection;
    // A picture leaves out the preselection. The member is zeroed while the entities are listed
    // and put back right after.
    if (!forView)
        m_preselection = 0;
    m_edges = BodyEdges(forView);
    ForEachShown(host, workView, [&](const Shown& shown) {
        const Entity& e = shown.entity;
        const Mat4& placement = shown.placement;
        const uint32_t rgb = shown.rgb;
        const std::optional<uint32_t>& mark = shown.mark;
        const bool body = shown.body;
        // Every shown entity gets an entry in both lists, even one that then draws nothing, so
        // they stay in step. The ID is the index plus one: the first entity has ID 1 and its rim
        // at texel 0, and ID 0 means that nothing is there.
        m_handles.push_back(e.handle);
        // The top byte says that there is a rim at all, so a black mark (0xFF000000) still differs
        // from no mark (0).
        m_rims.push_back(mark && body ? 0xFF000000u | *mark : 0u);
        m_anyRim = m_anyRim || (mark && body);
        const uint32_t id = static_cast<uint32_t>(m_handles.size());
        if (body) {
            if (!e.mesh)
                return;
            GpuMesh& g = Gpu(e.mesh);
            Instance in;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    in.rows[r * 4 + c] = static_cast<float>(placement.m[r][c]);
                // The eye is taken from the offset in double, for the same reason as in
                // Sink::Vertex; the rotation part needs no change. This is why the clip matrix has
                // the eye at the origin.
                double eyeAxis = r == 0 ? eye.x : r == 1 ? eye.y : eye.z;
                in.rows[r * 4 + 3] = static_cast<float>(placement.m[r][3] - eyeAxis);
            }
            Channels(rgb, in.colour);
            // Not an opacity but a flag for BodyFragment: the edges of a marked body are lightened
            // by 1.25, those of others darkened to 0.35.
            in.colour[3] = mark ? 1.0f : 0.0f;
            in.id = id;
            ++m_stats.entities; // drawn, though out where no view could show it
            if (!std::all_of(std::begin(in.rows), std::end(in.rows),
                             [](float f) { return std::isfinite(f); }))
                return;
            // Entities of the same mesh gather here and are drawn by one instanced call, each with
            // its own placement, colour and ID.
            g.instances.push_back(in);
            // The depth range the frame needs: the body's placed extent, roughly.
            Vec3 centre = placement.Apply(g.centre);
            reach((centre - eye).Dot(forward), g.radius);
            m_stats.triangles += g.triangles;
            if (m_edges)
                m_stats.edges += g.edgeVertices / 2;
        } else {
            sink.id = id;
            if (DrawFlatEntity(e, placement, p, width + height, rgb, mark.has_value(), sink))
                ++m_stats.entities;
        }
    });
    m_preselection = preselection;
    // Overlay lines, dashed on the screen: cut where the projected length passes each dash.
    constexpr double DashOn = 6, DashPeriod = 10;
    // Overlay lines belong to no entity, so they carry 0, and Draw leaves them out of the ID pass.
    sink.id = 0;
    for (const OverlayPolyline& line : m_overlay) {
        // Carried from one segment to the next, so the pattern runs on round corners instead of
        // starting afresh at each point.
        double phase = 0;
        // A wider line (a picture rendered larger) gets longer dashes.
        const double dashScale = std::max(line.width / 2, 1);
        for (size_t i = 1; i < line.points.size(); ++i) {
            const Vec3 &a = line.points[i - 1], &b = line.points[i];
            double ax, ay, ad, bx, by, bd;
            if (!Finite(a) || !Finite(b) || !p.Project(a, ax, ay, ad) || !p.Project(b, bx, by, bd))
                continue;
            reach(ad, 0);
            reach(bd, 0);
            double length = std::hypot(bx - ax, by - ay);
            // A segment drawn whole: solid, of no length on the screen (the division by length
            // below would fail), or so long that cutting it would flood the list. At 1e6 pixels
            // there would already be 100,000 dashes.
            if (!line.dashed || !(length > 0) || length > 1e6) {
                m_dashes.push_back(sink.Vertex(a, line.rgb));
                m_dashes.push_back(sink.Vertex(b, line.rgb));
                continue;
            }
            for (double s = 0; s < length;) {
                // With dashScale 1 and phase 0, a segment of 25 pixels gives dashes from 0 to 6,
                // 10 to 16 and 20 to 25. The phase is then 25, so the next segment starts 5 pixels
                // into a period and draws the last pixel of that dash first.
                double inPeriod = std::fmod(phase + s, DashPeriod * dashScale);
                double step = inPeriod < DashOn * dashScale ? DashOn * dashScale - inPeriod
                                                            : DashPeriod * dashScale - inPeriod;
                double e = std::min(length, s + step);
                if (inPeriod < DashOn * dashScale) {
                    m_dashes.push_back(sink.Vertex(a + (b - a) * (s / length), line.rgb));
                    m_dashes.push_back(sink.Vertex(a + (b - a) * (e / length), line.rgb));
                }
                s = e;
            }
            phase += length;
        }
    }
    // Near and far planes around what the frame holds, for the depth buffer's precision.
    if (!(nearest <= farthest)) {
        // Nothing was reached, so any valid range will do; the sentinels would put infinities into
        // the matrix.
        nearest = 0;
        farthest = 1;
    }
    // The second term keeps the range from being empty. When everything lies at depth 50 the first
    // is 0, the pad is 0.00005, and GlClipMatrix does not divide by zero.
    const double pad = std::max((farthest - nearest) * 0.01,
                                1e-6 * std::max({std::fabs(nearest), std::fabs(farthest), 1.0}));
    if (p.Perspective()) {
        // Near must stay above zero in perspective, and a ratio of at most 100,000 to far keeps
        // the depth buffer useful. With a near plane of 0.001 and contents from -5 to 1000, the
        // pad is 10.05, far is 1010.05 and near is raised to about 0.0101.
        m_far = std::max(farthest + pad, p.NearPlane() * 2);
        m_near = std::max({p.NearPlane(), nearest - pad, m_far * 1e-5});
    } else {
        // Without perspective, near may be negative: what lies behind the eye is drawn as well.
        m_near = nearest - pad;
        m_far = farthest + pad;
    }
    GlClipMatrix(p, width, height, m_near, m_far, m_clip);
    // The ID buffer (and what was read of it) stays while it would be drawn the same.
    const uint64_t key = forView ? IdKey() : 0;
    // A picture's key is 0 and always discards. For the view, a frame that differs only in colours
    // keeps its ID buffer, so moving a mark costs no ID pass and no new reading.
    if (key == 0 || key != m_idsKey) {
        m_idsDrawn = m_idsRead = false;
        m_idsKey = key;
    }
}

// A hash of what the ID pass draws: size, mode, matrix, handles, placements and positions.
// Colours, marks and overlay dashes are left out on purpose, as they do not alter an ID. Anything
// new that Draw uses when ids is true must be added here, or picks would answer from an old
// buffer.
uint64_t GlRenderer::IdKey() const
{
    uint64_t h = 0xCBF29CE484222325ull;
    // Word by word: a changed word always changes the result, each step being a bijection of h.
    auto add = [&h](const void* data, size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (; bytes >= 4; bytes -= 4, b += 4) {
            uint32_t w;
            std::memcpy(&w, b, 4);
            h = (h ^ w) * 0x100000001B3ull;
        }
        for (; bytes; --bytes, ++b)
            h = (h ^ *b) * 0x100000001B3ull;
    };
    const int header[] = {m_width, m_height, int(m_mode), int(m_edges)};
    add(header, sizeof header);
    add(m_clip, sizeof m_clip);
    add(&m_near, sizeof m_near);
    add(&m_far, sizeof m_far);
    add(m_handles.data(), m_handles.size() * sizeof(uint32_t));
    for (const auto& [mesh, g] : m_meshes) {
        if (g.instances.empty())
            continue;
        // The address stands for the mesh's geometry, which spares hashing its vertices.
        add(&mesh, sizeof mesh);
        const size_t n = g.instances.size();
        add(&n, sizeof n);
        for (const Instance& in : g.instances) {
            add(in.rows, sizeof in.rows);
            add(&in.id, sizeof in.id);
        }
    }
    for (const auto* list : {&m_lines, &m_wide, &m_points}) {
        // The length goes in before the items, so that a vertex passing from the end of one list
        // to the start of the next changes the key although the sequence of vertices is the same.
        const size_t n = list->size();
        add(&n, sizeof n);
        for (const LineVertex& v : *list) {
            add(v.position, sizeof v.position);
            add(&v.id, sizeof v.id);
        }
    }
    // 0 is kept for "no key", which Build never treats as a match.
    return h ? h : 1;
}

// Copies Build's lists to the GPU. The line lists share one buffer in the order lines, wide,
// dashes, points; Draw steps through it by their sizes, so both must keep the same order.
void GlRenderer::Upload()
{
    for (auto& [mesh, g] : m_meshes) {
        if (g.instances.empty())
            continue;
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, g.instances.size() * sizeof(Instance), g.instances.data(),
                     GL_STREAM_DRAW);
    }
    std::vector<LineVertex> all;
    all.reserve(m_lines.size() + m_wide.size() + m_dashes.size() + m_points.size());
    for (const auto* list : {&m_lines, &m_wide, &m_dashes, &m_points})
        all.insert(all.end(), list->begin(), list->end());
    glBindBuffer(GL_ARRAY_BUFFER, m_lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, all.size() * sizeof(LineVertex), all.data(), GL_STREAM_DRAW);
    // Without a rim the old contents stay, which does no harm since Draw does not read them then.
    if (m_anyRim) {
        std::vector<uint8_t> rims(m_rims.size() * 4);
        // Reorders 0xAARRGGBB into the byte order of the texture: 0xFFFFA000 becomes 255, 160, 0,
        // 255.
        for (size_t i = 0; i < m_rims.size(); ++i) {
            rims[i * 4 + 0] = (m_rims[i] >> 16) & 0xFF;
            rims[i * 4 + 1] = (m_rims[i] >> 8) & 0xFF;
            rims[i * 4 + 2] = m_rims[i] & 0xFF;
            rims[i * 4 + 3] = m_rims[i] >> 24;
        }
        glBindBuffer(GL_TEXTURE_BUFFER, m_rimBuffer);
        glBufferData(GL_TEXTURE_BUFFER, rims.size(), rims.data(), GL_STREAM_DRAW);
        glBindTexture(GL_TEXTURE_BUFFER, m_rimTexture);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA8, m_rimBuffer);
        glBindBuffer(GL_TEXTURE_BUFFER, 0);
    }
}

// Makes the ID buffer once and gives it new storage when the size changes. New storage has
// undefined contents, so a caller must draw into it before reading.
void GlRenderer::EnsureIdTarget(int width, int height)
{
    if (m_ids && m_ids->width == width && m_ids->height == height)
        return;
    if (!m_ids) {
        m_ids = std::make_unique<Target>();
        glGenFramebuffers(1, &m_ids->framebuffer);
        glGenTextures(1, &m_ids->ids);
        glGenRenderbuffers(1, &m_ids->depth);
    }
    m_ids->width = width;
    m_ids->height = height;
    glBindTexture(GL_TEXTURE_2D, m_ids->ids);
    // One unsigned integer per pixel and no multisampling, so a pixel holds exactly one entity's
    // ID and never a mixture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32UI, width, height, 0, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
    // Integer textures cannot be filtered, and the default filter expects mipmaps; without these
    // two lines the texture would be incomplete and RimFragment could not read it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindRenderbuffer(GL_RENDERBUFFER, m_ids->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ids->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_ids->ids, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_ids->depth);
}

// Draws what Upload last sent, either as colours or as IDs. Both use the same matrix and geometry,
// so a pick agrees with what is seen. For a frame with rims the ID pass must come first, as the
// colour pass reads its result.
void GlRenderer::Draw(bool ids, bool transparent, unsigned framebuffer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The colours fill the target's device pixels; IDs stay in the view's own pixels.
    const double ratio = ids ? 1.0 : m_pixelRatio;
    // Rounded just as in DrawLabels, so the two cover the same pixels: 801 wide at a ratio of 1.5
    // is 1202.
    glViewport(0, 0, int(std::lround(m_width * ratio)), int(std::lround(m_height * ratio)));
    // Qt and the label painter use the same context and may leave other states behind, so
    // everything relied on is set anew. The depth mask matters even for clearing: with it off,
    // glClear leaves the depth as it was.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (ids) {
        // glClear is undefined for an integer colour buffer, so the IDs are cleared with the
        // unsigned variant.
        const GLuint none[4] = {0, 0, 0, 0};
        glClearBufferuiv(GL_COLOR, 0, none);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else if (transparent) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // The colours need no clearing, as the background covers the whole target. It is drawn
        // with the depth test off, which also leaves the cleared depth untouched.
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(m_backgroundProgram);
        float top[3], bottom[3];
        Channels(BackgroundTop, top);
        Channels(BackgroundBottom, bottom);
        glUniform3fv(glGetUniformLocation(m_backgroundProgram, "top"), 1, top);
        glUniform3fv(glGetUniformLocation(m_backgroundProgram, "bottom"), 1, bottom);
        glUniform1f(glGetUniformLocation(m_backgroundProgram, "fromTop"), float(m_backgroundFromTop * ratio));
        glUniform1f(glGetUniformLocation(m_backgroundProgram, "height"),
                    float(std::lround(m_height * ratio)));
        glUniform1f(glGetUniformLocation(m_backgroundProgram, "fullHeight"),
                    float(m_backgroundFullHeight * ratio));
        glBindVertexArray(m_emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    unsigned bodies = ids ? m_idBodyProgram : m_bodyProgram;
    glUseProgram(bodies);
    glUniformMatrix4fv(glGetUniformLocation(bodies, "clip"), 1, GL_FALSE, m_clip);
    if (!ids) {
        glUniform3fv(glGetUniformLocation(bodies, "key"), 1, m_key);
        glUniform3fv(glGetUniformLocation(bodies, "fill"), 1, m_fill);
        glUniform3fv(glGetUniformLocation(bodies, "forward"), 1, m_forward);
    }
    // IdFragment has no such uniform, so in the ID pass this is -1, and GL silently ignores
    // setting it.
    GLint edges = glGetUniformLocation(bodies, "edges");
    if (m_mode != DisplayMode::Wireframe) {
        // Faces a little farther back than the lines drawn on them.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 2.0f);
        glUniform1i(edges, 0);
        for (auto& [mesh, g] : m_meshes)
            if (!g.instances.empty() && g.faceVertices) {
                glBindVertexArray(g.faceVao);
                glDrawArraysInstanced(GL_TRIANGLES, 0, g.faceVertices,
                                      static_cast<GLsizei>(g.instances.size()));
            }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Edges are drawn in the ID pass too, so in wireframe, where there are no faces, a body is
    // picked by its edges.
    if (m_edges) {
        glUniform1i(edges, m_mode == DisplayMode::Wireframe ? 2 : 1);
        for (auto& [mesh, g] : m_meshes)
            if (!g.instances.empty() && g.edgeVertices) {
                glBindVertexArray(g.edgeVao);
                glDrawArraysInstanced(GL_LINES, 0, g.edgeVertices, static_cast<GLsizei>(g.instances.size()));
            }
    }
    unsigned lines = ids ? m_idLineProgram : m_lineProgram;
    glUseProgram(lines);
    glUniformMatrix4fv(glGetUniformLocation(lines, "clip"), 1, GL_FALSE, m_clip);
    glBindVertexArray(m_lineVao);
    // The start of the current list in the shared buffer. It must be advanced past every list,
    // drawn or not, in the order Upload used.
    GLint first = 0;
    glLineWidth(float(ratio));
    glDrawArrays(GL_LINES, first, static_cast<GLsizei>(m_lines.size()));
    first += static_cast<GLint>(m_lines.size());
    glLineWidth(float(2 * ratio));
    glDrawArrays(GL_LINES, first, static_cast<GLsizei>(m_wide.size()));
    glLineWidth(1);
    first += static_cast<GLint>(m_wide.size());
    if (ids) {
        // Dashes are skipped but still counted, or the points would be read from the wrong place.
        first += static_cast<GLint>(m_dashes.size());
        glPointSize(1);
        glDrawArrays(GL_POINTS, first, static_cast<GLsizei>(m_points.size()));
    } else {
        // Rims come after bodies and lines and ignore depth. Visibility is already settled,
        // because the ID buffer holds just the entity in front at each pixel.
        if (m_anyRim && m_ids) {
            glDisable(GL_DEPTH_TEST);
            glUseProgram(m_rimProgram);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, m_ids->ids);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_BUFFER, m_rimTexture);
            // The two samplers are of different types and must use different texture units; GL
            // refuses to draw when both point to the same one.
            glUniform1i(glGetUniformLocation(m_rimProgram, "ids"), 0);
            glUniform1i(glGetUniformLocation(m_rimProgram, "rims"), 1);
            glUniform1f(glGetUniformLocation(m_rimProgram, "ratio"), float(ratio));
            glBindVertexArray(m_emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            // Unit 0 is made active again because the other code binds textures without choosing a
            // unit.
            glActiveTexture(GL_TEXTURE0);
            glEnable(GL_DEPTH_TEST);
            // The rim pass changed the program and the vertex array; the dashes below need those
            // of the lines back.
            glUseProgram(lines);
            glBindVertexArray(m_lineVao);
        }
        glDrawArrays(GL_LINES, first, static_cast<GLsizei>(m_dashes.size()));
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

// Paints text, and for the view the axis triad, with QPainter into the framebuffer that is bound.
// It must therefore come straight after the colour pass, which bound it.
void GlRenderer::DrawLabels(bool forView)
{
    const bool triad = forView && m_triad;
    if (m_labels.empty() && !triad)
        return;
    QOpenGLPaintDevice device(int(std::lround(m_width * m_pixelRatio)),
                              int(std::lround(m_height * m_pixelRatio)));
    // With the ratio set, the painter counts in the view's pixels, the unit in which Project
    // answers and the label offsets are given.
    device.setDevicePixelRatio(m_pixelRatio);
    QPainter painter(&device);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    for (const Label& l : m_labels) {
        double sx, sy, depth;
        // Labels that do not project, or land absurdly far off the screen, are left out before the
        // painter has to deal with such coordinates.
        if (!m_projection.Project(l.at, sx, sy, depth) || std::fabs(sx) > 1e9 || std::fabs(sy) > 1e9)
            continue;
        painter.setPen(QColor::fromRgb(l.rgb));
        painter.drawText(QPointF(sx + l.dx, sy + l.dy), QString::fromLatin1(l.text.c_str()));
    }
    if (triad)
        DrawAxisTriad(painter, m_projection, m_height);
}

// Draws the view's frame into the surface. It does nothing until EnsureReady succeeds, so a call
// before the widget is shown has no effect.
void GlRenderer::Render(const Host& host, int width, int height, const WorkView* workView)
{
    if (!EnsureReady())
        return;
    m_surface->makeCurrent();
    // A collapsed widget may report 0, which would be a divisor in the clip matrix.
    width = std::max(width, 1);
    height = std::max(height, 1);
    Build(host, width, height, 0, 0, width, height, workView, true);
    m_pixelRatio = m_surface->devicePixelRatioF(); // the surface's frame buffer is in device pixels
    m_backgroundFromTop = 0;
    m_backgroundFullHeight = float(height);
    Upload();
    // The ID pass runs here only when a rim needs it and Build did not keep the old one; otherwise
    // it waits in ReadIds until something is picked.
    if (m_anyRim && !m_idsDrawn) { // the rims are found in it
        EnsureIdTarget(width, height);
        Draw(true, false, m_ids->framebuffer);
        m_idsDrawn = true;
        ++m_idPasses;
    }
    Draw(false, false, m_surface->defaultFramebufferObject());
    DrawLabels(true);
    glBindFramebuffer(GL_FRAMEBUFFER, m_surface->defaultFramebufferObject());
}

// The grabbed picture is kept until the next Build clears it, so repeated calls read the
// framebuffer once.
QImage GlRenderer::Image() const
{
    if (!m_ready)
        return {};
    if (m_grabbed.isNull())
        m_grabbed = m_surface->grabFramebuffer();
    return m_grabbed;
}

// Fetches IDs and depths on the first pick after a change and keeps them, so that further picks
// are array lookups. Reading back makes the CPU wait for the GPU, which is why it is not done with
// each frame.
void GlRenderer::ReadIds() const
{
    if (m_idsRead || !m_ready || m_width < 1 || m_height < 1)
        return;
    // The GL functions are inherited as non-const members; what changes here is the cache, not the
    // scene.
    auto& self = const_cast<GlRenderer&>(*this);
    m_surface->makeCurrent();
    if (!m_idsDrawn) {
        self.EnsureIdTarget(m_width, m_height);
        self.Draw(true, false, m_ids->framebuffer);
        m_idsDrawn = true;
        ++m_idPasses;
    }
    self.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ids->framebuffer);
    self.glReadBuffer(GL_COLOR_ATTACHMENT0);
    self.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint32_t> ids(size_t(m_width) * m_height);
    std::vector<float> depth(ids.size());
    self.glReadPixels(0, 0, m_width, m_height, GL_RED_INTEGER, GL_UNSIGNED_INT, ids.data());
    self.glReadPixels(0, 0, m_width, m_height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    self.glBindFramebuffer(GL_FRAMEBUFFER, m_surface->defaultFramebufferObject());
    // GL counts rows from the bottom.
    m_idPixels.resize(ids.size());
    m_depthPixels.resize(ids.size());
    for (int y = 0; y < m_height; ++y) {
        // With a height of 3, row 0 is copied from GL row 2, so that afterwards row 0 is the top,
        // as in mouse coordinates.
        std::memcpy(&m_idPixels[size_t(y) * m_width], &ids[size_t(m_height - 1 - y) * m_width], m_width * 4);
        std::memcpy(&m_depthPixels[size_t(y) * m_width], &depth[size_t(m_height - 1 - y) * m_width],
                    m_width * 4);
    }
    m_idsRead = true;
}

// Gives the handle of an entity at or near the pixel, or 0 when the IDs cannot be read.
uint32_t GlRenderer::EntityAt(int x, int y, int radius) const
{
    ReadIds();
    return m_idsRead ? NearestPick(m_idPixels, m_width, m_height, m_handles, x, y, radius) : 0;
}

// Turns the stored depth back into a distance from the eye along the view direction. There is no
// answer outside the view or where nothing was drawn.
std::optional<double> GlRenderer::DepthAt(int x, int y) const
{
    ReadIds();
    if (!m_idsRead || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return std::nullopt;
    size_t i = size_t(y) * m_width + x;
    float z = m_depthPixels[i];
    if (m_idPixels[i] == 0 || z >= 1.0f)
        return std::nullopt;
    const double n = m_near, f = m_far;
    // Without perspective the stored value is linear: between 10 and 20, a value of 0.25 means
    // 12.5.
    if (!m_projection.Perspective())
        return n + z * (f - n);
    // The inverse of GlClipMatrix's perspective row. With n = 1 and f = 3, a stored 0.75 is 0.5 in
    // clip space, and 6 / (4 - 1) gives back the depth 2.
    double ndc = 2.0 * z - 1.0;
    return 2 * f * n / ((f + n) - ndc * (f - n));
}

// Makes a picture of any size from tiles, through the same Build, Upload and Draw as the view. As
// these work on the members, the view's state is moved out first and moved back at the end.
QImage GlRenderer::RenderToImage(const Host& host, QSize size, bool transparentBackground,
                                 const WorkView* workView)
{
    if (!EnsureReady()) {
        // Not shown yet, or no GL after all: the software renderer makes the same picture.
        SceneRenderer software;
        CopyMarksTo(software);
        return software.RenderToImage(host, size, transparentBackground, workView);
    }
    m_surface->makeCurrent();
    // The view's draw list steps aside for the picture's and comes back after it, so that the view
    // keeps its frame and its picks without drawing again.
    struct Saved {
        std::vector<LineVertex> lines, wide, dashes, points;
        std::vector<Label> labels;
        std::vector<uint32_t> handles, rims;
        std::map<const Mesh*, std::vector<Instance>> instances;
        bool anyRim;
        float clip[16], key[3], fill[3], forward[3];
        double near, far;
        int width, height;
        float fromTop, fullHeight;
        double pixelRatio;
        ViewProjection projection;
        Stats stats;
    } saved{std::move(m_lines),
            std::move(m_wide),
            std::move(m_dashes),
            std::move(m_points),
            std::move(m_labels),
            std::move(m_handles),
            std::move(m_rims),
            {},
            m_anyRim,
            {},
            {},
            {},
            {},
            m_near,
            m_far,
            m_width,
            m_height,
            m_backgroundFromTop,
            m_backgroundFullHeight,
            m_pixelRatio,
            m_projection,
            m_stats};
    for (auto& [mesh, g] : m_meshes)
        saved.instances[mesh] = std::move(g.instances);
    // Arrays cannot be initialised from other arrays in the list above, so they are copied here.
    std::memcpy(saved.clip, m_clip, sizeof m_clip);
    std::memcpy(saved.key, m_key, sizeof m_key);
    std::memcpy(saved.fill, m_fill, sizeof m_fill);
    std::memcpy(saved.forward, m_forward, sizeof m_forward);
    constexpr int Side = 2048, Margin = 4;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    QImage out = ComposeTiles(size, transparentBackground, Side, Margin, [&](const QRect& r) {
        // The target is reused between tiles of one size and made anew when the size differs.
        if (!target || target->size() != r.size()) {
            QOpenGLFramebufferObjectFormat format;
            format.setAttachment(QOpenGLFramebufferObject::Depth);
            format.setSamples(m_samples);
            target = std::make_unique<QOpenGLFramebufferObject>(r.size(), format);
        }
        if (!target->isValid())
            return QImage();
        // Each tile builds its own lists: the camera sees the whole picture's size, while the
        // rectangle selects the part and sets the depth range's matrix.
        Build(host, size.width(), size.height(), r.x(), r.y(), r.width(), r.height(), workView, false);
        m_pixelRatio = 1; // pictures are made pixel for pixel
        m_backgroundFromTop = float(r.y());
        m_backgroundFullHeight = float(size.height());
        Upload();
        if (m_anyRim) {
            // This borrows the view's ID buffer and may resize it, so the view's IDs are given up
            // at the end.
            EnsureIdTarget(r.width(), r.height());
            Draw(true, transparentBackground, m_ids->framebuffer);
        }
        Draw(false, transparentBackground, target->handle());
        DrawLabels(false);
        // toImage resolves the multisampling, and true turns the rows so that the top comes first.
        return target->toImage(true).convertToFormat(transparentBackground ? QImage::Format_ARGB32
                                                                           : QImage::Format_RGB32);
    });
    // Deleted here, while the context is still current.
    target.reset();
    const Stats pictureStats = m_stats;
    m_lines = std::move(saved.lines);
    m_wide = std::move(saved.wide);
    m_dashes = std::move(saved.dashes);
    m_points = std::move(saved.points);
    m_labels = std::move(saved.labels);
    m_handles = std::move(saved.handles);
    m_rims = std::move(saved.rims);
    // A mesh first met while making the picture has no saved placements. It gets an empty list, or
    // the view would show the picture's.
    for (auto& [mesh, g] : m_meshes) {
        auto it = saved.instances.find(mesh);
        g.instances = it == saved.instances.end() ? std::vector<Instance>{} : std::move(it->second);
    }
    m_anyRim = saved.anyRim;
    std::memcpy(m_clip, saved.clip, sizeof m_clip);
    std::memcpy(m_key, saved.key, sizeof m_key);
    std::memcpy(m_fill, saved.fill, sizeof m_fill);
    std::memcpy(m_forward, saved.forward, sizeof m_forward);
    m_near = saved.near;
    m_far = saved.far;
    m_width = saved.width;
    m_height = saved.height;
    m_backgroundFromTop = saved.fromTop;
    m_backgroundFullHeight = saved.fullHeight;
    m_pixelRatio = saved.pixelRatio;
    m_projection = saved.projection;
    // The statistics are the exception: they stay those of the picture's last tile.
    m_stats = pictureStats;
    // The buffers still hold the last tile's lists. The view's go back in, because a later pick
    // draws the ID pass without a Build or Upload of its own.
    Upload();
    // The ID buffer holds the picture's last tile; what was read of the view's went with the tiles.
    m_idsDrawn = m_idsRead = false;
    m_idsKey = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, m_surface->defaultFramebufferObject());
    return out;
}

} // namespace ostrana
