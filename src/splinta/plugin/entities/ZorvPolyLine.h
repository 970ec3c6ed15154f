#pragma once
// CZorvPolyLine: the module's own copy of a drawing polyline (host type 22). It owns its vertex array;
// the record's vertex count and address always describe that array (after a failed Reload too).
// Segment i (1 <= i < count) runs from vertex i - 1 to vertex i, shaped by the h of vertex i.
//
// The segment geometry (lines, arcs, lengths, running sums) is kept in a cache that every change of
// the vertices drops (SetVertices, CopyFrom, Reverse, Reload), so PointAt, GetLength and FindSegment
// make no temporary object and no host call. The ...ViaSegments operations compute the same answers
// through temporary segment objects; they are the reference the cache is measured and checked against.

#include "splinta/plugin/entities/SegmentGeometry.h"
#include "splinta/plugin/entities/ZorvEntity.h"

#include <memory>
#include <vector>

class CZorvPolyLine : public CZorvEntity {
public:
    CZorvPolyLine();
    CZorvPolyLine(const CZorvPolyLine& other);
    CZorvPolyLine& operator=(const CZorvPolyLine& other);
    ~CZorvPolyLine() override;

    double GetLength() const override;
    // The point at relative position t along the length, in the polyline's own plane; false for
    // fewer than 2 vertices, t beyond the end or a position on a gap.
    bool PointAt(double t, double* point, double* angle) const override;
    double NearestPoint(const double* q, double* nearest, double* t) const override;
    double RelativePosition(const double* q) const override;
    // Reverses the vertex order, each bulge mirrored; the reversed flag stays.
    void Reverse() override;
    void GetExtent(Box2D& box) const override;
    // Reads the polyline named by the record's handle through the shared entity data buffer and
    // copies its vertices; false (vertices, record and placement kept) when it is gone or no polyline.
    bool Reload() override;

    // Replaces the own array by a copy of count vertices (0..65535).
    void SetVertices(const PolyVertex_t* vertices, int count);
    // The other's vertices and its 10 attribute bytes; handle and placement stay.
    void CopyFrom(const CZorvPolyLine& other);
    bool VertexToWorld(int i, double* world) const;
    double SegmentLength(int i) const;
    // The segment holding relative position t and the local position u in it; -1 past the end.
    int FindSegment(double t, double* u) const;
    // A new line or arc for segment i (1 <= i < count), or none for a gap unless gaps are allowed.
    std::unique_ptr<CZorvEntity> SegmentEntity(int i, bool gapAllowed) const;

    int GetVertexCount() const { return m_vertexCount; }
    const PolyVertex_t* GetVertices() const { return m_vertices.get(); }

    double SegmentLengthViaSegments(int i) const;
    double GetLengthViaSegments() const;
    int FindSegmentViaSegments(double t, double* u) const;
    bool PointAtViaSegments(double t, double* point, double* angle) const;

private:
    enum class SegmentKind : uint8_t { Gap, Straight, Curved };
    struct Segment_t {
        SegmentKind m_kind = SegmentKind::Gap;
        double m_length = 0.0;
        double m_accBefore = 0.0; // running sum of the lengths before this segment
        double m_accEnd = 0.0;    // m_accBefore + m_length, as the running sum adds it
        LineGeometry_t m_line;
        ArcGeometry_t m_arc;
    };

    void CheckSegmentIndex(int i) const;
    void PointRecordAtOwnArray();
    void InvalidateCache() { m_cacheValid = false; }
    const std::vector<Segment_t>& Segments() const;

    std::unique_ptr<PolyVertex_t[]> m_vertices;
    uint16_t m_vertexCount = 0;

    mutable std::vector<Segment_t> m_segments;
    mutable double m_totalLength = 0.0;
    mutable bool m_sumsOrdered = true; // no NaN length: the running sums can be searched by halving
    mutable bool m_cacheValid = false;
};
