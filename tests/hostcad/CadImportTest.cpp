// Import of CAD and mesh files: bodies, names, colours, shared meshes, placements and the tree from
// fixtures made with Open CASCADE; other formats; parts that cannot be meshed; bad input; progress.
#include "CadFixtures.h"

#include "host/cad/CadImport.h"
#include "host/cad/ShapeText.h"
#include "host/core/DrawingFile.h"
#include "host/core/Palette.h"
#include "support/TempFolder.h"

#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <regex>

using namespace ostrana;

namespace {

// Tests write input files into a temporary folder, import them and compare the result with values
// known from how the input was built. Most go through Read, which calls ReadCadFile and, on
// success, puts the import into a Drawing, so that bodies, shared meshes and the assembly tree are
// checked as a drawing holds them. Tests of failure and progress call ReadCadFile directly, and
// one runs the command-line tools as separate processes. The helpers make a drawing comparable:
// BodiesByName indexes its bodies, WorldExtent and ExpectBoxNear measure them as placed, and
// TreeText flattens an assembly into text.
class CadImport : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object per test, so file names such as rig.step can recur in
    // several tests without one seeing another's file.
    support::TempFolder m_folder{"ostrana-cad"};
};

// World extent of a body: its mesh through its placement.
std::vector<double> WorldExtent(const Entity& e)
{
    // The box starts inside out, so the first vertex replaces all six values. A mesh without
    // vertices leaves it inside out, which then fails the comparison instead of passing as a box
    // at the origin.
    std::vector<double> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (const Vec3& v : e.mesh->vertices) {
        // Every vertex is placed before it is measured. Placing the corners of the part's own box
        // instead would give too large a box wherever the placement rotates.
        Vec3 w = e.placement.Apply(v);
        const double c[3] = {w.x, w.y, w.z};
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], c[k]);
            box[k + 3] = std::max(box[k + 3], c[k]);
        }
    }
    return box;
}

// Both vectors must hold six values in the order xmin, ymin, zmin, xmax, ymax, zmax; they are
// indexed without a size check.
void ExpectBoxNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance,
                   const std::string& what)
{
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance) << what << ", coordinate " << k;
}

// Bodies of the same name collapse into one entry, so a check of the map's size also checks that
// the names differ. The pointers lead into the drawing and must not outlive it. Looking up an
// absent name with [] adds a null pointer, so test count() or the size before dereferencing.
std::map<std::string, const Entity*> BodiesByName(const Drawing& d)
{
    std::map<std::string, const Entity*> out;
    for (auto& [serial, e] : d.Entities())
        if (e.type == type::Body)
            out[e.name] = &e;
    return out;
}

// The two empty arguments of ReadCadFile stand for default options and no progress callback. The
// drawing is filled only after a successful read; on failure it stays as the caller passed it.
cad::ReadResult Read(const std::string& path, Drawing& d, std::string* error = nullptr,
                     cad::ImportedFile* keep = nullptr)
{
    cad::ImportedFile file;
    cad::ReadResult r = cad::ReadCadFile(path, {}, {}, file, error);
    if (r == cad::ReadResult::Read)
        cad::AddToDrawing(file, d);
    // The copy is made whatever the result, so a caller can also look at the warnings and failed
    // parts that do not show in the drawing.
    if (keep)
        *keep = file;
    return r;
}

} // namespace

