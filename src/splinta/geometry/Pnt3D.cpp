/*
 * Converts a plain vector into a point, component by component.
 */
#include "splinta/geometry/Pnt3D.h"

#include "splinta/geometry/Vector3D.h"

CPnt3D::CPnt3D(const CVector3D& v) : m_x(v.m_x), m_y(v.m_y), m_z(v.m_z) {}
