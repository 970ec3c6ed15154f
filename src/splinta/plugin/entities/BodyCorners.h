#pragma once
// The world corners of a 3D body's extent, from the type-specific data of its record (offset 32).

#include "splinta/geometry/Vector3D.h"

// corners[0] and corners[1]: two opposite corners in world coordinates. False, and nothing written,
// when the host cannot give the extent. The host places both corners (GetBodyExtent, then
// BodyPointToWorld for each), unless a CBodyCornerProof lives and has proven the module's own
// placing equal to the host's.
bool GetBodyCorners(const void* bodyData, CVector3D* corners);

// An operation that takes the corners of many bodies (reconnecting a drawing, adding a selection,
// sorting an axis) holds one: the first body whose matrix tells the two conventions of a placement
// record apart is placed by the host at five points (its two corners and three off them) and by the
// module; when they agree, the module places the corners of every later body itself (one host call
// per body instead of three), and when they differ it asks the host to the end of the operation.
// Until a body decides it, the host places every corner. Nested proofs share the outermost's.
class CBodyCornerProof {
public:
    CBodyCornerProof();
    ~CBodyCornerProof();
    CBodyCornerProof(const CBodyCornerProof&) = delete;
    CBodyCornerProof& operator=(const CBodyCornerProof&) = delete;
};
