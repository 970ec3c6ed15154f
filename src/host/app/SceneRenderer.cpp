#include "host/app/SceneRenderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrana {

namespace {

constexpr float Far = std::numeric_limits<float>::infinity();
constexpr double Pi = 3.14159265358979323846;

uint32_t Scale(uint32_t rgb, double f)
{
    auto c = [&](int shift) {
        return static_cast<uint32_t>(std::clamp(((rgb >> shift) & 0xFF) * f, 0.0, 255.0)) << shift;
    };
    return c(16) | c(8) | c(0);
}

uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    auto c = [&](int shift) {
        double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return static_cast<uint32_t>(v) << shift;
    };
    return c(16) | c(8) | c(0);
}

// Points along an arc from angle a0 to a1 of a circle in the entity's plane.
void ArcPoints(std::vector<Vec3>& out, const Mat4& m, Vec2 c, double r, double a0, double a1)
{
    int n = static_cast<int>(std::clamp(std::ceil(std::fabs(a1 - a0) / (2 * Pi) * 72), 4.0, 720.0));
    for (int i = 0; i <= n; ++i) {
        double a = a0 + (a1 - a0) * i / n;
        out.push_back(m.Apply(Vec2{c.x + r * std::cos(a), c.y + r * std::sin(a)}));
    }
}

// The segment from p to n bulging by h (the signed height of the arc's middle over the chord; a
// positive h turns clockwise). Appends the points after p.
void BulgePoints(std::vector<Vec3>& out, const Mat4& m, Vec2 p, Vec2 n, double h)
{
    double dx = n.x - p.x, dy = n.y - p.y, chord = std::hypot(dx, dy);
    if (std::fabs(h) < 1e-5 || chord < 1e-12) {
        out.push_back(m.Apply(n));
        return;
    }
    // Middle of the arc: off the chord's midpoint along its right-hand normal.
    Vec2 a{(p.x + n.x) / 2 + dy / chord * h, (p.y + n.y) / 2 - dx / chord * h};
    double half = chord / 2, r = (half * half + h * h) / (2 * std::fabs(h));
    // Centre: from the middle back towards the chord by r.
    Vec2 c{a.x - dy / chord * h / std::fabs(h) * r, a.y + dx / chord * h / std::fabs(h) * r};
    double a0 = std::atan2(p.y - c.y, p.x - c.x), am = std::atan2(a.y - c.y, a.x - c.x),
           a1 = std::atan2(n.y - c.y, n.x - c.x);
    // Walk from a0 through am to a1 in the sense that passes the middle.
    auto norm = [](double v) {
        while (v < 0)
            v += 2 * Pi;
        while (v >= 2 * Pi)
            v -= 2 * Pi;
        return v;
    };
    double ccwToMid = norm(am - a0), ccwToEnd = norm(a1 - a0);
    double sweep = ccwToMid <= ccwToEnd ? ccwToEnd : ccwToEnd - 2 * Pi;
    std::vector<Vec3> arc;
    ArcPoints(arc, m, c, r, a0, a0 + sweep);
    out.insert(out.end(), arc.begin() + 1, arc.end());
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
    width = std::max(width, 1);
    height = std::max(height, 1);
    RenderPart(host, {width, height, 0, 0, width, height, false, true}, workView);
}

QImage SceneRenderer::RenderToImage(const Host& host, QSize size, bool transparentBackground,
                                    const WorkView* workView)
{
    if (size.width() < 1 || size.height() < 1 || size.width() > MaxImageSide || size.height() > MaxImageSide)
        return {};
    QImage out(size, transparentBackground ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // In tiles, so that depth and pick buffers stay small at any size; each tile overlaps its
    // neighbours by the width of an outline, which looks across the tile's border.
    constexpr int Side = 1024, Margin = 4;
    SceneRenderer tiles;
    tiles.m_meshes = m_meshes;
    tiles.m_selection = m_selection;
    tiles.m_mode = m_mode;
    tiles.m_overlay = m_overlay;
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = 0; y < size.height(); y += Side)
        for (int x = 0; x < size.width(); x += Side) {
            int x0 = std::max(0, x - Margin), y0 = std::max(0, y - Margin);
            int x1 = std::min(size.width(), x + Side + Margin),
                y1 = std::min(size.height(), y + Side + Margin);
            tiles.RenderPart(
                host, {size.width(), size.height(), x0, y0, x1 - x0, y1 - y0, transparentBackground, false},
                workView);
            int w = std::min(Side, size.width() - x), h = std::min(Side, size.height() - y);
            painter.drawImage(QPoint(x, y), tiles.m_image, QRect(x - x0, y - y0, w, h));
        }
    painter.end();
    m_stats = tiles.m_stats;
    return out;
}

