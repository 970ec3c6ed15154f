// The parts list of an assembly drawing: one item per distinct part (the bodies that share one
// mesh are instances of one part), numbered in the order the drawing first holds them, with a
// name, how many there are and the assembly that holds them. A part without a name gets one from
// its item number, so a drawing of unnamed bodies still has a numbered list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrana {

class Drawing;

struct PartItem {
    int number = 0;                  // 1, 2, ...
    std::string name;                // UTF-8
    std::string assembly;            // the innermost assembly holding its instances; empty: none
    std::vector<uint64_t> instances; // body serials, in the drawing's order
    size_t Quantity() const { return instances.size(); }
};

// Items of the given bodies (serials; the others of the drawing are not listed).
std::vector<PartItem> ListParts(const Drawing& drawing, const std::vector<uint64_t>& bodies);

// The list as CSV (RFC 4180 quoting, UTF-8, a header line): item, name, quantity, assembly.
std::string PartsCsv(const std::vector<PartItem>& items);

} // namespace ostrana
