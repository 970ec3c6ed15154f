#pragma once
// Lumetra: the 2D construction functions the entity wrappers build arcs with. Plain C++, no state.
// Every function returns 1 when it could construct its result and 0 otherwise (then the output is
// left as it was).
//
// Sign conventions: a line has a direction (from its first point to its second). A positive distance
// in L_L_D lies to the right of that direction. C_P_P_P's sense is +1 when the three points turn
// counter-clockwise and -1 when they turn clockwise.

#include <cstdint>

struct LumPoint {
    double m_x;
    double m_y;
};

// Opaque to callers: unit direction and the offset of the line along its left normal.
struct LumLine {
    double m_dirX;
    double m_dirY;
    double m_offset;
};

struct LumCircle {
    double m_centreX;
    double m_centreY;
    double m_radius;
    int32_t m_sense;
    int32_t m_spare; // room to 32 bytes
};

static_assert(sizeof(LumPoint) == 16);
static_assert(sizeof(LumLine) == 24);
static_assert(sizeof(LumCircle) == 32);

// The line through p1 and p2, directed from p1 to p2; 0 when the points coincide.
int L_P_P(const LumPoint* p1, const LumPoint* p2, LumLine* line);
// The midpoint of p1 and p2.
int P_P_P(const LumPoint* p1, const LumPoint* p2, LumPoint* mid);
// mode 1: the perpendicular through p (its direction the line's turned a quarter counter-clockwise);
// mode 0: the parallel through p. Other modes: 0.
int L_L_P(const LumLine* line, const LumPoint* p, int mode, LumLine* out);
// The parallel at signed *distance (positive to the right), same direction.
int L_L_D(const LumLine* line, const double* distance, LumLine* out);
// The intersection of two lines; 0 when they are parallel.
int P_L_L(const LumLine* a, const LumLine* b, LumPoint* out);
// The circle through three points with its turning sense; 0 when they are collinear or coincide.
int C_P_P_P(const LumPoint* a, const LumPoint* b, const LumPoint* c, LumCircle* circle);
// An intersection of a line and a circle; 0 when they do not meet. With nearTo given, the
// intersection closer to it; otherwise which = 0 gives the one further along the line's direction,
// which = 1 the other.
int P_L_C(const LumLine* line, const LumCircle* circle, const LumPoint* nearTo, LumPoint* out, int which);
