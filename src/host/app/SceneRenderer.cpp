/*
 * Draws a drawing in software into a colour image, with a depth buffer and a buffer of entity ids
 * of the same size. RenderPart clears all three, sets up projection and lights, and then draws the
 * shown entities, the rims of marked bodies, the overlay lines and last the text. Faces and lines
 * end in a per-pixel depth test, and the ids left behind are what EntityAt and DrawOutlines read.
 * RenderToImage works through a second renderer, so the buffers that picking uses keep the picture
 * of the last Render.
 */
#include "host/app/SceneRenderer.h"

#include "host/app/FlatShapes.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrana {

namespace {

// Farther than anything drawn, so the first face or line at a pixel wins; DepthAt takes it to mean
// that no face is there.
constexpr float Far = std::numeric_limits<float>::infinity();
constexpr double Pi = 3.14159265358979323846;

// Brightens or darkens the three channels one by one. Clamping keeps a channel from spilling into
// its neighbour: 100 times 1.25 gives 125, while 255 times 1.25 stays 255. The top byte is
// dropped, so callers add alpha themselves.
uint32_t Scale(uint32_t rgb, double f)
{
    auto c = [&](int shift) {
        return static_cast<uint32_t>(std::clamp(((rgb >> shift) & 0xFF) * f, 0.0, 255.0)) << shift;
    };
    return c(16) | c(8) | c(0);
}

// Screen coordinates the integer arithmetic can take: finite and within a billion pixels. Anything
// farther out is a view zoomed far away from it, where nothing of it could be seen anyway.
bool OnScreenScale(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e9 && std::fabs(y) < 1e9;
}

} // namespace

void SceneRenderer::Render(const Host& host, int width, int height, const WorkView* workView)
{
    // At least one pixel each way, as RenderPart divides by the full height.
    width = std::max(width, 1);
    height = std::max(height, 1);
    RenderPart(host, {width, height, 0, 0, width, height, false, true}, workView);
}

QImage SceneRenderer::RenderToImage(const Host& host, QSize size, bool transparentBackground,
                                    const WorkView* workView)
{
    // In tiles, so that depth and pick buffers stay small at any size; each tile overlaps its
    // neighbours by the width of an outline, which looks across the tile's border.
    SceneRenderer tiles;
    // The cache is shared, not copied, so normals and edges worked out for the view serve the
    // export too, and the other way round.
    tiles.m_meshes = m_meshes;
    CopyMarksTo(tiles);
    QImage out = ComposeTiles(size, transparentBackground, 1024, 4, [&](const QRect& r) {
        // The full size is the same for all tiles and only the rectangle moves, so projection and
        // background are those of one picture.
        tiles.RenderPart(
            host,
            {size.width(), size.height(), r.x(), r.y(), r.width(), r.height(), transparentBackground, false},
            workView);
        return tiles.m_image;
    });
    m_stats = tiles.m_stats;
    return out;
}

