/*
 * Widens an extent by taking the smaller minimum and the larger maximum on each axis, so merging
 * an empty box changes nothing.
 */
#include "splinta/geometry/Box2D.h"

#include <algorithm>

void Box2D::Reset()
{
    *this = Box2D();
}

void Box2D::Merge(const Box2D& other)
{
    m_minX = std::min(m_minX, other.m_minX);
    m_minY = std::min(m_minY, other.m_minY);
    m_maxX = std::max(m_maxX, other.m_maxX);
    m_maxY = std::max(m_maxY, other.m_maxY);
}

void Box2D::Extend(double x, double y)
{
    m_minX = std::min(m_minX, x);
    m_minY = std::min(m_minY, y);
    m_maxX = std::max(m_maxX, x);
    m_maxY = std::max(m_maxY, y);
}