void SceneRenderer::RenderPart(const Host& host, const Frame& frame, const WorkView* workView)
{
    const int width = frame.width, height = frame.height;
    QImage::Format format = frame.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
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
        uint32_t c = frame.transparent ? 0u
                                       : 0xFF000000u | Mix(BackgroundTop, BackgroundBottom,
                                                           double(frame.y + y) / frame.fullHeight);
        auto* line = reinterpret_cast<uint32_t*>(m_image.scanLine(y));
        std::fill(line, line + width, c);
    }

    const Drawing& d = host.GetDrawing();
    Camera camera = d.GetCamera();
    if (workView)
        camera.FromRecord(workView->viewRecord.data());
    m_projection = ViewProjection(camera, frame.fullWidth, frame.fullHeight).Tile(frame.x, frame.y);
    // Lines on a face win over the face: they are pulled towards the viewer by a few pixels' worth.
    m_lineBias = static_cast<float>(m_projection.PixelSize() * 3);
    // A key light from above left of the viewer.
    m_light =
        (m_projection.Forward() * -1 + m_projection.Up() * 0.6 + m_projection.Right() * -0.35).Normalised();
    // and a weaker fill from the right, so that no face goes black.
    m_fill =
        (m_projection.Forward() * -0.5 + m_projection.Right() * 1.0 + m_projection.Up() * -0.2).Normalised();

    std::map<uint64_t, const ViewSnapshotEntry*> snapshot;
    if (workView)
        for (const ViewSnapshotEntry& s : workView->snapshot)
            snapshot[s.serial] = &s;

    const uint32_t preselection = m_preselection;
    if (!frame.forView)
        m_preselection = 0;
    const Palette& palette = host.GetPalette();
    for (const auto& [serial, e] : d.Entities()) {
        Mat4 placement;
        if (workView) {
            auto it = snapshot.find(serial);
            if (it == snapshot.end() || !it->second->visible)
                continue;
            placement = it->second->placement;
        } else {
            if (!e.visible)
                continue;
            placement = host.DisplayPlacement(e);
        }
        uint32_t rgb = PaletteToRgb(palette.Rgb(e.Colour()));
        std::optional<uint32_t> mark = MarkColour(host, e.handle);
        bool body = e.type == type::Body;
        // Bodies keep their shading under a tint of the mark and get its rim; lines take its colour.
        if (mark)
            rgb = body && m_mode != DisplayMode::Wireframe ? Mix(rgb, *mark, TintShare) : *mark;
        m_handles.push_back(e.handle);
        m_outlines.push_back(mark && body ? 0xFF000000u | *mark : 0u);
        DrawEntity(e, placement, rgb, mark.has_value(), static_cast<uint32_t>(m_handles.size()));
    }
    m_preselection = preselection;
    DrawOutlines();
    for (const OverlayPolyline& line : m_overlay) {
        int phase = 0;
        DrawPolyline(line.points, line.rgb, 0, 1, false, line.dashed ? &phase : nullptr);
    }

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