void SceneRenderer::RenderPart(const Host& host, const Frame& frame, const WorkView* workView)
{
    const int width = frame.width, height = frame.height;
    QImage::Format format = frame.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // Buffers are allocated anew only when size or format changes; otherwise the fills below are
    // enough.
    if (m_width != width || m_height != height || m_image.format() != format) {
        m_width = width;
        m_height = height;
        m_image = QImage(width, height, format);
        m_depth.assign(size_t(width) * height, Far);
        m_ids.assign(size_t(width) * height, 0);
    }
    std::fill(m_depth.begin(), m_depth.end(), Far);
    std::fill(m_ids.begin(), m_ids.end(), 0u);
    m_handles.clear();
    m_outlines.clear();
    m_labels.clear();
    m_stats = {};
    for (int y = 0; y < height; ++y) {
        // The gradient follows the row in the whole picture, so tiles meet without a step: row 10
        // of a tile starting at 1000 in a picture 2020 high gets the colour halfway down.
        uint32_t c = frame.transparent ? 0u
                                       : 0xFF000000u | Mix(BackgroundTop, BackgroundBottom,
                                                           double(frame.y + y) / frame.fullHeight);
        auto* line = reinterpret_cast<uint32_t*>(m_image.scanLine(y));
        std::fill(line, line + width, c);
    }

    const Camera camera = CameraFor(host, workView);
    m_projection = ViewProjection(camera, frame.fullWidth, frame.fullHeight).Tile(frame.x, frame.y);
    // Lines on a face win over the face: they are pulled towards the viewer by a few pixels' worth.
    m_lineBias = static_cast<float>(m_projection.PixelSize() * 3);
    // A key light from above left of the viewer.
    m_light =
        (m_projection.Forward() * -1 + m_projection.Up() * 0.6 + m_projection.Right() * -0.35).Normalised();
    // and a weaker fill from the right, so that no face goes black.
    m_fill =
        (m_projection.Forward() * -0.5 + m_projection.Right() * 1.0 + m_projection.Up() * -0.2).Normalised();

    // Set aside while the entities are gathered and put back after the loop, so that an export
    // neither shows the preselection nor loses it.
    const uint32_t preselection = m_preselection;
    if (!frame.forView)
        m_preselection = 0;
    m_edges = BodyEdges(frame.forView);
    // Bodies keep their shading under a tint of the mark and get its rim; lines take its colour.
    ForEachShown(host, workView, [&](const Shown& s) {
        // The handle goes in first, so the list's size is the entity's id: the first entity gets
        // 1, and 0 stays free for the background. Handles and rim colours must grow together,
        // because DrawOutlines looks up both by id - 1.
        m_handles.push_back(s.entity.handle);
        m_outlines.push_back(s.mark && s.body ? 0xFF000000u | *s.mark : 0u);
        DrawEntity(s.entity, s.placement, s.rgb, s.mark.has_value(), static_cast<uint32_t>(m_handles.size()));
    });
    m_preselection = preselection;
    // Rims need the finished id buffer, so they come after all entities; overlay lines come later
    // still and are not painted over by a rim.
    DrawOutlines();
    for (const OverlayPolyline& line : m_overlay) {
        // One phase runs through the whole polyline, so the dashes carry on round its corners
        // instead of starting afresh at each point.
        int phase = 0;
        // DrawSegment reads this flag; it is cleared again after the line so that the next
        // entities are tested against depth as usual.
        m_overlayFront = line.inFront;
        DrawPolyline(line.points, line.rgb, 0, std::max(line.width, 1), false,
                     line.dashed ? &phase : nullptr);
        m_overlayFront = false;
    }

    // Text is painted last and without a depth test, so a label shows even where a body covers its
    // insertion point.
    if (!m_labels.empty() || (m_triad && frame.forView)) {
        QPainter painter(&m_image);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        for (const Label& l : m_labels) {
            painter.setPen(QColor::fromRgb(l.rgb));
            painter.drawText(QPointF(l.x, l.y), QString::fromLatin1(l.text.c_str()));
        }
        if (m_triad && frame.forView)
            DrawAxisTriad(painter, m_projection, height);
    }
}

void SceneRenderer::DrawOutlines()
{
    // Without a marked body the scan over all pixels is spared.
    if (std::none_of(m_outlines.begin(), m_outlines.end(), [](uint32_t c) { return c != 0; }))
        return;
    // A pixel of a marked body is on its rim when a pixel up to two away shows something else.
    constexpr int Reach = 2;
    std::vector<uint32_t> rim;
    for (int y = 0; y < m_height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(m_image.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            uint32_t id = m_ids[size_t(y) * m_width + x];
            if (!id || !m_outlines[id - 1])
                continue;
            bool edge = false;
            // Looks along the row and the column only, not diagonally. A marked body covering
            // columns 10 to 20 gets its rim at 10, 11, 19 and 20. Ids are only read and colours
            // only written, so a pixel already painted does not affect its neighbours.
            for (int k = 1; k <= Reach && !edge; ++k) {
                auto other = [&](int px, int py) {
                    if (px < 0 || py < 0 || px >= m_width || py >= m_height)
                        return false; // the picture's border is no rim
                    return m_ids[size_t(py) * m_width + px] != id;
                };
                edge = other(x - k, y) || other(x + k, y) || other(x, y - k) || other(x, y + k);
            }
            if (edge)
                line[x] = m_outlines[id - 1];
        }
    }
}

