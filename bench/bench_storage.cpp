// Writing and reading the explode data of about 100 000 exploding entities (the host's grid of
// bodies, every tenth with a line, each entity on one of the six standard axes): the stream alone in
// memory, and saved into and loaded from the drawing's embedded file. Reading includes what every
// read does afterwards, finding all entities in the drawing again by element ID, except in the
// parse alone. The references: the same bytes written and read with plain system calls.
#include "BenchTable.h"
#include "HostFixtures.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/KeywordStream.h"
#include "splinta/persistence/MyException.h"
#include "splinta/persistence/storage/ExplodeDataStorage.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostOps.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The working files land in a scratch folder, the current directory while the scene lives.
struct Scene {
    // Declared first because the assembly's initialiser takes its path, and because members are
    // destroyed in reverse order, which leaves the folder standing until the assembly is gone.
    support::ScratchFolder folder{"splinta-bench"};
    benchhost::AssemblyHost assembly{benchhost::kBodies, folder.Path().string()};
    fw::TestResponder responder;
    CSetOfVariants variants;
    std::vector<uint8_t> stream;
    long entities = 0; // exploding entities in the stream

    Scene()
    {
        support::InProcessModule::RegisterApplication();
        variants.ResetVariations();
        benchhost::SpreadOverStandardAxes(variants[0].m_axes, assembly.Drawing(),
                                          [this](CExplodingEntity& entity, int slot) {
                                              // Spreads the percentages over 10 to 99, so that the
                                              // entities do not all store the same number: slot 95
                                              // gives 15.
                                              entity.m_percentage = 10.0 + slot % 90;
                                              ++entities;
                                          });
        // Written once and then the common input of the reading, parsing and raw benchmarks, so
        // their figures are about the same bytes.
        FileStream_t memory(stream);
        variants.Write(memory);
    }
    ~Scene() { assembly.host.CloseDrawing(); } // takes back its working files before the folder goes
};

// Benchmarks share this scene, so one that connects the module elsewhere has to connect it back
// before it returns, as ParseStream does.
Scene& TheScene()
{
    return benchhost::Shared<Scene>();
}

void WriteStream(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so the cost of growing the buffer falls on the
        // first iteration.
        bytes.clear();
        FileStream_t memory(bytes);
        scene.variants.Write(memory);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    benchtable::Describe(state, benchtable::Row("write the stream in memory", scene.entities));
}

void ReadStream(benchmark::State& state)
{
    Scene& scene = TheScene();
    CSetOfVariants read;
    int found = 0;
    for (auto _ : state) {
        // Inside the timing: the figure includes dropping what the iteration before had read.
        read.ResetVariations();
        FileStream_t memory(scene.stream);
        if (!read.Read(memory))
            state.SkipWithError("the stream did not read");
    }
    // Counted after the loop and so untimed. An entity that was found again has a handle other
    // than 0, which makes this counter the proof that the reconnection did take place.
    for (const CExplodeAxis& axis : read[0].m_axes)
        for (const CExplodingEntity& entity : axis.m_entities)
            found += entity.m_handle != 0;
    state.counters["found"] = found;
    benchtable::Describe(state,
                         benchtable::Row("read the stream from memory, with reconnection", scene.entities));
}

void SaveIntoDrawing(benchmark::State& state)
{
    Scene& scene = TheScene();
    CZorvEmbeddedFile file(kExplodeDataFileName);
    for (auto _ : state)
        if (!SaveExplodeData(file, scene.variants))
            state.SkipWithError("the save failed");
    benchtable::Describe(
        state, benchtable::Row("save into the drawing", scene.entities).Reference("RawWrite").AtMost(3));
}

