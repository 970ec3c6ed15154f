// What Open CASCADE's exchange readers leave out without failing: entities of the file they could
// not read or could not transfer into shapes, and the parts (STEP products) those entities belong
// to; models after the first in a STEP file, which the reader never looks at.
#pragma once

#include <Standard_Handle.hxx>

#include <string>
#include <vector>

class XSControl_WorkSession;

namespace ostrana::cad {

struct TransferDamage {
    size_t entities = 0;               // damaged on reading or failed in the transfer
    std::vector<std::string> products; // names of the parts they belong to, sorted, once each
};

// After the transfer of the session's model.
TransferDamage FindDamage(const Handle(XSControl_WorkSession) & session);

// The sentence for the import's warnings; empty when nothing was damaged. Parts without a name of
// their own are called `unnamed` (the file's stem).
std::string DamageWarning(const TransferDamage& damage, const std::string& unnamed);

// How many exchange sections ("ISO-10303-21;" to "END-ISO-10303-21;") the STEP file holds.
size_t StepModelCount(const std::string& path);

} // namespace ostrana::cad
