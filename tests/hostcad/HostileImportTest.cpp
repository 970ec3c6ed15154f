// Hostile and damaged files through the import: each ends in a message naming the file or in an
// import whose drawing saves and opens again; none ends the test's process (the reader runs in a
// process of its own), and a read that the reader's limits end is a message too.
#include "CadFixtures.h"

#include "host/cad/CadImport.h"
#include "host/core/DrawingFile.h"
#include "support/TempFolder.h"

#include "host/core/Palette.h"

#include <BRepTools.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <sys/stat.h>

using namespace ostrana;

namespace {

class HostileImport : public ::testing::Test {
protected:
    support::TempFolder m_folder{"ostrana-hostile"};
};

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// One triangle at x..x+10 in the z = 0 plane.
cadtest::GltfMesh Triangle(float x, float corner = 0)
{
    return {{x, 0, 0, x + 10, 0, 0, x, 10, corner}};
}

std::string Joined(const std::vector<std::string>& list)
{
    std::string all;
    for (const std::string& s : list)
        all += s + "\n";
    return all;
}

// A STEP file whose first point goes by a number nothing else has: the references to it dangle.
std::string DanglingPoint(const std::string& step)
{
    return std::regex_replace(step, std::regex("#(\\d+) = CARTESIAN_POINT"), "#9999999 = CARTESIAN_POINT",
                              std::regex_constants::format_first_only);
}

} // namespace

