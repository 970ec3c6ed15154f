// The explode data reader on a stream in memory, reconnecting to a small drawing through the host
// core. Whatever the stream holds, reading gives a message or loads; what loads without an error is
// a fixed point: written, read again and written once more it gives the same bytes.

#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/KeywordStream.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Written(const CSetOfVariants& variants)
{
    std::vector<uint8_t> bytes;
    FileStream_t stream(bytes);
    variants.Write(stream);
    return bytes;
}

bool ReadInto(CSetOfVariants& variants, std::vector<uint8_t> bytes)
{
    variants.ResetVariations();
    FileStream_t stream(bytes);
    return variants.Read(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& world = fuzz::World::Get();
    world.Responder().ClearRecords();
    CSetOfVariants variants;
    if (!ReadInto(variants, std::vector<uint8_t>(data, data + size))) {
        FUZZ_CHECK(world.Responder().Messages().size() == 1, "a failed read says so once");
        return 0;
    }
    FUZZ_CHECK(world.Responder().Messages().empty(), "a complete read says nothing");
    const std::vector<uint8_t> first = Written(variants);
    CSetOfVariants again;
    FUZZ_CHECK(ReadInto(again, first), "what was written reads back");
    FUZZ_CHECK(world.Responder().Messages().empty(), "what was written reads without a message");
    FUZZ_CHECK(!fuzz::FixedPointChecked() || Written(again) == first, "load and save is a fixed point");
    return 0;
}