void LoadFromDrawing(benchmark::State& state)
{
    Scene& scene = TheScene();
    CZorvEmbeddedFile file(kExplodeDataFileName);
    // Saved here first so that the row also works when a filter leaves SaveIntoDrawing out.
    if (!SaveExplodeData(file, scene.variants))
        state.SkipWithError("the save failed");
    CSetOfVariants loaded;
    // The load goes through this wrapper into the set it was given, which is why the count below
    // looks into loaded.
    CCurrentVariation current(loaded);
    for (auto _ : state)
        if (!LoadExplodeData(file, current))
            state.SkipWithError("the load failed");
    int entities = 0;
    for (const CExplodeAxis& axis : loaded[0].m_axes)
        entities += axis.m_entities.GetSize();
    state.counters["entities"] = entities;
    benchtable::Describe(
        state,
        benchtable::Row("load from the drawing, with reconnection", scene.entities).Reference("RawRead"));
}

// Parsing alone: the same stream read from memory while the module is connected to a host whose
// drawing holds none of its entities, so that finding them again is one enumeration of an empty
// drawing (and dropping what was not found, which stays in the figure).
void ParseStream(benchmark::State& state)
{
    Scene& scene = TheScene();
    ostrana::Host empty(scene.folder.Path().string());
    // From here on the module works on the empty host. A failed read below does not return early,
    // so the reconnection after the loop is reached in that case too, and it comes before the
    // empty host is destroyed.
    empty.ConnectEntry(&SplintaEntry);
    CSetOfVariants read;
    for (auto _ : state) {
        read.ResetVariations();
        FileStream_t memory(scene.stream);
        if (!read.Read(memory))
            state.SkipWithError("the stream did not read");
    }
    scene.assembly.module->Connection().Connect(); // back to the drawing of the scene
    state.counters["bytes"] = static_cast<double>(scene.stream.size());
    benchtable::Describe(state,
                         benchtable::Row("parse the stream", scene.entities).Reference("RawRead").AtMost(3));
}

// The references: the same bytes written to and read from a file of the working folder with plain
// system calls; the write as the save writes, to a file beside that is synced and renamed over.
constexpr const char* kRawFile = "raw-stream.bin";
// In the same folder as the final name, since a rename replaces a file in one step only within one
// file system.
constexpr const char* kRawFresh = "raw-stream.bin.new";

void RawWrite(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        const int fd = ::open(kRawFresh, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto size = static_cast<ssize_t>(scene.stream.size());
        // A short write counts as a failure, and the sync is part of the timed work.
        if (fd < 0 || ::write(fd, scene.stream.data(), scene.stream.size()) != size || ::fsync(fd) != 0)
            state.SkipWithError("the raw write failed");
        if (::close(fd) != 0 || ::rename(kRawFresh, kRawFile) != 0)
            state.SkipWithError("the raw write failed");
    }
    state.counters["bytes"] = static_cast<double>(scene.stream.size());
    benchtable::Describe(state, benchtable::Row("raw write of the same bytes", scene.entities));
}

void RawRead(benchmark::State& state)
{
    Scene& scene = TheScene();
    {
        // Makes its own file, so the row does not depend on RawWrite having run. Being freshly
        // written, the bytes normally come from the page cache and not from the disk.
        const int fd = ::open(kRawFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, scene.stream.data(), scene.stream.size()) < 0)
            state.SkipWithError("the raw write failed");
        ::close(fd);
    }
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        const int fd = ::open(kRawFile, O_RDONLY);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0)
            state.SkipWithError("the raw read failed");
        // The size is asked for in each iteration, as a reader that does not know it would have
        // to; the buffer grows in the first one and is reused afterwards.
        bytes.resize(static_cast<size_t>(info.st_size));
        if (::read(fd, bytes.data(), bytes.size()) != info.st_size)
            state.SkipWithError("the raw read failed");
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    benchtable::Describe(state, benchtable::Row("raw read of the same bytes", scene.entities));
}

// ---- the codec against a minimal one -------------------------------------------------------------
// The module's codec alone: the stream's header and every axis read through the model's own Read,
// with no reconnection to a drawing; and the stream written from the model. Against them, a
// minimal bounds-checked parse of the same bytes into flat records, and a minimal serialiser of
// those records; both are checked to give the same values and the same bytes first.

