#pragma once
// The world corners of a 3D body's extent, from the type-specific data of its record (offset 32).

#include "splinta/geometry/Vector3D.h"

// corners[0] and corners[1]: two opposite corners in world coordinates. False, and nothing written,
// when the host cannot give the extent.
bool GetBodyCorners(const void* bodyData, CVector3D* corners);
