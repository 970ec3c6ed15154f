// The command's engine against the real host core: the bodies' triangles come through the host's
// operation 0x200, and the result is a variation of the module's own kind whose run passes the proof.
#include "TestAssemblies.h"
#include "host/cad/CadImport.h"
#include "host/core/Host.h"
#include "host/core/gate/Blocks.h"
#include "splinta/engine/AutoExplode.h"
#include "support/InProcessModule.h"

#include <gtest/gtest.h>

#include <map>

using namespace autoexplode_test;
using ostrana::Mat4;

namespace {

class AutoExplodeInDrawing : public ::testing::Test {
protected:
    AutoExplodeInDrawing() { support::InProcessModule::RegisterApplication(); }

    ostrana::Drawing& Drawing() { return m_host.GetDrawing(); }

    // The exploding entity of the body, and the axis holding it; null when it is on none.
    static const CExplodingEntity* EntityOf(const CVariant& v, uint32_t handle,
                                            const CExplodeAxis** axis = nullptr)
    {
        for (const CExplodeAxis& a : v.m_axes)
            for (const CExplodingEntity& e : a.m_entities)
                if (e.m_handle == handle) {
                    if (axis)
                        *axis = &a;
                    return &e;
                }
        return nullptr;
    }

    ostrana::Host m_host;
    support::InProcessModule m_module{m_host};
};

// The gearbox as the host imports it from its STEP file, with its assembly tree. The parts it
// returns describe the bodies (handles in order); with the tree kept, their paths are marked as
// nested so that only the part-by-part case compares instances.
std::vector<Part> ImportGearbox(ostrana::Drawing& drawing, bool withTree, std::vector<uint32_t>& handles)
{
    ostrana::cad::ImportedFile file;
    std::string error;
    EXPECT_EQ(ostrana::cad::ReadCadFile(SPLINTA_SOURCE_DIR "/samples/gearbox.step", {}, {}, file, &error),
              ostrana::cad::ReadResult::Read)
        << error;
    handles = ostrana::cad::AddToDrawing(file, drawing);
    if (!withTree)
        drawing.Assemblies().clear();
    std::vector<Part> parts;
    for (uint32_t h : handles) {
        const ostrana::Entity* e = drawing.Find(h);
        parts.push_back({e->name, e->mesh, e->placement,
                         withTree ? std::vector<uint32_t>{1, 1} : std::vector<uint32_t>{}});
    }
    return parts;
}

} // namespace

