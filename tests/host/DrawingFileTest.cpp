// Drawing files: embedded files through working files, atomic saves, refusal of invalid files.
#include "HostTestSupport.h"

#include "host/core/CodePage.h"
#include "host/core/DrawingLimits.h"
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "host/core/gate/Gate.h"
#include "support/LegacyDrawingJson.h"

#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/resource.h>

using namespace ostrana;
using namespace hosttest;

namespace {

// The tests pass relative names and compare the results with m_folder, so they rely on the
// fixture's folder being the current directory.
class DrawingFiles : public InScratchFolder {};

// Adds an embedded file the way a module does: a local file, AddEntity of type 32 with its name.
uint32_t EmbedLocalFile(Host& host, const std::string& name, const std::string& content)
{
    // The file has to exist before the call, because the host takes the content from it; without
    // it the call returns 0 and embeds nothing.
    WriteWhole(name, content);
    std::vector<uint8_t> data(300, 0);
    // The name goes in with its terminating zero. Data offset 16 reappears at record offset 48, 32
    // bytes further on, and the text entity below follows the same shift from 196 to 228.
    std::memcpy(data.data() + 16, name.c_str(), name.size() + 1);
    // The fields fill the 22 bytes without a gap: two bytes at 0, then four-byte fields at 2, 6,
    // 10, 14 and 18.
    Block b(22);
    b.U16(0, 32).U32(2, 0).Ptr(6, data.data()).U32(10, 0).U32(14, 0).U32(18, 0);
    return host.GetGate().Call(0x0C, b.Data());
}

std::string WorkingName(Host& host, uint32_t handle)
{
    std::vector<uint8_t> record = ReadRecord(host, handle);
    // The working file's name is a zero-terminated string at record offset 34. The embedded file's
    // own name starts at 48, which leaves room for 13 characters and the zero; the test below
    // checks that limit.
    return std::string(reinterpret_cast<const char*>(record.data() + 34));
}

} // namespace

TEST_F(DrawingFiles, EmbeddedFileRoundTripsThroughItsWorkingFile)
{
    // 13 bytes counted with the zero in the middle: 7 + 1 + 4 + 1. Code that treats the content as
    // a C string would lose the second half.
    const std::string payload("explode\0data\xff", 13);
    {
        Host host;
        uint32_t h = EmbedLocalFile(host, "$$Splinta$$.splx", "");
        ASSERT_NE(h, 0u);
        // From here on the host can depend only on its own working file, not on the file the
        // entity was made from.
        std::remove("$$Splinta$$.splx"); // the module deletes its local file at once
        std::string working = WorkingName(host, h);
        ASSERT_FALSE(working.empty());
        EXPECT_LE(working.size(), 13u);
        std::vector<uint8_t> record = ReadRecord(host, h);
        EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 48), "$$Splinta$$.splx");
        WriteWhole(working, payload); // the module writes the working file, relative to the current folder
        // The embedded content was empty when the entity was added, so the payload reaches the
        // drawing only if saving reads the working file again.
        ASSERT_EQ(host.SaveDrawing("box.prt"), SaveResult::Written);
    }
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"box.prt"}) << "working files go with the drawing";

    // A second host, made after the first is destroyed, so the payload can come only from box.prt.
    Host host;
    std::string error;
    ASSERT_TRUE(host.OpenDrawing("box.prt", &error)) << error;
    ASSERT_EQ(host.GetDrawing().Count(), 1u);
    uint32_t h = host.GetDrawing().Handles()[0];
    std::string working = WorkingName(host, h);
    EXPECT_EQ(ReadWhole(working), payload);
    EXPECT_EQ(host.GetDrawing().Find(h)->fileName, "$$Splinta$$.splx");

    // Deleting the entity takes its working file away; undo brings both back.
    Block del(4);
    del.U32(0, h);
    host.GetGate().Call(0x1D, del.Data());
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"box.prt"});
    host.Undo();
    // The handle is asked for again instead of reusing h, so the check does not depend on undo
    // giving the entity its former handle.
    ASSERT_EQ(host.GetDrawing().Count(), 1u);
    EXPECT_EQ(ReadWhole(WorkingName(host, host.GetDrawing().Handles()[0])), payload);

    // The block is built by hand because EmbedLocalFile would first create the file that has to be
    // absent here. The 11 bytes are the ten characters of the name and the zero.
    std::vector<uint8_t> data(300, 0);
    std::memcpy(data.data() + 16, "absent.bin", 11);
    Block b(22);
    b.U16(0, 32).U32(2, 0).Ptr(6, data.data()).U32(10, 0).U32(14, 0).U32(18, 0);
    EXPECT_EQ(host.GetGate().Call(0x0C, b.Data()), 0u) << "no local file of that name: nothing embedded";
}