TEST_F(CadImport, StepAssemblyGivesBodiesNamesColoursSharedMeshesPlacementsAndTree)
{
    const std::string path = m_folder.File("rig.step");
    const std::vector<cadtest::Instance> instances = cadtest::WriteRigStep(path);
    Drawing d;
    std::string error;
    ASSERT_EQ(Read(path, d, &error), cad::ReadResult::Read) << error;

    auto bodies = BodiesByName(d);
    ASSERT_EQ(bodies.size(), 3u);
    for (const cadtest::Instance& i : instances) {
        // This has to stop the test, since the next statement dereferences the entry.
        ASSERT_TRUE(bodies.count(i.name)) << i.name;
        // The mesh lies within the deflection (0.1 % of the part's diagonal) of the exact shape.
        ExpectBoxNear(WorldExtent(*bodies[i.name]), cadtest::WorldBox(i), 0.05, i.name);
    }
    // A body's colour is a palette entry, not RGB, so the expected red and blue go through the
    // same nearest-colour search.
    const Palette palette;
    EXPECT_EQ(bodies["plate"]->Colour(), palette.Nearest(Palette::MakeRgb(255, 0, 0)));
    EXPECT_EQ(bodies["pin"]->Colour(), palette.Nearest(Palette::MakeRgb(0, 0, 255)));
    // These compare pointers, not contents: two equal copies of the pin's mesh would fail. The
    // plate's mesh is compared as well, to rule out one mesh being given to every body.
    EXPECT_EQ(bodies["pin"]->mesh, bodies["pin front"]->mesh) << "one part, one mesh";
    EXPECT_EQ(bodies["pin"]->shape, bodies["pin front"]->shape);
    EXPECT_NE(bodies["pin"]->mesh, bodies["plate"]->mesh);
    EXPECT_TRUE(bodies["plate"]->shape) << "the exact shape is kept for export";

    ASSERT_EQ(d.Assemblies().size(), 1u);
    const AssemblyNode& rig = d.Assemblies()[0];
    EXPECT_EQ(rig.name, "rig");
    // BodyHandles lists the bodies directly in a node, so the plate stands alone here and the two
    // pins are counted under the child "axle".
    EXPECT_EQ(d.BodyHandles(rig), std::vector<uint32_t>{bodies["plate"]->handle});
    ASSERT_EQ(rig.children.size(), 1u);
    EXPECT_EQ(rig.children[0].name, "axle");
    EXPECT_EQ(d.BodyHandles(rig.children[0]).size(), 2u);

    // Saved and opened again, the instances still share one mesh and one shape.
    auto again = DrawingFile::FromBytes(DrawingFile::ToBytes(d), &error);
    ASSERT_TRUE(again) << error;
    auto reloaded = BodiesByName(*again);
    // Sharing is checked within the reloaded drawing; its pointers cannot be compared with those
    // of the first one, which is still alive.
    EXPECT_EQ(reloaded["pin"]->mesh, reloaded["pin front"]->mesh);
    EXPECT_EQ(reloaded["pin"]->shape, reloaded["pin front"]->shape);
}

TEST_F(CadImport, EverySchemaGivesTheSameInstances)
{
    const struct {
        const char* schema;
        const char* header; // what the file's FILE_SCHEMA names
    } cases[] = {{"AP203", "CONFIG_CONTROL_DESIGN"}, {"AP214IS", "AUTOMOTIVE_DESIGN"}, {"AP242DIS", "AP242"}};
    for (const auto& c : cases) {
        const std::string path = m_folder.File(std::string(c.schema) + ".step");
        const std::vector<cadtest::Instance> instances = cadtest::WriteRigStep(path, "MM", false, c.schema);
        const std::string text = support::TempFolder::Read(path);
        // The search for the schema's name starts at FILE_SCHEMA, so the same word earlier in the
        // header cannot satisfy it. Without this check, a writer that ignored the requested schema
        // would let all three cases test the same format.
        const size_t at = text.find("FILE_SCHEMA");
        ASSERT_NE(at, std::string::npos);
        ASSERT_NE(text.find(c.header, at), std::string::npos) << text.substr(at, 80);
        Drawing d;
        std::string error;
        ASSERT_EQ(Read(path, d, &error), cad::ReadResult::Read) << c.schema << ": " << error;
        auto bodies = BodiesByName(d);
        ASSERT_EQ(bodies.size(), 3u) << c.schema;
        for (const cadtest::Instance& i : instances)
            ExpectBoxNear(WorldExtent(*bodies[i.name]), cadtest::WorldBox(i), 0.05,
                          std::string(c.schema) + " " + i.name);
        EXPECT_EQ(bodies["pin"]->mesh, bodies["pin front"]->mesh) << c.schema;
    }
}

