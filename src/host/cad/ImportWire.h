// The plain import result as bytes: what the reader process hands back to the host. Only plain data
// (names, meshes, placements, colours, the tree, kept shapes as their stored bytes) crosses.
//
// Decoding trusts nothing: every count is checked against the bytes left, every index against what
// it indexes, every coordinate is finite, and the tree is walked without recursion, as deep as a
// drawing file may nest it.
#pragma once

#include "host/cad/CadImport.h"

#include <string>
#include <string_view>

namespace ostrana::cad {

std::string EncodeImport(const ImportedFile& file);
// False with what is wrong; `out` is then empty.
bool DecodeImport(std::string_view bytes, ImportedFile& out, std::string* why);

} // namespace ostrana::cad
