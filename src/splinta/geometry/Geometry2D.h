#pragma once
// The 2D operations of the entity wrappers. A point is x with y directly behind it.

double Distance2D(const double* a, const double* b);
// atan2 of b - a; results below -pi + 1e-5 become +pi, so the range is [-pi + 1e-5, pi].
double Angle2D(const double* a, const double* b);
