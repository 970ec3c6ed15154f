// The explode data stream: the written bytes against a golden stream encoded independently, the
// older records the reader accepts, its messages, and damaged streams.

#include "splinta/storage/StorageFixture.h"

#include "platform/framework/MessageBox.h"
#include "splinta/model/ExplodeAxis.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

using namespace storagetest;

namespace {

// These ids are also encoded in the fixture files, the first two in the golden stream and the
// third in version2.bin. Changing one here means making its file again.
constexpr uint32_t kParentId = 0x1A2B3C4D;
constexpr uint32_t kChildId = 0x0BADF00D;
constexpr uint32_t kVersion2Id = 0x00C0FFEE;

// The variations the golden stream holds (make_fixtures.py encodes the same): "Variant" with the
// standard axes and a "Fixed" axis holding a group parent and its child, then "Variation-2".
CSetOfVariants GoldenVariations()
{
    CSetOfVariants variants;
    // The reset leaves one variation with six standard axes, so the axis added below gets index 6,
    // which other tests rely on.
    variants.ResetVariations();
    CExplodeAxis lift;
    lift.m_name = "Lift";
    lift.m_vector = CVector3D(0.5, -0.25, 2.0);
    lift.m_length = 120.25;
    lift.m_active = false;
    lift.m_kind = KIND_FIXED;
    CExplodingEntity parent;
    parent.SetElementId(static_cast<int32_t>(kParentId));
    parent.m_percentage = 37.5;
    parent.m_targetPos = CVector3D(1.25, -2.5, 0.001);
    parent.m_groupParent = true;
    // The escape ends at the u because that is no hex digit; a letter from a to f in its place
    // would be read as part of the escape.
    parent.m_groupName = "Geh\xE4use";
    parent.m_groupColour = 0xA0F0A0;
    CExplodingEntity child;
    child.SetElementId(static_cast<int32_t>(kChildId));
    child.m_dynamic = false;
    // The child names its parent by element id and not by position or handle, so the link can be
    // stored as it is.
    child.m_parentId = static_cast<int32_t>(kParentId);
    lift.m_entities.Add(parent);
    lift.m_entities.Add(child);
    variants[0].m_axes.Add(lift);
    // Growing the set after the axis was added keeps variation 0 as filled and appends a default
    // one.
    variants.SetSize(2);
    variants[1].m_name = "Variation-2";
    return variants;
}

// Builds streams item by item with the keyword stream's primitives, for records the writer never
// makes (older field counts, other cases of keywords, damaged counts).
class StreamBuilder {
public:
    StreamBuilder() : m_stream(m_bytes) {}
    // The stream points into this builder's own bytes.
    StreamBuilder(const StreamBuilder&) = delete;
    StreamBuilder& operator=(const StreamBuilder&) = delete;
    StreamBuilder& Str(const std::string& text)
    {
        WriteStreamString(m_stream, text);
        return *this;
    }
    StreamBuilder& Int(int32_t value)
    {
        WriteStreamInt(m_stream, value);
        return *this;
    }
    StreamBuilder& Real(double value)
    {
        WriteStreamReal(m_stream, value);
        return *this;
    }
    // The version is fixed at 3; a stream of another version is put together by hand from Str and
    // Int.
    StreamBuilder& Header(int32_t variations, const char* keyword = "Quendal Explosion",
                          const char* version = "Version")
    {
        return Str(keyword).Str(version).Int(3).Int(variations);
    }
    // An axis record with the given field count; the fields written are those that count holds.
    StreamBuilder& Axis(int32_t fields, const std::string& name, int32_t pathId, bool standard,
                        const char* keyword = "Axis")
    {
        // The count takes in each number of the vector: name, three vector parts, length, active
        // flag and kind make 7. The path id is the eighth and the standard flag the ninth. A count
        // of 10 still writes only nine, so the record announces one field more than it holds.
        Str(keyword).Int(fields).Str(name).Real(0.0).Real(0.6).Real(0.8).Real(42.0).Int(0).Int(KIND_POINT);
        if (fields >= 8)
            Int(pathId);
        if (fields >= 9)
            Int(standard ? 1 : 0);
        return *this;
    }
    StreamBuilder& Entity(int32_t fields, uint32_t id, const char* keyword = "Entity")
    {
        // Id, percentage, three coordinates, three flags, group name, colour and parent id make 11
        // fields, and all of them are written whatever count is passed. Entity(10, ...) therefore
        // differs from a good record in its count alone.
        Str(keyword).Int(fields).Int(static_cast<int32_t>(id)).Real(12.5).Real(1.0).Real(2.0).Real(3.0);
        return Int(1).Int(1).Int(0).Str("").Int(0x00A0E6A0).Int(0);
    }
    // Returns a copy, so the bytes outlive a builder that is only a temporary, as in the case
    // tables below.
    std::vector<uint8_t> Bytes() const { return m_bytes; }

private:
    // Must stay declared before the stream: members are set up in this order, and the stream is
    // built on these bytes.
    std::vector<uint8_t> m_bytes;
    FileStream_t m_stream;
};

bool SameBits(double a, double b)
{
    // Plain == would not do: it takes -0.0 and 0.0 as equal, and a NaN as different from itself.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class ExplodeDataFormat : public StorageTest {};

TEST_F(ExplodeDataFormat, WritesTheGoldenStream)
{
    const std::vector<uint8_t> golden = Fixture("golden-v3.bin");
    const std::vector<uint8_t> written = Written(GoldenVariations());
    EXPECT_EQ(written, golden) << FirstDifference(written, golden);
}

TEST_F(ExplodeDataFormat, WriteThenReadGivesBackEveryStoredFieldBitForBit)
{
    // The lines must be in the drawing before the read, because reading looks up the elements by
    // id and stores their handles.
    const uint32_t parentLine = AddLineWithId(kParentId);
    const uint32_t childLine = AddLineWithId(kChildId, 20.0);
    CSetOfVariants original = GoldenVariations();
    // Axis 6 is the one added after the six standard axes; its entity 0 is the parent and entity 1
    // the child.
    CExplodingEntity& parent = original[0].m_axes[6].m_entities[0];
    parent.m_percentage = 0.1; // not exact in binary
    // These values break easily when a number is rounded, printed or compared on the way: the sign
    // of zero, the smallest denormal and the largest finite double.
    parent.m_targetPos =
        CVector3D(-0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max());
    original[0].m_axes[6].m_entities[1].m_targetPos.m_x = std::numeric_limits<double>::quiet_NaN();
    original[1].m_axes[2].m_vector = CVector3D(1.0 / 3.0, -1e-300, 7e22);
    const std::vector<uint8_t> first = Written(original);

    CSetOfVariants read;
    read.SetModified();
    ASSERT_TRUE(ReadInto(read, first));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(read.IsModified()) << "a complete read clears the modified flag";
    // Comparing the two streams covers every stored field at once, the NaN included, as bytes are
    // compared and not numbers. A field that the writer left out would go unnoticed this way, so
    // single fields are checked as well.
    const std::vector<uint8_t> again = Written(read);
    EXPECT_EQ(again, first) << FirstDifference(again, first);

    ASSERT_EQ(read.GetSize(), 2);
    ASSERT_EQ(read[0].m_axes.GetSize(), 7);
    const CSetOfExplodingEntities& entities = read[0].m_axes[6].m_entities;
    ASSERT_EQ(entities.GetSize(), 2);
    EXPECT_TRUE(SameBits(entities[0].m_percentage, 0.1));
    EXPECT_TRUE(SameBits(entities[0].m_targetPos.m_x, -0.0));
    EXPECT_TRUE(SameBits(entities[0].m_targetPos.m_y, std::numeric_limits<double>::denorm_min()));
    EXPECT_TRUE(std::isnan(entities[1].m_targetPos.m_x));
    EXPECT_EQ(entities[0].m_groupName, "Geh\xE4use");
    EXPECT_EQ(entities[1].m_parentId, static_cast<int32_t>(kParentId));
    // Reading reconnected the entities to the drawing.
    EXPECT_EQ(entities[0].m_handle, parentLine);
    EXPECT_EQ(entities[1].m_handle, childLine);
}

TEST_F(ExplodeDataFormat, ReadsAVersion2StreamIntoOneVariation)
{
    const uint32_t line = AddLineWithId(kVersion2Id);
    CSetOfVariants variants;
    ASSERT_TRUE(ReadInto(variants, Fixture("version2.bin")));
    EXPECT_TRUE(Messages().empty());
    // The older stream ends up in a single variation under the default name, so callers can treat
    // it like a newer one.
    ASSERT_EQ(variants.GetSize(), 1);
    EXPECT_EQ(variants[0].m_name, "Variant");
    const CSetOfAxes& axes = variants[0].m_axes;
    ASSERT_GE(axes.GetSize(), 1);
    const CExplodeAxis& rise = axes[0];
    EXPECT_EQ(rise.m_name, "Rise");
    EXPECT_EQ(rise.m_vector.m_y, 1.0);
    EXPECT_EQ(rise.m_vector.m_z, 1.0);
    EXPECT_EQ(rise.m_length, 75.5);
    EXPECT_EQ(rise.m_kind, KIND_AXIS);
    ASSERT_EQ(rise.m_entities.GetSize(), 1);
    EXPECT_EQ(rise.m_entities[0].ElementId(), static_cast<int32_t>(kVersion2Id));
    EXPECT_EQ(rise.m_entities[0].m_percentage, 20.0);
    EXPECT_FALSE(rise.m_entities[0].m_enabled);
    EXPECT_EQ(rise.m_entities[0].m_handle, line);
}

TEST_F(ExplodeDataFormat, AxisRecordsOfSevenToNineFieldsReadAndTenIsRefused)
{
    struct Case {
        int32_t fields;
        bool accepted;
        int32_t pathId;
        bool standard;
    };
    // Each record is built with path id 777 and the standard flag on. Seven fields hold neither,
    // so 0 and false are expected; eight hold the path id only; nine hold both.
    const Case cases[] = {
        {7, true, 0, false}, {8, true, 777, false}, {9, true, 777, true}, {10, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("field count " + std::to_string(c.fields));
        m_responder.ClearRecords();
        StreamBuilder stream;
        stream.Header(1).Str("Variant").Int(2);
        // A good axis comes first, so that the refused case can show what survives of the data
        // already read.
        stream.Axis(9, "Before", 5, false).Str("Entities").Int(0);
        stream.Axis(c.fields, "Tilt", 777, true).Str("Entities").Int(0);
        CSetOfVariants variants;
        variants.SetModified();
        EXPECT_EQ(ReadInto(variants, stream.Bytes()), c.accepted);
        const CSetOfAxes& axes = variants[0].m_axes;
        // The second axis exists even when its record is refused, since the set has its announced
        // size by then.
        ASSERT_GE(axes.GetSize(), 2);
        EXPECT_EQ(axes[0].m_name, "Before") << "axes read before an error keep their data";
        EXPECT_EQ(axes[0].m_pathId, 5);
        if (c.accepted) {
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(axes[1].m_name, "Tilt");
            EXPECT_EQ(axes[1].m_kind, KIND_POINT);
            EXPECT_EQ(axes[1].m_length, 42.0);
            EXPECT_FALSE(axes[1].m_active);
            EXPECT_EQ(axes[1].m_pathId, c.pathId);
            EXPECT_EQ(axes[1].m_standard, c.standard);
        } else {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0].text, "Error reading file: Invalid explode data");
            // Only the button part of the type is compared, which leaves the icon open.
            EXPECT_EQ(Messages()[0].type & fw::MB_TYPEMASK, fw::MB_OK);
            EXPECT_TRUE(variants.IsModified()) << "an incomplete read leaves the modified flag";
        }
    }
}

TEST_F(ExplodeDataFormat, EntityRecordOfTenFieldsIsRefused)
{
    StreamBuilder stream;
    stream.Header(1).Str("Variant").Int(1).Axis(9, "Tilt", 0, false).Str("Entities").Int(2);
    // The first record has the right count and is read; the second announces 10 fields and stops
    // the read.
    stream.Entity(11, kParentId).Entity(10, kChildId);
    CSetOfVariants variants;
    EXPECT_FALSE(ReadInto(variants, stream.Bytes()));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, "Error reading file: Invalid entity data");
    // The entity before the bad one was read; the set was not reconnected (the read stopped).
    const CSetOfExplodingEntities& entities = variants[0].m_axes[0].m_entities;
    // The set has the announced size of 2 although only one record was read in full.
    ASSERT_EQ(entities.GetSize(), 2);
    EXPECT_EQ(entities[0].ElementId(), static_cast<int32_t>(kParentId));
    EXPECT_EQ(entities[0].m_percentage, 12.5);
}