TEST_F(DrawingFiles, SavedDrawingReloadsWithFreshHandlesAndEverythingElseEqual)
{
    Host host;
    host.AdoptDrawing(SampleAssembly::Gearbox());
    Drawing& d = host.GetDrawing();
    uint32_t first = d.Handles()[0];
    const char app[] = "Splinta";
    Block reg(4);
    reg.Ptr(0, app);
    // The application's id is the low 16 bits of the answer, and it becomes the first field of the
    // record below.
    uint16_t id = static_cast<uint16_t>(host.GetGate().Call(0xA2, reg.Data()));
    // The 16-byte record has an 8-byte head followed by 8 bytes of data, the number given at
    // offset 4. The data start with the tag under which the record can be found again.
    Block record(16);
    record.U16(0, id).U16(2, 0).U32(4, 8).U32(8, 0x006144EC).U32(12, 99);
    Block set(8);
    set.U32(0, first).Ptr(4, record.Data());
    host.GetGate().Call(0xA3, set.Data());
    d.AddWorkView("View A", d.GetCamera().Record(), {0, 0, 300, 500});
    ASSERT_EQ(host.SaveDrawing("gear.prt"), SaveResult::Written);
    const std::string text = ReadWhole("gear.prt");

    Host other;
    other.RegisterApplication("Another"); // a different id for the same name in this host
    std::string error;
    ASSERT_TRUE(other.OpenDrawing("gear.prt", &error)) << error;
    const Drawing& e = other.GetDrawing();
    ASSERT_EQ(e.Count(), d.Count());
    // Both lists are in drawing order, so equal positions mean the same entity before and after
    // the reload.
    std::vector<uint32_t> before = d.Handles(), after = e.Handles();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NE(before[i], after[i]);
    // Since the handles differ and the bytes do not, the file form contains no handles. Tests that
    // must notice a replaced drawing therefore compare handles as well.
    EXPECT_EQ(DrawingFile::ToBytes(e), DrawingFile::ToBytes(d)) << "nothing but the handles changed";
    ASSERT_EQ(e.Find(after[0])->appData.size(), 1u);
    EXPECT_EQ(e.Find(after[0])->appData[0].application, "Splinta") << "application data travel by name";
    EXPECT_EQ(e.FileName(), m_folder.File("gear.prt"));
    ASSERT_TRUE(other.OpenDrawing("gear.prt", &error));
    EXPECT_NE(other.GetDrawing().Handles()[0], after[0]) << "every load numbers afresh";
    // Opening a drawing twice must not touch its file.
    EXPECT_EQ(ReadWhole("gear.prt"), text);
}

