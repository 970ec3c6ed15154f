#pragma once
// CZorvArc: a circular arc (host type 5) from the record's centre, radius and angles. After Update the
// angles satisfy -pi <= start <= pi and start < end <= start + 2 pi; the arc runs counter-clockwise
// from start to end, or from end to start when reversed.

#include "splinta/plugin/entities/SegmentGeometry.h"
#include "splinta/plugin/entities/ZorvEntity.h"

class CZorvArc : public CZorvEntity {
public:
    CZorvArc();
    CZorvArc(const CZorvArc&) = default;
    CZorvArc& operator=(const CZorvArc&) = default;
    ~CZorvArc() override;

    void Update() override;
    double GetLength() const override;
    bool PointAt(double t, double* point, double* angle) const override;
    double NearestPoint(const double* q, double* nearest, double* t) const override;
    double RelativePosition(const double* q) const override;
    void GetExtent(Box2D& box) const override;

    // True when a - 2 pi, a or a + 2 pi lies within [start, end].
    bool AngleOnArc(double a) const;

    // Sets the record's arc data as given (no normalising: call Update).
    void SetArc(double centreX, double centreY, double radius, double start, double end);
    // Takes the geometry whole, the direction flag included.
    void SetGeometry(const ArcGeometry_t& arc);
    ArcGeometry_t Geometry() const;
};
