// The sample STEP assembly: the sample gearbox as real solids (housing halves with fillets, bores
// and bolt holes, shafts, toothed gears with bores, bearing rings, a hexagon bolt used eight times)
// in sub-assemblies, with names and colours. Its header carries fixed values; the STEP writer puts
// the colour styles in the order of the shapes' addresses, so the same bytes come out every time
// only where the process's address layout is fixed (ostrana-samples runs itself so) and the
// allocations are the same (the document is made on a thread of its own).
#pragma once

#include <string>

namespace ostrana::cad {

bool WriteGearboxStep(const char* path, std::string* error);

} // namespace ostrana::cad
