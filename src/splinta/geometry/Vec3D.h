#pragma once
// CVec3D: a polymorphic 3D vector (virtual destructor in front of x, y, z). Unlike CVector3D it
// normalises anything longer than 1e-8.

struct CVector3D;
class CPnt3D;

class CVec3D {
public:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;

    CVec3D() = default;
    CVec3D(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
    explicit CVec3D(const CVector3D& v);
    virtual ~CVec3D() = default;
    CVec3D(const CVec3D&) = default;
    CVec3D& operator=(const CVec3D&) = default;

    // Multiplies by 1/length when the length is above 1e-8; otherwise unchanged and false.
    bool Normalize();
    double Component(int i) const { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }
    void SetComponent(int i, double value);
};

CVec3D PointDifference(const CPnt3D& a, const CPnt3D& b);
CVec3D CrossProduct(const CVec3D& a, const CVec3D& b);