struct FlatEntity {
    // Declared in the order in which the stream holds the fields of an entity.
    int32_t id = 0;
    double percentage = 0, x = 0, y = 0, z = 0;
    bool dynamic = false, enabled = false, groupParent = false;
    std::string groupName;
    uint32_t colour = 0;
    int32_t parent = 0;
};
// The entities member is a count only; the records themselves lie in FlatStream::entities.
struct FlatAxis {
    std::string name;
    double x = 0, y = 0, z = 0, length = 0;
    bool active = false, standard = false;
    int32_t kind = 0, pathId = 0;
    uint32_t entities = 0;
};
// The nesting of variations, axes and entities laid flat in stream order. Owners follow from the
// counts: with axesPerVariant {2, 1}, axes 0 and 1 belong to the first variation and axis 2 to the
// second. Whoever walks it keeps one running index for axes and one for entities.
struct FlatStream {
    std::vector<std::string> variants;
    std::vector<uint32_t> axesPerVariant;
    std::vector<FlatAxis> axes;
    std::vector<FlatEntity> entities;
};

// A cursor over bytes that it does not own, so the vector must outlive it and stay unchanged. A
// failed read clears ok, and nothing sets it again; reads after a failure still return values, so
// a caller may use them only once it has seen that ok holds.
class MinimalReader {
public:
    explicit MinimalReader(const std::vector<uint8_t>& bytes)
        : m_at(bytes.data()), m_end(bytes.data() + bytes.size())
    {}
    bool ok = true;
    // Cannot wrap around, because each step forward is checked against this distance first.
    size_t Left() const { return static_cast<size_t>(m_end - m_at); }
    // With fewer than four bytes left it returns 0, clears ok and does not move.
    int32_t Int()
    {
        int32_t v = 0;
        Take(&v, 4);
        return v;
    }
    double Real()
    {
        double v = 0;
        Take(&v, 8);
        return v;
    }
    // A text of single-byte units.
    std::string Text()
    {
        // A text is this number, then its length in characters, then two bytes for each character.
        if (Int() != 0x000B11BE)
            ok = false;
        const int32_t n = Int();
        // The sign is tested before the cast, which would turn a negative length into a huge one.
        // Dividing what is left, instead of doubling n, rules out an overflow in the comparison.
        if (!ok || n < 0 || static_cast<size_t>(n) > Left() / 2)
            return ok = false, std::string();
        std::string s(static_cast<size_t>(n), '\0');
        for (int32_t i = 0; i < n; ++i)
            s[static_cast<size_t>(i)] = static_cast<char>(m_at[2 * i]);
        // The units were read straight from the buffer, so the cursor is moved here by hand.
        m_at += 2 * n;
        return s;
    }
    // The keyword's string record, compared where it lies.
    bool Keyword(std::string_view k)
    {
        // Two integers of four bytes and two bytes per character: "Axis" takes 16 bytes.
        const size_t n = 8 + 2 * k.size();
        if (Left() < n)
            return ok = false;
        int32_t head[2];
        std::memcpy(head, m_at, 8);
        // A wrong length settles the answer at once, and the characters are then not compared.
        bool same = head[0] == 0x000B11BE && head[1] == static_cast<int32_t>(k.size());
        for (size_t i = 0; same && i < k.size(); ++i)
            same = m_at[8 + 2 * i] == static_cast<uint8_t>(k[i]) && m_at[9 + 2 * i] == 0;
        // Moves by the size of the expected keyword even on a mismatch. The position means nothing
        // then, but ok is false and the parse ends.
        m_at += n;
        return ok = ok && same;
    }
    // Reads a number of records and refuses one that cannot fit: with 880 bytes left and at least
    // 88 per record, 11 is rejected. This keeps a damaged count from causing a huge reserve.
    // minBytes must not be 0, as it is a divisor.
    uint32_t Count(size_t minBytes)
    {
        const int32_t n = Int();
        if (n < 0 || static_cast<size_t>(n) > Left() / minBytes)
            return ok = false, 0;
        return static_cast<uint32_t>(n);
    }

private:
    void Take(void* into, size_t n)
    {
        if (Left() < n) {
            ok = false;
            return;
        }
        // Copied, not read through a cast pointer, because the values lie at any alignment.
        std::memcpy(into, m_at, n);
        m_at += n;
    }
    const uint8_t* m_at;
    const uint8_t* m_end;
};

