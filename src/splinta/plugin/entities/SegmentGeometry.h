#pragma once
// The plain geometry behind the line and arc wrappers, without a host record: the wrappers compute
// their points with these functions, and the polyline keeps them per segment as its cache, so both
// paths give the same numbers.

struct PolyVertex_t;

// A straight piece from (x1, y1) along angle for length.
struct LineGeometry_t {
    double m_x1 = 0.0;
    double m_y1 = 0.0;
    double m_angle = 0.0;
    double m_length = 0.0;
    double m_cosLength = 0.0; // cos(angle) * length
    double m_sinLength = 0.0;
};

// A circular arc, run counter-clockwise from start to end, or from end to start when reversed.
struct ArcGeometry_t {
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    double m_radius = 0.0;
    double m_start = 0.0;
    double m_end = 0.0;
    bool m_reversed = false;
};

// Into -pi..pi: subtract 2 pi while above pi, then add 2 pi while below -pi.
double NormalizeAngle(double a);
// Both angles normalised, then end raised by 2 pi until it is above start.
void NormalizeArcAngles(double& start, double& end);

LineGeometry_t MakeLineGeometry(double x1, double y1, double x2, double y2);
// The point at relative position t (outside 0..1 extends the line); angle may be null.
void LinePoint(const LineGeometry_t& line, double t, double* point, double* angle);

double ArcLength(const ArcGeometry_t& arc);
// The point at relative position t and, if asked, the direction of travel there.
void ArcPoint(const ArcGeometry_t& arc, double t, double* point, double* angle);
// The arc of a curved polyline segment from prev to cur, bulging by cur's h; false when it cannot be
// built (coincident ends, no circle through the three points).
bool BuildSegmentArc(const PolyVertex_t& prev, const PolyVertex_t& cur, ArcGeometry_t& arc);
