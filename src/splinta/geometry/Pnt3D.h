#pragma once
// CPnt3D: a polymorphic 3D point, laid out like CVec3D (virtual destructor, then x, y, z).

struct CVector3D;

class CPnt3D {
public:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;

    CPnt3D() = default;
    CPnt3D(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
    explicit CPnt3D(const CVector3D& v);
    virtual ~CPnt3D() = default;
    CPnt3D(const CPnt3D&) = default;
    CPnt3D& operator=(const CPnt3D&) = default;
};
