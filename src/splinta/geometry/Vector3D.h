#pragma once
// CVector3D: a plain record of three doubles (24 bytes, no virtual table) for points and vectors
// alike, so that arrays of it are plain arrays of doubles. Normalising needs a length above 1e-5.

struct CVector3D {
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;

    CVector3D() = default;
    CVector3D(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}

    CVector3D& SetXYZ(double x, double y, double z);
    CVector3D& Assign(const CVector3D& a);
    void Scale(double s);
    // Multiplies by 1/s; s = 0 is the caller's business.
    void DivideBy(double s);
    // Components within 1e-6 of zero become exactly zero.
    void SnapToZero();
    // Divides by the length when it is above 1e-5; otherwise leaves the vector and returns false.
    bool Normalize();
};

static_assert(sizeof(CVector3D) == 24);

CVector3D Difference(const CVector3D& a, const CVector3D& b);
double Dot(const CVector3D& a, const CVector3D& b);
CVector3D Scaled(const CVector3D& a, double s);
CVector3D Divided(const CVector3D& a, double s);
double Length(const CVector3D& a);
double Distance(const CVector3D& a, const CVector3D& b);
// Points closer than 1e-5 are the same point.
bool IsSamePoint(const CVector3D& a, const CVector3D& b);