// The reader looks up only "Invalid entity data" and "String expected reading file"; the prefix,
// the keyword message and the other texts are shown as they stand, even where a translation exists.
TEST_F(ExplodeDataFormat, OnlyTheTwoLookedUpReadMessagesAreTranslated)
{
    // Every text gets a translation, so one that still appears in English was never looked up. The
    // keyword message is offered both as a pattern and filled in, which covers a lookup before or
    // after the name is inserted.
    TranslatedTexts german({{"Error reading file: ", "Lesefehler: "},
                            {"Invalid entity data", "Ung\xFCltige Elementdaten"},
                            {"String expected reading file", "Zeichenkette erwartet"},
                            {"Invalid explode data", "Ung\xFCltige Explosionsdaten"},
                            {"Invalid file version", "Ung\xFCltige Dateiversion"},
                            {"Keyword <%s> expected", "Schl\xFCsselwort <%s> erwartet"},
                            {"Keyword <Axis> expected", "Schl\xFCsselwort <Axis> erwartet"}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // Each stream is sound up to one fault: an entity count of 10, an integer where the variation
    // name belongs, an axis count of 10, the keyword "Axes" instead of "Axis", and version 4. The
    // expected message leaves out the prefix.
    const Case cases[] = {
        {"entity fields",
         StreamBuilder()
             .Header(1)
             .Str("Variant")
             .Int(1)
             .Axis(9, "Tilt", 0, false)
             .Str("Entities")
             .Int(1)
             .Entity(10, kParentId)
             .Bytes(),
         "Ung\xFCltige Elementdaten"},
        {"name not a string", StreamBuilder().Header(1).Int(6).Int(0).Int(0).Bytes(),
         "Zeichenkette erwartet"},
        {"axis fields",
         StreamBuilder()
             .Header(1)
             .Str("Variant")
             .Int(1)
             .Axis(10, "Tilt", 0, false)
             .Str("Entities")
             .Int(0)
             .Bytes(),
         "Invalid explode data"},
        {"axis keyword",
         StreamBuilder()
             .Header(1)
             .Str("Variant")
             .Int(1)
             .Axis(9, "Tilt", 0, false, "Axes")
             .Str("Entities")
             .Int(0)
             .Bytes(),
         "Keyword <Axis> expected"},
        {"version", StreamBuilder().Str("Quendal Explosion").Str("Version").Int(4).Bytes(),
         "Invalid file version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_responder.ClearRecords();
        CSetOfVariants variants;
        EXPECT_FALSE(ReadInto(variants, c.bytes));
        ASSERT_EQ(Messages().size(), 1u);
        // The prefix must be the English one in every case, even where the text after it is
        // translated.
        EXPECT_EQ(Messages()[0].text, "Error reading file: " + c.message);
    }
}

TEST_F(ExplodeDataFormat, KeywordsMatchWithoutRegardToCase)
{
    const uint32_t line = AddLineWithId(kParentId);
    StreamBuilder stream;
    // Each of the five keywords is written in a case other than the usual one, so a single exact
    // comparison in the reader would fail the test.
    stream.Header(1, "QUENDAL EXPLOSION", "version").Str("Variant").Int(1);
    stream.Axis(9, "Tilt", 0, false, "aXiS").Str("ENTITIES").Int(1).Entity(11, kParentId, "entity");
    CSetOfVariants variants;
    EXPECT_TRUE(ReadInto(variants, stream.Bytes()));
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(variants[0].m_axes[0].m_entities.GetSize(), 1);
    // The handle shows that the read got to its end, since entities are connected to the drawing
    // only after their records were read.
    EXPECT_EQ(variants[0].m_axes[0].m_entities[0].m_handle, line);
}

TEST_F(ExplodeDataFormat, EveryDamagedStreamIsReportedWithItsMessage)
{
    const std::filesystem::path folder = std::filesystem::path(SPLINTA_TEST_DATA) / "explode" / "malformed";
    std::ifstream manifest(folder / "manifest.txt");
    ASSERT_TRUE(manifest.good());
    int files = 0;
    // A manifest line holds a file name, a tab and the expected message without its prefix. Empty
    // lines and lines starting with # are skipped, so a new damaged file needs only a new line
    // there.
    for (std::string line; std::getline(manifest, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string name = line.substr(0, tab);
        SCOPED_TRACE(name);
        m_responder.ClearRecords();
        CSetOfVariants variants;
        variants.SetModified();
        EXPECT_FALSE(ReadInto(variants, ReadFileBytes(folder / name)));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, "Error reading file: " + line.substr(tab + 1));
        EXPECT_TRUE(variants.IsModified());
        // Even after a failed read the set holds at least one variation, so code that shows
        // variation 0 has something to show.
        EXPECT_GE(variants.GetSize(), 1);
        ++files;
    }
    // Without a lower bound, an emptied manifest would let the test pass with no file read.
    EXPECT_GE(files, 20);
}

TEST_F(ExplodeDataFormat, EveryCutOfTheGoldenStreamIsReported)
{
    const std::vector<uint8_t> golden = Fixture("golden-v3.bin");
    // The lengths run from 0, an empty stream, to one byte less than the whole, so not one of the
    // cuts is a complete stream.
    for (std::size_t length = 0; length < golden.size(); ++length) {
        m_responder.ClearRecords();
        CSetOfVariants variants;
        const bool complete =
            ReadInto(variants, std::vector<uint8_t>(golden.begin(), golden.begin() + length));
        // ASSERT ends the test at the first bad cut; with EXPECT one fault could be reported for
        // every length that follows.
        ASSERT_FALSE(complete) << "cut at " << length;
        ASSERT_EQ(Messages().size(), 1u) << "cut at " << length;
        // A match at position 0 means that the text starts with the prefix. What follows depends
        // on where the cut falls, so it is not checked.
        ASSERT_EQ(Messages()[0].text.rfind("Error reading file: ", 0), 0u) << Messages()[0].text;
    }
}
