// Small value types of the host: 2D and 3D points and a 4 by 4 matrix that maps a column vector
// (x, y, z, 1): the translation sits in column 3, as in the records ReplaceEntity takes.
#pragma once

#include <array>
#include <cmath>

namespace ostrana {

struct Vec2 {
    double x = 0, y = 0;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 Cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
    Vec3 Normalised() const
    {
        double l = Length();
        return l > 0 ? *this * (1.0 / l) : *this;
    }
};

struct Mat4 {
    std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static Mat4 Identity() { return {}; }
    static Mat4 Translation(const Vec3& t)
    {
        Mat4 r;
        r.m[0][3] = t.x;
        r.m[1][3] = t.y;
        r.m[2][3] = t.z;
        return r;
    }
    // A plane through origin whose local x and y axes are the given (not necessarily unit) vectors
    // after orthonormalisation; local z is their cross product.
    static Mat4 Frame(const Vec3& origin, const Vec3& xAxis, const Vec3& yAxis)
    {
        Vec3 x = xAxis.Normalised();
        Vec3 z = x.Cross(yAxis).Normalised();
        Vec3 y = z.Cross(x);
        Mat4 r;
        const Vec3 cols[4] = {x, y, z, origin};
        for (int c = 0; c < 4; ++c) {
            r.m[0][c] = cols[c].x;
            r.m[1][c] = cols[c].y;
            r.m[2][c] = cols[c].z;
        }
        return r;
    }
    // Rotation about the z axis by a (radians) followed by a translation.
    static Mat4 RotationZ(double a, const Vec3& t = {})
    {
        Mat4 r = Translation(t);
        r.m[0][0] = std::cos(a);
        r.m[0][1] = -std::sin(a);
        r.m[1][0] = std::sin(a);
        r.m[1][1] = std::cos(a);
        return r;
    }

    Mat4 operator*(const Mat4& o) const
    {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = 0;
                for (int k = 0; k < 4; ++k)
                    s += m[i][k] * o.m[k][j];
                r.m[i][j] = s;
            }
        return r;
    }
    Vec3 Apply(const Vec3& p) const
    {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    Vec3 Apply(const Vec2& p) const { return Apply(Vec3{p.x, p.y, 0}); }
    Vec3 GetTranslation() const { return {m[0][3], m[1][3], m[2][3]}; }
    Mat4 Transposed() const
    {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = m[j][i];
        return r;
    }
    bool IsFinite() const
    {
        for (auto& row : m)
            for (double v : row)
                if (!std::isfinite(v))
                    return false;
        return true;
    }
};

} // namespace ostrana