TEST_F(DrawingFiles, InvalidFilesAreRefusedWithAMessageAndChangeNothing)
{
    Host host;
    host.GetDrawing().AddLine({0, 0}, {1, 1});
    ASSERT_EQ(host.SaveDrawing("good.prt"), SaveResult::Written);
    // The older form is JSON text, so a single value can be spoilt by replacing a string. The
    // current form is binary and has its own damage tests further down.
    const std::string good = support::LegacyDrawingJson(host.GetDrawing()); // an older file's text
    const std::string before = DrawingFile::ToBytes(host.GetDrawing());

    // Changes the first occurrence and reports a missing pattern. Without that check, a change in
    // how the JSON is written would leave the text valid, and the case would no longer test what
    // it names.
    auto replace = [&](std::string text, const std::string& from, const std::string& to) {
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    std::string manyVertices =
        "{\"format\": \"ostrana-drawing\", \"version\": 1, \"entities\": [{\"type\": 22, "
        "\"vertices\": [[0, 0, 0]";
    // One vertex is already in the text, so 65535 more make 65536, one above the limit.
    for (int i = 0; i < 0xFFFF; ++i)
        manyVertices += ", [0, 0, 0]";
    manyVertices += "]}]}";
    struct Case {
        std::string text;
        std::string mentions;
    } cases[] = {
        {"", "JSON"},
        {"{\"format\": \"ostrana-drawing\", ", "JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{\"format\": \"other\", \"version\": 1, \"entities\": []}", "format"},
        {"{\"format\": \"ostrana-drawing\", \"version\": 7, \"entities\": []}", "newer"},
        {"{\"format\": \"ostrana-drawing\", \"version\": 1}", "\"entities\" is missing"},
        {replace(good, "\"type\": 3", "\"type\": 2000"), "entities[0].type"},
        {replace(good, "\"type\": 3", "\"type\": 27, \"mesh\": 4"), "entities[0] (body).mesh"},
        {replace(good, "\"points\": [", "\"points\": [[1, 2], "), "a line needs 2 points"},
        {replace(good, "\"placement\": [", "\"placement\": [1, "), "entities[0] (line).placement"},
        {replace(good, "\"attributes\": [", "\"attributes\": [300, "), "entities[0] (line).attributes"},
        {replace(good, "\"currentLayout\": \"Model\"", "\"currentLayout\": \"Nowhere\""), "currentLayout"},
        {manyVertices, "entities[0] (polyline).vertices: more than 65535 vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        WriteWhole("bad.prt", c.text);
        std::string error;
        EXPECT_FALSE(host.OpenDrawing("bad.prt", &error));
        EXPECT_NE(error.find("bad.prt"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(DrawingFile::ToBytes(host.GetDrawing()), before);
        // The name is checked as well as the content: a refused file must not become the drawing's
        // file, or the next save could go to the wrong place.
        EXPECT_EQ(host.GetDrawing().FileName(), m_folder.File("good.prt"));
    }
    // A file that is not there gets a message of its own, different from that of an invalid one.
    std::string error;
    EXPECT_FALSE(host.OpenDrawing("nothing-here.prt", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // A file larger than the memory left is refused by its size alone (a sparse file here).
    std::filesystem::resize_file("bad.prt", limits::MemoryLeft() + (uint64_t{1} << 20));
    // The file still exists from the last round of the loop; only its length has grown, and the
    // message must speak of size rather than of content.
    EXPECT_FALSE(host.OpenDrawing("bad.prt", &error));
    EXPECT_NE(error.find("\"bad.prt\" is too large for the memory left"), std::string::npos) << error;
    EXPECT_EQ(DrawingFile::ToBytes(host.GetDrawing()), before);
}

TEST_F(DrawingFiles, EveryFileOfTheMalformedCorpusIsRefusedWithItsMessage)
{
    const std::string folder = std::string(SPLINTA_TEST_DATA) + "/drawings";
    Host host;
    host.GetDrawing().AddBody(MakeBox(1, 2, 3), Mat4::Translation({4, 5, 6}));
    const std::string before = DrawingFile::ToBytes(host.GetDrawing());
    const uint32_t handle = host.GetDrawing().Handles()[0];

    // Each manifest line is a file name, a tab and the expected message; blank lines and lines
    // starting with # are skipped.
    std::istringstream manifest(ReadWhole(folder + "/manifest.txt"));
    std::set<std::string> listed;
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string name = line.substr(0, tab), message = line.substr(tab + 1);
        SCOPED_TRACE(name);
        listed.insert(name);
        std::string error;
        EXPECT_FALSE(host.OpenDrawing(folder + "/" + name, &error));
        // The whole sentence is searched for, path included, so a message that merely contains the
        // right words elsewhere does not pass.
        EXPECT_NE(error.find("\"" + folder + "/" + name + "\" is not a valid drawing: " + message),
                  std::string::npos)
            << error;
        EXPECT_EQ(DrawingFile::ToBytes(host.GetDrawing()), before);
        // Equal bytes alone would not show a reload of the same content, because handles are not
        // written. The unchanged handle proves that the drawing object was left alone.
        EXPECT_EQ(host.GetDrawing().Handles(), std::vector<uint32_t>{handle}) << "the open drawing stays";
    }
    // Guards against a loop that checks nothing, as with an empty or unreadable manifest.
    EXPECT_GE(listed.size(), 20u);
    // The opposite direction: a corpus file added without a manifest line would otherwise go
    // untested without notice.
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "manifest.txt" || listed.count(name)) << name << " has no line in the manifest";
    }
}

TEST(CodePage, EveryByteComesBackAndOnlyWindows1252TextConverts)
{
    std::string all;
    // Starts at 1, so zero is left out. Windows-1252 leaves a few values such as 0x81 without a
    // character, and the round trip demands that even these come back unchanged.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(Utf8ToAnsi(AnsiToUtf8(all), back));
    EXPECT_EQ(back, all);
    // The euro sign and the Y with diaeresis lie outside Latin-1, so copying byte values straight
    // to code points would fail for the first and the last.
    EXPECT_EQ(AnsiToUtf8("\x80\xe4\x9f"), "\u20ac\u00e4\u0178");

    // The overlong case shows why length matters: C1 A9 decodes to 1 * 64 + 0x29 = 0x69, the
    // letter i, which has a one-byte form and must be written that way.
    struct Case {
        const char* utf8;
        const char* why;
    } refused[] = {{"\xe4\xb8\xad", "a character outside the code page"},
                   {"\xf0\x9f\x98\x80", "a four-byte character"},
                   {"\xc1\xa9", "an overlong form of an ASCII letter"},
                   {"a\xc3", "cut inside a character"},
                   {"\x80", "a lone continuation byte"},
                   {"\xf8\x88\x80\x80\x80", "no such lead byte"}};
    for (const Case& c : refused)
        EXPECT_FALSE(Utf8ToAnsi(c.utf8, back)) << c.why;
}

TEST_F(DrawingFiles, ModuleTextsKeepTheirBytesThroughADrawingFile)
{
    Host host;
    // The application name also has a byte beyond ASCII, so names and entity texts are both tested
    // on their way through the file.
    const char app[] = "Spl\xefnta";
    Block reg(4);
    reg.Ptr(0, app);
    const uint16_t id = static_cast<uint16_t>(host.GetGate().Call(0xA2, reg.Data()));
    const std::string text = "Geh\xe4use \x80 5";
    std::vector<uint8_t> data(300, 0);
    const uint32_t one = 1;
    // One point whose coordinates stay at the zeros of the buffer.
    std::memcpy(data.data(), &one, 4); // this host's point list: a count, then x, y pairs
    std::memcpy(data.data() + 196, text.c_str(), text.size() + 1); // its text at record offset 228
    Block add(22);
    // The same block layout as in EmbedLocalFile, with another entity type.
    add.U16(0, 15).U32(2, 0).Ptr(6, data.data()).U32(10, 0).U32(14, 0).U32(18, 0);
    const uint32_t h = host.GetGate().Call(0x0C, add.Data());
    ASSERT_NE(h, 0u);
    Block record(16);
    record.U16(0, id).U16(2, 0).U32(4, 8).U32(8, 0x006144EC).U32(12, 7);
    Block set(8);
    set.U32(0, h).Ptr(4, record.Data());
    host.GetGate().Call(0xA3, set.Data());

    const char name[] = "texts.prt";
    Block save(8);
    save.Ptr(0, name).U32(4, 1);
    ASSERT_EQ(host.GetGate().Call(0x46, save.Data()), 0u);
    // The file holds the converted text, while the module keeps seeing its own bytes; the second
    // host below checks the way back.
    EXPECT_NE(ReadWhole("texts.prt").find("Geh\u00e4use \u20ac 5"), std::string::npos) << "UTF-8 in the file";

    Host other;
    std::string error;
    ASSERT_TRUE(other.OpenDrawing("texts.prt", &error)) << error;
    const uint32_t again = other.GetDrawing().Handles()[0];
    std::vector<uint8_t> read = ReadRecord(other, again);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data() + 228)), text);
    // The search uses the original bytes of the name, so it succeeds only if the name was
    // converted back on loading as well.
    EXPECT_EQ(other.GetDrawing().FindByAppData(app, 0x006144EC).size(), 1u);
}