void SceneRenderer::DrawEntity(const Entity& e, const Mat4& m, uint32_t rgb, bool marked, uint32_t id)
{
    const int width = marked ? 2 : 1;
    const auto& p = e.points;
    auto at = [&](size_t i) { return m.Apply(p[i]); };
    std::vector<Vec3> pts;
    switch (e.type) {
    case type::Body:
        if (!e.mesh)
            return;
        DrawBody(e, m, rgb, marked, id);
        break;
    case type::EmbeddedFile:
        return; // nothing to see
    case type::Line:
    case type::CentreLine:
        if (p.size() < 2)
            return;
        if (e.type == type::Line) {
            DrawSegment(at(0), at(1), rgb, id, width);
        } else {
            // Dash-dot: long dash, gap, dot, gap, twelve times along the line.
            Vec3 a = at(0), b = at(1);
            const double pattern[] = {0.62, 0.12, 0.06, 0.2};
            double t = 0;
            const int repeats = 12;
            for (int r = 0; r < repeats; ++r)
                for (int k = 0; k < 4; ++k) {
                    double t1 = t + pattern[k] / repeats;
                    if (k % 2 == 0)
                        DrawSegment(a + (b - a) * t, a + (b - a) * t1, rgb, id, width);
                    t = t1;
                }
        }
        break;
    case type::ConstructionLine: {
        if (p.size() < 2)
            return;
        Vec3 a = at(0), b = at(1), dir = (b - a).Normalised();
        double reach = m_projection.PixelSize() * (m_width + m_height) * 4;
        DrawSegment(a - dir * reach, a + dir * reach, Scale(rgb, 0.7), id, 1);
        break;
    }
    case type::PointMarker: {
        if (p.empty())
            return;
        Vec3 c = at(0);
        double s = m_projection.PixelSize() * 4;
        DrawSegment(c - m_projection.Right() * s, c + m_projection.Right() * s, rgb, id, width);
        DrawSegment(c - m_projection.Up() * s, c + m_projection.Up() * s, rgb, id, width);
        break;
    }
    case type::Arc:
        ArcPoints(pts, m, {e.arc.cx, e.arc.cy}, e.arc.radius, e.arc.start, e.arc.end);
        DrawPolyline(pts, rgb, id, width);
        break;
    case type::Circle:
        if (p.size() < 2)
            return;
        ArcPoints(pts, m, p[0], std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), 0, 2 * Pi);
        DrawPolyline(pts, rgb, id, width);
        break;
    case type::Ellipse: {
        if (p.size() < 3)
            return;
        Vec2 c = p[0], a{p[1].x - c.x, p[1].y - c.y}, b{p[2].x - c.x, p[2].y - c.y};
        for (int i = 0; i <= 96; ++i) {
            double t = 2 * Pi * i / 96;
            pts.push_back(m.Apply(Vec2{c.x + a.x * std::cos(t) + b.x * std::sin(t),
                                       c.y + a.y * std::cos(t) + b.y * std::sin(t)}));
        }
        DrawPolyline(pts, rgb, id, width);
        break;
    }
    case type::Polyline: {
        const auto& v = e.vertices;
        for (size_t i = 0; i < v.size(); ++i) {
            Vec2 here{v[i].x, v[i].y};
            if (i == 0 || std::isnan(v[i].h)) {
                DrawPolyline(pts, rgb, id, width);
                pts.assign(1, m.Apply(here));
                continue;
            }
            BulgePoints(pts, m, {v[i - 1].x, v[i - 1].y}, here, v[i].h);
        }
        DrawPolyline(pts, rgb, id, width);
        break;
    }
    case type::Text: {
        if (p.empty())
            return;
        double sx, sy, depth;
        if (m_projection.Project(at(0), sx, sy, depth) && OnScreenScale(sx, sy)) {
            m_labels.push_back({sx, sy, e.text, rgb});
            // A small mark at the insertion point, so that the text can be picked there.
            PlotPixel(int(sx), int(sy), static_cast<float>(depth) - m_lineBias, rgb, id, false);
        }
        break;
    }
    case type::Dimension: {
        if (p.size() < 3)
            return;
        Vec2 a = p[0], b = p[1], c = p[2];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (len < 1e-12)
            return;
        double ux = dx / len, uy = dy / len;
        double along = (c.x - a.x) * ux + (c.y - a.y) * uy;
        Vec2 off{c.x - a.x - ux * along, c.y - a.y - uy * along};
        Vec2 qa{a.x + off.x, a.y + off.y}, qb{b.x + off.x, b.y + off.y};
        DrawSegment(m.Apply(a), m.Apply(qa), rgb, id, 1);
        DrawSegment(m.Apply(b), m.Apply(qb), rgb, id, 1);
        DrawSegment(m.Apply(qa), m.Apply(qb), rgb, id, width);
        double sx, sy, depth;
        if (m_projection.Project(m.Apply(Vec2{(qa.x + qb.x) / 2, (qa.y + qb.y) / 2}), sx, sy, depth) &&
            OnScreenScale(sx, sy)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", len);
            m_labels.push_back({sx + 3, sy - 3, text, rgb});
        }
        break;
    }
    default: // hatch, spline, symbol, leader and any other point list: through their points
        for (size_t i = 0; i < p.size(); ++i)
            pts.push_back(at(i));
        DrawPolyline(pts, rgb, id, width, e.type == type::Hatch);
        break;
    }
    ++m_stats.entities;
}

