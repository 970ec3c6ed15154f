/*
 * Supplies the neutral answers of a curve without geometry, and two walks that sample a curve
 * through its virtual calls. A walk advances t, gets the plane point from PointAt, turns it into
 * world coordinates with ToWorld and hands it to the callback until that answers nonzero. Both
 * walks sample the entity passed in, not this object.
 */
#include "splinta/plugin/entities/MyEntity.h"

#include "splinta/geometry/Tolerance.h"

CMyEntity::CMyEntity(uint16_t type) : m_kind(type) {}

CMyEntity::~CMyEntity() = default;

uint16_t CMyEntity::GetKind() const
{
    return m_kind;
}

void CMyEntity::Update() {}

double CMyEntity::GetLength() const
{
    return 0.0;
}

bool CMyEntity::PointAt(double, double*, double*) const
{
    return false;
}

void CMyEntity::ToWorld(const double* point, double* world) const
{
    world[0] = point[0];
    world[1] = point[1];
    world[2] = 0.0;
}

int CMyEntity::WalkByParameter(CMyEntity* entity, double step, WalkCallback callback, void* user)
{
    double t = 0.0;
    int r = 0;
    // The tolerance keeps the end point when summed steps land just above 1. With step 0.25 the
    // callback runs at 0, 0.25, 0.5, 0.75 and 1.
    while ((t < 1.0 || FloatEqual(t, 1.0, 1e-5)) && r == 0) {
        double p[2] = {0.0, 0.0};
        double angle = 0.0;
        double w[3] = {0.0, 0.0, 0.0};
        entity->PointAt(t, p, &angle);
        entity->ToWorld(p, w);
        r = callback(entity, t, w[0], w[1], angle, user);
        t += step;
    }
    return r;
}

int CMyEntity::WalkByChord(CMyEntity* entity, double step, double chord, ChordCallback callback, void* user)
{
    // The chord as a share of the curve's length: chord 2 on length 10 gives s = 0.2, so the last
    // start allowed is t = 0.8 and t + s stays on the curve, within the tolerance.
    const double s = chord / entity->GetLength();
    double t = 0.0;
    int r = 0;
    while ((t < 1.0 - s || FloatEqual(t, 1.0 - s, 1e-5)) && r == 0) {
        double p[2] = {0.0, 0.0};
        double a[3] = {0.0, 0.0, 0.0};
        double b[3] = {0.0, 0.0, 0.0};
        entity->PointAt(t, p, nullptr);
        entity->ToWorld(p, a);
        entity->PointAt(t + s, p, nullptr);
        entity->ToWorld(p, b);
        r = callback(entity, t, a, b, user);
        t += step;
    }
    return r;
}

double CMyEntity::NearestPoint(const double*, double*, double*) const
{
    return 1e9;
}

double CMyEntity::RelativePosition(const double*) const
{
    return 0.0;
}

void CMyEntity::Reverse()
{
    m_reversed = !m_reversed;
}

bool CMyEntity::IsReversed() const
{
    return m_reversed;
}

void CMyEntity::GetExtent(Box2D&) const {}