TEST_F(DrawingFiles, FailedSaveLeavesTheOriginalByteIdentical)
{
    Host host;
    host.GetDrawing().AddLine({0, 0}, {1, 1});
    ASSERT_EQ(host.SaveDrawing("part.prt"), SaveResult::Written);
    const std::string original = ReadWhole("part.prt");
    SampleAssembly::BuildGearbox(host.GetDrawing()); // much bigger than the limit below

    // A file-size limit makes the writes fail part-way, as a full disk would.
    struct rlimit old;
    // The old limit is kept to be put back after the two saves, because it applies to the whole
    // test process.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise the
    // soft one again afterwards.
    struct rlimit small = old;
    // Leaves room for the original and 4096 bytes more, so writing starts normally and fails only
    // further on.
    small.rlim_cur = original.size() + 4096;
    // By default this signal ends the process. When it is ignored, the write returns an error
    // instead, which the save can then report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    SaveResult r = host.SaveDrawing("part.prt", &error);
    const char name[] = "part.prt";
    Block b(8);
    b.Ptr(0, name).U32(4, 1);
    // The same failure again through the module's interface, still under the limit. Results are
    // stored now and checked after the limit has been restored.
    uint32_t viaGate = host.GetGate().Call(0x46, b.Data());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r, SaveResult::WriteError);
    EXPECT_FALSE(error.empty());
    EXPECT_NE(static_cast<int32_t>(viaGate), 0);
    // -2 is the answer for a target that cannot be opened, as the missing folder below shows; a
    // write that breaks off must be distinguishable from it.
    EXPECT_NE(static_cast<int32_t>(viaGate), -2);
    EXPECT_EQ(ReadWhole("part.prt"), original);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"part.prt"}) << "no temporary file left behind";

    const char nowhere[] = "no-such-folder/x.prt";
    Block c(8);
    c.Ptr(0, nowhere).U32(4, 1);
    EXPECT_EQ(static_cast<int32_t>(host.GetGate().Call(0x46, c.Data())), -2);
    // Saving under another name through the gate writes a copy, so the drawing keeps the name it
    // was opened or saved with.
    const char fine[] = "copy.prt";
    Block w(8);
    w.Ptr(0, fine).U32(4, 1);
    EXPECT_EQ(host.GetGate().Call(0x46, w.Data()), 0u);
    EXPECT_EQ(host.GetDrawing().FileName(), m_folder.File("part.prt"))
        << "a copy does not rename the drawing";

    char buffer[640];
    // The block holds a pointer to buffer and is reused by each later query, so every successful
    // call overwrites the previous name.
    Block n(4);
    n.Ptr(0, buffer);
    // The low 16 bits of the answer tell whether a name was written; zero means none was.
    EXPECT_NE(host.GetGate().Call(0x2E, n.Data()) & 0xFFFF, 0u);
    EXPECT_EQ(std::string(buffer), m_folder.File("part.prt"));
    ASSERT_TRUE(host.OpenDrawing("./copy.prt", &error)) << error;
    EXPECT_NE(host.GetGate().Call(0x2E, n.Data()) & 0xFFFF, 0u);
    EXPECT_EQ(std::string(buffer), m_folder.File("copy.prt")) << "a full path without \".\" steps";
    // The slash and 639 letters make 640 characters, which fill the buffer exactly and leave no
    // room for the terminating zero.
    host.GetDrawing().SetFileName("/" + std::string(639, 'd'));
    EXPECT_EQ(host.GetGate().Call(0x2E, n.Data()) & 0xFFFF, 0u)
        << "a name that does not fit is not cut short";
    host.CloseDrawing();
    EXPECT_EQ(host.GetGate().Call(0x2E, n.Data()) & 0xFFFF, 0u) << "an unnamed drawing has no file name";
}