bool MinimalParse(const std::vector<uint8_t>& bytes, FlatStream& out)
{
    // Drops the records of an earlier call together with their storage, so in ParseMinimal each
    // timed iteration pays for freeing and allocating anew.
    out = FlatStream();
    MinimalReader in(bytes);
    if (!in.Keyword("Quendal Explosion") || !in.Keyword("Version") || in.Int() != 3)
        return false;
    // The least a variation takes: 8 bytes for an empty name and 4 for its axis count.
    const uint32_t variants = in.Count(12);
    for (uint32_t v = 0; v < variants && in.ok; ++v) {
        out.variants.push_back(in.Text());
        // By the reads below an axis takes at least 104 bytes, so a bound of 96 turns no valid
        // count away.
        const uint32_t axes = in.Count(96);
        out.axesPerVariant.push_back(axes);
        for (uint32_t a = 0; a < axes && in.ok; ++a) {
            FlatAxis axis;
            if (!in.Keyword("Axis") || in.Int() != 9)
                return false;
            axis.name = in.Text();
            // The comma operator fixes the order from left to right, which the stream needs; as
            // arguments of one call these reads could happen in any order.
            axis.x = in.Real(), axis.y = in.Real(), axis.z = in.Real(), axis.length = in.Real();
            axis.active = in.Int() != 0;
            axis.kind = in.Int(), axis.pathId = in.Int();
            axis.standard = in.Int() != 0;
            if (!in.Keyword("Entities"))
                return false;
            // Exactly the smallest entity: keyword 20, version 4, ID 4, four reals 32, three flags
            // 12, empty group name 8, colour and parent 8.
            axis.entities = in.Count(88);
            out.entities.reserve(out.entities.size() + axis.entities);
            for (uint32_t e = 0; e < axis.entities && in.ok; ++e) {
                FlatEntity f;
                if (!in.Keyword("Entity") || in.Int() != 11)
                    return false;
                f.id = in.Int();
                f.percentage = in.Real(), f.x = in.Real(), f.y = in.Real(), f.z = in.Real();
                f.dynamic = in.Int() != 0, f.enabled = in.Int() != 0, f.groupParent = in.Int() != 0;
                f.groupName = in.Text();
                f.colour = static_cast<uint32_t>(in.Int());
                f.parent = in.Int();
                out.entities.push_back(std::move(f));
            }
            // Added after its entities, so a return from within the loop leaves records in out
            // that no axis counts. The content of out is meaningful only when the parse returns
            // true.
            out.axes.push_back(std::move(axis));
        }
    }
    // Bytes left over count as a failure too, which CodecParse does not test.
    return in.ok && in.Left() == 0;
}

// Appends to the caller's vector, which must outlive it. Numbers go out in the byte order of the
// machine, as MinimalReader takes them in.
class MinimalWriter {
public:
    explicit MinimalWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void Int(int32_t v) { Put(&v, 4); }
    void Real(double v) { Put(&v, 8); }
    void Text(const std::string& s)
    {
        Int(0x000B11BE);
        // The length counts characters, not bytes: "Axis" writes 4 and then 8 bytes.
        Int(static_cast<int32_t>(s.size()));
        const size_t at = m_out.size();
        m_out.resize(at + 2 * s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            m_out[at + 2 * i] = static_cast<uint8_t>(s[i]);
            m_out[at + 2 * i + 1] = 0;
        }
    }

private:
    void Put(const void* p, size_t n)
    {
        const size_t at = m_out.size();
        m_out.resize(at + n);
        std::memcpy(m_out.data() + at, p, n);
    }
    std::vector<uint8_t>& m_out;
};

