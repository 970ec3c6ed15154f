/*
 * Places points with the module's own arithmetic and compares the results with the host's answers.
 * The first mismatch settles the proof as Differs. Otherwise the points are also placed by the
 * transposed reading, because agreement counts only if the two readings give different points
 * somewhere.
 */
#include "splinta/plugin/entities/PlacementProof.h"

#include <cmath>

namespace {

// p placed by m read with row vectors (the transposed convention, translation in row 3).
void PlaceByRows(const MatrixRecord_t& m, const double* p, double* world)
{
    const double* e = m.m_elements;
    for (int j = 0; j < 3; ++j)
        world[j] = e[j] * p[0] + e[4 + j] * p[1] + e[8 + j] * p[2] + e[12 + j];
}

double Gap(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace

void PlaceByColumns(const MatrixRecord_t& m, const double* p, double* world)
{
    const double* e = m.m_elements;
    const double x = p[0], y = p[1], z = p[2];
    world[0] = e[0] * x + e[1] * y + e[2] * z + e[3];
    world[1] = e[4] * x + e[5] * y + e[6] * z + e[7];
    world[2] = e[8] * x + e[9] * y + e[10] * z + e[11];
}

PlacementProof ProvePlacement(const MatrixRecord_t& m, const double (*probes)[3], int count,
                              const double (*hostAnswers)[3])
{
    bool tellsApart = false;
    for (int i = 0; i < count; ++i) {
        double columns[3], rows[3];
        PlaceByColumns(m, probes[i], columns);
        // Not "<=": a NaN anywhere is a difference.
        if (!(Gap(columns, hostAnswers[i]) <= kPlacementTolerance))
            return PlacementProof::Differs;
        PlaceByRows(m, probes[i], rows);
        // An identity matrix reads the same both ways and leaves the proof Undecided. With 5 in
        // element 3, the column reading moves x by 5 and the row reading does not, so a match with
        // the host is evidence. No probes at all also give Undecided.
        if (!(Gap(columns, rows) <= kPlacementTolerance))
            tellsApart = true;
    }
    return tellsApart ? PlacementProof::Equal : PlacementProof::Undecided;
}
