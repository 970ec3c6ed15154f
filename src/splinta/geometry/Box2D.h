#pragma once
// Box2D: a 2D extent (min x, min y, max x, max y). The empty box has its minima at 1e36 and its
// maxima at -1e36, so the first point or box merged into it replaces it.

struct Box2D {
    double m_minX = 1e36;
    double m_minY = 1e36;
    double m_maxX = -1e36;
    double m_maxY = -1e36;

    void Reset();
    void Merge(const Box2D& other);
    void Extend(double x, double y);
    // pt: x with y directly behind it.
    void Extend(const double* pt) { Extend(pt[0], pt[1]); }
};

static_assert(sizeof(Box2D) == 32);
