#pragma once
// Where an exploding entity stands at a slider percentage s (0 assembled, 100 fully exploded): its
// displacement along its axis, written as the translation of a transform. Explosions are pure
// translations. Two conventions: the column (elements 3, 7, 11), which ReplaceEntity takes, and the
// row (elements 12, 13, 14), which DrawEntityTransformed takes. Only those three elements are
// written; the rest of the transform keeps what it holds (the identity set when a run is prepared).
//
// A group child computes nothing: it moves by the translation last computed for its parent (the
// first entity of the axis with its parent ID), so callers compute all group parents first.
// Entity indexes outside the axis's set raise std::invalid_argument.

#include "splinta/geometry/Vector3D.h"
#include "splinta/model/ExplodeAxis.h"

#include <cstdint>
#include <vector>

class CExplodeAxis;
class CExplodingEntity;
class CSetOfExplodingEntities;
struct MatrixRecord_t;

void WriteTranslation(MatrixRecord_t& transform, const CVector3D& d, bool rowConvention);

// Kinds "Axis", "Point" and "Fixed": the raw displacement (the caller scales "Axis" and "Point" by
// the entity's percentage). A non-dynamic entity is always at s = 100.
CVector3D ComputeDisplacement(const CExplodeAxis& axis, int index, int s);

// Kinds "Axis", "Point" and "Fixed": what an entity's translation is made of, found once. The
// translation at s multiplies it out in one order wherever it is asked for (ComputeTransform, a
// run's step), so every caller gets the same bits.
struct DisplacementTerms {
    int32_t kind;
    bool dynamic;
    CVector3D along; // "Axis": vector × length; "Point": unit direction from the centre; "Fixed": target −
                     // reference
    double length;   // "Point": the axis length
    double share;    // "Axis", "Point": the entity's percentage / 100
};
DisplacementTerms TermsOf(const CExplodeAxis& axis, const CExplodingEntity& e);

// The displacement at s before the entity's percentage: ((vector × length) × s) × (1 / 100) along an
// axis, direction × (s × length / 100) from a centre, (target − reference) × (s / 100) to a target.
inline CVector3D RawDisplacementAt(const DisplacementTerms& t, int s)
{
    if (!t.dynamic)
        s = 100;
    const double si = s;
    const CVector3D& a = t.along;
    switch (t.kind) {
    case KIND_POINT: {
        const double k = si * t.length / 100.0;
        return CVector3D(a.m_x * k, a.m_y * k, a.m_z * k);
    }
    case KIND_FIXED: {
        const double k = si / 100.0;
        return CVector3D(a.m_x * k, a.m_y * k, a.m_z * k);
    }
    default:
        return CVector3D(a.m_x * si * (1 / 100.0), a.m_y * si * (1 / 100.0), a.m_z * si * (1 / 100.0));
    }
}

// ComputeTransform's translation at s: the raw displacement, times the entity's share except for "Fixed".
inline CVector3D TranslationAt(const DisplacementTerms& t, int s)
{
    const CVector3D raw = RawDisplacementAt(t, s);
    if (t.kind == KIND_FIXED)
        return raw;
    return CVector3D(raw.m_x * t.share, raw.m_y * t.share, raw.m_z * t.share);
}

// Kind "Polyline": from the path's start to its point at percentage * s / 10000 of its length. A
// position beyond the end, a path of fewer than two vertices or a position on a gap moves nothing.
// pathStart: the path's world start point when the caller has it already (null: found here).
CVector3D ComputePathDisplacement(const CExplodeAxis& axis, int index, int s,
                                  const CVector3D* pathStart = nullptr);

// The path's world point at relative position t; false where the path has none.
bool PathPointAt(const CExplodeAxis& axis, double t, CVector3D& world);

// The transform that applies to the entity at index. A group child computes nothing: it gets its
// parent's, or its own unchanged when the parent is not on the axis. Any other entity gets its own,
// with the translation at s written into it unless it does not take part (animation index negative).
MatrixRecord_t* ComputeTransform(CExplodeAxis& axis, int index, int s, bool rowConvention);

// The same with the parent's index known (ParentIndices); -1 when the entity is no child or its
// parent is not on the axis.
MatrixRecord_t* ComputeTransformAt(CExplodeAxis& axis, int index, int parentIndex, int s, bool rowConvention,
                                   const CVector3D* pathStart = nullptr);

// The same with the entity and its parent at hand (null: no child, or its parent is not on the
// axis): the form a step uses, which indexes nothing.
MatrixRecord_t* ComputeTransformOf(CExplodeAxis& axis, CExplodingEntity& e, CExplodingEntity* parent, int s,
                                   bool rowConvention, const CVector3D* pathStart = nullptr);

// For every entity of the set, the index FindById gives for its parent ID (the first entity with
// that element ID), or -1 for entities without parent ID or whose parent is not in the set. O(n).
std::vector<int> ParentIndices(const CSetOfExplodingEntities& entities);
