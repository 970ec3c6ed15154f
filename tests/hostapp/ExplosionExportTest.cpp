// The explosion's exports of the desktop host: the run's states taken from the module, the
// animated glTF (checked by the Khronos validator and played back here by linear interpolation),
// and the rules every export keeps (no file on failure, an older file left as it was).
#include "AppTestSupport.h"

#include "host/app/CommandLine.h"
#include "host/app/Renderer.h"
#include "host/app/output/AnimatedGltf.h"
#include "host/app/output/OutputExports.h"
#include "host/app/output/OutputHeadless.h"
#include "host/app/output/OutputOptions.h"
#include "host/app/output/PartList.h"
#include "host/app/output/sheet/SheetLayout.h"
#include "host/core/DrawingFile.h"
#include "support/FileSizeLimit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace ostrana;
using apptest::AppTest;
using nlohmann::json;

namespace {

// Samples the module's run into a table of body positions per variation and percentage, and checks
// each export of the explosion against that table or against the drawing. The fixture opens a copy
// of the sample but does not start the command, because collecting the states opens the dialog
// itself. Animated glTF is decoded and interpolated here, the web page is photographed in a
// browser and compared by silhouette, and sheets and parts lists are searched as text. Further
// tests cover failed writes, the choice of key states and the command-line options.
const std::string ModulePath = std::string(SPLINTA_LIB_DIR) + "/Splinta.so";
const std::string ExplodedSample = std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox-exploded.prt";

// Binary mode keeps carriage returns and chunk bytes as they are. A file that cannot be opened
// gives an empty string, which the callers' comparisons then reject.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A GLB's JSON and binary chunks.
struct Glb {
    json gltf;
    std::string bin;
    // Stays false when the header does not fit, and then the JSON and binary members are empty.
    // Check it before using either of them.
    bool ok = false;

