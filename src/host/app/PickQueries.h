// Geometric questions about what the user sees, answered from the camera and the host's entities
// on the CPU (not from a renderer's pixels): which entities lie under a pixel, nearest first;
// which a screen rectangle encloses or touches; and the snap points near the cursor. Hidden
// entities and embedded files are never found; entities of the dynamic loop are where they are
// shown.
#pragma once

#include "host/app/ViewProjection.h"
#include "host/core/Host.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrana {

struct SnapPoint {
    enum class Kind { Vertex, Midpoint, Centre, FaceCentre, Surface };
    Vec3 world;
    Kind kind = Kind::Surface;
    uint32_t handle = 0; // the entity it belongs to
};

// "vertex", "midpoint", ... as the status bar and the glyph's label say it.
QString SnapName(SnapPoint::Kind kind);

class PickQueries {
public:
    // Pixel sizes of the text labels as the view draws them (13 pixels high).
    static constexpr int TextPixelSize = 13;

    PickQueries(const Host& host, const ViewProjection& projection);
    // The model as the view shows it now, for a view of that size.
    static ViewProjection ProjectionOf(const Host& host, int width, int height);

    // Entities under the pixel, nearest first: bodies whose surface is under its centre, curves
    // within radius pixels of it, texts whose box holds it. A curve lying on a face comes before
    // the face.
    std::vector<uint32_t> EntitiesAt(QPointF pixel, double radius, TypeMask mask = {}) const;
    // Entities entirely inside the rectangle (enclosed) or with any part in it (touching).
    std::vector<uint32_t> EntitiesInRect(const QRectF& rect, bool touching, TypeMask mask = {}) const;
    // Every entity that may be selected under the mask: visible and not an embedded file.
    std::vector<uint32_t> AllSelectable(TypeMask mask = {}) const;
    // The snap point nearest to the pixel within radius pixels among the vertices, edge midpoints,
    // arc and circle centres and face centres of the entities there; else the point on the surface
    // under the pixel (kind Surface); none over the background.
    std::optional<SnapPoint> SnapAt(QPointF pixel, double radius) const;

private:
    struct Hit {
        uint32_t handle;
        double depth;
    };
    // A flat entity as the view draws it.
    struct Shapes {
        struct Label {
            Vec3 at;
            double dx, dy;
            std::string text;
        };
        std::vector<std::pair<Vec3, Vec3>> segments;
        std::vector<Label> labels; // those picked on their box
    };
    Shapes Flat(const Entity& e, const Mat4& m) const;
    bool LabelBox(const Shapes::Label& label, QRectF& box, double& depth) const;
    // The screen box of a body's placed extent; false when a corner cannot be projected.
    bool ScreenExtent(const Entity& e, const Mat4& m, QRectF& box) const;
    std::optional<double> BodyDepthAt(const Entity& e, const Mat4& m, QPointF pixel, size_t* triangle) const;
    bool Selectable(const Entity& e, TypeMask mask) const;
    void Snaps(const Entity& e, const Mat4& m, std::optional<size_t> triangle,
               std::vector<SnapPoint>& out) const;
    bool Screen(const Vec3& w, QPointF& s, double& depth) const;

    const Host& m_host;
    ViewProjection m_projection;
};

} // namespace ostrana
