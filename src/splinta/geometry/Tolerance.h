#pragma once
// The one tolerance compare of the module: strict, so a difference equal to the tolerance is unequal,
// and NaN is never equal to anything.

#include <cmath>

inline bool FloatEqual(double a, double b, double tol)
{
    return std::fabs(a - b) < tol;
}
