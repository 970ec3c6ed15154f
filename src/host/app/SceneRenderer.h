// Draws the host's drawing into an image with a depth buffer of its own: bodies shaded, flat
// entities as lines in their planes, marked entities tinted and outlined, hidden entities not at
// all, entities taking part in dynamic drawing where the module last drew them. Beside the colours
// it keeps, per pixel, which entity is seen there and at what depth, so that picking asks the
// picture the user sees. Software rendering: the same pixels on a desktop, under Xvfb and offscreen,
// where the tests need them and where no OpenGL is to be had.
#pragma once

#include "host/app/MeshDisplay.h"
#include "host/app/Renderer.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ostrana {

class SceneRenderer : public Renderer {
public:
    void Render(const Host& host, int width, int height, const WorkView* workView = nullptr) override;
    QImage Image() const override { return m_image; }
    uint32_t EntityAt(int x, int y, int radius = 0) const override;
    std::optional<double> DepthAt(int x, int y) const override;
    QImage RenderToImage(const Host& host, QSize size, bool transparentBackground,
                         const WorkView* workView = nullptr) override;

private:
    // Meshes are immutable and shared; the cache holds them so that an address is never reused.
    using MeshCache = std::map<const Mesh*, std::pair<MeshPtr, MeshDisplay>>;
    struct Frame {
        int fullWidth, fullHeight; // the whole picture
        int x, y, width, height;   // the part of it rendered now
        bool transparent;
        bool forView; // preselection and axis triad belong to the view, not to exported pictures
    };
    void RenderPart(const Host& host, const Frame& frame, const WorkView* workView);
    void DrawEntity(const Entity& e, const Mat4& placement, uint32_t rgb, bool marked, uint32_t id);
    void DrawBody(const Entity& e, const Mat4& placement, uint32_t rgb, bool marked, uint32_t id);
    void DrawTriangle(const Vec3 w[3], const Vec3 n[3], uint32_t rgb, uint32_t id);
    double Light(const Vec3& normal) const;
    // dash: the running phase of a dashed line in pixels, or null for a solid one.
    void DrawSegment(const Vec3& a, const Vec3& b, uint32_t rgb, uint32_t id, int width,
                     bool writeDepth = false, int* dash = nullptr);
    void DrawPolyline(const std::vector<Vec3>& points, uint32_t rgb, uint32_t id, int width,
                      bool closed = false, int* dash = nullptr);
    // id 0 draws without becoming what the pixel shows to picking.
    void PlotPixel(int x, int y, float depth, uint32_t rgb, uint32_t id, bool writeDepth);
    // Rims the bodies that carry a mark with the mark's colour.
    void DrawOutlines();
    const MeshDisplay& Info(const MeshPtr& mesh);

    QImage m_image;
    std::vector<float> m_depth;
    std::vector<uint32_t> m_ids; // index + 1 into m_handles; 0 = background
    std::vector<uint32_t> m_handles;
    std::vector<uint32_t> m_outlines; // per entry of m_handles: 0xFF000000 | colour of its rim, or 0
    int m_width = 0, m_height = 0;
    float m_lineBias = 0;
    bool m_edges = true; // this frame draws the mesh edges of bodies
    Vec3 m_light, m_fill;
    struct Label {
        double x, y;
        std::string text;
        uint32_t rgb;
    };
    std::vector<Label> m_labels;
    std::shared_ptr<MeshCache> m_meshes = std::make_shared<MeshCache>();
    bool m_overlayFront = false; // the overlay line being drawn goes in front of everything
};

} // namespace ostrana