TEST_F(CadImport, InchFileComesInMillimetres)
{
    const std::string path = m_folder.File("rig-inch.stp");
    const std::vector<cadtest::Instance> instances = cadtest::WriteRigStep(path, "INCH");
    // Without this, a fixture written in millimetres by mistake would pass the test without any
    // conversion taking place.
    ASSERT_NE(support::TempFolder::Read(path).find("INCH"), std::string::npos) << "the fixture is in inches";
    Drawing d;
    std::string error;
    ASSERT_EQ(Read(path, d, &error), cad::ReadResult::Read) << error;
    auto bodies = BodiesByName(d);
    // The indices rely on the order of WriteRigStep's result: 0 is the plate, 2 the unnamed pin.
    // The plate's flat faces put mesh vertices on its exact corners, so 1e-3 is enough; the pin's
    // round side is approximated by facets and needs 0.05. A missed conversion would be off by a
    // factor of 25.4.
    ExpectBoxNear(WorldExtent(*bodies["plate"]), cadtest::WorldBox(instances[0]), 1e-3, "plate");
    ExpectBoxNear(WorldExtent(*bodies["pin"]), cadtest::WorldBox(instances[2]), 0.05, "pin");
}

TEST_F(CadImport, BrepIgesStlAndObjGiveABodyPerSolidOrMesh)
{
    const TopoDS_Shape shapes = cadtest::BoxAndCylinder();
    BRepTools::Write(shapes, m_folder.File("loose.brep").c_str());
    IGESControl_Controller::Init();
    // Mode 1 writes solids as BRep entities; mode 0 would write separate faces, while the case
    // below expects one body per solid.
    IGESControl_Writer iges("MM", 1);
    iges.AddShape(shapes);
    // The model is completed after the last shape is added and before it is written.
    iges.ComputeModel();
    ASSERT_TRUE(iges.Write(m_folder.File("loose.igs").c_str()));
    // STL is a plain list of triangles with no division into solids, so the box and the cylinder
    // come back as one body.
    cadtest::WriteStl(shapes, m_folder.File("loose.stl"));
    m_folder.Write("tetra.obj", "o tetra\nv 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 10\n"
                                "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    // The box 10 x 20 x 30 at the origin and the cylinder of radius 5 at x = 30.
    const std::vector<double> all{0, -5, 0, 35, 20, 30};
    // The expected extent joins both shapes: the box spans x 0 to 10 and y 0 to 20, the cylinder x
    // 25 to 35 and y -5 to 5, which gives x 0 to 35 and y -5 to 20. An empty list of names means
    // that the names need only be non-empty.
    struct Case {
        const char* file;
        size_t bodies;
        std::vector<std::string> names;
        std::vector<double> extent;
    } cases[] = {
        {"loose.brep", 2, {"loose 1", "loose 2"}, all},
        {"loose.igs", 2, {}, all},
        {"loose.stl", 1, {}, all},
        {"tetra.obj", 1, {"tetra"}, {0, 0, 0, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Drawing d;
        std::string error;
        ASSERT_EQ(Read(m_folder.File(c.file), d, &error), cad::ReadResult::Read) << error;
        auto bodies = BodiesByName(d);
        EXPECT_EQ(bodies.size(), c.bodies);
        for (const std::string& n : c.names)
            EXPECT_TRUE(bodies.count(n)) << n;
        std::vector<double> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (auto& [name, e] : bodies) {
            EXPECT_FALSE(name.empty());
            EXPECT_FALSE(e->mesh->triangles.empty());
            std::vector<double> b = WorldExtent(*e);
            for (int k = 0; k < 3; ++k)
                box[k] = std::min(box[k], b[k]), box[k + 3] = std::max(box[k + 3], b[k + 3]);
        }
        ExpectBoxNear(box, c.extent, 0.05, c.file);
        // Formats without assemblies still give one root node, and it holds all the bodies
        // directly.
        ASSERT_EQ(d.Assemblies().size(), 1u);
        EXPECT_EQ(d.BodyHandles(d.Assemblies()[0]).size(), c.bodies);
    }
}

TEST_F(CadImport, APartThatCannotBeMeshedIsNamedAndLeftOut)
{
    const std::string path = m_folder.File("sketched.step");
    cadtest::WriteRigStep(path, "MM", true);
    Drawing d;
    cad::ImportedFile file;
    std::string error;
    ASSERT_EQ(Read(path, d, &error, &file), cad::ReadResult::Read) << error;
    // A part that fails does not fail the import: the result is still Read, and the part is
    // reported here while the other three bodies arrive.
    ASSERT_EQ(file.failedParts.size(), 1u);
    // rfind from position 0 is a test for a prefix: the part's name comes first, then the reason.
    EXPECT_EQ(file.failedParts[0].rfind("sketch: ", 0), 0u) << file.failedParts[0];
    EXPECT_EQ(BodiesByName(d).size(), 3u);
}

TEST_F(CadImport, BadInputGivesAMessageNamingTheFile)
{
    const std::string good = m_folder.File("good.step");
    cadtest::WriteRigStep(good);
    const std::string text = support::TempFolder::Read(good);
    m_folder.Write("empty.step", "");
    m_folder.Write("cut.step", text.substr(0, text.size() / 2));
    m_folder.Write("noise.step", std::string(2000, '\x9c'));
    // This is a well-formed exchange file with an empty data section. It parses, so it must get a
    // different message from the noise.
    m_folder.Write("noshape.step",
                   "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                   "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\n"
                   "ENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n");
    m_folder.Write("noise.stl", "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0\n");
    m_folder.Write("noise.brep", "DBRep_DrawableShape\nCASCADE Topology V3\n garbage");
    m_folder.Write("drawing.txt", "text");
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.step", "no such file"},         {"drawing.txt", "not a file this host imports"},
        {"empty.step", "the file is empty"},      {"cut.step", "cannot be read as STEP"},
        {"noise.step", "cannot be read as STEP"}, {"noshape.step", "holds no shape"},
        {"noise.stl", "cannot be read as STL"},   {"noise.brep", "cannot be read as BREP"},
    };
    for (const Case& c : cases) {
        const std::string path = m_folder.File(c.file);
        cad::ImportedFile file;
        std::string error;
        EXPECT_EQ(cad::ReadCadFile(path, {}, {}, file, &error), cad::ReadResult::Failed) << c.file;
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.file << ": " << error;
        // A failed read must not hand over a half-filled result.
        EXPECT_TRUE(file.bodies.empty() && file.parts.empty()) << c.file;
    }
}

TEST_F(CadImport, ProgressRisesToTheEndAndCancelReadsNothing)
{
    const std::string path = m_folder.File("rig.step");
    cadtest::WriteRigStep(path);
    std::vector<double> seen;
    cad::ImportedFile file;
    // The callback returns true to go on and false to cancel. The comma expression records the
    // fraction and then yields true.
    ASSERT_EQ(cad::ReadCadFile(
                  path, {}, [&](double f, const char*) { return seen.push_back(f), true; }, file, nullptr),
              cad::ReadResult::Read);
    ASSERT_GE(seen.size(), 3u);
    // Equal neighbours pass, so a stage may report the same fraction twice; a step backwards
    // fails.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);

    // Cancel at the start, while transferring, and while meshing (from 60 % on). The reader runs in
    // a process of its own, so the calls come as it reports and in between: told by what they say.
    const struct {
        const char* when;
        std::function<bool(double, const std::string&)> stop;
    } cancels[] = {
        {"start", [](double, const std::string&) { return true; }},
        {"transferring",
         [](double, const std::string& stage) { return stage == "Healing and transferring"; }},
        {"meshing", [](double f, const std::string&) { return f > 0.6; }},
    };
    for (const auto& c : cancels) {
        // Once the condition has been met, the flag stays set and every later call also answers
        // false, even if the stage has changed by then. It also shows that the read got as far as
        // the point under test, instead of being cancelled earlier.
        bool asked = false;
        EXPECT_EQ(cad::ReadCadFile(
                      path, {},
                      [&](double f, const char* stage) { return !(asked = asked || c.stop(f, stage)); }, file,
                      nullptr),
                  cad::ReadResult::Cancelled)
            << c.when;
        EXPECT_TRUE(asked) << c.when;
        // The file object still held the bodies of the successful read above when the first
        // cancelled read began, so this also checks that cancelling clears earlier contents.
        EXPECT_TRUE(file.bodies.empty()) << c.when;
    }
}

TEST_F(CadImport, CommandLineToolWritesTheDrawingOrNothing)
{
    const std::string tool = std::string(OSTRANA_BIN_DIR) + "/ostrana-import";
    const std::string step = m_folder.File("rig.step"), out = m_folder.File("rig.prt");
    cadtest::WriteRigStep(step);
    const std::string log = m_folder.File("out.txt"), err = m_folder.File("err.txt");
    // Each run overwrites both log files, so their text has to be read before the next command.
    // The single quotes allow spaces in paths, but not a quote character.
    auto run = [&](const std::string& in, const std::string& prt) {
        return std::system((tool + " '" + in + "' '" + prt + "' >'" + log + "' 2>'" + err + "'").c_str());
    };
    ASSERT_EQ(run(step, out), 0) << support::TempFolder::Read(err);
    const std::string printed = support::TempFolder::Read(log);
    EXPECT_NE(printed.find("pin front\t"), std::string::npos) << printed;
    // Two parts make three bodies, because the pin is placed twice.
    EXPECT_NE(printed.find("3 bodies of 2 parts, "), std::string::npos) << printed;
    std::string error;
    auto d = DrawingFile::Load(out, &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->Count(), 3u);
    // A second tool reads the saved drawing in a process of its own, which checks that the tree
    // and the exact shapes reached the file.
    ASSERT_EQ(
        std::system((std::string(OSTRANA_BIN_DIR) + "/ostrana-drawing '" + out + "' >'" + log + "'").c_str()),
        0);
    EXPECT_NE(support::TempFolder::Read(log).find("assemblies:\n  rig: 1 bodies, 1 with exact shapes\n"
                                                  "    axle: 2 bodies, 2 with exact shapes\n"),
              std::string::npos)
        << support::TempFolder::Read(log);

    const std::string bad = m_folder.File("bad.prt");
    m_folder.Write("noise.step", "not step");
    EXPECT_NE(run(m_folder.File("noise.step"), bad), 0);
    EXPECT_NE(support::TempFolder::Read(err).find("noise.step"), std::string::npos);
    // A failed import must not leave an output file behind that could be taken for a drawing.
    EXPECT_FALSE(std::filesystem::exists(bad));
}

namespace {

// "name: its bodies' names", one line per assembly, indented by depth.
std::string TreeText(const Drawing& d, const AssemblyNode& n, int depth = 0)
{
    // Each level indents by two spaces. For the rig, the first line is "rig: plate" and the next
    // starts with "  axle:". A node's own bodies come before its children, so the text fixes the
    // order of both.
    std::string s = std::string(size_t(depth) * 2, ' ') + n.name + ":";
    for (uint32_t h : d.BodyHandles(n))
        s += " " + d.Find(h)->name;
    s += "\n";
    for (const AssemblyNode& c : n.children)
        s += TreeText(d, c, depth + 1);
    return s;
}

} // namespace

TEST_F(CadImport, BodiesTakeTheirProductsNamesOverGenericShapeNamesAndEmptyCompoundsGoSilently)
{
    for (const char* schema : {"AP203", "AP214IS", "AP242DIS"}) {
        SCOPED_TRACE(schema);
        const std::string path = m_folder.File(std::string("bracket-") + schema + ".stp");
        const std::string text = cadtest::WriteBracketStep(path, schema);
        // If the generic name were missing from the fixture, the test would pass without a choice
        // between two names being made.
        ASSERT_NE(text.find("PRODUCT('SOLID'"), std::string::npos) << "the fixture names its solids";
        Drawing d;
        cad::ImportedFile file;
        std::string error;
        ASSERT_EQ(Read(path, d, &error, &file), cad::ReadResult::Read) << error;
        ASSERT_EQ(d.Assemblies().size(), 1u);
        // Both bolts have the same name, which BodiesByName would merge into one entry; the tree's
        // text shows both.
        EXPECT_EQ(TreeText(d, d.Assemblies()[0]), "BRACKET: PLATE BOLT BOLT\n");
        // GoogleTest evaluates the streamed message only when the check fails, so the first
        // element is not touched while the list is empty.
        EXPECT_TRUE(file.failedParts.empty()) << file.failedParts[0];
        EXPECT_TRUE(file.warnings.empty()) << file.warnings[0];
    }
}

TEST_F(CadImport, DamagedFilesSayWhatWasLostAndWhere)
{
    const std::string good = cadtest::WriteBracketStep(m_folder.File("bracket.stp"));
    // Replaces the first match of `what` after `from` by `with`; empty (the case fails) if there is none.
    auto damaged = [&](const char* what, const char* with, const std::string& from = "DATA;") {
        const size_t start = good.find(from);
        std::smatch m;
        // The match keeps iterators into this string, so it must be a named variable that lives
        // until the pieces are joined. When the starting text is absent it is empty, the patterns
        // find nothing, and the function returns an empty string.
        const std::string rest = start == std::string::npos ? std::string() : good.substr(start);
        if (!std::regex_search(rest, m, std::regex(what)))
            return std::string();
        // The replacement is applied to the matched text alone, with $1 filled from it:
        // CYLINDRICAL_SURFACE('',#12,4.) becomes CYLINDRICAL_SURFACE('',#12). Everything before
        // and after is kept byte for byte.
        return good.substr(0, start) + m.prefix().str() +
               std::regex_replace(m.str(), std::regex(what), with) + m.suffix().str();
    };
    const struct Case {
        const char* damage;
        std::string text;
        std::vector<std::string> said; // each in one of the warnings
        // Phrases that must be absent from all the warnings: damage to one part must not be blamed
        // on the other.
        std::vector<std::string> notSaid;
    } cases[] = {
        {"a surface lacks a parameter",
         damaged(R"(CYLINDRICAL_SURFACE\('',(#\d+),4\.\))", "CYLINDRICAL_SURFACE('',$1)"),
         {"could not be read", "BOLT"},
         {"PLATE"}},
        {"a surface refers to what is not there",
         damaged(R"(CYLINDRICAL_SURFACE\('',#\d+,4\.\))", "CYLINDRICAL_SURFACE('',#7777777,4.)"),
         {"could not be read", "BOLT"},
         {"PLATE"}},
        {"a plane of the plate lacks its placement",
         damaged(R"(PLANE\('',#\d+\))", "PLANE('')", "PRODUCT('PLATE'"),
         {"could not be read", "PLATE"},
         {"BOLT"}},
        {"two models in one file",
         good + good,
         {"holds 2 models", "the rest is ignored"},
         {"could not be read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_FALSE(c.text.empty()) << "the fixture has what this case damages";
        const std::string path = m_folder.Write("damaged.stp", c.text);
        Drawing d;
        cad::ImportedFile file;
        std::string error;
        // Damage to one surface costs a warning, not the whole import.
        ASSERT_EQ(Read(path, d, &error, &file), cad::ReadResult::Read) << error;
        std::string all;
        for (const std::string& w : file.warnings)
            all += w + "\n";
        for (const std::string& s : c.said)
            EXPECT_NE(all.find(s), std::string::npos) << s << " in:\n" << all;
        for (const std::string& s : c.notSaid)
            EXPECT_EQ(all.find(s), std::string::npos) << s << " in:\n" << all;
    }
}

TEST_F(CadImport, UnnamedBodiesTakeTheStemAndOddSizesOfferAUnit)
{
    auto writeBox = [&](const std::string& name, double x, double y, double z) {
        const TopoDS_Shape box = BRepPrimAPI_MakeBox(x, y, z).Shape();
        const std::string path = m_folder.File(name);
        // The length is tested first because size() - 5 would wrap around for a shorter name and
        // make substr throw. "washer.igs" ends in "r.igs" and so takes the IGES branch.
        if (name.size() > 5 && name.substr(name.size() - 5) == ".brep") {
            BRepTools::Write(box, path.c_str());
        } else {
            IGESControl_Controller::Init();
            IGESControl_Writer iges("MM", 1);
            iges.AddShape(box);
            iges.ComputeModel();
            // An ASSERT cannot be used here: it returns without a value, and this lambda returns
            // the path.
            EXPECT_TRUE(iges.Write(path.c_str()));
        }
        return path;
    };
    // The size in the message is the box's diagonal. For the speck it is the root of 0.01 + 0.0025
    // + 0.0004, about 0.114 mm; for the hall, with sides of 250, 80 and 30 m, about 264 m. A null
    // message means that no warning is expected.
    const struct Case {
        const char* file;
        double x, y, z;
        double scale; // suggested; 1 when the size is likely
        const char* said;
    } cases[] = {
        {"washer.brep", 20, 20, 2, 1, nullptr},
        {"washer.igs", 20, 20, 2, 1, nullptr},
        {"speck.igs", 0.1, 0.05, 0.02, 1000, "0.114 mm across"},
        {"hall.brep", 250000, 80000, 30000, 0.001, "264 m across"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = writeBox(c.file, c.x, c.y, c.z);
        Drawing d;
        cad::ImportedFile file;
        std::string error;
        ASSERT_EQ(Read(path, d, &error, &file), cad::ReadResult::Read) << error;
        ASSERT_EQ(file.bodies.size(), 1u);
        EXPECT_EQ(file.bodies[0].name, std::filesystem::path(c.file).stem().string());
        // This is an exact comparison, so the suggestion must be the very double that 0.001 or
        // 1000 gives, not a rounded quotient.
        EXPECT_EQ(file.suggestedScale, c.scale);
        if (!c.said) {
            EXPECT_TRUE(file.warnings.empty()) << file.warnings[0];
            continue;
        }
        ASSERT_EQ(file.warnings.size(), 1u);
        EXPECT_NE(file.warnings[0].find(c.said), std::string::npos) << file.warnings[0];
        EXPECT_NE(file.warnings[0].find(file.suggestedUnit), std::string::npos) << file.warnings[0];
        // Taken at the suggested unit, the body is that much larger, its exact shape too.
        ASSERT_TRUE(cad::Rescale(file, file.suggestedScale, &error)) << error;
        // A new drawing is needed because the first one already holds the body at its original
        // size.
        Drawing scaled;
        cad::AddToDrawing(file, scaled);
        const Entity& body = scaled.Entities().begin()->second;
        // The tolerance is a thousandth of the scaled length: 0.1 for the speck at 100, 0.25 for
        // the hall at 250.
        ExpectBoxNear(WorldExtent(body), {0, 0, 0, c.x * c.scale, c.y * c.scale, c.z * c.scale},
                      1e-3 * c.x * c.scale, "scaled");
        ASSERT_TRUE(body.shape);
        Bnd_Box exact;
        // The stored shape is loaded and measured separately from the mesh, since scaling one
        // without the other would show a correct body but export a wrong one. Open CASCADE widens
        // such a box by the shape's tolerance, hence the looser limit of one hundredth below.
        BRepBndLib::Add(cad::LoadShape(*body.shape, &error), exact);
        EXPECT_NEAR(exact.CornerMax().X(), c.x * c.scale, 1e-2 * c.x * c.scale);
    }
}
