// The import's front door: the input's first byte chooses the file kind (STEP, IGES, BREP, STL,
// OBJ, glTF, GLB), the rest is the file. Open CASCADE reads it or refuses it; a refusal must come
// back as our message naming the file, never as a crash, and what is read goes into a drawing.
// In fuzzing builds STEP inputs are also mutated by their structure (LLVMFuzzerCustomMutator).

#include "host/cad/CadImport.h"

#include "FuzzSupport.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kKinds[] = {"step", "igs", "brep", "stl", "obj", "gltf", "glb"};

} // namespace

// Open CASCADE makes its readers' tables on first use and keeps them: made here, before the first
// input, they are not taken for leaks of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const char* kind : kKinds) {
        const std::string path = fuzz::World::Get().Folder() + "/warm-up." + kind;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "x";
        ostrana::cad::ImportedFile file;
        std::string error;
        ostrana::cad::ReadCadFileInProcess(path, {}, {}, file, &error);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string path = fuzz::World::Get().Folder() + "/input." + kKinds[data[0] % 7];
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), size - 1);

    ostrana::cad::ImportOptions options;
    options.threads = 1;
    ostrana::cad::ImportedFile file;
    std::string error;
    const auto result = ostrana::cad::ReadCadFileInProcess(path, options, {}, file, &error);
    if (result == ostrana::cad::ReadResult::Read) {
        ostrana::Drawing drawing;
        ostrana::cad::AddToDrawing(file, drawing);
        FUZZ_CHECK(drawing.Count() == file.bodies.size(), "every body read is in the drawing");
    } else {
        FUZZ_CHECK(result == ostrana::cad::ReadResult::Failed, "nothing cancels");
        FUZZ_CHECK(error.find("input.") != std::string::npos, "the message names the file");
    }
    return 0;
}

#ifdef SPLINTA_FUZZING
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Structure-aware for STEP (first byte 0): a reference made to point at another record or at none,
// a record written twice or left out, a number pushed to the edge of what a double holds, a list
// grown by one of its own items. Other kinds, and now and then STEP too, get byte-level mutations.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::minstd_rand rng(seed);
    if (size < 2 || data[0] % 7 != 0 || rng() % 4 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<size_t> records, references;
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        if (at + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at + 1])))
            continue;
        (at == 0 || text[at - 1] == '\n' ? records : references).push_back(at);
    }
    if (records.empty())
        return LLVMFuzzerMutate(data, size, maxSize);
    auto pick = [&](const std::vector<size_t>& v) { return v[rng() % v.size()]; };
    auto lineEnd = [&](size_t at) { return std::min(text.find('\n', at), text.size()); };
    auto digits = [&](size_t at) { return text.find_first_not_of("0123456789", at + 1) - at - 1; };
    switch (rng() % 5) {
    case 0:
        if (!references.empty()) {
            const size_t at = pick(references);
            const size_t target = pick(records);
            const std::string id =
                rng() % 4 ? text.substr(target + 1, digits(target)) : std::to_string(9000000 + rng() % 1000);
            text.replace(at + 1, digits(at), id);
        }
        break;
    case 1: {
        const size_t at = pick(records);
        text.insert(at, text.substr(at, lineEnd(at) + 1 - at));
        break;
    }
    case 2: {
        const size_t at = pick(records);
        text.erase(at, lineEnd(at) + 1 - at);
        break;
    }
    case 3: {
        static const char* const edges[] = {"1.E308", "-1.E308", "1.E-308", "0.", "2.E9", "-0."};
        const size_t at = pick(records), end = lineEnd(at);
        const size_t number = text.find_first_of("-0123456789.", text.find('(', at));
        if (number < end) {
            const size_t stop = text.find_first_not_of("-+0123456789.E", number);
            text.replace(number, stop - number, edges[rng() % std::size(edges)]);
        }
        break;
    }
    default: {
        const size_t at = pick(records), end = lineEnd(at);
        const size_t comma = text.find(',', text.find('(', at));
        if (comma < end) {
            const size_t item = text.find_last_of("(,", comma - 1) + 1;
            text.insert(comma, "," + text.substr(item, comma - item));
        }
        break;
    }
    }
    if (text.size() + 1 > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data + 1, text.data(), text.size());
    return text.size() + 1;
}
#endif