void SceneRenderer::DrawBody(const Entity& e, const Mat4& m, uint32_t rgb, bool marked, uint32_t id)
{
    const Mesh& mesh = *e.mesh;
    const MeshInfo& info = Info(e.mesh);
    std::vector<Vec3> world(mesh.vertices.size());
    for (size_t i = 0; i < world.size(); ++i)
        world[i] = m.Apply(mesh.vertices[i]);
    // Normals turn with the placement (its linear part; placements do not shear).
    auto turn = [&](const Vec3& n) {
        return Vec3{m.m[0][0] * n.x + m.m[0][1] * n.y + m.m[0][2] * n.z,
                    m.m[1][0] * n.x + m.m[1][1] * n.y + m.m[1][2] * n.z,
                    m.m[2][0] * n.x + m.m[2][1] * n.y + m.m[2][2] * n.z}
            .Normalised();
    };
    if (m_mode != DisplayMode::Wireframe)
        for (size_t t = 0; t < mesh.triangles.size(); ++t) {
            const auto& tri = mesh.triangles[t];
            if (tri[0] >= world.size() || tri[1] >= world.size() || tri[2] >= world.size())
                continue;
            const Vec3 w[3] = {world[tri[0]], world[tri[1]], world[tri[2]]};
            const Vec3 n[3] = {turn(info.normals[t][0]), turn(info.normals[t][1]), turn(info.normals[t][2])};
            DrawTriangle(w, n, rgb, id);
        }
    if (m_mode == DisplayMode::Shaded)
        return;
    // Wireframe: the edges are all there is of the body, so they take its colour.
    uint32_t edge = m_mode == DisplayMode::Wireframe ? rgb : marked ? Scale(rgb, 1.25) : Scale(rgb, 0.35);
    for (const auto& [a, b] : info.edges)
        DrawSegment(world[a], world[b], edge, id, marked && m_mode == DisplayMode::Wireframe ? 2 : 1);
}

const SceneRenderer::MeshInfo& SceneRenderer::Info(const MeshPtr& meshPtr)
{
    auto it = m_meshes->find(meshPtr.get());
    if (it != m_meshes->end())
        return it->second.second;
    const Mesh& mesh = *meshPtr;
    // Vertices at the same place are one vertex here: meshes repeat them per face.
    Vec3 lo, hi;
    mesh.Extent(lo, hi);
    double q = std::max((hi - lo).Length(), 1e-9) * 1e-7;
    std::map<std::array<long long, 3>, uint32_t> canonical;
    std::vector<uint32_t> same(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& v = mesh.vertices[i];
        // Measured from the extent's corner, so that the numbers stay within 1e7 steps.
        std::array<long long, 3> key{std::llround((v.x - lo.x) / q), std::llround((v.y - lo.y) / q),
                                     std::llround((v.z - lo.z) / q)};
        same[i] = canonical.emplace(key, static_cast<uint32_t>(i)).first->second;
    }
    constexpr double Crease = 0.82; // cosine of about 35 degrees
    struct Side {
        size_t first = 0; // triangle that met the edge first
        int count = 0;
        uint32_t a = 0, b = 0;
        bool crease = false;
    };
    MeshInfo info;
    std::vector<Vec3> faceNormal(mesh.triangles.size());
    std::vector<bool> valid(mesh.triangles.size(), false);
    std::map<std::pair<uint32_t, uint32_t>, Side> sides;
    std::vector<std::vector<size_t>> around(mesh.vertices.size()); // triangles at a canonical vertex
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        if (tri[0] >= same.size() || tri[1] >= same.size() || tri[2] >= same.size())
            continue;
        valid[t] = true;
        const Vec3 &p0 = mesh.vertices[tri[0]], &p1 = mesh.vertices[tri[1]], &p2 = mesh.vertices[tri[2]];
        faceNormal[t] = (p1 - p0).Cross(p2 - p0).Normalised();
        for (int k = 0; k < 3; ++k) {
            around[same[tri[k]]].push_back(t);
            uint32_t a = tri[k], b = tri[(k + 1) % 3];
            auto key = std::minmax(same[a], same[b]);
            Side& s = sides[{key.first, key.second}];
            if (s.count == 0) {
                s.first = t;
                s.a = a;
                s.b = b;
            } else if (std::fabs(faceNormal[s.first].Dot(faceNormal[t])) < Crease) {
                s.crease = true;
            }
            ++s.count;
        }
    }
    for (const auto& [key, s] : sides)
        if (s.count == 1 || s.crease)
            info.edges.push_back({s.a, s.b});
    // A corner's normal: the faces at that vertex that meet its own face smoothly, turned to agree
    // with it (windings may differ).
    info.normals.resize(mesh.triangles.size());
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        if (!valid[t])
            continue;
        for (int k = 0; k < 3; ++k) {
            Vec3 sum;
            for (size_t u : around[same[mesh.triangles[t][k]]]) {
                double d = faceNormal[u].Dot(faceNormal[t]);
                if (std::fabs(d) >= Crease)
                    sum = sum + faceNormal[u] * (d < 0 ? -1.0 : 1.0);
            }
            info.normals[t][k] = sum.Length() > 1e-12 ? sum.Normalised() : faceNormal[t];
        }
    }
    return m_meshes->emplace(meshPtr.get(), std::make_pair(meshPtr, std::move(info))).first->second.second;
}