    explicit Glb(const std::string& bytes)
    {
        // Copying the bytes avoids an unaligned read. The value comes out right on a little-endian
        // machine, which is the byte order GLB uses.
        auto u32 = [&](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        // Twenty bytes are the 12-byte header and the 8-byte head of the JSON chunk. The length
        // stored at offset 8 has to equal the real size, so a truncated file is refused.
        if (bytes.size() < 20 || u32(0) != 0x46546C67 || u32(8) != bytes.size())
            return;
        const uint32_t jsonLength = u32(12);
        gltf = json::parse(bytes.substr(20, jsonLength));
        // The binary chunk has its own 8-byte head after the JSON. With 1000 bytes of JSON its
        // length is read at 1020 and its data starts at 1028. A file without that chunk leaves bin
        // empty.
        if (bytes.size() > 20 + jsonLength + 8)
            bin = bytes.substr(20 + jsonLength + 8, u32(20 + jsonLength));
        ok = true;
    }
    // Expects 32-bit floats packed without a stride, three per element for VEC3 and one for
    // anything else. The buffer view must state its byteOffset, while the accessor's may be
    // missing and then counts as 0.
    std::vector<float> Floats(int accessor) const
    {
        const json& a = gltf["accessors"][accessor];
        const json& v = gltf["bufferViews"][a["bufferView"].get<int>()];
        const int components = a["type"] == "VEC3" ? 3 : 1;
        std::vector<float> out(a["count"].get<size_t>() * components);
        std::memcpy(out.data(), bin.data() + v["byteOffset"].get<size_t>() + a.value("byteOffset", 0),
                    out.size() * 4);
        return out;
    }
};

// The validator's verdict: empty when the file has no errors, else its report.
std::string ValidatorErrors(const std::string& file)
{
    // Standard error is merged into the output, so a missing node or module explains itself in the
    // failed test's message.
    const std::string command = "node " + std::string(SPLINTA_SOURCE_DIR) +
                                "/tests/hostapp/validate-gltf.js " + std::string(SPLINTA_SOURCE_DIR) +
                                "/tools/node/node_modules/gltf-validator " + file + " 2>&1";
    std::string report;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return "cannot run node";
    char line[512];
    while (std::fgets(line, sizeof line, p))
        report += line;
    const int rc = pclose(p);
    // The exit code decides, not the text. A failure that printed nothing still returns a message,
    // so a validator that did not run cannot pass for an empty report.
    return rc == 0 ? std::string() : report.empty() ? "the validator did not run" : report;
}

// Opens the sample with everything in sight and leaves the module's command unstarted, so the
// tests also cover that an export starts it when needed.
class ExplosionExportTest : public AppTest {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(ExplodedSample, File("exploded.prt"));
        std::string error;
        ASSERT_TRUE(Window(320, 240).LoadModule(ModulePath, &error)) << error;
        ASSERT_TRUE(Window().OpenFile(File("exploded.prt"), &error)) << error;
        // The drawing opens from its saved camera; the pictures here are compared with all of it in sight.
        Window().View().FitAll();
        Window().View().Rendered();
        Window().GetHost().SetDynamicStepLimit(400); // a run that never ends fails, not hangs
    }
};

TEST_F(ExplosionExportTest, TheRunsStatesAreWhereTheModuleDrawsEachVariation)
{
    Host& host = Window().GetHost();
    const Drawing& d = host.GetDrawing();
    // The whole drawing is serialised before and after sampling, so a change in any stored part of
    // it is noticed, not only in placements.
    const std::string before = DrawingFile::ToBytes(d);
    RunStates states;
    std::string error;
    // The dialog is not open: the export opens it.
    ASSERT_TRUE(CollectRunStates(Window(), states, &error)) << error;
    // Fatal, because both variations are indexed directly from here on.
    ASSERT_EQ(states.variations.size(), 2u);
    EXPECT_EQ(states.variations[0].name, "Service");
    EXPECT_EQ(states.variations[1].name, "Radial");
    EXPECT_EQ(states.bodies.size(), 19u);

    // 0 % is the assembly at rest; the work view the sample made at 99 % of the first variation
    // shows every body where the states have it.
    const WorkView* view = nullptr;
    // Keeps the first layout that holds the view; once one is found, later layouts are not
    // searched.
    for (const ViewLayout& layout : d.Layouts())
        view = view ? view : layout.Find("Explosion-View-1");
    ASSERT_NE(view, nullptr);
    int moved = 0;
    for (size_t b = 0; b < states.bodies.size(); ++b) {
        const Entity* e = d.FindSerial(states.bodies[b]);
        const Vec3 rest = e->placement.GetTranslation();
        // Positions are indexed by percentage and then by the body's place in states.bodies. Entry
        // 0 of both variations has to be the drawing's own translation.
        EXPECT_LT((states.variations[0].positions[0][b] - rest).Length(), 1e-9) << e->name;
        EXPECT_LT((states.variations[1].positions[0][b] - rest).Length(), 1e-9) << e->name;
        // The snapshot has its own order, so its entries are matched by serial. The view was made
        // at 99 %, hence index 99 and not the last one.
        for (const ViewSnapshotEntry& s : view->snapshot)
            if (s.serial == states.bodies[b]) {
                EXPECT_LT((states.variations[0].positions[99][b] - s.placement.GetTranslation()).Length(),
                          1e-6)
                    << e->name;
                moved += (s.placement.GetTranslation() - rest).Length() > 1;
            }
        // The radial variation moves every part but the housing away from its centre.
        if (e->name.rfind("housing", 0) != 0) {
            // The condition above is a prefix test: rfind with position 0 can match only at the
            // start of the name, so names such as "housing upper" are left out.
            EXPECT_GT((states.variations[1].positions[100][b] - rest).Length(), 1) << e->name;
        }
    }
    // Shows that the comparison with the snapshot really took place for displaced bodies. With no
    // matching entries the loop above would have checked nothing.
    EXPECT_GE(moved, 15);
    EXPECT_EQ(DrawingFile::ToBytes(d), before) << "sampling the run changes nothing in the drawing";
    EXPECT_FALSE(host.InDynamicLoop());

    // With the second variation shown, sampling shows it again afterwards.
    QComboBox* variations = nullptr;
    // The module's dialog is found as a visible top-level widget other than the host's window, and
    // its combo box by object name. The first match is kept.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != m_window.get() && w->isVisible() && !variations)
            variations = w->findChild<QComboBox*>("3021");
    ASSERT_NE(variations, nullptr);
    variations->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to let the dialog react.
    emit variations->activated(1);
    ASSERT_TRUE(CollectRunStates(Window(), states, &error)) << error;
    EXPECT_EQ(states.current, 1);
    EXPECT_EQ(variations->currentIndex(), 1);
}

TEST_F(ExplosionExportTest, TheAnimatedGltfValidatesSharesItsMeshesAndPlaysEveryVariationClosely)
{
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(CommandLine::Parse({"--export-gltf-animated", File("run.glb")}, cl, &error)) << error;
    ASSERT_EQ(ExportOutputsHeadless(Window(), cl), 0);
    EXPECT_EQ(ValidatorErrors(File("run.glb")), "");

    const Glb glb(ReadAll(File("run.glb")));
    ASSERT_TRUE(glb.ok);
    const json& g = glb.gltf;
    const Drawing& d = Window().GetHost().GetDrawing();
    RunStates states;
    ASSERT_TRUE(CollectRunStates(Window(), states, &error)) << error;
    // The tolerance is 0.1 % of the assembly's size. Requiring it to exceed 0.5 means a size above
    // 500, so a size that came out as nearly zero is noticed here.
    const double allowed = 0.001 * AssemblySize(d, states);
    ASSERT_GT(allowed, 0.5);

    // Bodies by name: one node each, with the body's colour, instances of a part on one mesh.
    std::map<std::string, int> nodeOf;
    // Nodes without a name are passed over; a body's mesh may sit on such a child node, which
    // meshOf follows.
    for (size_t n = 0; n < g["nodes"].size(); ++n)
        if (g["nodes"][n].contains("name"))
            nodeOf[g["nodes"][n]["name"]] = static_cast<int>(n);
    auto meshOf = [&](int node) {
        const json& n = g["nodes"][node];
        return n.contains("mesh") ? n["mesh"].get<int>()
                                  : g["nodes"][n["children"][0].get<int>()]["mesh"].get<int>();
    };
    std::set<int> boltMeshes;
    for (uint64_t serial : states.bodies) {
        const Entity* e = d.FindSerial(serial);
        // Checked before the lookup below, because operator[] would insert a missing name with
        // node 0 and compare the wrong body.
        ASSERT_TRUE(nodeOf.count(e->name)) << e->name;
        const int mesh = meshOf(nodeOf[e->name]);
        if (e->name.rfind("bolt", 0) == 0)
            boltMeshes.insert(mesh);
        const json& colour = g["materials"][g["meshes"][mesh]["primitives"][0]["material"].get<int>()]
                              ["pbrMetallicRoughness"]["baseColorFactor"];
        const uint32_t rgb = PaletteToRgb(Window().GetHost().GetPalette().Rgb(e->Colour()));
        const double red = ((rgb >> 16) & 0xFF) / 255.0;
        // glTF stores linear colour while the palette holds sRGB, so the red value is converted
        // before comparing. A red of 128 is 0.502 in sRGB and about 0.216 in linear terms.
        EXPECT_NEAR(colour[0].get<double>(),
                    red <= 0.04045 ? red / 12.92 : std::pow((red + 0.055) / 1.055, 2.4), 1e-6)
            << e->name;
    }
    EXPECT_EQ(boltMeshes.size(), 1u) << "the eight bolts share one mesh";

    // Played back by linear interpolation, each animation stays within 0.1 % of the assembly's
    // size of every state of its variation.
    ASSERT_EQ(g["animations"].size(), 2u);
    for (size_t v = 0; v < 2; ++v) {
        const json& a = g["animations"][v];
        EXPECT_EQ(a["name"], states.variations[v].name);
        double worst = 0;
        size_t keys = 0;
        for (const json& channel : a["channels"]) {
            const int node = channel["target"]["node"];
            EXPECT_EQ(channel["target"]["path"], "translation");
            const json& sampler = a["samplers"][channel["sampler"].get<int>()];
            const std::vector<float> times = glb.Floats(sampler["input"]);
            const std::vector<float> values = glb.Floats(sampler["output"]);
            keys += times.size();
            size_t b = 0;
            // A channel names a node, and the node's name leads back to the body's index in the
            // states. Reaching the end means that the animation moves something that is not one of
            // the bodies.
            while (b < states.bodies.size() &&
                   d.FindSerial(states.bodies[b])->name != g["nodes"][node]["name"])
                ++b;
            ASSERT_LT(b, states.bodies.size());
            const double last = times.back();
            for (int p = 0; p <= 100; ++p) {
                // Percentages are spread evenly over the animation's length: if the last key were
                // at 5 seconds, 40 % would be read at 2 seconds.
                const double t = last * p / 100.0;
                size_t k = 0;
                // Finds the stretch between two keys that holds t, stopping early enough that k +
                // 1 stays a valid index. With keys at 0, 2 and 5 and t = 2.5, k becomes 1 and s is
                // 0.5 / 3, about 0.17.
                while (k + 2 < times.size() && times[k + 1] < t)
                    ++k;
                const double s =
                    times.size() == 1 ? 0 : std::clamp((t - times[k]) / (times[k + 1] - times[k]), 0.0, 1.0);
                // With a single key both indices are 0 and s is 0, so the body simply stays at
                // that key's position.
                const size_t k1 = std::min(k + 1, times.size() - 1);
                const Vec3 at{values[3 * k] + s * (values[3 * k1] - values[3 * k]),
                              values[3 * k + 1] + s * (values[3 * k1 + 1] - values[3 * k + 1]),
                              values[3 * k + 2] + s * (values[3 * k1 + 2] - values[3 * k + 2])};
                worst = std::max(worst, (at - states.variations[v].positions[p][b]).Length());
            }
        }
        EXPECT_EQ(a["channels"].size(), states.bodies.size());
        EXPECT_LT(worst, allowed) << a["name"];
        // Storing each state of 19 bodies would take 1919 keys, and half of that, 959, is the
        // limit. An exporter that wrote all the states would play back correctly but fail here.
        EXPECT_LT(keys, states.bodies.size() * 101 / 2)
            << "straight stretches need no keys between their ends";
    }
}

// The result of two browser starts on one address: the picture and log come from the first, the
// document from the second.
struct PageRun {
    QImage picture;
    std::string dom, log;
};

// The page in headless Chromium, as a picture of the window's size and the document it made.
PageRun OpenInChromium(const std::string& url, QSize window, const std::string& scratch)
{
    // A scale factor of 1 makes picture pixels equal window pixels, and the virtual time budget
    // gives the page's scripts time to finish before the picture is taken. The profile lies in the
    // scratch folder, apart from the user's own.
    std::string flags =
        "--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --enable-unsafe-swiftshader "
        "--force-device-scale-factor=1 --virtual-time-budget=15000 --window-size=" +
        std::to_string(window.width()) + "," + std::to_string(window.height()) +
        " --user-data-dir=" + scratch + "/chromium";
    if (geteuid() == 0)
        flags += " --no-sandbox"; // Chromium refuses root otherwise
    // The address is quoted because # and & in it would otherwise mean something to the shell. The
    // timeout ends a browser that hangs, and the returned text includes its error output.
    auto run = [&](const std::string& what) {
        std::string out;
        FILE* p = popen(("timeout 120 chromium " + flags + " " + what + " '" + url + "' 2>&1").c_str(), "r");
        char line[4096];
        while (p && std::fgets(line, sizeof line, p))
            out += line;
        if (p)
            pclose(p);
        return out;
    };
    PageRun r;
    const std::string shot = scratch + "/page.png";
    // Without this a browser that failed to take a picture would leave the previous moment's file
    // to be read as the new one. Now it gives a null image, which the caller's size check refuses.
    std::filesystem::remove(shot);
    r.log = run("--enable-logging=stderr --v=0 --screenshot=" + shot);
    r.picture = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    r.dom = run("--dump-dom");
    std::filesystem::remove_all(scratch + "/chromium");
    return r;
}

// What is not background (white) in a picture.
std::vector<bool> Silhouette(const QImage& picture)
{
    std::vector<bool> mask(size_t(picture.width()) * picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // A pixel counts as drawn when its darkest channel is below 235. Pale yellow (255,
            // 255, 200) is drawn, while a near-white (240, 240, 240) from a smoothed edge is
            // background.
            mask[size_t(y) * picture.width() + x] = std::min({qRed(c), qGreen(c), qBlue(c)}) < 235;
        }
    return mask;
}

// Shared over either: 1 for the same silhouette, 0 for none in common.
double Overlap(const std::vector<bool>& a, const std::vector<bool>& b)
{
    // Masks of 100 and 80 pixels with 72 in common have 108 in either, which gives 0.67. Two empty
    // masks count as equal, so callers check separately that something was drawn.
    size_t both = 0, either = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? double(both) / double(either) : 1.0;
}

// The part of the picture that is drawn, from 0 to 1; an empty mask gives 0 instead of a division
// by zero.
double Share(const std::vector<bool>& mask)
{
    return mask.empty() ? 0 : double(std::count(mask.begin(), mask.end(), true)) / double(mask.size());
}

// Every export of the explosion, by the name of its file.
const struct {
    const char* file;
    // One signature for all exports lets a single loop test them. The sheet needs more arguments,
    // so its entries are lambdas without captures, which convert to this pointer type.
    bool (*write)(HostWindow&, const RunStates&, const std::string&, std::string*);
} Exports[] = {
    {"run.glb", ExportAnimatedGltf},
    {"page.html", ExportWebPage},
    {"sheet.svg", [](HostWindow& w, const RunStates& s, const std::string& path,
                     std::string* error) { return ExportSheet(w, s, 0, 100, OutputOptions{}, path, error); }},
    {"sheet.pdf", [](HostWindow& w, const RunStates& s, const std::string& path,
                     std::string* error) { return ExportSheet(w, s, 0, 100, OutputOptions{}, path, error); }},
    {"parts.csv", ExportPartsList},
};

// The texts of an SVG file's text elements.
std::vector<std::string> SvgTexts(const std::string& svg)
{
    std::vector<std::string> texts;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        // The text is taken raw, from the end of the opening tag to the closing tag, without
        // decoding entities. A tag with no closing partner is skipped.
        const size_t open = svg.find('>', at), close = svg.find("</text>", at);
        if (open != std::string::npos && close != std::string::npos && open < close)
            texts.push_back(svg.substr(open + 1, close - open - 1));
    }
    return texts;
}