// Mirrors MinimalParse field by field, so a change of order, keyword or version number has to be
// made in both. It appends to bytes, and the caller has to pass an empty vector to get a stream of
// its own.
void MinimalWrite(const FlatStream& in, std::vector<uint8_t>& bytes)
{
    MinimalWriter out(bytes);
    out.Text("Quendal Explosion");
    out.Text("Version");
    out.Int(3);
    out.Int(static_cast<int32_t>(in.variants.size()));
    // These run on across variations and axes and never restart, so the counts in the input must
    // add up to the sizes of its two lists.
    size_t axis = 0, entity = 0;
    for (size_t v = 0; v < in.variants.size(); ++v) {
        out.Text(in.variants[v]);
        out.Int(static_cast<int32_t>(in.axesPerVariant[v]));
        for (uint32_t a = 0; a < in.axesPerVariant[v]; ++a) {
            const FlatAxis& x = in.axes[axis++];
            out.Text("Axis");
            out.Int(9);
            out.Text(x.name);
            out.Real(x.x), out.Real(x.y), out.Real(x.z), out.Real(x.length);
            // A bool is written as an integer 0 or 1. The parse takes any other number for true as
            // well, so the bytes come out the same only if the stream holds 0 or 1 for its flags.
            out.Int(x.active), out.Int(x.kind), out.Int(x.pathId), out.Int(x.standard);
            out.Text("Entities");
            out.Int(static_cast<int32_t>(x.entities));
            for (uint32_t e = 0; e < x.entities; ++e) {
                const FlatEntity& f = in.entities[entity++];
                out.Text("Entity");
                out.Int(11);
                out.Int(f.id);
                out.Real(f.percentage), out.Real(f.x), out.Real(f.y), out.Real(f.z);
                out.Int(f.dynamic), out.Int(f.enabled), out.Int(f.groupParent);
                out.Text(f.groupName);
                out.Int(static_cast<int32_t>(f.colour));
                out.Int(f.parent);
            }
        }
    }
}

// The codec's parse: what CSetOfVariants::Read does before it finds the entities in the drawing.
bool CodecParse(std::vector<uint8_t>& bytes, std::deque<CExplodeAxis>& axes)
{
    axes.clear();
    FileStream_t stream(bytes);
    try {
        ExpectKeyword(stream, "Quendal Explosion");
        ExpectKeyword(stream, "Version");
        if (ReadStreamInt(stream) != 3)
            return false;
        const int32_t variants = ReadStreamInt(stream);
        for (int32_t v = 0; v < variants; ++v) {
            // The variation's name is read to get past it and then dropped; SameValues therefore
            // compares axes and entities only.
            ReadStreamString(stream);
            const int32_t count = ReadStreamInt(stream);
            for (int32_t a = 0; a < count; ++a)
                axes.emplace_back().Read(stream);
        }
    } catch (const CMyException&) {
        // The axes read before the failure stay in the deque.
        return false;
    }
    return true;
}

// The flat records hold what the codec read, field for field.
bool SameValues(const std::deque<CExplodeAxis>& axes, const FlatStream& flat)
{
    // Tested first, because the loop indexes both lists with one number.
    if (axes.size() != flat.axes.size())
        return false;
    size_t k = 0;
    for (size_t a = 0; a < axes.size(); ++a) {
        const CExplodeAxis& x = axes[a];
        const FlatAxis& f = flat.axes[a];
        // Values are compared without a tolerance, since both sides take them from the same stored
        // bytes. Comparing the entity counts here keeps k in step with the axis that follows.
        if (x.m_name != f.name || x.m_vector.m_x != f.x || x.m_vector.m_y != f.y || x.m_vector.m_z != f.z ||
            x.m_length != f.length || x.m_active != f.active || x.m_kind != f.kind ||
            x.m_pathId != f.pathId || x.m_standard != f.standard ||
            static_cast<uint32_t>(x.m_entities.GetSize()) != f.entities)
            return false;
        for (const CExplodingEntity& e : x.m_entities) {
            const FlatEntity& g = flat.entities[k++];
            if (e.ElementId() != g.id || e.m_percentage != g.percentage || e.m_targetPos.m_x != g.x ||
                e.m_targetPos.m_y != g.y || e.m_targetPos.m_z != g.z || e.m_dynamic != g.dynamic ||
                e.m_enabled != g.enabled || e.m_groupParent != g.groupParent ||
                e.m_groupName != g.groupName || e.m_groupColour != g.colour || e.m_parentId != g.parent)
                return false;
        }
    }
    // Catches flat records that belong to none of the axes.
    return k == flat.entities.size();
}