TEST_F(AutoExplodeInDrawing, EachTestAssemblyBecomesAVariationWhoseRunPassesTheProof)
{
    struct Case {
        const char* what;
        std::vector<Part> parts;
        const char* base;
        bool unitsFirst;
        bool gearbox = false; // imported from the STEP file instead
    };
    const std::vector<Case> cases = {
        {"the gearbox from its STEP file, part by part", {}, nullptr, false, true},
        {"the gearbox from its STEP file, sub-assemblies first", {}, "housing lower", true, true},
        {"plate, brackets, bolts, nuts and rod, sub-assemblies first", BracketAssembly(), "plate", true},
        {"the motor stack around its housing", MotorStack(), "housing", false},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        Drawing().RemoveAll();
        Drawing().Assemblies().clear();
        std::vector<uint32_t> handles;
        if (c.gearbox)
            c.parts = ImportGearbox(Drawing(), c.unitsFirst, handles);
        else
            handles = AddToDrawing(c.parts, Drawing());
        AutoExplodeSettings_t settings;
        settings.unitsFirst = c.unitsFirst;
        uint32_t base = 0;
        for (size_t i = 0; i < c.parts.size(); ++i)
            if (c.base && c.parts[i].name == c.base)
                base = handles[i];
        settings.baseHandle = base;
        const std::vector<uint32_t> bodies = VisibleBodies();
        ASSERT_EQ(bodies.size(), c.parts.size());
        AutoExplodeResult_t r = ExplodeAutomatically(bodies, settings);
        ASSERT_FALSE(r.cancelled);
        EXPECT_FALSE(r.extentOnly);
        EXPECT_EQ(r.variant.m_name, "Automatic");
        EXPECT_TRUE(r.stuck.empty());
        EXPECT_TRUE(r.simultaneous.Passed()) << r.simultaneous.clashes.size() << " clashes, "
                                             << r.simultaneous.tooClose.size() << " too close";
        EXPECT_TRUE(r.steps.Passed())
            << r.steps.clashes.size() << " clashes, " << r.steps.tooClose.size() << " too close";
        EXPECT_EQ(r.moved + 1, c.parts.size()) << "every body but the one that stays moves";
        // The standard axes lead; every axis is of the kind "Axis".
        ASSERT_GE(r.variant.m_axes.GetSize(), 6);
        for (int a = 0; a < 6; ++a)
            EXPECT_TRUE(r.variant.m_axes[a].m_standard);
        for (const CExplodeAxis& a : r.variant.m_axes)
            EXPECT_EQ(a.m_kind, KIND_AXIS);
        // The part that stays is on no axis; when none is named, it is the largest.
        if (base) {
            EXPECT_EQ(EntityOf(r.variant, base), nullptr);
        }
        // Instances of one part (outside sub-assemblies) move along one axis by the same share.
        std::map<const ostrana::Mesh*, std::pair<const CExplodeAxis*, double>> firstOf;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const CExplodeAxis* axis = nullptr;
            const CExplodingEntity* e = EntityOf(r.variant, handles[i], &axis);
            if (!e || c.parts[i].path.size() > 1)
                continue;
            auto [it, added] = firstOf.try_emplace(c.parts[i].mesh.get(), axis, e->m_percentage);
            if (!added && it->second.first == axis) {
                EXPECT_NEAR(it->second.second, e->m_percentage, 1e-9) << c.parts[i].name;
            }
        }
    }
}

TEST_F(AutoExplodeInDrawing, AHostWithoutTrianglesGivesAPlanFromExtents)
{
    // A lid on a box on a plate, and the host's answer to 0x200 taken away.
    const std::vector<uint32_t> h =
        AddToDrawing({{"plate", ostrana::MakeBox(100, 100, 10), Mat4::Translation({0, 0, 0}), {}},
                      {"box", ostrana::MakeBox(40, 40, 40), Mat4::Translation({30, 30, 10}), {}},
                      {"lid", ostrana::MakeBox(40, 40, 5), Mat4::Translation({30, 30, 50}), {}}},
                     Drawing());
    static HostGateFn real = nullptr;
    real = HostGate;
    HostGate = [](void* block, uint32_t context, uint32_t code) -> uint32_t {
        return code == OP_GetBodyTriangles ? 0 : real(block, context, code);
    };
    AutoExplodeResult_t r = ExplodeAutomatically(VisibleBodies(), {});
    HostGate = real;
    EXPECT_TRUE(r.extentOnly);
    EXPECT_TRUE(r.simultaneous.Passed());
    EXPECT_TRUE(r.steps.Passed());
    EXPECT_EQ(EntityOf(r.variant, h[0]), nullptr) << "the plate is the largest and stays";
    const CExplodeAxis* lidAxis = nullptr;
    const CExplodeAxis* boxAxis = nullptr;
    const CExplodingEntity* lid = EntityOf(r.variant, h[2], &lidAxis);
    const CExplodingEntity* box = EntityOf(r.variant, h[1], &boxAxis);
    ASSERT_TRUE(lid && box);
    EXPECT_EQ(lidAxis->m_name, "Z-Axis");
    EXPECT_GT(lid->m_percentage * lidAxis->m_length, 0.0);
}