std::string PdfText(const std::string& file)
{
    std::string text;
    // The layout option keeps the texts of a row together, and the dash sends the result to
    // standard output. An error from the tool ends up in the returned text and so in the failure
    // message.
    FILE* p = popen(("pdftotext -layout '" + file + "' - 2>&1").c_str(), "r");
    char line[1024];
    while (p && std::fgets(line, sizeof line, p))
        text += line;
    if (p)
        pclose(p);
    return text;
}

TEST_F(ExplosionExportTest, TheSheetHasLineArtABalloonPerPartAndAPartsListThatCountsTheAssembly)
{
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(CommandLine::Parse({"--export-svg", File("s.svg"), "--export-pdf", File("s.pdf"),
                                    "--export-bom", File("parts.csv"), "--sheet", "A3"},
                                   cl, &error))
        << error;
    ASSERT_EQ(ExportOutputsHeadless(Window(), cl), 0);

    // What the parts list must say: the visible bodies grouped by the mesh they share.
    const Drawing& d = Window().GetHost().GetDrawing();
    // Bodies that share a mesh are instances of one part, so the number of entries is the number
    // of distinct parts and each value is its quantity.
    std::map<const Mesh*, size_t> instances;
    for (const auto& [serial, e] : d.Entities())
        if (e.type == type::Body && e.visible)
            ++instances[e.mesh.get()];
    // Only the quantities are compared, without regard to order. A multiset is needed because
    // several parts may have the same quantity and each of them has to be listed.
    std::multiset<size_t> expected;
    for (const auto& [mesh, n] : instances)
        expected.insert(n);
    std::multiset<size_t> listed;
    std::istringstream csv(ReadAll(File("parts.csv")));
    std::string row;
    std::getline(csv, row);
    // Rows end in a carriage return and a line feed. getline removes only the line feed, so the
    // other stays at the end of the last field.
    EXPECT_EQ(row, "Item,Name,Quantity,Assembly\r");
    int number = 0;
    while (std::getline(csv, row)) {
        std::vector<std::string> fields;
        std::stringstream cells(row);
        // Splits at each comma without regard to quotes, which is enough while no name before the
        // quantity contains a comma.
        for (std::string f; std::getline(cells, f, ',');)
            fields.push_back(f);
        ASSERT_GE(fields.size(), 3u) << row;
        // Item numbers have to run from 1 without gaps, in the order of the rows.
        EXPECT_EQ(fields[0], std::to_string(++number));
        listed.insert(std::stoul(fields[2]));
    }
    EXPECT_EQ(listed, expected);

    // Text stays text: the balloons' numbers, the list and the title block are there to find.
    const std::vector<std::string> texts = SvgTexts(ReadAll(File("s.svg")));
    const std::string pdf = PdfText(File("s.pdf"));
    // The two escaped bytes are the multiplication sign in UTF-8. The digit stands in a literal of
    // its own because a hex escape would otherwise take it in as a further digit. In the SVG a
    // text must match whole, in the PDF it may be part of a line.
    for (const std::string& wanted :
         {std::string("bolt"), std::string("bearing"), std::string("housing upper"), std::string("exploded"),
          std::string("Service"), std::string("100 %"),
          std::string("\xC3\x97"
                      "8"),
          std::string("\xC3\x97"
                      "4"),
          std::string("9")}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
        EXPECT_NE(pdf.find(wanted), std::string::npos) << wanted << " in\n" << pdf;
    }
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "9"), 2) << "item 9: its balloon and its row";

    // Another state of another variation, as asked on the command line.
    CommandLine other;
    ASSERT_TRUE(CommandLine::Parse(
        {"--export-svg", File("radial.svg"), "--state", "40", "--variation", "Radial"}, other, &error))
        << error;
    ASSERT_EQ(ExportOutputsHeadless(Window(), other), 0);
    const std::vector<std::string> radial = SvgTexts(ReadAll(File("radial.svg")));
    for (const char* wanted : {"Radial", "40 %"})
        EXPECT_NE(std::find(radial.begin(), radial.end(), wanted), radial.end()) << wanted;
    // The unknown name passes the parser and is refused only when the export runs, with code 4 and
    // before any file is made.
    ASSERT_TRUE(
        CommandLine::Parse({"--export-svg", File("none.svg"), "--variation", "Exploded"}, other, &error));
    EXPECT_EQ(ExportOutputsHeadless(Window(), other), 4);
    EXPECT_FALSE(std::filesystem::exists(File("none.svg")));
    EXPECT_GT(ReadAll(File("s.svg")).size(), 20000u) << "the line art";

    // The balloons of the state: one per distinct part at a point of that part, apart and with
    // leaders that do not cross; or one at each instance.
    RunStates states;
    ASSERT_TRUE(CollectRunStates(Window(), states, &error)) << error;
    SheetContent content;
    // The content is gathered once for 100 % of the first variation and laid out twice, so the two
    // sheets differ only in their balloon option.
    ASSERT_TRUE(SheetContentOf(Window(), states, 0, 100, content, &error)) << error;
    for (bool each : {false, true}) {
        SCOPED_TRACE(each ? "one balloon per instance" : "one balloon per part");
        SheetOptions options;
        options.balloonEach = each;
        const Sheet sheet = LayOutSheet(content, options);
        // One balloon per instance gives as many as there are bodies; one per part gives as many
        // as there are distinct meshes.
        EXPECT_EQ(sheet.balloons.size(), each ? states.bodies.size() : instances.size());
        std::set<int> items;
        for (size_t i = 0; i < sheet.balloons.size(); ++i) {
            const Sheet::BalloonMark& a = sheet.balloons[i];
            items.insert(a.item);
            EXPECT_TRUE(a.centre.x > 10 && a.centre.x < sheet.width - 10 && a.centre.y > 10 &&
                        a.centre.y < sheet.height - 10)
                << "balloon " << a.label << " on the sheet";
            // Starting at i + 1 compares each pair once and no balloon with itself.
            for (size_t j = i + 1; j < sheet.balloons.size(); ++j) {
                const Sheet::BalloonMark& b = sheet.balloons[j];
                // Centres at least the sum of the radii apart mean that two circles may touch but
                // not overlap.
                EXPECT_GE(std::hypot(a.centre.x - b.centre.x, a.centre.y - b.centre.y), a.radius + b.radius)
                    << a.label << " and " << b.label;
                EXPECT_FALSE(SegmentsCross(a.anchor, a.centre, b.anchor, b.centre))
                    << a.label << " and " << b.label;
            }
        }
        // Holds in both modes: instances of one part share an item number, so the distinct numbers
        // equal the distinct parts.
        EXPECT_EQ(items.size(), instances.size());
        EXPECT_EQ(sheet.scale, "1:5");
        EXPECT_EQ(sheet.listedItems, instances.size());
    }
}

