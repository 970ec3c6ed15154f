/*
 * Turns an entity's place on its axis and a slider percentage into a translation stored in that
 * entity's own transform. ComputeTransform looks up the parent, ComputeTransformAt resolves the
 * indexes and ComputeTransformOf does the work, so the three forms agree. Straight movements go
 * through TermsOf and TranslationAt, while a path axis takes the difference of two points found by
 * PathPointAt. Because results stay in the entities, a child read before its parent is computed at
 * the new percentage still gets the parent's previous position.
 */
#include "splinta/engine/ExplosionComputation.h"

#include "splinta/model/ExplodeAxis.h"

#include <unordered_map>

// The three elements of the other convention are not cleared, so one transform must keep to one
// convention between resets or it would carry two translations.
void WriteTranslation(MatrixRecord_t& transform, const CVector3D& d, bool rowConvention)
{
    if (rowConvention) {
        transform.Set(3, 0, d.m_x);
        transform.Set(3, 1, d.m_y);
        transform.Set(3, 2, d.m_z);
    } else {
        transform.Set(0, 3, d.m_x);
        transform.Set(1, 3, d.m_y);
        transform.Set(2, 3, d.m_z);
    }
}

namespace {

CVector3D DisplacementOf(const CExplodeAxis& axis, const CExplodingEntity& e, int s)
{
    return RawDisplacementAt(TermsOf(axis, e), s);
}

CVector3D PathDisplacementOf(const CExplodeAxis& axis, const CExplodingEntity& e, int s,
                             const CVector3D* pathStart)
{
    CVector3D p0;
    if (pathStart != nullptr)
        p0 = *pathStart;
    else if (!PathPointAt(axis, 0.0, p0))
        return CVector3D();
    // With an entity percentage of 50 and s = 40 this is 50 × 0.4 / 100 = 0.2, a fifth of the way
    // along the path. The percentage is already in here, so the result must not be scaled by it
    // again.
    const double t = e.m_percentage * (s / 100.0) / 100.0;
    CVector3D p1;
    if (!PathPointAt(axis, t, p1))
        return CVector3D();
    return Difference(p1, p0);
}

} // namespace

DisplacementTerms TermsOf(const CExplodeAxis& axis, const CExplodingEntity& e)
{
    DisplacementTerms t{axis.m_kind, e.m_dynamic, CVector3D(), axis.m_length, e.m_percentage / 100.0};
    switch (axis.m_kind) {
    case KIND_POINT:
        // For a length of 200, a share of 0.5 and s = 50, the entity ends up 50 × 200 / 100 × 0.5
        // = 50 from its reference point.
        t.along = Difference(e.m_refPoint, axis.m_vector);
        t.along.Normalize(); // a reference point at the centre keeps its tiny difference
        break;
    case KIND_FIXED:
        // TranslationAt leaves the share out for this kind, so at s = 100 the reference point
        // lands exactly on the target whatever the percentage.
        t.along = Difference(e.m_targetPos, e.m_refPoint);
        break;
    default:
        t.along = Scaled(axis.m_vector, axis.m_length);
        break;
    }
    return t;
}

CVector3D ComputeDisplacement(const CExplodeAxis& axis, int index, int s)
{
    return DisplacementOf(axis, axis.m_entities[index], s);
}

bool PathPointAt(const CExplodeAxis& axis, double t, CVector3D& world)
{
    double local[2] = {0.0, 0.0};
    // On failure world keeps what the caller had in it, so the return value has to be checked
    // first.
    if (!axis.m_pathPolyline.PointAt(t, local, nullptr))
        return false;
    double w[3] = {0.0, 0.0, 0.0};
    axis.m_pathPolyline.ToWorld(local, w);
    world.SetXYZ(w[0], w[1], w[2]);
    return true;
}

CVector3D ComputePathDisplacement(const CExplodeAxis& axis, int index, int s, const CVector3D* pathStart)
{
    return PathDisplacementOf(axis, axis.m_entities[index], s, pathStart);
}

MatrixRecord_t* ComputeTransformOf(CExplodeAxis& axis, CExplodingEntity& e, CExplodingEntity* parent, int s,
                                   bool rowConvention, const CVector3D* pathStart)
{
    // A child computes nothing; without its parent on the axis it keeps its own (untouched) transform.
    if (e.m_parentId != 0)
        return parent != nullptr ? &parent->m_transform : &e.m_transform;
    if (e.m_animIndex < 0)
        return &e.m_transform;
    CVector3D d;
    // Paths must branch off before TermsOf, whose default case would treat them as a straight
    // axis.
    if (axis.m_kind == KIND_POLYLINE)
        d = PathDisplacementOf(axis, e, s, pathStart);
    else
        d = TranslationAt(TermsOf(axis, e), s);
    WriteTranslation(e.m_transform, d, rowConvention);
    return &e.m_transform;
}

MatrixRecord_t* ComputeTransformAt(CExplodeAxis& axis, int index, int parentIndex, int s, bool rowConvention,
                                   const CVector3D* pathStart)
{
    CExplodingEntity& e = axis.m_entities[index];
    CExplodingEntity* parent = parentIndex >= 0 ? &axis.m_entities[parentIndex] : nullptr;
    return ComputeTransformOf(axis, e, parent, s, rowConvention, pathStart);
}

MatrixRecord_t* ComputeTransform(CExplodeAxis& axis, int index, int s, bool rowConvention)
{
    const CExplodingEntity& e = axis.m_entities[index];
    const int parentIndex = e.m_parentId != 0 ? axis.FindById(e.m_parentId) : -1;
    return ComputeTransformAt(axis, index, parentIndex, s, rowConvention);
}

std::vector<int> ParentIndices(const CSetOfExplodingEntities& entities)
{
    const int n = entities.GetSize();
    std::unordered_map<int32_t, int> firstWithId;
    firstWithId.reserve(static_cast<std::size_t>(n));
    // All IDs are collected before any parent is looked up, since a child may stand ahead of its
    // parent in the set. With element IDs 7, 9, 7, a parent ID of 7 gives index 0.
    for (int i = 0; i < n; ++i)
        firstWithId.emplace(entities[i].ElementId(), i); // emplace keeps the first
    std::vector<int> parents(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const int32_t parentId = entities[i].m_parentId;
        if (parentId == 0)
            continue;
        const auto found = firstWithId.find(parentId);
        if (found != firstWithId.end())
            parents[static_cast<std::size_t>(i)] = found->second;
    }
    return parents;
}