// Bodies go to DrawBody, all else is broken into segments and labels by DrawFlatEntity. A body
// without a mesh draws nothing and is not counted, though its id is already taken.
void SceneRenderer::DrawEntity(const Entity& e, const Mat4& m, uint32_t rgb, bool marked, uint32_t id)
{
    if (e.type == type::Body) {
        if (!e.mesh)
            return;
        DrawBody(e, m, rgb, marked, id);
        ++m_stats.entities;
        return;
    }
    // Passes the pieces of a flat entity on to the renderer and adds the entity's id, so that a
    // pick on one of its lines finds the entity.
    struct Sink : ShapeSink {
        SceneRenderer& r;
        uint32_t id;
        Sink(SceneRenderer& renderer, uint32_t entity) : r(renderer), id(entity) {}
        void Segment(const Vec3& a, const Vec3& b, uint32_t rgb, int width) override
        {
            r.DrawSegment(a, b, rgb, id, width);
        }
        void Label(const Vec3& at, double dx, double dy, const std::string& text, uint32_t rgb,
                   bool pickable) override
        {
            double sx, sy, depth;
            if (!r.m_projection.Project(at, sx, sy, depth) || !OnScreenScale(sx, sy))
                return;
            // The offset is added after projecting, in pixels, so it does not change with the
            // zoom. The text itself waits in the list until the painter runs.
            r.m_labels.push_back({sx + dx, sy + dy, text, rgb});
            // A small mark at the insertion point, so that the text can be picked there.
            if (pickable)
                r.PlotPixel(int(sx), int(sy), static_cast<float>(depth) - r.m_lineBias, rgb, id, false);
        }
    } sink(*this, id);
    if (DrawFlatEntity(e, m, m_projection, m_width + m_height, rgb, marked, sink))
        ++m_stats.entities;
}

// Needs a mesh, which DrawEntity has checked. Faces are drawn before edges, since the edges are
// tested against the depth the faces leave.
void SceneRenderer::DrawBody(const Entity& e, const Mat4& m, uint32_t rgb, bool marked, uint32_t id)
{
    const Mesh& mesh = *e.mesh;
    const MeshDisplay& info = Info(e.mesh);
    // Vertices are placed once up front, because triangles and edges share them.
    std::vector<Vec3> world(mesh.vertices.size());
    for (size_t i = 0; i < world.size(); ++i)
        world[i] = m.Apply(mesh.vertices[i]);
    // Normals turn with the placement (its linear part; placements do not shear).
    auto turn = [&](const Vec3& n) {
        // The fourth column, the shift, is left out: a normal is a direction and does not move.
        return Vec3{m.m[0][0] * n.x + m.m[0][1] * n.y + m.m[0][2] * n.z,
                    m.m[1][0] * n.x + m.m[1][1] * n.y + m.m[1][2] * n.z,
                    m.m[2][0] * n.x + m.m[2][1] * n.y + m.m[2][2] * n.z}
            .Normalised();
    };
    if (m_mode != DisplayMode::Wireframe)
        for (size_t t = 0; t < mesh.triangles.size(); ++t) {
            const auto& tri = mesh.triangles[t];
            // A triangle naming a vertex the mesh does not have is skipped instead of reading past
            // the array.
            if (tri[0] >= world.size() || tri[1] >= world.size() || tri[2] >= world.size())
                continue;
            const Vec3 w[3] = {world[tri[0]], world[tri[1]], world[tri[2]]};
            const Vec3 n[3] = {turn(info.normals[t][0]), turn(info.normals[t][1]), turn(info.normals[t][2])};
            DrawTriangle(w, n, rgb, id);
        }
    if (!m_edges)
        return;
    // Wireframe: the edges are all there is of the body, so they take its colour.
    uint32_t edge = m_mode == DisplayMode::Wireframe ? rgb : marked ? Scale(rgb, 1.25) : Scale(rgb, 0.35);
    for (const auto& [a, b] : info.edges)
        DrawSegment(world[a], world[b], edge, id, marked && m_mode == DisplayMode::Wireframe ? 2 : 1);
    m_stats.edges += static_cast<int>(info.edges.size());
}

const MeshDisplay& SceneRenderer::Info(const MeshPtr& meshPtr)
{
    // The normals and edges of a mesh are worked out the first time it is drawn. The reference
    // handed out stays valid while other meshes are added, as a std::map does not move its
    // entries.
    auto it = m_meshes->find(meshPtr.get());
    if (it != m_meshes->end())
        return it->second.second;
    return m_meshes->emplace(meshPtr.get(), std::make_pair(meshPtr, MeshDisplay::Of(*meshPtr)))
        .first->second.second;
}

