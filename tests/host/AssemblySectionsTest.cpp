// The drawing file's sections of imported assemblies: the tree and the parts' exact shapes survive
// a save and a reload, shared shapes stay shared, older files open, malformed sections are refused.
#include "host/core/DrawingFile.h"
#include "support/LegacyDrawingJson.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ostrana;
using nlohmann::json;

namespace {

// The bytes in zlib are the plain text, not compressed data. That lets a test search a saved file
// for the text and count how often the shape was stored.
ShapePtr Shape(const std::string& text)
{
    auto s = std::make_shared<ExactShape>();
    s->textSize = text.size();
    s->zlib.assign(text.begin(), text.end());
    return s;
}

// Three bodies: two instances of one part (one shape, one mesh) in a sub-assembly, one other part.
std::unique_ptr<Drawing> Assembly()
{
    auto d = std::make_unique<Drawing>();
    MeshPtr boltMesh = MakeBox(1, 1, 4);
    ShapePtr bolt = Shape("bolt shape");
    uint32_t b1 = d->AddBody(boltMesh, Mat4::Translation({10, 0, 0}));
    uint32_t b2 = d->AddBody(boltMesh, Mat4::Translation({20, 0, 0}));
    uint32_t h = d->AddBody(MakeBox(30, 5, 5), {});
    d->AddLine({0, 0}, {1, 1}); // not part of any assembly
    d->Find(b1)->shape = bolt;
    d->Find(b2)->shape = bolt;
    // The explicit length keeps the bytes after the embedded zero: 7 letters, the zero and 0xFF
    // make 9. A string built from the pointer alone would end at "housing".
    d->Find(h)->shape = Shape(std::string("housing\0\xff", 9));
    // Tree nodes refer to bodies by serial, while AddBody returns handles, so each handle is
    // looked up first.
    AssemblyNode bolts{"bolts", {}, {d->Find(b1)->serial, d->Find(b2)->serial}};
    d->Assemblies().push_back(AssemblyNode{"gearbox", {bolts}, {d->Find(h)->serial}});
    return d;
}

std::unique_ptr<Drawing> Reload(const std::string& text, std::string* error = nullptr)
{
    return DrawingFile::FromBytes(text, error);
}

} // namespace

TEST(AssemblySections, TreeAndShapesSurviveSaveAndReload)
{
    auto d = Reload(DrawingFile::ToBytes(*Assembly()));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->Assemblies().size(), 1u);
    const AssemblyNode& root = d->Assemblies()[0];
    EXPECT_EQ(root.name, "gearbox");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "bolts");

    // BodyHandles gives the bodies listed in the node itself, not those of its children: the root
    // yields the housing alone although two bolts hang below it.
    std::vector<uint32_t> housing = d->BodyHandles(root), bolts = d->BodyHandles(root.children[0]);
    ASSERT_EQ(housing.size(), 1u);
    ASSERT_EQ(bolts.size(), 2u);
    const Entity* h = d->Find(housing[0]);
    const Entity* b1 = d->Find(bolts[0]);
    const Entity* b2 = d->Find(bolts[1]);
    ASSERT_TRUE(h && b1 && b2);
    EXPECT_EQ(b1->placement.GetTranslation().x, 10);
    EXPECT_EQ(b2->placement.GetTranslation().x, 20);
    ASSERT_TRUE(b1->shape && h->shape);
    // These compare pointers, not contents, so two equal copies of the shape or the mesh would
    // fail.
    EXPECT_EQ(b1->shape, b2->shape) << "one part's shape is stored once and shared";
    EXPECT_EQ(b1->mesh, b2->mesh);
    EXPECT_EQ(std::string(h->shape->zlib.begin(), h->shape->zlib.end()), std::string("housing\0\xff", 9));
    EXPECT_EQ(h->shape->textSize, 9u);

    const std::string bytes = DrawingFile::ToBytes(*d);
    const std::string bolt = "bolt shape";
    const size_t first = bytes.find(bolt);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(bytes.find(bolt, first + 1), std::string::npos) << "the shared shape is stored once";
}

TEST(AssemblySections, BodiesGoneFromTheDrawingAreLeftOutOfTheTree)
{
    auto d = Assembly();
    // A reference into the drawing's own tree, so the count after the removal is taken from the
    // same node that was read before it.
    const AssemblyNode& bolts = d->Assemblies()[0].children[0];
    d->Remove(d->BodyHandles(bolts)[0]);
    EXPECT_EQ(d->BodyHandles(bolts).size(), 1u);
    auto again = Reload(DrawingFile::ToBytes(*d));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->BodyHandles(again->Assemblies()[0].children[0]).size(), 1u);
}

TEST(AssemblySections, FilesWithoutTheSectionsOpenAsBefore)
{
    // The older text form is used because its sections are named keys that can be erased one by
    // one.
    json j = json::parse(support::LegacyDrawingJson(*Assembly()));
    j.erase("shapes");
    j.erase("assemblies");
    std::string error;
    auto d = Reload(j.dump(), &error);
    ASSERT_TRUE(d) << error;
    EXPECT_TRUE(d->Assemblies().empty());
    // Three bodies and the loose line; losing the sections must not cost any entity.
    EXPECT_EQ(d->Count(), 4u);
    for (auto& [serial, e] : d->Entities())
        EXPECT_FALSE(e.shape);
}

TEST(AssemblySections, MalformedSectionsAreRefusedWithThePlace)
{
    // Entity 3 is the line; the assembly's bodies are entities 0 to 2.
    json deep = {{"name", "x"}, {"bodies", json::array()}, {"children", json::array()}};
    // Each round wraps the node in one more parent: 70 rounds around the first node give 71
    // levels, above the limit of 64 that the message names.
    for (int i = 0; i < 70; ++i)
        deep = {{"name", "x"}, {"bodies", json::array()}, {"children", json::array({deep})}};
    // Each case damages one place, and its message is a part of the error that must appear. For
    // "shape twice", the second shape claims entity 0, which the first shape already holds. The
    // "too deep" case captures a local variable, so spoil has to be a std::function and not a
    // plain function pointer.
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* message;
    } cases[] = {
        {"body out of range", [](json& j) { j["assemblies"][0]["bodies"][0] = 9; },
         "assemblies[0].bodies[0]"},
        {"not a body", [](json& j) { j["assemblies"][0]["children"][0]["bodies"][0] = 3; },
         "assemblies[0].children[0].bodies[0]: entity 3 is not a body"},
        {"negative", [](json& j) { j["assemblies"][0]["bodies"][0] = -1; },
         "expected the number of an entity"},
        {"no name", [](json& j) { j["assemblies"][0].erase("name"); }, "assemblies[0].name"},
        {"too deep", [&](json& j) { j["assemblies"][0] = deep; }, "nested deeper than 64"},
        {"bad base64", [](json& j) { j["shapes"][0]["zlib"] = "a*=="; }, "shapes[0].zlib: not valid base64"},
        {"no size", [](json& j) { j["shapes"][1].erase("size"); }, "shapes[1].size"},
        {"shape twice", [](json& j) { j["shapes"][1]["bodies"][0] = 0; }, "the body has a shape already"},
        {"not a list", [](json& j) { j["assemblies"] = 5; }, "assemblies: expected a list"},
    };
    const std::string good = support::LegacyDrawingJson(*Assembly());
    for (const Case& c : cases) {
        // Parsed afresh for each case, so the damage of one case does not carry over and hide the
        // message of the next.
        json j = json::parse(good);
        c.spoil(j);
        std::string error;
        EXPECT_FALSE(Reload(j.dump(), &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}