TEST_F(AutoExplodeInDrawing, TheHostGivesABodysTrianglesInPiecesOfTheCallersSize)
{
    const Mat4 placement = Mat4::Translation({5, -7, 11}) * Mat4::RotationZ(0.3);
    const ostrana::MeshPtr mesh = ostrana::MakeCylinder(10, 30, 40, 4);
    const uint32_t body = Drawing().AddBody(mesh, placement);
    // Every triangle, three at a time, in world coordinates.
    BodyTriangleInfo_t info{};
    ASSERT_NE(GetBodyTriangles(body, 0, 0, nullptr, &info), 0u);
    ASSERT_EQ(info.total, mesh->triangles.size());
    EXPECT_EQ(info.flags & kBodyShown, kBodyShown);
    double piece[27];
    for (uint32_t first = 0; first < info.total; first += 3) {
        BodyTriangleInfo_t got{};
        ASSERT_NE(GetBodyTriangles(body, first, 3, piece, &got), 0u);
        ASSERT_EQ(got.written, std::min<uint32_t>(3, info.total - first));
        for (uint32_t t = 0; t < got.written; ++t)
            for (int c = 0; c < 3; ++c) {
                const ostrana::Vec3 w = placement.Apply(mesh->vertices[mesh->triangles[first + t][c]]);
                EXPECT_DOUBLE_EQ(piece[9 * t + 3 * c], w.x);
                EXPECT_DOUBLE_EQ(piece[9 * t + 3 * c + 1], w.y);
                EXPECT_DOUBLE_EQ(piece[9 * t + 3 * c + 2], w.z);
            }
    }
    // Past the end nothing is written; what is not a body, or a buffer no address space holds, is refused.
    BodyTriangleInfo_t end{};
    EXPECT_NE(GetBodyTriangles(body, info.total, 3, piece, &end), 0u);
    EXPECT_EQ(end.written, 0u);
    const uint32_t line = Drawing().AddLine({0, 0}, {1, 1});
    EXPECT_EQ(GetBodyTriangles(line, 0, 0, nullptr, &info), 0u);
    EXPECT_EQ(GetBodyTriangles(0, 0, 0, nullptr, &info), 0u);
    EXPECT_EQ(GetBodyTriangles(body, 0, 0x08000000, piece, &info), 0u);
    // The info record is written only as far as the caller said it reaches.
    uint8_t block[24] = {};
    uint32_t words[13];
    std::fill(std::begin(words), std::end(words), 0xEEEEEEEEu);
    ostrana::Put32(block, 0, body);
    ostrana::Put32(block, 16, HostAddress(words));
    ostrana::Put32(block, 20, 8);
    EXPECT_NE(CallHost(OP_GetBodyTriangles, block), 0u);
    EXPECT_EQ(words[0], info.total);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0xEEEEEEEEu);
}

TEST_F(AutoExplodeInDrawing, ABodyOfAMillionTrianglesIsTakenInPiecesWithinTheBudget)
{
    // 250 000 segments: side and both caps make a million triangles.
    const ostrana::MeshPtr mesh = ostrana::MakeCylinder(50, 80, 250000, 20);
    ASSERT_GE(mesh->triangles.size(), 1000000u);
    const uint32_t body = Drawing().AddBody(mesh, Mat4::Translation({100, 0, 0}));
    std::vector<uint32_t> kept;
    bool extentOnly = true;
    const std::vector<PlanBody_t> bodies = CollectBodies({body}, kept, extentOnly);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_FALSE(extentOnly);
    EXPECT_LE(bodies[0].mesh.triangles.size(), 20000u);
    EXPECT_GT(bodies[0].mesh.triangles.size(), 2000u);
    double lo = 1e300, hi = -1e300;
    for (const auto& v : bodies[0].mesh.vertices) {
        lo = std::min(lo, v[0]);
        hi = std::max(hi, v[0]);
    }
    EXPECT_NEAR(lo, 50.0, 2.0);
    EXPECT_NEAR(hi, 150.0, 2.0);
}