TEST_F(HostileImport, EachEndsInAMessageOrADrawingThatReopens)
{
    const std::string rig = m_folder.File("rig.step");
    cadtest::WriteRigStep(rig);
    const std::string rigText = support::TempFolder::Read(rig);
    cadtest::WriteChainStep(m_folder.File("deepest.step"), 64);
    cadtest::WriteChainStep(m_folder.File("too-deep.step"), 65);

    struct Case {
        const char* file;
        std::function<std::string()> bytes; // empty: the file is written above
        bool read;                          // an import, or a message
        const char* says;                   // in the message, or in the import's warnings
    } cases[] = {
        // Open CASCADE's STEP reader crashes on a dangling reference: the reader process ends.
        {"dangling.step", [&] { return DanglingPoint(rigText); }, false, "the reader stopped on SIG"},
        {"deepest.step", {}, true, ""},
        {"too-deep.step", {}, false, "nested deeper than 64"},
        // Triangles with corners that are not numbers are left out, naming their part; a part left
        // with none is named as not imported.
        {"nan.gltf",
         [] {
             return cadtest::GltfText({Triangle(0), {{NaN, 0, 0, 1, 0, 0, 0, 1, 0}}, Triangle(20)});
         },
         true, "mesh 2"},
        {"partly-nan.gltf",
         [] {
             cadtest::GltfMesh m = Triangle(0);
             const cadtest::GltfMesh bad = Triangle(20, NaN);
             m.positions.insert(m.positions.end(), bad.positions.begin(), bad.positions.end());
             return cadtest::GltfText({m});
         },
         true, "1 of its 2 triangles were left out"},
        {"far.gltf",
         [] {
             cadtest::GltfMesh far = Triangle(0);
             far.translation[0] = 1e306; // metres: beyond any double in millimetres
             return cadtest::GltfText({Triangle(0), far});
         },
         true, "body \"mesh 2\" was left out"},
        {"all-nan.gltf",
         [] {
             return cadtest::GltfText({{{NaN, 0, 0, 1, 0, 0, 0, 1, 0}}});
         },
         false, "sound corners"},
        {"nan.obj",
         [] { return std::string("o bad\nv nan 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 2 3 4\n"); }, true,
         "part \"bad\": 1 of its 2 triangles"},
        {"inf.stl",
         [] {
             return std::string(
                 "solid s\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                 "   vertex 0 1 0\n  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n"
                 "   vertex 0 0 0\n   vertex 1e400 0 0\n   vertex 0 1 0\n  endloop\n endfacet\n"
                 "endsolid s\n");
         },
         true, "1 of its 2 triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = c.bytes ? m_folder.Write(c.file, c.bytes()) : m_folder.File(c.file);
        cad::ImportedFile file;
        std::string error;
        const cad::ReadResult r = cad::ReadCadFile(path, {}, {}, file, &error);
        if (!c.read) {
            EXPECT_EQ(r, cad::ReadResult::Failed);
            EXPECT_NE(error.find("\"" + path + "\": "), std::string::npos) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(r, cad::ReadResult::Read) << error;
        const std::string told = Joined(file.warnings) + Joined(file.failedParts);
        EXPECT_NE(told.find(c.says), std::string::npos) << told;
        Drawing d;
        cad::AddToDrawing(file, d);
        const std::string saved = m_folder.File(std::string(c.file) + ".prt");
        ASSERT_EQ(DrawingFile::Save(saved, d, &error), SaveResult::Written) << error;
        auto again = DrawingFile::Load(saved, &error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->Count(), d.Count());
    }
}

TEST_F(HostileImport, TheReadersLimitsEndAReadWithAMessage)
{
    // Meshed a thousand times finer than usual, the rig needs far more than 32 MiB; a BREP with a
    // line written twice (an edge's flags) keeps Open CASCADE's reader busy for minutes.
    const std::string rig = m_folder.File("rig.step");
    cadtest::WriteRigStep(rig);
    const std::string brep = m_folder.File("loose.brep");
    BRepTools::Write(cadtest::BoxAndCylinder(), brep.c_str());
    std::string text = support::TempFolder::Read(brep);
    const std::string edge = "\n 1e-07 1 1 0\n"; // an edge's tolerance and flags
    const size_t line = text.find(edge);
    ASSERT_NE(line, std::string::npos);
    text.insert(line, edge.substr(0, edge.size() - 1));
    m_folder.Write("twice.brep", text);

    cad::ImportOptions fine;
    fine.relativeDeflection = 1e-7;
    fine.memoryMiB = 32;
    cad::ImportOptions brief;
    brief.seconds = 2;
    const struct {
        std::string path;
        cad::ImportOptions options;
        const char* says;
    } cases[] = {
        {rig, fine, "32 MiB"},
        {m_folder.File("twice.brep"), brief, "limit of 2 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer's shadow memory leaves the reader without a memory limit.
        if (c.options.memoryMiB)
            continue;
#endif
        cad::ImportedFile file;
        std::string error;
        EXPECT_EQ(cad::ReadCadFile(c.path, c.options, {}, file, &error), cad::ReadResult::Failed);
        EXPECT_NE(error.find("\"" + c.path + "\": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST_F(HostileImport, ReferencedFilesAreReadOnlyFromInsideTheModelsFolder)
{
    namespace fs = std::filesystem;
    fs::create_directory(m_folder.Path() / "model");
    m_folder.Write("secret.bin", std::string(36, 'x'));
    m_folder.Write("red.mtl", "newmtl red\nKd 1 0 0\n");
    m_folder.Write("model/red.mtl", "newmtl red\nKd 1 0 0\n");
    m_folder.Write("model/buffer.bin", std::string(36, '\0'));
    fs::create_symlink(m_folder.File("secret.bin"), m_folder.Path() / "model" / "link.bin");
    ASSERT_EQ(::mkfifo(m_folder.File("model/fifo.bin").c_str(), 0600), 0);
    const std::string tetra = "v 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 10\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4";
    const cadtest::GltfMesh one = Triangle(0);
    const struct {
        const char* file;
        std::string bytes;
        bool read;
        const char* says; // in the message, or in the warnings
    } cases[] = {
        {"up.gltf", cadtest::GltfText({one}, "../secret.bin"), false, "\"../secret.bin\" lies outside"},
        {"absolute.gltf", cadtest::GltfText({one}, "/etc/passwd"), false, "\"/etc/passwd\" lies outside"},
        {"link.gltf", cadtest::GltfText({one}, "link.bin"), false, "\"link.bin\" lies outside"},
        {"fifo.gltf", cadtest::GltfText({one}, "fifo.bin"), false, "\"fifo.bin\" is not a regular file"},
        {"inside.gltf", cadtest::GltfText({one}, "buffer.bin"), true, ""},
        {"up.obj", "o t\nmtllib ../red.mtl\nusemtl red\n" + tetra + "\n", true,
         "\"../red.mtl\" lies outside"},
        // Without a last line end the file is mended in memory; its library is still found beside it.
        {"unended.obj", "o t\nmtllib red.mtl\nusemtl red\n" + tetra, true, ""},
    };
    const Palette palette;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = m_folder.Write(std::string("model/") + c.file, c.bytes);
        cad::ImportedFile file;
        std::string error;
        const cad::ReadResult r = cad::ReadCadFile(path, {}, {}, file, &error);
        if (!c.read) {
            EXPECT_EQ(r, cad::ReadResult::Failed);
            EXPECT_NE(error.find("\"" + path + "\": "), std::string::npos) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(r, cad::ReadResult::Read) << error;
        EXPECT_NE(Joined(file.warnings).find(c.says), std::string::npos) << Joined(file.warnings);
        if (std::string(c.file) == "unended.obj") {
            ASSERT_EQ(file.bodies.size(), 1u);
            EXPECT_EQ(file.bodies[0].colour, palette.Nearest(Palette::MakeRgb(255, 0, 0)));
        }
    }
}

TEST_F(HostileImport, InputsThatCrashOpenCascadeEndOnlyTheReader)
{
    // Found by fuzzing the readers in-process (fuzz/contained/cad_import): each crashes Open CASCADE,
    // so here, read by the reader process, each must end in a message naming the file. The first
    // byte chooses the kind, as in the fuzz target.
    static const char* const kinds[] = {"step", "igs", "brep", "stl", "obj", "gltf", "glb"};
    const std::filesystem::path folder =
        std::filesystem::path(SPLINTA_SOURCE_DIR) / "fuzz/contained/cad_import";
    size_t tried = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = support::TempFolder::Read(entry.path().string());
        ASSERT_FALSE(bytes.empty());
        const std::string path =
            m_folder.Write(std::string("input.") + kinds[uint8_t(bytes[0]) % 7], bytes.substr(1));
        cad::ImportedFile file;
        std::string error;
        EXPECT_EQ(cad::ReadCadFile(path, {}, {}, file, &error), cad::ReadResult::Failed);
        EXPECT_NE(error.find("\"" + path + "\": "), std::string::npos) << error;
        ++tried;
    }
    EXPECT_GT(tried, 0u) << "the found inputs are there";
}