TEST(GearboxSample, CommittedFileIsWhatTheGeneratorMakes)
{
    // A stale samples/gearbox.prt shows here; make it again with the gearbox-sample target.
    const std::string committed = ReadWhole(std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox.prt");
    // The comparison is made outside the macro, so a failure prints the short message and not two
    // binary files.
    EXPECT_TRUE(committed == DrawingFile::ToBytes(*SampleAssembly::Gearbox()))
        << "samples/gearbox.prt differs from what the generator makes";
    std::string error;
    std::unique_ptr<Drawing> d = DrawingFile::FromBytes(committed, &error);
    ASSERT_NE(d, nullptr) << error;
    size_t bodies = 0, bolts = 0, flat = 0;
    bool pathWithArcs = false;
    for (auto& [serial, e] : d->Entities()) {
        // Each comparison counts as 0 or 1, so the sums are numbers of entities.
        bodies += e.type == type::Body;
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        bolts += e.name.rfind("bolt", 0) == 0;
        flat += e.type != type::Body;
        // An h of NaN marks a gap and compares false here, so a gap is not counted as an arc.
        if (e.type == type::Polyline)
            for (const PolyVertex& v : e.vertices)
                pathWithArcs |= std::fabs(v.h) > 1e-5;
    }
    EXPECT_EQ(bodies, 19u) << "housing 2, shafts 2, gears 2, bearings 4, bolts 8, cover 1";
    EXPECT_EQ(bolts, 8u);
    EXPECT_GE(flat, 5u);
    EXPECT_TRUE(pathWithArcs);
}

TEST_F(DrawingFiles, SaveRefusesADirectoryAsItsTarget)
{
    Host host;
    std::filesystem::create_directory("taken.prt");
    std::string error;
    // An existing directory is reported as a target that cannot be opened, not as a failed write,
    // and it must survive the attempt.
    EXPECT_EQ(host.SaveDrawing("taken.prt", &error), SaveResult::CannotOpen);
    EXPECT_NE(error.find("taken.prt"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory("taken.prt"));
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"taken.prt"});
}

