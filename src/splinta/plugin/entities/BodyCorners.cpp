#include "splinta/plugin/entities/BodyCorners.h"

#include "splinta/geometry/MatrixRecord.h"
#include "splinta/plugin/HostOps.h"

bool GetBodyCorners(const void* bodyData, CVector3D* corners)
{
    MatrixRecord_t body;
    double local[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (GetBodyExtent(bodyData, &body, local) == 0) {
        return false;
    }
    // The corners placed by the body's matrix, as the host's BodyPointToWorld places a point with
    // no second matrix: one host call per body instead of three (a reopened drawing of 100 000
    // bodies finds every one again).
    const double* m = body.m_elements;
    for (int c = 0; c < 2; ++c) {
        const double x = local[3 * c], y = local[3 * c + 1], z = local[3 * c + 2];
        corners[c].SetXYZ(m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                          m[8] * x + m[9] * y + m[10] * z + m[11]);
    }
    return true;
}