double SceneRenderer::Light(const Vec3& n) const
{
    // Lit from both sides: meshes do not promise a winding.
    double key = std::fabs(n.Dot(m_light));
    double fill = std::fabs(n.Dot(m_fill));
    double facing = std::fabs(n.Dot(m_projection.Forward()));
    return std::min(1.0, 0.22 + 0.5 * key + 0.25 * fill + 0.12 * facing);
}

void SceneRenderer::DrawTriangle(const Vec3 w[3], const Vec3 n[3], uint32_t rgb, uint32_t id)
{
    double x[3], y[3], z[3];
    for (int i = 0; i < 3; ++i)
        if (!m_projection.Project(w[i], x[i], y[i], z[i]) || !OnScreenScale(x[i], y[i]))
            return;
    double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (std::fabs(area) < 1e-12)
        return;
    const double l[3] = {Light(n[0]), Light(n[1]), Light(n[2])};
    const double cr = (rgb >> 16) & 0xFF, cg = (rgb >> 8) & 0xFF, cb = rgb & 0xFF;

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
            double b0 = ((x[1] - cx) * (y[2] - cy) - (x[2] - cx) * (y[1] - cy)) * inv;
            double b1 = ((x[2] - cx) * (y[0] - cy) - (x[0] - cx) * (y[2] - cy)) * inv;
            double b2 = 1 - b0 - b1;
            if (b0 < 0 || b1 < 0 || b2 < 0)
                continue;
            float depth = static_cast<float>(b0 * z[0] + b1 * z[1] + b2 * z[2]);
            size_t i = row + px;
            if (depth < m_depth[i]) {
                m_depth[i] = depth;
                m_ids[i] = id;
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
    if (depth > m_depth[i])
        return;
    if (writeDepth)
        m_depth[i] = depth;
    if (id)
        m_ids[i] = id;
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
    double lo = -2, hiX = m_width + 1, hiY = m_height + 1;
    if (!clip(-dx, x0 - lo) || !clip(dx, hiX - x0) || !clip(-dy, y0 - lo) || !clip(dy, hiY - y0))
        return;
    ++m_stats.segments;
    double sx = x0 + dx * t0, sy = y0 + dy * t0, ex = x0 + dx * t1, ey = y0 + dy * t1;
    double sz = z0 + (z1 - z0) * t0, ez = z0 + (z1 - z0) * t1;
    int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(ex - sx), std::fabs(ey - sy)))));
    bool steep = std::fabs(ey - sy) > std::fabs(ex - sx);
    constexpr int DashOn = 6, DashPeriod = 10; // pixels
    for (int i = 0; i <= steps; ++i) {
        if (dash && (*dash)++ % DashPeriod >= DashOn)
            continue;
        double t = double(i) / steps;
        int px = static_cast<int>(std::floor(sx + (ex - sx) * t));
        int py = static_cast<int>(std::floor(sy + (ey - sy) * t));
        float depth = static_cast<float>(sz + (ez - sz) * t) - m_lineBias;
        PlotPixel(px, py, depth, rgb, id, writeDepth);
        if (width > 1)
            PlotPixel(steep ? px + 1 : px, steep ? py : py + 1, depth, rgb, id, writeDepth);
    }
}

void SceneRenderer::DrawPolyline(const std::vector<Vec3>& points, uint32_t rgb, uint32_t id, int width,
                                 bool closed, int* dash)
{
    for (size_t i = 1; i < points.size(); ++i)
        DrawSegment(points[i - 1], points[i], rgb, id, width, false, dash);
    if (closed && points.size() > 2)
        DrawSegment(points.back(), points.front(), rgb, id, width, false, dash);
}

uint32_t SceneRenderer::EntityAt(int x, int y, int radius) const
{
    uint32_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= m_width || py >= m_height)
                continue;
            uint32_t id = m_ids[size_t(py) * m_width + px];
            int distance = dx * dx + dy * dy;
            if (id && distance < bestDistance) {
                bestDistance = distance;
                best = id;
            }
        }
    return best && best <= m_handles.size() ? m_handles[best - 1] : 0;
}

std::optional<double> SceneRenderer::DepthAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return std::nullopt;
    float d = m_depth[size_t(y) * m_width + x];
    if (d == Far)
        return std::nullopt;
    return d;
}

} // namespace ostrana