double SceneRenderer::Light(const Vec3& n) const
{
    // Lit from both sides: meshes do not promise a winding.
    double key = std::fabs(n.Dot(m_light));
    double fill = std::fabs(n.Dot(m_fill));
    double facing = std::fabs(n.Dot(m_projection.Forward()));
    // 0.22 is the floor for a face turned away from all three directions. The parts can add up to
    // 1.09, hence the cap at 1, which DrawTriangle relies on.
    return std::min(1.0, 0.22 + 0.5 * key + 0.25 * fill + 0.12 * facing);
}

// Fills the pixels whose centres lie in the triangle, blending depth and brightness from the
// corners. If one corner cannot be projected the whole triangle is left out; it is not cut as
// DrawSegment cuts a line.
void SceneRenderer::DrawTriangle(const Vec3 w[3], const Vec3 n[3], uint32_t rgb, uint32_t id)
{
    double x[3], y[3], z[3];
    for (int i = 0; i < 3; ++i)
        if (!m_projection.Project(w[i], x[i], y[i], z[i]) || !OnScreenScale(x[i], y[i]))
            return;
    // Twice the signed area on screen. Near zero the triangle is seen edge-on and the division
    // below would fail. The sign may be either: it cancels in the weights, so both windings are
    // filled.
    double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (std::fabs(area) < 1e-12)
        return;
    const double l[3] = {Light(n[0]), Light(n[1]), Light(n[2])};
    const double cr = (rgb >> 16) & 0xFF, cg = (rgb >> 8) & 0xFF, cb = rgb & 0xFF;

    // The bounding box, cut to the image. OnScreenScale has kept the coordinates small enough for
    // int.
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))));
    int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))));
    int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))));
    if (x0 > x1 || y0 > y1)
        return;
    ++m_stats.triangles;
    double inv = 1.0 / area;
    for (int py = y0; py <= y1; ++py) {
        double cy = py + 0.5;
        auto* line = reinterpret_cast<uint32_t*>(m_image.scanLine(py));
        size_t row = size_t(py) * m_width;
        for (int px = x0; px <= x1; ++px) {
            double cx = px + 0.5;
            // Weights of the corners at the pixel's centre. For (0,0), (4,0), (0,4) the area is
            // 16, and the centre (0.5, 0.5) gets 0.75, 0.125 and 0.125. A negative weight means
            // the centre is outside.
            double b0 = ((x[1] - cx) * (y[2] - cy) - (x[2] - cx) * (y[1] - cy)) * inv;
            double b1 = ((x[2] - cx) * (y[0] - cy) - (x[0] - cx) * (y[2] - cy)) * inv;
            double b2 = 1 - b0 - b1;
            if (b0 < 0 || b1 < 0 || b2 < 0)
                continue;
            float depth = static_cast<float>(b0 * z[0] + b1 * z[1] + b2 * z[2]);
            size_t i = row + px;
            // Strictly nearer: where two triangles share an edge or a depth, the one drawn first
            // keeps the pixel.
            if (depth < m_depth[i]) {
                m_depth[i] = depth;
                m_ids[i] = id;
                // Light was worked out at the corners only and is blended here. As it is at most
                // 1, the channels need no clamp.
                double f = b0 * l[0] + b1 * l[1] + b2 * l[2];
                line[px] =
                    0xFF000000u | (uint32_t(cr * f) << 16) | (uint32_t(cg * f) << 8) | uint32_t(cb * f);
            }
        }
    }
}

void SceneRenderer::PlotPixel(int x, int y, float depth, uint32_t rgb, uint32_t id, bool writeDepth)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    size_t i = size_t(y) * m_width + x;
    // Equal depth passes here, unlike in DrawTriangle, so the later of two lines wins.
    if (depth > m_depth[i])
        return;
    if (writeDepth)
        m_depth[i] = depth;
    if (id)
        m_ids[i] = id;
    // Full alpha, so that lines are opaque on a transparent background too.
    reinterpret_cast<uint32_t*>(m_image.scanLine(y))[x] = 0xFF000000u | rgb;
}

