// Draws the host's drawing with OpenGL 3.3 into a QOpenGLWidget: one vertex buffer per shared mesh,
// the bodies of a mesh in one instanced call (placement, colour and ID per instance), the mesh
// edges in a second pass, flat entities and overlay lines as line lists. Picking renders the same
// frame into an off-screen ID and depth buffer and reads it back when first asked, and keeps both
// while the frame shows the same things in the same places: a change of marks or preselection only
// tints, so a hover draws no ID pass again.
// Marked bodies are tinted on their way in and rimmed by a screen pass over the ID buffer, the way
// the software renderer does it. Pictures are made off-screen in tiles and read from the frame
// buffer.
#pragma once

#include "host/app/MeshDisplay.h"
#include "host/app/Renderer.h"

#include <QOpenGLFunctions_3_3_Core>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QOpenGLWidget;
class QWidget;

namespace ostrana {

// Eye-relative world (p - eye) -> OpenGL clip coordinates for a target of width x height, matching
// the pixels of the projection, with depth between the near and far distances; column by column.
void GlClipMatrix(const ViewProjection& p, int width, int height, double near, double far, float out[16]);

class GlRenderer : public Renderer, protected QOpenGLFunctions_3_3_Core {
public:
    // Whether this process can draw with OpenGL 3.3: asked once. OSTRANA_RENDERER=software or
    // opengl decides it; otherwise OpenGL where the platform offers a context (not on the offscreen
    // platform, whose pictures the tests compare pixel by pixel with the software renderer's).
    static bool Available();

    // The surface is a child of parent; paint runs whenever the surface paints itself.
    GlRenderer(QWidget* parent, std::function<void()> paint);
    ~GlRenderer() override;
    QOpenGLWidget* Surface() const { return m_surface; }
    // ID passes drawn for the view so far (each is a full frame of the drawing).
    int IdPasses() const { return m_idPasses; }

    // Renders into the surface (its context made current here); nothing before it is first shown.
    void Render(const Host& host, int width, int height, const WorkView* workView = nullptr) override;
    QImage Image() const override;
    uint32_t EntityAt(int x, int y, int radius = 0) const override;
    std::optional<double> DepthAt(int x, int y) const override;
    QImage RenderToImage(const Host& host, QSize size, bool transparentBackground,
                         const WorkView* workView = nullptr) override;

private:
    struct Instance {
        float rows[12];  // placement relative to the eye, three rows
        float colour[4]; // rgb, and 1 when the body carries a mark
        uint32_t id;
    };
    struct LineVertex {
        float position[3]; // relative to the eye
        float colour[3];
        uint32_t id;
    };
    struct GpuMesh {
        MeshPtr mesh; // held, so that the address is never reused
        unsigned faceVao = 0, edgeVao = 0, faceBuffer = 0, edgeBuffer = 0, instanceBuffer = 0;
        int faceVertices = 0, edgeVertices = 0, triangles = 0;
        Vec3 centre; // of the mesh's extent, with the radius of a sphere around it
        double radius = 0;
        std::vector<Instance> instances; // this frame's
    };
    struct Label {
        Vec3 at;
        double dx, dy;
        std::string text;
        uint32_t rgb;
    };
    struct Target; // an off-screen frame buffer
    // The frame's draw list, for a picture of width x height whose pixel (x, y) of a larger one of
    // fullWidth x fullHeight is its top left corner.
    void Build(const Host& host, int fullWidth, int fullHeight, int x, int y, int width, int height,
               const WorkView* workView, bool forView);
    void Upload();
    // Draws the draw list into the frame buffer bound now; ids: the ID pass instead of colours.
    void Draw(bool ids, bool transparent, unsigned framebuffer);
    void DrawLabels(bool forView);
    bool EnsureReady();
    void EnsureIdTarget(int width, int height);
    // The ID and depth pass of the draw list, read back.
    void ReadIds() const;
    // What the ID and depth pass of the draw list would hold, as a fingerprint (never 0): the frame's
    // size, matrix and what it draws where, not the colours.
    uint64_t IdKey() const;
    GpuMesh& Gpu(const MeshPtr& mesh);
    void Release();

    QOpenGLWidget* m_surface = nullptr;
    bool m_ready = false, m_failed = false;
    // Releases the GL objects when the context goes first; cut when the renderer goes first.
    QMetaObject::Connection m_contextGone;
    unsigned m_bodyProgram = 0, m_idBodyProgram = 0, m_lineProgram = 0, m_idLineProgram = 0,
             m_backgroundProgram = 0, m_rimProgram = 0;
    unsigned m_lineVao = 0, m_lineBuffer = 0, m_emptyVao = 0, m_rimBuffer = 0, m_rimTexture = 0;
    std::unique_ptr<Target> m_ids;
    std::map<const Mesh*, GpuMesh> m_meshes;
    // The draw list of the last frame.
    std::vector<LineVertex> m_lines;  // one pixel wide
    std::vector<LineVertex> m_wide;   // two pixels wide (marked)
    std::vector<LineVertex> m_dashes; // of the overlay lines, not picked
    std::vector<LineVertex> m_points; // pick points of labels
    std::vector<Label> m_labels;
    std::vector<uint32_t> m_handles; // id - 1 -> handle
    std::vector<uint32_t> m_rims;    // id - 1 -> 0xFF000000 | rim colour, or 0
    bool m_anyRim = false;
    float m_clip[16] = {}; // eye-relative world -> clip, column by column
    float m_key[3], m_fill[3], m_forward[3];
    double m_near = 1, m_far = 2;
    float m_backgroundFromTop = 0, m_backgroundFullHeight = 1; // where the frame sits in the picture
    double m_pixelRatio = 1; // device pixels of the colour target per pixel of the view
    int m_width = 1, m_height = 1;
    int m_samples = 0;
    bool m_edges = true; // this frame draws the mesh edges of bodies
    // The ID pass, drawn and read back lazily.
    mutable bool m_idsDrawn = false, m_idsRead = false;
    uint64_t m_idsKey = 0; // IdKey of the view's frame they are for; 0 for none
    mutable int m_idPasses = 0;
    mutable std::vector<uint32_t> m_idPixels; // rows from the top
    mutable std::vector<float> m_depthPixels;
    mutable QImage m_grabbed; // the last frame read from the frame buffer
};

} // namespace ostrana