void ParseCodec(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::deque<CExplodeAxis> axes;
    FlatStream flat;
    // Untimed, and the order matters: SameValues is reached only after both parses succeeded.
    // Without this check the limit below could compare two parsers that do different work.
    if (!CodecParse(scene.stream, axes) || !MinimalParse(scene.stream, flat) || !SameValues(axes, flat)) {
        state.SkipWithError("the codec and the minimal parse do not agree");
        return;
    }
    {
        // The name given here is the one the row asks for in Instructions, so the two must change
        // together. The inner block ends the counting before the row is described.
        benchtable::CountInstructions count(state, "parse");
        for (auto _ : state)
            CodecParse(scene.stream, axes);
    }
    benchtable::Describe(state, benchtable::Row("parse the stream, codec alone", scene.entities)
                                    .Reference("ParseMinimal")
                                    .AtMost(2.5)
                                    .Instructions("parse"));
}

void ParseMinimal(benchmark::State& state)
{
    Scene& scene = TheScene();
    FlatStream flat;
    {
        benchtable::CountInstructions count(state, "minimalparse");
        for (auto _ : state)
            if (!MinimalParse(scene.stream, flat))
                state.SkipWithError("the minimal parse failed");
    }
    benchtable::Describe(
        state,
        benchtable::Row("minimal parse into flat records", scene.entities).Instructions("minimalparse"));
}

void WriteCodec(benchmark::State& state)
{
    Scene& scene = TheScene();
    FlatStream flat;
    std::vector<uint8_t> minimal;
    // The comma expression writes the minimal stream only after a successful parse and then
    // compares it with the codec's. As the whole stream is compared, this also covers the
    // variation names.
    if (!MinimalParse(scene.stream, flat) || (MinimalWrite(flat, minimal), minimal != scene.stream)) {
        state.SkipWithError("the minimal serialiser does not give the codec's bytes");
        return;
    }
    std::vector<uint8_t> bytes;
    {
        benchtable::CountInstructions count(state, "write");
        for (auto _ : state) {
            bytes.clear();
            FileStream_t memory(bytes);
            scene.variants.Write(memory);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    benchtable::Describe(state, benchtable::Row("write the stream, codec", scene.entities)
                                    .Reference("WriteMinimal")
                                    .AtMost(2.5)
                                    .Instructions("write"));
}

void WriteMinimal(benchmark::State& state)
{
    Scene& scene = TheScene();
    FlatStream flat;
    // Done before the counting starts, so the figure holds the writing alone.
    MinimalParse(scene.stream, flat);
    std::vector<uint8_t> bytes;
    {
        benchtable::CountInstructions count(state, "minimalwrite");
        for (auto _ : state) {
            // Needed because MinimalWrite appends: without it the buffer would grow by a whole
            // stream in each iteration.
            bytes.clear();
            MinimalWrite(flat, bytes);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    benchtable::Describe(
        state,
        benchtable::Row("minimal serialiser of flat records", scene.entities).Instructions("minimalwrite"));
}

void BareEnumeration(benchmark::State& state)
{
    // Called for its effect: the scene has to exist before the enumeration runs.
    TheScene();
    benchhost::BareEnumeration(state);
}

} // namespace

BENCHMARK(WriteStream)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStream)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveIntoDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseStream)->Unit(benchmark::kMillisecond);
// Other rows name their reference by this function's name as a string, so a renaming has to reach
// those strings as well; the same holds for RawRead, ParseMinimal and WriteMinimal.
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseCodec)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseMinimal)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteCodec)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteMinimal)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
