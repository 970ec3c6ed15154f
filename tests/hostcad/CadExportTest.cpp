// Export: a STEP or glTF file imported again gives the same instances, placements, names, colours
// and tree; bodies without an exact shape go out as their meshes.
#include "CadFixtures.h"

#include "host/cad/CadExport.h"
#include "host/cad/CadImport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include <map>
#include <set>

using namespace ostrana;

namespace {

class CadExport : public ::testing::Test {
protected:
    support::TempFolder m_folder{"ostrana-cad"};
};

// Reads the file back into a new drawing. The checks here are EXPECT because gtest's ASSERT cannot
// be used in a function that returns a value; after a failed read the test goes on with whatever
// the file object holds.
std::unique_ptr<Drawing> Import(const std::string& path)
{
    auto d = std::make_unique<Drawing>();
    cad::ImportedFile file;
    std::string error;
    EXPECT_EQ(cad::ReadCadFile(path, {}, {}, file, &error), cad::ReadResult::Read) << error;
    cad::AddToDrawing(file, *d);
    return d;
}

std::multimap<std::string, const Entity*> Bodies(const Drawing& d)
{
    // Keyed by name, with room for bodies that share one. The values point into the drawing, so it
    // has to outlive the map and must not gain or lose entities while the map is in use.
    std::multimap<std::string, const Entity*> out;
    for (auto& [serial, e] : d.Entities())
        if (e.type == type::Body)
            out.emplace(e.name, &e);
    return out;
}

void ExpectSamePlacement(const Mat4& a, const Mat4& b, double tolerance, const std::string& what)
{
    // Three rows of four: the rotation part and the translation column. The fourth row is not
    // compared.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}

std::vector<std::string> Names(const AssemblyNode& n)
{
    // Parent first, then each child's subtree in order, so a root "rig" holding "axle" gives
    // {"rig", "axle"}.
    std::vector<std::string> out{n.name};
    for (const AssemblyNode& c : n.children)
        for (const std::string& s : Names(c))
            out.push_back(s);
    return out;
}

} // namespace

TEST_F(CadExport, StepOutAndInAgainKeepsInstancesPlacementsNamesColoursAndTree)
{
    cadtest::WriteRigStep(m_folder.File("rig.step"));
    std::unique_ptr<Drawing> d = Import(m_folder.File("rig.step"));
    // An exploded state: the module moved the plate and one pin.
    for (auto& [serial, e] : d->Entities())
        if (e.name != "pin")
            d->Find(e.handle)->placement = Mat4::Translation({0, 0, 25.5}) * e.placement;
    std::string error;
    ASSERT_TRUE(cad::ExportStep(*d, m_folder.File("out.step"), &error)) << error;
    std::unique_ptr<Drawing> back = Import(m_folder.File("out.step"));

    // Taken after the move, so the file has to carry the moved placements and not those of the
    // original rig.
    auto before = Bodies(*d), after = Bodies(*back);
    ASSERT_EQ(after.size(), before.size());
    for (auto& [name, e] : before) {
        // Fatal, because the lookup below dereferences what it finds.
        ASSERT_EQ(after.count(name), 1u) << name;
        const Entity* f = after.find(name)->second;
        ExpectSamePlacement(f->placement, e->placement, 1e-6, name);
        EXPECT_EQ(f->Colour(), e->Colour()) << name;
        EXPECT_EQ(f->mesh->triangles.size(), e->mesh->triangles.size())
            << name << ": the exact shape went out";
    }
    // The same mesh object, not just an equal one: the two pins have to come back as instances of
    // one part.
    EXPECT_EQ(after.find("pin")->second->mesh, after.find("pin front")->second->mesh);
    ASSERT_EQ(back->Assemblies().size(), 1u);
    // Bodies are not nodes of the tree, so only the two assemblies are listed; the pins are
    // reached through BodyHandles of the axle.
    EXPECT_EQ(Names(back->Assemblies()[0]), (std::vector<std::string>{"rig", "axle"}));
    EXPECT_EQ(back->BodyHandles(back->Assemblies()[0].children[0]).size(), 2u);
}

TEST_F(CadExport, BodiesWithoutExactShapeGoOutAsTheirMeshes)
{
    // What the sample generator makes: named bodies, meshes only, one mesh used twice, no tree.
    Drawing d0;
    Drawing* d = &d0;
    MeshPtr bolt = MakeBolt(4, 20, 7, 5);
    // The order matters: names[] below is matched to these handles by index. The two bolts share
    // one mesh, which the check after the import relies on.
    const uint32_t handles[] = {d->AddBody(MakeBox(40, 20, 5), Mat4::RotationZ(0.5, {1, 2, 3}), 8),
                                d->AddBody(bolt, Mat4::Translation({5, 5, 5}), 4),
                                d->AddBody(bolt, Mat4::Translation({25, 5, 5}), 4),
                                d->AddBody(MakeGear(12, 10, 12, 6, 3), Mat4::Translation({0, 40, 0}), 1)};
    const char* names[] = {"housing", "bolt 1", "bolt 2", "wheel"};
    for (int i = 0; i < 4; ++i)
        d->Find(handles[i])->name = names[i];
    // Nothing is read from this path. Its stem, "gearbox", is the name expected below for the one
    // assembly that comes back, although the drawing itself has no tree.
    d->SetFileName("/somewhere/gearbox.prt");
    const auto before = Bodies(*d);
    for (const char* file : {"gearbox.step", "gearbox.glb"}) {
        SCOPED_TRACE(file);
        std::string error;
        const std::string path = m_folder.File(file);
        ASSERT_TRUE(std::string(file).ends_with(".step") ? cad::ExportStep(*d, path, &error)
                                                         : cad::ExportGltf(*d, path, &error))
            << error;
        std::unique_ptr<Drawing> back = Import(path);
        auto after = Bodies(*back);
        ASSERT_EQ(after.size(), before.size());
        ASSERT_EQ(back->Assemblies().size(), 1u);
        EXPECT_EQ(back->Assemblies()[0].name, "gearbox");
        // Pointer equality again: one mesh used twice must not return as two copies.
        EXPECT_EQ(after.find("bolt 1")->second->mesh, after.find("bolt 2")->second->mesh);
        for (auto& [name, e] : before) {
            ASSERT_EQ(after.count(name), before.count(name)) << name;
            // The world extents agree (glTF keeps single-precision coordinates).
            Vec3 lo, hi, lo2, hi2;
            e->mesh->Extent(lo, hi);
            const Entity* f = after.find(name)->second;
            f->mesh->Extent(lo2, hi2);
            // The corners are compared after placement, not the placements themselves, so a file
            // may divide a shift differently between mesh and placement. A bolt placed at x 5 with
            // its mesh starting at 0 equals one placed at 0 with its mesh starting at 5.
            Vec3 a = e->placement.Apply(lo), b = f->placement.Apply(lo2);
            Vec3 c = e->placement.Apply(hi), g = f->placement.Apply(hi2);
            EXPECT_NEAR((a - b).Length(), 0, 1e-3) << name;
            EXPECT_NEAR((c - g).Length(), 0, 1e-3) << name;
            EXPECT_EQ(f->Colour(), e->Colour()) << name;
        }
    }
}

TEST_F(CadExport, AnUnwritableFileOrAnEmptyDrawingIsAFailureNamingTheFile)
{
    auto d = std::make_unique<Drawing>();
    d->AddBody(MakeBox(1, 2, 3), {});
    Drawing empty;
    struct Case {
        const Drawing* drawing;
        std::string path;
        const char* message;
    } cases[] = {
        {d.get(), m_folder.File("no/such/folder/x.step"), "cannot write"},
        {&empty, m_folder.File("empty.step"), "no bodies"},
        {&empty, m_folder.File("empty.glb"), "no bodies"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool ok = c.path.ends_with(".glb") ? cad::ExportGltf(*c.drawing, c.path, &error)
                                                 : cad::ExportStep(*c.drawing, c.path, &error);
        EXPECT_FALSE(ok) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A failed export must not leave a partial or empty file under the requested name.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

TEST_F(CadExport, AFailedExportLeavesAFileOfThatNameAsItWasAndNothingBeside)
{
    Drawing empty;
    for (const char* name : {"kept.step", "kept.glb", "kept.gltf"}) {
        const std::string path = m_folder.File(name);
        {
            // The stream is a temporary and closes at the end of the statement, so the older text
            // is on disk before the export starts.
            std::ofstream(path) << "the user's older file";
        }
        std::string error;
        // The drawing is empty, so the export is bound to fail; what counts is that the file
        // already there is not opened for writing first.
        const bool ok = std::string(name).ends_with(".step") ? cad::ExportStep(empty, path, &error)
                                                             : cad::ExportGltf(empty, path, &error);
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(support::TempFolder::Read(path), "the user's older file") << name;
    }
    // A good export over it replaces it whole and leaves no scratch folder behind.
    Drawing d;
    d.AddBody(MakeBox(1, 2, 3), {});
    std::string error;
    EXPECT_TRUE(cad::ExportGltf(d, m_folder.File("kept.gltf"), &error)) << error;
    EXPECT_NE(support::TempFolder::Read(m_folder.File("kept.gltf")), "the user's older file");
    // Looks through the folder that holds the files. rfind with position 0 returns 0 only for a
    // name that begins with the prefix, so names that merely contain it do not count.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(m_folder.File("kept.step")).parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(".ostrana-", 0), 0u) << entry.path();
}

TEST_F(CadExport, ADamagedKeptShapeIsAMessageNamingItsBodyAndNoFile)
{
    // Stored bytes that do not inflate, and a stored size that lies (the inflated text is said to be
    // far larger than the bytes give): each is read in the reader process and refused there.
    auto garbage = std::make_shared<ExactShape>();
    garbage->textSize = 100;
    garbage->zlib = {1, 2, 3, 4, 5};
    auto lying = std::make_shared<ExactShape>();
    // Claims 419,430,400 bytes of text for the eight bytes stored below.
    lying->textSize = uint64_t{400} << 20;
    lying->zlib = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}; // the empty text
    for (const ShapePtr& shape : {ShapePtr(garbage), ShapePtr(lying)}) {
        Drawing d;
        // A sound body goes along with the damaged one: the export has to fail as a whole and name
        // the damaged body, not drop it and write the rest.
        d.AddBody(MakeBox(1, 2, 3), {});
        const uint32_t h = d.AddBody(MakeBox(2, 2, 2), {});
        d.Find(h)->name = "bad bracket";
        d.Find(h)->shape = shape;
        const std::string path = m_folder.File("bad.step");
        std::string error;
        EXPECT_FALSE(cad::ExportStep(d, path, &error));
        // The path has to appear in quotes, and so does the body name.
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find("body \"bad bracket\""), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Shape texts found by fuzzing that crash Open CASCADE's BREP reader or keep it busy for minutes
    // (fuzz/contained/kept_shape): the reader process ends, or its time ends it.
    const std::filesystem::path found =
        std::filesystem::path(SPLINTA_SOURCE_DIR) / "fuzz/contained/kept_shape";
    size_t tried = 0;
    // A missing folder makes the iterator throw, and an empty one is caught by the count after the
    // loop.
    for (const auto& entry : std::filesystem::directory_iterator(found)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = support::TempFolder::Read(entry.path().string());
        auto stored = std::make_shared<ExactShape>();
        // The true size, so the stored form is consistent and the failure has to come from the
        // shape text itself.
        stored->textSize = text.size();
        // compressBound gives the largest size the result can have. compress2 then overwrites size
        // with the length really used, and the second resize cuts the buffer to it; without that
        // cut, unused bytes would be stored behind the stream.
        uLongf size = compressBound(static_cast<uLong>(text.size()));
        stored->zlib.resize(size);
        ASSERT_EQ(compress2(stored->zlib.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                            static_cast<uLong>(text.size()), 6),
                  Z_OK);
        stored->zlib.resize(size);
        Drawing d;
        const uint32_t h = d.AddBody(MakeBox(2, 2, 2), {});
        d.Find(h)->name = "found";
        d.Find(h)->shape = stored;
        cad::ExportOptions brief;
        // A short limit in seconds, so a text that keeps the reader busy ends the export soon. The
        // running time of this test grows with the number of such files.
        brief.seconds = 3;
        const std::string path = m_folder.File("found.step");
        std::string error;
        EXPECT_FALSE(cad::ExportStep(d, path, &error, brief));
        EXPECT_NE(error.find("\"" + path + "\": "), std::string::npos) << error;
        EXPECT_NE(error.find("shape"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(path));
        ++tried;
    }
    // Without this the test would pass without having checked anything if the folder were empty.
    EXPECT_GT(tried, 0u) << "the found shapes are there";
}

TEST_F(CadExport, UnnamedBodiesGoOutUnderTheNamesTheDrawingShows)
{
    Drawing d;
    MeshPtr bolt = MakeBolt(4, 20, 7, 5);
    // This body is left without a name on purpose; the name expected for it is asked from
    // ShownName, so the test does not fix its wording.
    const uint32_t a = d.AddBody(bolt, Mat4::Translation({5, 5, 5}), 4);
    const uint32_t b = d.AddBody(MakeBox(40, 20, 5), Mat4::Identity(), 8);
    d.Find(b)->name = "plate";
    const std::set<std::string> shown{ShownName(*d.Find(a)), "plate"};
    ASSERT_EQ(shown.count("plate"), 1u);
    for (const char* file : {"unnamed.step", "unnamed.glb"}) {
        SCOPED_TRACE(file);
        std::string error;
        const std::string path = m_folder.File(file);
        ASSERT_TRUE(std::string(file).ends_with(".step") ? cad::ExportStep(d, path, &error)
                                                         : cad::ExportGltf(d, path, &error))
            << error;
        if (std::string(file).ends_with(".step")) {
            std::ifstream in(path);
            // Open CASCADE puts its own name into a product that was given none. Its name may
            // stand elsewhere in the file, so a line fails only if it has both texts.
            for (std::string line; std::getline(in, line);)
                EXPECT_TRUE(line.find("PRODUCT(") == std::string::npos ||
                            line.find("Open CASCADE") == std::string::npos)
                    << line;
        }
        std::set<std::string> back;
        // Use only the names here. The imported drawing is a temporary that may be gone once the
        // loop starts, and the entity pointers refer into it; the names are copies held by the
        // map.
        for (auto& [name, e] : Bodies(*Import(path)))
            back.insert(name);
        EXPECT_EQ(back, shown);
    }
}
