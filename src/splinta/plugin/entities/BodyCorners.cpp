/*
 * Turns a body's two extent corners into world points, through the host or by the module's own
 * matrix arithmetic. While a CBodyCornerProof lives, host answers are compared with that
 * arithmetic until a body decides the matter; the verdict then serves later bodies. Outside such a
 * scope the host places the corners.
 */
#include "splinta/plugin/entities/BodyCorners.h"

#include "splinta/geometry/MatrixRecord.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/PlacementProof.h"

namespace {

enum class CornerPlacing { Host, Unproven, Module };

int g_proofDepth = 0;
CornerPlacing g_placing = CornerPlacing::Host;

// The host's placing of the corners, and the proof on the way when one is open.
void HostCorners(const MatrixRecord_t& body, const double* local, CVector3D* corners)
{
    const MatrixRecord_t second; // the identity
    double probes[5][3] = {{local[0], local[1], local[2]}, {local[3], local[4], local[5]}};
    const int count = g_placing == CornerPlacing::Unproven ? 5 : 2;
    // Probes 2 to 4 are the first corner moved by 1 along x, y and z: (2,3,4) gives (3,3,4),
    // (2,4,4) and (2,3,5).
    for (int k = 2; k < count; ++k) {
        for (int i = 0; i < 3; ++i)
            probes[k][i] = local[i];
        probes[k][k - 2] += 1.0; // off the corners along each body axis
    }
    double world[5][3];
    for (int k = 0; k < count; ++k)
        BodyPointToWorld(probes[k], &body, &second, world[k]);
    corners[0].SetXYZ(world[0][0], world[0][1], world[0][2]);
    corners[1].SetXYZ(world[1][0], world[1][1], world[1][2]);
    if (count == 5) {
        const PlacementProof proof = ProvePlacement(body, probes, count, world);
        // An undecided proof leaves the state Unproven, so the next body is probed again.
        if (proof != PlacementProof::Undecided)
            g_placing = proof == PlacementProof::Equal ? CornerPlacing::Module : CornerPlacing::Host;
    }
}

} // namespace

CBodyCornerProof::CBodyCornerProof()
{
    if (g_proofDepth++ == 0)
        g_placing = CornerPlacing::Unproven;
}

CBodyCornerProof::~CBodyCornerProof()
{
    // Only the outermost scope's end drops the verdict; nested scopes share it.
    if (--g_proofDepth == 0)
        g_placing = CornerPlacing::Host;
}

bool GetBodyCorners(const void* bodyData, CVector3D* corners)
{
    MatrixRecord_t body;
    double local[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (GetBodyExtent(bodyData, &body, local) == 0)
        return false;
    // Unproven also comes here, so callers get host results while the proof is running.
    if (g_placing != CornerPlacing::Module) {
        HostCorners(body, local, corners);
        return true;
    }
    for (int c = 0; c < 2; ++c) {
        double world[3];
        PlaceByColumns(body, local + 3 * c, world);
        corners[c].SetXYZ(world[0], world[1], world[2]);
    }
    return true;
}