namespace {

// One of everything a drawing file holds, small: every type of entity with its data, a body
// without a mesh, a gap in a polyline, texts beyond ASCII, application data, an exact shape shared
// by two bodies, an assembly tree, a second layout with a work view and an explode line.
std::unique_ptr<Drawing> EverythingSmall()
{
    // The order of the additions matters: CurrentDrawingForm tests address the entities by
    // position, from the two bodies at 0 and 1 to the embedded file at 7.
    auto d = std::make_unique<Drawing>();
    MeshPtr box = MakeBox(1, 2, 3);
    const uint32_t a = d->AddBody(box, Mat4::Translation({1, 2, 3}), 12);
    // 1e300 is far beyond the range of a float, so it comes back only if placements are stored as
    // doubles.
    const uint32_t b = d->AddBody(box, Mat4::Translation({-4.5, 0, 1e300}));
    d->AddBody(nullptr, {});
    d->AddLine({0, 0}, {1, 1});
    d->AddArc({1, 2, 3, 0.5, 2.5});
    // The NaN in the third vertex is the gap. A general check for finite numbers would refuse it,
    // so the reader has to make an exception for this field.
    d->AddPolyline({{0, 0, 0}, {0.4, 1, 0}, {std::nan(""), 2, 2}, {0, 3, 2}});
    d->AddFlat(type::Text, {{5, 5}}, {}, "Geh\xe4use \x80");
    d->AddEmbeddedFile("$$Splinta$$.splx", std::vector<uint8_t>{0, 1, 2, 0xFF});
    d->Find(a)->name = "bolt \xe9";
    // The first four data bytes are the tag in little-endian order. The data are 7 bytes long,
    // which shows any rounding up to a multiple of four.
    d->SetAppData(a, "Splinta", 0x006144EC, {0xEC, 0x44, 0x61, 0x00, 7, 7, 7});
    auto shape = std::make_shared<ExactShape>();
    // Deliberately different from the 5 bytes in zlib, so mixing up the two sizes would be
    // noticed.
    shape->textSize = 9;
    shape->zlib = {'s', 'h', 'a', 'p', 'e'};
    d->Find(a)->shape = shape;
    d->Find(b)->shape = shape;
    d->Assemblies().push_back({"top", {{"bolts", {}, {d->Find(a)->serial, d->Find(b)->serial}}}, {}});
    d->GetCamera().projection = 1;
    d->SetShowExplodeLines(true);
    // AddLayout returns an index, but selection goes by name. The new layout must be current
    // before the work view is added, because the view goes into the current layout.
    d->SelectLayout(d->Layouts()[d->AddLayout("Explosion")].name);
    WorkView& v = d->AddWorkView("View 1", d->GetCamera().Record(), {0, 0, 297, 210});
    v.snapshot[0].route = {{1, 2, 3}, {1, 2, 40}};
    v.snapshot[1].visible = false;
    return d;
}

// An empty result means the bytes were accepted; otherwise it is the reader's message.
std::string Refusal(const std::string& bytes)
{
    std::string error;
    return DrawingFile::FromBytes(bytes, &error) ? std::string() : error;
}

} // namespace

