#pragma once
// Points placed by a host's placement record with the module's own arithmetic, and the proof that
// this arithmetic gives what the host's point calls give. The interface fixes no convention for a
// placement record (a host may keep the translation in column 3 or, transposed, in row 3), so the
// module places a point itself only where it has compared its arithmetic with the host's answers;
// everywhere else it asks the host.

#include "splinta/geometry/MatrixRecord.h"

// The distance below which the module's and the host's placing of a point count as equal.
inline constexpr double kPlacementTolerance = 0.0001;

// p placed by m read with column vectors: the translation in column 3. world may not be p.
void PlaceByColumns(const MatrixRecord_t& m, const double* p, double* world);

enum class PlacementProof {
    Equal,    // the arithmetic gave the host's answer at every probe
    Differs,  // at some probe it did not: ask the host
    Undecided // equal, but m reads the same either way at every probe: it proves nothing of other records
};

// Compares PlaceByColumns at the probes (three doubles each) with the host's answers for them.
PlacementProof ProvePlacement(const MatrixRecord_t& m, const double (*probes)[3], int count,
                              const double (*hostAnswers)[3]);
