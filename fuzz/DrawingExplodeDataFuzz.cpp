// The explode data as the dialog meets them: the input is the content of the drawing's embedded
// file "$$Splinta$$.splx", loaded through the host core and the file layer from its working file.
// What loads without an error saves, reloads and saves again to the same bytes; a save replaces
// the one embedded file and never adds a second.

#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/storage/ExplodeDataStorage.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The embedded files of the explode data's name.
std::vector<const ostrana::Entity*> ExplodeDataEntities(ostrana::Drawing& d)
{
    std::vector<const ostrana::Entity*> found;
    for (const auto& [serial, e] : d.Entities())
        if (e.type == ostrana::type::EmbeddedFile && e.fileName == kExplodeDataFileName)
            found.push_back(&e);
    return found;
}

std::vector<uint8_t> Stored(ostrana::Drawing& d)
{
    const auto found = ExplodeDataEntities(d);
    FUZZ_CHECK(found.size() == 1, "exactly one embedded file of the explode data");
    std::ifstream in(d.WorkingPath(*found[0]), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& world = fuzz::World::Get();
    ostrana::Drawing& d = world.Host().GetDrawing();
    for (const ostrana::Entity* e : ExplodeDataEntities(d))
        d.Remove(e->handle);
    d.AddEmbeddedFile(kExplodeDataFileName, std::vector<uint8_t>(data, data + size));
    world.Responder().ClearRecords();

    CSetOfVariants variants;
    CCurrentVariation current(variants);
    CZorvEmbeddedFile file(kExplodeDataFileName);
    const bool complete = LoadExplodeData(file, current);
    FUZZ_CHECK(variants.GetSize() >= 1, "the dialog always has a variation to show");
    if (!complete) {
        FUZZ_CHECK(world.Responder().Messages().size() == 1, "a failed load says so once");
        return 0;
    }
    FUZZ_CHECK(world.Responder().Messages().empty(), "a complete load says nothing");
    FUZZ_CHECK(SaveExplodeData(file, variants), "a loaded set saves");
    const std::vector<uint8_t> first = Stored(d);
    FUZZ_CHECK(LoadExplodeData(file, current), "what was saved loads");
    FUZZ_CHECK(world.Responder().Messages().empty(), "what was saved loads without a message");
    FUZZ_CHECK(SaveExplodeData(file, variants), "it saves again");
    FUZZ_CHECK(!fuzz::FixedPointChecked() || Stored(d) == first, "load and save is a fixed point");
    return 0;
}