TEST(CurrentDrawingForm, EverythingComesBackAndWritesTheSameBytes)
{
    auto d = EverythingSmall();
    const std::string bytes = DrawingFile::ToBytes(*d);
    ASSERT_FALSE(bytes.empty());
    std::string error;
    auto again = DrawingFile::FromBytes(bytes, &error);
    ASSERT_NE(again, nullptr) << error;
    // Compares whole files, so it also covers data that the single checks below do not look at.
    EXPECT_EQ(DrawingFile::ToBytes(*again), bytes);
    // The same drawing through the older form's reader writes the same bytes too.
    auto older = DrawingFile::FromBytes(support::LegacyDrawingJson(*d), &error);
    ASSERT_NE(older, nullptr) << error;
    EXPECT_EQ(DrawingFile::ToBytes(*older), bytes);

    std::vector<const Entity*> e;
    // The pointers lead into the drawing held by again, which is not changed while they are in
    // use.
    for (auto& [serial, entity] : again->Entities())
        e.push_back(&entity);
    ASSERT_EQ(e.size(), d->Count());
    EXPECT_EQ(e[0]->name, "bolt \xe9");
    EXPECT_EQ(e[0]->mesh, e[1]->mesh) << "a shared mesh stays shared";
    EXPECT_EQ(e[0]->shape, e[1]->shape);
    // Row 2, column 3 of the matrix is the z part of the translation.
    EXPECT_EQ(e[1]->placement.m[2][3], 1e300);
    // NaN is unequal even to itself, so an ordinary comparison could not confirm it.
    EXPECT_TRUE(std::isnan(e[5]->vertices[2].h)) << "the gap stays a gap";
    EXPECT_EQ(e[6]->text, "Geh\xe4use \x80");
    EXPECT_EQ(e[7]->content, (std::vector<uint8_t>{0, 1, 2, 0xFF}));
    ASSERT_EQ(e[0]->appData.size(), 1u);
    EXPECT_EQ(e[0]->appData[0].tag, 0x006144ECu);
    EXPECT_EQ(again->CurrentLayout().name, "Explosion");
    ASSERT_EQ(again->CurrentLayout().views.size(), 1u);
    EXPECT_EQ(again->CurrentLayout().views[0].snapshot[0].route.size(), 2u);
    EXPECT_FALSE(again->CurrentLayout().views[0].snapshot[1].visible);
    EXPECT_TRUE(again->ShowsExplodeLines());
    EXPECT_EQ(again->BodyHandles(again->Assemblies()[0].children[0]).size(), 2u);
}

TEST(CurrentDrawingForm, EveryCutAndEveryChangedByteIsRefusedOrReadsIntoADrawingThatSavesAgain)
{
    const std::string good = DrawingFile::ToBytes(*EverythingSmall());
    // Runs from the empty input to the file without its last byte. Every shorter piece must be
    // refused, so the reader may not take a missing end for a smaller drawing.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string why = Refusal(good.substr(0, n));
        EXPECT_NE(why.find("not a valid drawing: "), std::string::npos) << "cut at " << n << ": " << why;
    }
    for (size_t at = 0; at < good.size(); ++at) {
        // The three masks change the lowest bit, the highest bit and all bits. None is zero, so
        // the byte always differs from the original.
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ flip);
            std::string error;
            auto d = DrawingFile::FromBytes(bytes, &error);
            // Either outcome is allowed, since a changed coordinate may still be valid, but a
            // refusal must come with a message.
            if (!d) {
                EXPECT_FALSE(error.empty());
                continue;
            }
            // Whatever the reader accepts, the writer must accept too; otherwise a user could open
            // a drawing and then be unable to save it.
            const std::string written = DrawingFile::ToBytes(*d, &error);
            ASSERT_FALSE(written.empty()) << "byte " << at << " ^ " << int(flip) << ": opens but " << error;
            auto again = DrawingFile::FromBytes(written, &error);
            ASSERT_NE(again, nullptr) << error;
            // The comparison is with the first rewrite, not with the damaged input, which need not
            // be in the form the writer produces.
            EXPECT_EQ(DrawingFile::ToBytes(*again), written);
        }
    }
}