TEST_F(ExplosionExportTest, TheExportMenuWritesEachOfThem)
{
    const struct {
        // The text as the menu has it, with the & that marks its shortcut letter.
        const char* item;
        std::string file;
        std::vector<QString> ticks;
        int answers; // the file, and the sheet's options
        const char* starts;
    } cases[] = {
        {"Animated &glTF...", File("menu.glb"), {}, 1, "glTF"},
        {"&Web page...", File("menu.html"), {}, 1, "<!DOCTYPE html>"},
        {"&Drawing sheet...", File("menu.pdf"), {"Portrait", "Hidden edges as thin dashes"}, 2, "%PDF"},
        {"&Drawing sheet...", File("menu.svg"), {}, 2, "<?xml"},
        {"&Parts list...", File("menu.csv"), {}, 1, "Item,Name,Quantity,Assembly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        {
            // Has to exist before the action is triggered, since the dialogs open during that
            // call. The inner scope ends it before the next case sets up its own answers.
            apptest::DialogAnswers answers(c.file, {}, c.ticks);
            apptest::ExportAction(Window(), c.item)->trigger();
            EXPECT_EQ(answers.answered, c.answers);
        }
        // Only the beginning of the file is compared, enough to tell the formats apart. A file
        // that was not written reads as empty and fails.
        EXPECT_EQ(ReadAll(c.file).rfind(c.starts, 0), 0u);
    }
    // The options reached the sheet: a portrait page (its media box is taller than wide).
    const std::string pdf = ReadAll(File("menu.pdf"));
    // The match refers into the searched string, so the PDF is kept in a named variable for as
    // long as the groups are read.
    std::smatch box;
    ASSERT_TRUE(std::regex_search(pdf, box, std::regex(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])")));
    EXPECT_LT(std::stod(box[1]), std::stod(box[2]));
}

TEST_F(ExplosionExportTest, TheSheetsOptionsShowInItsDrawing)
{
    RunStates states;
    std::string error;
    ASSERT_TRUE(CollectRunStates(Window(), states, &error)) << error;
    SheetContent content;
    ASSERT_TRUE(SheetContentOf(Window(), states, 0, 100, content, &error)) << error;
    // Counts the strokes drawn with one pen, which shows whether a kind of line is on the sheet at
    // all.
    auto count = [](const Sheet& s, Sheet::Pen pen) {
        return std::count_if(s.strokes.begin(), s.strokes.end(),
                             [&](const Sheet::Stroke& k) { return k.pen == pen; });
    };
    for (const char* size : {"A4", "A3", "A2", "Letter", "Tabloid"})
        for (bool portrait : {false, true}) {
            SCOPED_TRACE(std::string(size) + (portrait ? " portrait" : " landscape"));
            SheetOptions o;
            o.size = size;
            o.portrait = portrait;
            // Orientation doubles as the switch for two other options: hidden edges go with
            // portrait, shading with landscape. The ten combinations thus show each option both on
            // and off at each size.
            o.dashedHiddenLines = portrait;
            o.shaded = !portrait;
            const Sheet sheet = LayOutSheet(content, o);
            double w = 0, h = 0;
            ASSERT_TRUE(SheetSize(size, w, h));
            // SheetSize gives the measures of the landscape sheet, so portrait swaps them.
            EXPECT_DOUBLE_EQ(sheet.width, portrait ? h : w);
            EXPECT_EQ(count(sheet, Sheet::Hidden) > 0, portrait) << "hidden edges only when asked";
            EXPECT_GT(count(sheet, Sheet::Visible), 100);
            EXPECT_GT(count(sheet, Sheet::ExplodeLine), 10);
            EXPECT_EQ(sheet.shading.isNull(), portrait) << "shading only when asked";
            if (!sheet.shading.isNull()) {
                int coloured = 0;
                // A pixel in every fourth row and column is enough to find colour. Greys have a
                // saturation of 0, so only clearly coloured pixels pass the threshold of 60.
                for (int y = 0; y < sheet.shading.height(); y += 4)
                    for (int x = 0; x < sheet.shading.width(); x += 4)
                        coloured += QColor(sheet.shading.pixel(x, y)).saturation() > 60;
                EXPECT_GT(coloured, 50) << "the host's colours under the lines";
            }
            EXPECT_EQ(sheet.listedItems, content.parts.size());
            for (const Sheet::BalloonMark& b : sheet.balloons)
                EXPECT_TRUE(b.centre.x > 10 && b.centre.x < sheet.width - 10 && b.centre.y > 10 &&
                            b.centre.y < sheet.height - 10)
                    << "balloon " << b.label;
        }
}

TEST_F(ExplosionExportTest, AnImportedAssemblyGetsItsPartsListSheetAndAnimatedGltf)
{
    std::string error;
    // Replaces the sample that the fixture opened; the drawing and its assemblies are read only
    // after this.
    ASSERT_TRUE(Window().OpenFile(std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox.step", &error))
        << error;
    const Drawing& d = Window().GetHost().GetDrawing();
    ASSERT_FALSE(d.Assemblies().empty());
    CommandLine cl;
    ASSERT_TRUE(CommandLine::Parse({"--export-svg", File("step.svg"), "--export-bom", File("step.csv"),
                                    "--export-gltf-animated", File("step.glb")},
                                   cl, &error))
        << error;
    ASSERT_EQ(ExportOutputsHeadless(Window(), cl), 0);
    EXPECT_EQ(ValidatorErrors(File("step.glb")), "");
    const std::string csv = ReadAll(File("step.csv"));
    std::vector<std::string> names;
    // Gathers the names of all levels, parents before children. The lambda calls itself, which is
    // why it is held in a std::function.
    std::function<void(const AssemblyNode&)> collect = [&](const AssemblyNode& a) {
        names.push_back(a.name);
        for (const AssemblyNode& child : a.children)
            collect(child);
    };
    for (const AssemblyNode& a : d.Assemblies())
        collect(a);
    size_t inAssembly = 0;
    // The assembly is the last column, so a name is searched between a comma and the row's end.
    // This keeps it from matching a part's name or a piece of a longer one.
    for (const std::string& name : names)
        for (size_t at = csv.find("," + name + "\r\n"); at != std::string::npos;
             at = csv.find("," + name + "\r\n", at + 1))
            ++inAssembly;
    EXPECT_GE(inAssembly, 3u) << "the parts say which assembly holds them\n" << csv;
    size_t bodies = 0;
    for (const auto& [serial, e] : d.Entities())
        bodies += e.type == type::Body && e.visible;
    std::vector<uint64_t> all;
    for (const auto& [serial, e] : d.Entities())
        if (e.type == type::Body && e.visible)
            all.push_back(serial);
    size_t total = 0;
    // The quantities have to add up to the number of visible bodies, so that no body is lost in
    // the grouping or counted in two items.
    for (const PartItem& item : ListParts(d, all))
        total += item.Quantity();
    EXPECT_EQ(total, bodies);
    EXPECT_GT(SvgTexts(ReadAll(File("step.svg"))).size(), 20u);
}

TEST_F(ExplosionExportTest, TheWebPagePlaysInHeadlessChromiumAndShowsWhatTheHostShows)
{
    Host& host = Window().GetHost();
    RunStates states;
    std::string error;
    ASSERT_TRUE(CollectRunStates(Window(), states, &error)) << error;
    ASSERT_TRUE(ExportWebPage(Window(), states, File("page.html"), &error)) << error;
    const std::string page = ReadAll(File("page.html"));
    for (const char* outside : {"http:", "https:", "src=\"", "href=\""})
        EXPECT_EQ(page.find(std::string("<script ") + outside), std::string::npos) << "nothing is fetched";

    const QSize canvas = Window().View().size();
    const int panel = 260; // the page's controls, left of the canvas
    // The canvas gets the size of the host's view, so the two silhouettes can be compared pixel by
    // pixel once the panel is cut off.
    const QSize window(panel + canvas.width(), canvas.height());
    std::map<std::string, std::vector<bool>> seen;
    for (const char* moment : {"0", "1"}) {
        SCOPED_TRACE(moment);
        // The fragment sets the moment, 0 for the assembly and 1 for the full explosion, and
        // switches the lines off. The host's picture below is drawn without explode lines to
        // match.
        const PageRun r =
            OpenInChromium("file://" + File("page.html") + "#t=" + moment + "&lines=0", window, Folder());
        EXPECT_NE(r.dom.find("data-ready=\"1\""), std::string::npos) << r.log;
        EXPECT_EQ(r.dom.find("data-errors=\""), std::string::npos) << r.dom.substr(0, 400);
        EXPECT_EQ(r.log.find("Uncaught"), std::string::npos) << r.log;
        ASSERT_EQ(r.picture.size(), window) << r.log;
        // The controls left of the canvas are cut away; they would otherwise count as part of the
        // silhouette.
        seen[moment] = Silhouette(r.picture.copy(panel, 0, canvas.width(), canvas.height()));
        EXPECT_GT(Share(seen[moment]), 0.05) << "the canvas shows the assembly";
    }
    EXPECT_LT(Overlap(seen["0"], seen["1"]), 0.8) << "0 % and 100 % look different";

    // The host's own picture of 100 %: the states as a work view, seen from the same camera.
    WorkView full;
    // The work view takes over the drawing's camera, because silhouettes agree only when seen from
    // the same place.
    full.viewRecord = host.GetDrawing().GetCamera().Record();
    for (size_t b = 0; b < states.bodies.size(); ++b) {
        const Entity* e = host.GetDrawing().FindSerial(states.bodies[b]);
        // The states hold positions only. The shift from the resting position is applied in front
        // of the placement, which keeps the body's rotation: from x = 10 at rest to x = 60 the
        // shift is 50.
        const Vec3 moved = states.variations[0].positions[100][b] - e->placement.GetTranslation();
        full.snapshot.push_back({e->serial, Mat4::Translation(moved) * e->placement, true, {}});
    }
    host.GetDrawing().SetShowExplodeLines(false);
    Window().View().Rendered();
    const QImage drawn = Window().View().RenderToImage(canvas, true, &full);
    ASSERT_FALSE(drawn.isNull());
    QImage onWhite(canvas, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    // Silhouette takes white as background, so the picture is laid over white first. The painter
    // is a temporary and ends with this statement, before the image is read.
    QPainter(&onWhite).drawImage(0, 0, drawn);
    const std::vector<bool> hosts = Silhouette(onWhite);
    EXPECT_GT(Overlap(hosts, seen["1"]), 0.9) << "the page's 100 % has the host's silhouette";
    EXPECT_LT(Overlap(hosts, seen["0"]), 0.8);
}

TEST_F(ExplosionExportTest, AnExportThatCannotBeWrittenLeavesNoFileAndTheOlderFileAsItWas)
{
    RunStates states;
    std::string error;
    ASSERT_TRUE(CollectRunStates(Window(), states, &error)) << error;
    for (const auto& e : Exports) {
        SCOPED_TRACE(e.file);
        // The folder does not exist, so the file cannot be created and the message has to name the
        // path and the system's reason.
        const std::string missing = File("missing/") + e.file;
        EXPECT_FALSE(e.write(Window(), states, missing, &error));
        EXPECT_NE(error.find(File("missing")), std::string::npos) << error;
        EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

        // The temporary stream closes at the end of the statement, so the older content is on disk
        // before the export starts.
        std::ofstream(File(e.file)) << "an older file";
        {
            // The limit applies only within this block; the checks and the next case work without
            // it. The write begins but cannot finish, which is the case where an export could
            // damage the older file.
            support::FileSizeLimit full(100); // every export of the gearbox is larger
            EXPECT_FALSE(e.write(Window(), states, File(e.file), &error));
        }
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
        EXPECT_EQ(ReadAll(File(e.file)), "an older file");
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "a part left behind: " << entry.path();
        std::filesystem::remove(File(e.file));
    }
}

TEST(KeyStates, KeepTheStatesThatAStraightLineBetweenNeighboursMisses)
{
    // Samples a path at 0 to 100 inclusive, the same 101 states that a run has.
    auto track = [](const std::function<Vec3(int)>& f) {
        std::vector<Vec3> t;
        for (int i = 0; i <= 100; ++i)
            t.push_back(f(i));
        return t;
    };
    const struct {
        const char* name;
        std::vector<Vec3> samples;
        std::vector<int> keys; // empty: only the bound is checked
    } cases[] = {
        {"at rest",
         track([](int) {
             return Vec3{5, 5, 5};
         }),
         {0, 100}},
        {"straight",
         track([](int i) {
             return Vec3{2.0 * i, 0, -double(i)};
         }),
         {0, 100}},
        {"starts late",
         track([](int i) {
             // At rest until 40, then 3 per state up to 180. A straight line from 0 to 100 would
             // stand at 72 in state 40, so that state has to be a key.
             return Vec3{i < 40 ? 0.0 : (i - 40) * 3.0, 0, 0};
         }),
         {0, 40, 100}},
        {"a corner",
         track([](int i) {
             // The straight line between the ends passes through (25, 25) at state 50 while the
             // path is at (50, 0), about 35 away. One key at the corner makes both halves exact.
             return Vec3{i < 50 ? i * 1.0 : 50.0, i < 50 ? 0.0 : i - 50.0, 0};
         }),
         {0, 50, 100}},
        {"a quarter circle",
         track([](int i) {
             // The angle runs from 0 to a quarter turn at state 100. The path is curved
             // throughout, so the test fixes no keys and checks only the distance.
             const double a = i * 3.14159265358979 / 200;
             return Vec3{100 * std::cos(a), 100 * std::sin(a), 0};
         }),
         {}},
    };
    const double tolerance = 0.05;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> keys = KeyStates(c.samples, tolerance);
        if (!c.keys.empty()) {
            EXPECT_EQ(keys, c.keys);
        }
        // At least two keys are needed for the first and last to be the two ends and for the loop
        // below to check a stretch.
        ASSERT_GE(keys.size(), 2u);
        EXPECT_EQ(keys.front(), 0);
        EXPECT_EQ(keys.back(), 100);
        for (size_t k = 0; k + 1 < keys.size(); ++k)
            for (int i = keys[k]; i <= keys[k + 1]; ++i) {
                // The state's share of the way between two keys: with keys 40 and 100, state 70
                // gives 0.5. A repeated key would divide 0 by 0, and the resulting NaN fails the
                // comparison.
                const double s = double(i - keys[k]) / (keys[k + 1] - keys[k]);
                const Vec3 line = c.samples[keys[k]] + (c.samples[keys[k + 1]] - c.samples[keys[k]]) * s;
                EXPECT_LE((line - c.samples[i]).Length(), tolerance) << i;
            }
    }
}

} // namespace

TEST(OutputOptions, TheExplosionsExportsOnTheCommandLine)
{
    const struct {
        std::vector<std::string> args;
        std::string message; // empty: parses
    } cases[] = {
        {{"a.prt", "--export-svg", "a.svg", "--export-bom", "a.csv", "--sheet", "Tabloid", "--portrait"}, ""},
        {{"a.prt", "--export-gltf-animated", "a.glb", "--export-web", "a.html"}, ""},
        {{"--export-pdf", "a.pdf", "--hidden-lines", "dashed", "--shaded", "--balloon-each"}, ""},
        {{"--export-web"}, "--export-web needs a file name"},
        {{"--export-svg", "a.svg", "--sheet", "A5"}, "--sheet needs A4, A3, A2, Letter or Tabloid"},
        {{"--export-svg", "a.svg", "--hidden-lines", "grey"}, "--hidden-lines needs dashed or off"},
        {{"--export-svg", "a.svg", "--export-image", "a.png"}, "one at a time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CommandLine cl;
        std::string error;
        // A row with an empty message has to parse and a row with a message has to be refused, so
        // no separate flag is needed.
        ASSERT_EQ(CommandLine::Parse(c.args, cl, &error), c.message.empty()) << error;
        if (!c.message.empty()) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        EXPECT_TRUE(cl.Headless());
        EXPECT_FALSE(cl.runCommand) << "the exports open the module's dialog only when they need it";
    }
    CommandLine cl;
    // Rows 0 and 2 are parsed again to look at the stored values, so these indices depend on the
    // order of the table. A null error pointer is accepted here.
    ASSERT_TRUE(CommandLine::Parse(cases[0].args, cl, nullptr));
    EXPECT_EQ(cl.output.svg, "a.svg");
    EXPECT_EQ(cl.output.bom, "a.csv");
    EXPECT_EQ(cl.output.sheet, "Tabloid");
    EXPECT_TRUE(cl.output.portrait);
    ASSERT_TRUE(CommandLine::Parse(cases[2].args, cl, nullptr));
    EXPECT_TRUE(cl.output.dashedHiddenLines && cl.output.shaded && cl.output.balloonEach);
}
