#include "splinta/plugin/entities/BodyCorners.h"

#include "splinta/geometry/MatrixRecord.h"
#include "splinta/plugin/HostOps.h"

bool GetBodyCorners(const void* bodyData, CVector3D* corners)
{
    MatrixRecord_t body;
    const MatrixRecord_t second;
    double local[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (GetBodyExtent(bodyData, &body, local) == 0) {
        return false;
    }
    double world[3];
    for (int c = 0; c < 2; ++c) {
        BodyPointToWorld(local + 3 * c, &body, &second, world);
        corners[c].SetXYZ(world[0], world[1], world[2]);
    }
    return true;
}