TEST(CurrentDrawingForm, DamageIsNamedAndNothingIsAllocatedFromACountTheFileCannotHold)
{
    Drawing d;
    // This value has a distinctive bit pattern, so patched finds the coordinate and not some other
    // field.
    d.AddLine({12345.5, 0}, {1, 1});
    const std::string good = DrawingFile::ToBytes(d);
    // Replaces the first match and reports a pattern that is not there, so a change of the file
    // layout cannot turn a case into an undamaged file.
    auto patched = [&](const std::string& from, const std::string& to) {
        std::string bytes = good;
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos);
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    // Gives the bytes of a value as they lie in memory, so the patterns match a file that stores
    // numbers in the same order and width.
    auto raw = [](auto v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
    const std::string entities = "ENTS" + raw(uint32_t{1});
    // The first case claims 4294967295 entities in a file of a few bytes; the count must be
    // compared with the bytes that are left before any memory is reserved. The others put in an
    // infinite coordinate, a later version, an unknown type, a surplus byte, a header cut short
    // and a wrong signature.
    const struct {
        std::string bytes, message;
    } cases[] = {
        {patched(entities, "ENTS" + raw(uint32_t{0xFFFFFFFF})), "entities: 4294967295 items cannot fit"},
        {patched(raw(12345.5), raw(HUGE_VAL)), "entities[0] (line): points: expected a finite number"},
        {patched(raw(uint32_t{2}) + "CAMR", raw(uint32_t{3}) + "CAMR"), "drawing version 3"},
        {patched(entities + raw(uint16_t{3}), entities + raw(uint16_t{2000})), "entity type 2000"},
        {good + "x", "more bytes follow"},
        {"\x89ODRW\r\n\x1a", "ends early"},
        {"\x89ODRX\r\n\x1a\n\x02\x00\x00\x00", "not an Ostrana drawing"},
    };
    for (const auto& c : cases) {
        const std::string why = Refusal(c.bytes);
        EXPECT_NE(why.find(c.message), std::string::npos) << c.message << ": " << why;
    }
}

TEST_F(DrawingFiles, WhatTheReaderWouldRefuseIsNotWrittenAndTheFileStays)
{
    Host host;
    host.GetDrawing().AddLine({0, 0}, {1, 1});
    ASSERT_EQ(host.SaveDrawing("kept.prt"), SaveResult::Written);
    const std::string kept = ReadWhole("kept.prt");
    AssemblyNode deep{"0", {}, {}};
    // Wraps the innermost node MaxAssemblyDepth + 2 times minus one, so the tree is two levels
    // deeper than the limit; with 64 that is 66 levels.
    for (int i = 0; i < limits::MaxAssemblyDepth + 1; ++i)
        deep = AssemblyNode{"x", {deep}, {}};
    auto bad = std::make_shared<Mesh>();
    bad->vertices = {{0, 0, 0}};
    // With a single vertex only index 0 exists, so the index 1 points past the end of the list.
    bad->triangles = {{0, 0, 1}};
    const struct {
        const char* message;
        std::function<void(Drawing&)> spoil;
    } cases[] = {
        {"placement: expected a finite number",
         [](Drawing& d) { d.Find(d.AddBody(MakeBox(1, 1, 1), {}))->placement.m[0][3] = std::nan(""); }},
        {"a line needs 2 points",
         [](Drawing& d) {
             // A line has exactly two points; this adds a third.
             d.Find(d.Handles()[0])->points.push_back({2, 2});
         }},
        {"a record holds 4 to 4096 bytes",
         [](Drawing& d) {
             // Two bytes are fewer than the four that the tag alone needs.
             d.Find(d.Handles()[0])->appData.push_back({"Splinta", 0, {1, 2}});
         }},
        {"more than 65535 vertices",
         [](Drawing& d) { d.AddPolyline(std::vector<PolyVertex>(limits::MaxPolylineVertices + 1)); }},
        {"meshes[0]: triangles", [&](Drawing& d) { d.AddBody(bad, {}); }},
        {"nested deeper than 64", [&](Drawing& d) { d.Assemblies().push_back(deep); }},
        {"is not a body",
         [](Drawing& d) {
             // The serial belongs to an existing entity, but that entity is the line, so a mere
             // test for existence would let it through.
             d.Assemblies().push_back({"lines", {}, {d.Find(d.Handles()[0])->serial}});
         }},
        {"an explode line has at most",
         [](Drawing& d) {
             // One point above the limit, as with the polyline case, so the exact boundary is
             // tested.
             d.AddWorkView("V", {}, {0, 0, 1, 1}).snapshot[0].route.resize(limits::MaxRoutePoints + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new host for each case keeps the faults apart. It saves over the file written by the
        // first host, which must stay as it was.
        Host spoilt;
        spoilt.GetDrawing().AddLine({0, 0}, {1, 1});
        c.spoil(spoilt.GetDrawing());
        std::string error;
        // The content is refused before the target is replaced, and the result is the same as for
        // a failed write; the message tells the two apart.
        EXPECT_EQ(spoilt.SaveDrawing("kept.prt", &error), SaveResult::WriteError);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(ReadWhole("kept.prt"), kept);
        EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"kept.prt"}) << "no temporary file left behind";
    }
}

TEST(CurrentDrawingForm, TheOlderJsonSampleOpensAsTheDrawingTheGeneratorMakesNow)
{
    std::string error;
    auto older = DrawingFile::Load(std::string(SPLINTA_TEST_DATA) + "/older/gearbox-json.prt", &error);
    ASSERT_NE(older, nullptr) << error;
    // Ties the older reader to the generator: a change to the generated gearbox makes this fail
    // too, not only the test of the committed sample.
    EXPECT_TRUE(DrawingFile::ToBytes(*older) == DrawingFile::ToBytes(*SampleAssembly::Gearbox()));
}