void SceneRenderer::DrawSegment(const Vec3& a, const Vec3& b, uint32_t rgb, uint32_t id, int width,
                                bool writeDepth, int* dash)
{
    Vec3 pa = a, pb = b;
    if (m_projection.Perspective()) {
        // Cut the part in front of the near plane.
        double near = m_projection.NearPlane() * 1.001;
        double da = (a - m_projection.Eye()).Dot(m_projection.Forward());
        double db = (b - m_projection.Eye()).Dot(m_projection.Forward());
        if (da < near && db < near)
            return;
        if (da < near)
            pa = a + (b - a) * ((near - da) / (db - da));
        else if (db < near)
            pb = b + (a - b) * ((near - db) / (da - db));
    }
    double x0, y0, z0, x1, y1, z1;
    if (!m_projection.Project(pa, x0, y0, z0) || !m_projection.Project(pb, x1, y1, z1) ||
        !OnScreenScale(x0, y0) || !OnScreenScale(x1, y1))
        return;
    // Clip to the image (Liang-Barsky) so that long lines cost what they show.
    double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
    // Narrows t0..t1 to the part inside one border; false means nothing is left. Negative p enters
    // and moves t0, positive p leaves and moves t1. A line from x = -102 to 98 meets the border at
    // -2 with t0 = 0.5. A line parallel to the border is kept if it lies inside.
    auto clip = [&](double p, double q) {
        if (std::fabs(p) < 1e-12)
            return q >= 0;
        double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    // The borders lie a little outside the image, so that a wide line whose middle is just off it
    // still shows its side.
    double lo = -2, hiX = m_width + 1, hiY = m_height + 1;
    if (!clip(-dx, x0 - lo) || !clip(dx, hiX - x0) || !clip(-dy, y0 - lo) || !clip(dy, hiY - y0))
        return;
    ++m_stats.segments;
    double sx = x0 + dx * t0, sy = y0 + dy * t0, ex = x0 + dx * t1, ey = y0 + dy * t1;
    double sz = z0 + (z1 - z0) * t0, ez = z0 + (z1 - z0) * t1;
    // One step per pixel along the longer direction leaves no gaps; at least one, so that a
    // segment seen as a point does not divide by zero.
    int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(ex - sx), std::fabs(ey - sy)))));
    bool steep = std::fabs(ey - sy) > std::fabs(ex - sx);
    // Pixels; a wider line gets longer dashes, so that a picture rendered larger looks the same.
    const int dashOn = 6 * std::max(width / 2, 1), dashPeriod = 10 * std::max(width / 2, 1);
    for (int i = 0; i <= steps; ++i) {
        if (dash && (*dash)++ % dashPeriod >= dashOn)
            continue;
        double t = double(i) / steps;
        int px = static_cast<int>(std::floor(sx + (ex - sx) * t));
        int py = static_cast<int>(std::floor(sy + (ey - sy) * t));
        // The lowest float passes the depth test against anything; other lines are pulled forward
        // by the bias.
        float depth = m_overlayFront ? -std::numeric_limits<float>::max()
                                     : static_cast<float>(sz + (ez - sz) * t) - m_lineBias;
        for (int w = 0; w < width; ++w) {
            // Width 3 covers -1, 0 and 1, width 2 covers 0 and 1. Steep lines widen sideways and
            // flat ones up and down, across their run.
            const int across = w - (width - 1) / 2;
            PlotPixel(steep ? px + across : px, steep ? py : py + across, depth, rgb, id, writeDepth);
        }
    }
}

void SceneRenderer::DrawPolyline(const std::vector<Vec3>& points, uint32_t rgb, uint32_t id, int width,
                                 bool closed, int* dash)
{
    for (size_t i = 1; i < points.size(); ++i)
        DrawSegment(points[i - 1], points[i], rgb, id, width, false, dash);
    // With two points the closing segment would only retrace the first.
    if (closed && points.size() > 2)
        DrawSegment(points.back(), points.front(), rgb, id, width, false, dash);
}

uint32_t SceneRenderer::EntityAt(int x, int y, int radius) const
{
    return NearestPick(m_ids, m_width, m_height, m_handles, x, y, radius);
}

std::optional<double> SceneRenderer::DepthAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return std::nullopt;
    // Lines drawn here leave depth alone, so a pixel on a line answers with the face behind it, or
    // with nothing over the background.
    float d = m_depth[size_t(y) * m_width + x];
    if (d == Far)
        return std::nullopt;
    return d;
}

} // namespace ostrana
