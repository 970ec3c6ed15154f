// What a drawing file may hold, for the writer and every reader alike: the writer refuses what a
// reader would refuse (as a failed save), so that whatever the host saves, it opens again.
// The checks answer an empty text when the item may be stored, else what is wrong with it.
#pragma once

#include "host/core/Drawing.h"
#include "host/core/ExplodeRoutes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrana::limits {

// Deepest nesting of assemblies (readers recurse): roots are at depth 0.
constexpr int MaxAssemblyDepth = 64;
constexpr size_t MaxPolylineVertices = 0xFFFF;
constexpr size_t MinAppRecord = 4; // the tag
constexpr size_t MaxAppRecord = 4096;
constexpr size_t MaxEmbeddedName = 127;
constexpr size_t MaxRoutePoints = ExplodeRoutes::MaxPoints;
// Every count and length in a file is a 32-bit number.
constexpr uint64_t MaxCount = UINT32_MAX;

std::string CheckEntity(const Entity& e);
std::string CheckMesh(const Mesh& m);
std::string CheckCamera(const Camera& c);
std::string CheckSnapshotEntry(const ViewSnapshotEntry& s);
std::string CheckWorkView(const WorkView& v);

// Bytes this process can still allocate: the least of the system's available memory, the
// address space left to it and its address-space limit.
uint64_t MemoryLeft();

} // namespace ostrana::limits
