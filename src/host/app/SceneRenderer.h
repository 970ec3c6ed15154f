// Draws the host's drawing into an image with a depth buffer of its own: bodies shaded, flat
// entities as lines in their planes, highlight sets in their colours, hidden entities not at all,
// entities taking part in dynamic drawing where the module last drew them. Beside the colours it
// keeps, per pixel, which entity is seen there and at what depth, so that picking asks the picture
// the user sees. Software rendering: the same pixels on a desktop, under Xvfb and offscreen.
#pragma once

#include "host/app/ViewProjection.h"
#include "host/core/Host.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrana {

class SceneRenderer {
public:
    struct Stats {
        int entities = 0;  // entities drawn (visible and drawable)
        int triangles = 0; // body triangles drawn
        int segments = 0;  // line segments drawn
    };

    // Colours of the host's own marks (RGB as 0xRRGGBB).
    static constexpr uint32_t SelectionColour = 0xFF9F1A;
    static constexpr uint32_t BackgroundTop = 0x3A4654;
    static constexpr uint32_t BackgroundBottom = 0x161B22;

    // Renders a frame of the given size. A work view, when given, shows its picture: its entities
    // where they stood when it was made, seen from the camera it was made with.
    void Render(const Host& host, int width, int height, const WorkView* workView = nullptr);

    const QImage& Image() const { return m_image; }
    const Stats& LastStats() const { return m_stats; }
    // The entity seen nearest to the pixel within radius pixels (0 when none).
    uint32_t EntityAt(int x, int y, int radius = 0) const;
    // Depth of the surface seen at the pixel; none on the background.
    std::optional<double> DepthAt(int x, int y) const;
    const ViewProjection& Projection() const { return m_projection; }

    // Entities drawn in the selection colour (the host's own selection feedback).
    void SetSelection(std::set<uint32_t> handles) { m_selection = std::move(handles); }
    const std::set<uint32_t>& Selection() const { return m_selection; }

private:
    // What the renderer derives from a mesh once: its crease and border edges, and per triangle
    // corner the normal of the smooth surface there (faces meeting at a crease keep their own).
    struct MeshInfo {
        std::vector<std::pair<uint32_t, uint32_t>> edges; // vertex indices
        std::vector<std::array<Vec3, 3>> normals;         // per triangle, in body coordinates
    };
    void DrawEntity(const Entity& e, const Mat4& placement, uint32_t rgb, bool marked, uint32_t id);
    void DrawBody(const Entity& e, const Mat4& placement, uint32_t rgb, bool marked, uint32_t id);
    void DrawTriangle(const Vec3 w[3], const Vec3 n[3], uint32_t rgb, uint32_t id);
    double Light(const Vec3& normal) const;
    void DrawSegment(const Vec3& a, const Vec3& b, uint32_t rgb, uint32_t id, int width,
                     bool writeDepth = false);
    void DrawPolyline(const std::vector<Vec3>& points, uint32_t rgb, uint32_t id, int width,
                      bool closed = false);
    void PlotPixel(int x, int y, float depth, uint32_t rgb, uint32_t id, bool writeDepth);
    const MeshInfo& Info(const MeshPtr& mesh);

    QImage m_image;
    std::vector<float> m_depth;
    std::vector<uint32_t> m_ids; // index + 1 into m_handles; 0 = background
    std::vector<uint32_t> m_handles;
    int m_width = 0, m_height = 0;
    ViewProjection m_projection{Camera{}, 1, 1};
    float m_lineBias = 0;
    Vec3 m_light, m_fill;
    Stats m_stats;
    std::set<uint32_t> m_selection;
    struct Label {
        double x, y;
        std::string text;
        uint32_t rgb;
    };
    std::vector<Label> m_labels;
    // Meshes are immutable and shared; the cache holds them so that an address is never reused.
    std::map<const Mesh*, std::pair<MeshPtr, MeshInfo>> m_meshes;
};

} // namespace ostrana
