// Splinta.so takes every object of the module's libraries, so this registration runs when the
// module is loaded; unit tests, which link the libraries, call RegisterExplodeDataDialog themselves.
#include "splinta/ui/DlgExplodeData.h"

namespace {

const bool Registered = (RegisterExplodeDataDialog(), true);

} // namespace
