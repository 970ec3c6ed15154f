#pragma once
// CZorvLine: a straight line (host type 3) from the record's start to its end point. Reverse exchanges
// the points (and toggles the flag), so the geometry always runs from start to end.

#include "splinta/plugin/entities/ZorvEntity.h"

class CZorvLine : public CZorvEntity {
public:
    CZorvLine();
    CZorvLine(double x1, double y1, double x2, double y2);
    CZorvLine(const CZorvLine&) = default;
    CZorvLine& operator=(const CZorvLine&) = default;
    ~CZorvLine() override;

    double GetLength() const override;
    bool PointAt(double t, double* point, double* angle) const override;
    double NearestPoint(const double* q, double* nearest, double* t) const override;
    double RelativePosition(const double* q) const override;
    void Reverse() override;
    void GetExtent(Box2D& box) const override;

    void SetPoints(double x1, double y1, double x2, double y2);
    // start[0..1], end[0..1]
    void GetPoints(double* start, double* end) const;
};
