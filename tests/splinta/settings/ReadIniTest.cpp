/*
 * Writes small INI files into a temporary folder, looks entries up through the reader and compares
 * both the returned flag and the text or number handed back. The fixture lays down one shared
 * settings text for each test, and tests of other rules write their own file beside it. A reader
 * remembers where its last call stopped, so in the tests that continue a search or walk through
 * sections the order of calls is part of what is checked. Translation is tested on top of this
 * through a process-wide settings pointer, which has to be null before and after. The final test
 * reads the sample settings file from the source tree instead.
 */
#include "splinta/settings/ReadIni.h"
#include "splinta/settings/AppSettings.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each line exercises one rule of the syntax; the lookups below say which.
const char* const kSettings = "' a comment before the first section\n"
                              "  [settings]  \n"
                              "language=German\n"
                              "[ German ]\n"
                              "\"Delete row\" = \"wrong section\"\n"
                              "[German]\n"
                              "\"Delete row\" = \"Zeile l\xC3\xB6schen\"\n"
                              "\"Parallel with %d\" = \"Parallel zu %d\"\n"
                              "Query: Remove from file = \"unquoted key\"\n"
                              "\"Query: Remove from file\" = \"Aus Datei entfernen?\"\n"
                              "'\"Add row\" = \"commented out\"\n"
                              "\"Insert row\"\n"
                              "\"Open quote\" = \"never closed\n"
                              "Plain=Value\n"
                              "Blank  Separated\n"
                              "\"Key = with sign\" = \"value = with sign\"\n"
                              "[Other]\n"
                              "\"Add row\" = \"after the next header\"\n";

// One lookup and its outcome. The flag and the text are separate because they can disagree: a key
// that stands in the section without a usable value counts as found, yet the caller gets the
// default. A null section means the search ignores headers.
struct LookupCase {
    const char* section;
    const char* key;
    const char* expected;
    bool found;
};

class ReadIniTest : public ::testing::Test {
protected:
    // Must stay declared before the path: members are initialised in declaration order, and the
    // path's initialiser already writes into this folder.
    support::TempFolder dir;
    std::string path = dir.Write("Splinta.ini", kSettings);
};

// One reader serves all rows. The Settings row comes after German rows although its section stands
// earlier in the file, so a call that leaves out the last argument has to search from the top
// again.
TEST_F(ReadIniTest, LookupsFollowTheSyntaxRules)
{
    // Rows to read against the text above: "Blank  Separated" shows that blanks alone can part key
    // and value, and the quotes in "Key = with sign" keep its '=' from ending the key. "Add row"
    // in German must stop at [Other], or it would return the text that stands there. The two UTF-8
    // bytes C3 B6 come back as the single byte F6.
    const std::vector<LookupCase> cases = {
        {"German", "Delete row", "Zeile l\xF6schen", true},     // header with blanks inside is not German
        {"GERMAN", "delete ROW", "Zeile l\xF6schen", true},     // no regard to case
        {"Settings", "LANGUAGE", "German", true},               // header with blanks around it
        {"German", "Parallel with %d", "Parallel zu %d", true}, // placeholder kept, quotes removed
        {"German", "Query: Remove from file", "Aus Datei entfernen?", true}, // unquoted one is key "Query:"
        {"German", "Add row", "default", false},   // comment, then behind the next header
        {"German", "Insert row", "default", true}, // key without value
        {"German", "Open quote", "default", true}, // unclosed quote is no value
        {"German", "Plain", "Value", true},
        {"German", "Blank", "Separated", true},
        {"German", "Key = with sign", "value = with sign", true},
        {"Other", "Add row", "after the next header", true},
        {"Missing", "Delete row", "default", false},
        {nullptr, "Plain", "Value", true}, // no section: the whole file
    };
    CReadIni ini(path.c_str());
    for (const LookupCase& c : cases) {
        // Starts with a text no row expects, so a lookup that left the output untouched would
        // show. Even the rows that are not found must overwrite it with the default.
        std::string value = "stale";
        const bool found = ini.GetString(c.section, c.key, value, "default");
        EXPECT_EQ(found, c.found) << c.section << " / " << c.key;
        EXPECT_EQ(value, c.expected) << c.section << " / " << c.key;
    }
}

// A value token ends at the first blank or '=' outside quotes, brackets and parentheses, each of
// which nest; a closing one with none open is a plain character.
TEST_F(ReadIniTest, ValueTokensKeepNestedBracketsWhole)
{
    // In List the depth goes 1 at the first '[', 2 at the second, back to 1 after "c]" and 0 after
    // "d]"; the next blank then ends the token and "e" is dropped. In Quoted the ']' between the
    // quotes does not count, so the token runs on to the one after "c".
    const std::string file = dir.Write("Tokens.ini", "[T]\n"
                                                     "List = [a [b c] d] e\n"
                                                     "Call = f(x (y z)) w\n"
                                                     "Quoted = [a \"] b\" c] d\n"
                                                     "Stray = a] b\n");
    const std::vector<LookupCase> cases = {
        {"T", "List", "[a [b c] d]", true},
        {"T", "Call", "f(x (y z))", true},
        {"T", "Quoted", "[a \"] b\" c]", true},
        {"T", "Stray", "a]", true},
    };
    CReadIni ini(file.c_str());
    for (const LookupCase& c : cases) {
        std::string value;
        EXPECT_EQ(ini.GetString(c.section, c.key, value, "default"), c.found) << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
    }
}

TEST_F(ReadIniTest, LookupWithoutFromStartContinuesWhereThePreviousStopped)
{
    // The same key stands twice in [A] and once in [B], so each value tells which line a search
    // reached. "third" would mean that it ran across the header.
    const std::string file = dir.Write("two.ini", "[A]\nk=first\nk=second\n[B]\nk=third\n");
    CReadIni ini(file.c_str());
    std::string value;
    ASSERT_TRUE(ini.GetString("A", "k", value, "", true));
    EXPECT_EQ(value, "first");
    // Goes on behind the line that gave "first". Starting from the top would return "first" again.
    ASSERT_TRUE(ini.GetString("A", "k", value, "", false));
    EXPECT_EQ(value, "second");
    EXPECT_FALSE(ini.GetString("A", "k", value, "none", false)); // stops at [B]
    EXPECT_EQ(value, "none");
}

TEST_F(ReadIniTest, TypedValues)
{
    // After C++ unescaping the path line holds C:\data followed by two backslashes inside the
    // quotes. The last line is a key with neither '=' nor value.
    const std::string file = dir.Write("typed.ini", "[T]\n"
                                                    "colourName=bright_red\n"
                                                    "colourNumber=42\n"
                                                    "back=BACKGROUND\n"
                                                    "int=-17\n"
                                                    "uns=4000000000\n"
                                                    "bad=abc\n"
                                                    "real=2.5e1\n"
                                                    "angle=90\n"
                                                    "yes=YES\n"
                                                    "one=1\n"
                                                    "other=on\n"
                                                    "path=\"C:\\data\\\\\"\n"
                                                    "pair = 12  xyz\n"
                                                    "lonely = 12\n"
                                                    "rest =  = all of  this  \n"
                                                    "empty\n");
    CReadIni ini(file.c_str());
    // A colour may be written as a name or as a number: bright_red gives 12, 42 is taken as it
    // stands and BACKGROUND gives -1. A key without a value falls back to the default, 99.
    EXPECT_EQ(ini.GetColour("T", "colourName", 99), 12);
    EXPECT_EQ(ini.GetColour("T", "colourNumber", 99), 42);
    EXPECT_EQ(ini.GetColour("T", "back", 99), -1);
    EXPECT_EQ(ini.GetColour("T", "empty", 99), 99);
    EXPECT_EQ(ini.GetInt("T", "int", 5), -17);
    EXPECT_EQ(ini.GetInt("T", "missing", 5), 5);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so this entry must not pass
    // through a signed 32-bit conversion.
    EXPECT_EQ(ini.GetUnsigned("T", "uns", 5), 4000000000u);
    // The default stands in for a missing entry, not for an unreadable one: "abc" is present and
    // gives 0, not 5.
    EXPECT_EQ(ini.GetUnsigned("T", "bad", 5), 0u);
    EXPECT_DOUBLE_EQ(ini.GetReal("T", "real", 0.0), 25.0);
    // Angles are written in degrees and returned in radians, so 90 gives half of pi. The default
    // is already in radians: 0.25 comes back unconverted in the next check.
    EXPECT_DOUBLE_EQ(ini.GetAngle("T", "angle", 0.0), 3.141592653589793 / 2);
    EXPECT_DOUBLE_EQ(ini.GetAngle("T", "missing", 0.25), 0.25);
    EXPECT_TRUE(ini.GetBool("T", "yes", false));
    EXPECT_TRUE(ini.GetBool("T", "one", false));
    // "on" is not among the words for true, and since the entry exists the default of true does
    // not apply. Only the missing key below gets it.
    EXPECT_FALSE(ini.GetBool("T", "other", true));
    EXPECT_TRUE(ini.GetBool("T", "missing", true));

    std::string text;
    // Both trailing backslashes are removed, so the result has no separator at its end.
    EXPECT_TRUE(ini.GetPath("T", "path", text, ""));
    EXPECT_EQ(text, "C:\\data");
    // The blanks and the second '=' before the text are skipped and the blanks at the end are cut,
    // but the double blank inside "of  this" is kept.
    EXPECT_TRUE(ini.GetRestOfLine("T", "rest", text, ""));
    EXPECT_EQ(text, "all of  this");

    int number = 0;
    char character = 0;
    // The character is the first one of the second token, so "12  xyz" gives 12 and 'x'.
    EXPECT_TRUE(ini.GetIntAndChar("T", "pair", number, character));
    EXPECT_EQ(number, 12);
    EXPECT_EQ(character, 'x');
    // A marker value: "lonely" has a number but no character, so the call fails as a whole and
    // must leave this 7 alone instead of storing the 12 it could read.
    number = 7;
    EXPECT_FALSE(ini.GetIntAndChar("T", "lonely", number, character));
    EXPECT_EQ(number, 7);
}

TEST_F(ReadIniTest, WalksSectionsLinesAndEntries)
{
    const std::string file = dir.Write("walk.ini", "first line\n"
                                                   "[ One ]  \n"
                                                   "\n"
                                                   "' comment\n"
                                                   "a = 1\n"
                                                   "\"b c\" = \"2 3\"\n"
                                                   "[Two]\n"
                                                   "z=9\n");
    CReadIni ini(file.c_str());
    std::string text;
    // Reads the line before any header, and the section walk then goes on from there.
    ASSERT_TRUE(ini.ReadNextLine(text));
    EXPECT_EQ(text, "first line");
    ASSERT_TRUE(ini.NextSectionName(text));
    // The name handed out keeps its leading blank but has lost the trailing one, while the search
    // below is given the header's text with both blanks.
    EXPECT_EQ(text, " One");
    ASSERT_TRUE(ini.NextSectionName(text));
    EXPECT_EQ(text, "Two");
    EXPECT_FALSE(ini.NextSectionName(text));

    // The walk has just reached the end of the file, so finding this section shows that the search
    // begins at the top and not at the current position.
    ASSERT_TRUE(ini.FindSection(" One "));
    // Passes over the empty line and the comment to reach the first line with content. After the
    // two entries it returns false at [Two] rather than reading into it.
    ASSERT_TRUE(ini.NextSectionLine(text));
    EXPECT_EQ(text, "a = 1");
    ASSERT_TRUE(ini.NextSectionLine(text));
    EXPECT_EQ(text, "\"b c\" = \"2 3\"");
    EXPECT_FALSE(ini.NextSectionLine(text));

    std::string key;
    ASSERT_TRUE(ini.FindSection(" one "));
    // Unlike the line walk above, the entry walk does not skip the empty line behind the header;
    // it fails there although entries follow.
    EXPECT_FALSE(ini.NextSectionEntry(key, text)); // the empty line has no token
    ASSERT_TRUE(ini.FindSection("two"));
    ASSERT_TRUE(ini.NextSectionEntry(key, text));
    EXPECT_EQ(key, "z");
    EXPECT_EQ(text, "9");
    EXPECT_FALSE(ini.NextSectionEntry(key, text));
    EXPECT_FALSE(ini.FindSection("Three"));
}

TEST_F(ReadIniTest, MissingFileGivesDefaults)
{
    // A missing file is no error at construction. Lookups report not found and hand out their
    // defaults, and the reader stays closed.
    CReadIni ini(dir.File("absent.ini").c_str());
    std::string value;
    EXPECT_FALSE(ini.GetString("Settings", "Language", value, "English"));
    EXPECT_EQ(value, "English");
    EXPECT_EQ(ini.GetInt("Settings", "Number", 3), 3);
    EXPECT_FALSE(ini.IsOpen());

    // Creates the file under the name the same reader was given, so the next lookup succeeds
    // without a new object.
    dir.Write("absent.ini", "[Settings]\nLanguage=German\n"); // every lookup tries to open again
    EXPECT_TRUE(ini.GetString("Settings", "Language", value, "English"));
    EXPECT_EQ(value, "German");
}

TEST_F(ReadIniTest, BareNameIsPlacedInTheModuleFolder)
{
    // The folder is static state shared by all readers in the process. It is set with its closing
    // slash, and a null name stands for the standard settings file. A name with a directory of its
    // own is left alone.
    CIniFiles::SetModuleFolder("/opt/host/modules/");
    EXPECT_EQ(CIniFiles::MakePath(nullptr), "/opt/host/modules/Splinta.ini");
    EXPECT_EQ(CIniFiles::MakePath("Other.ini"), "/opt/host/modules/Other.ini");
    EXPECT_EQ(CIniFiles::MakePath("/etc/Other.ini"), "/etc/Other.ini");
    // Puts the empty folder back so that later tests do not inherit this one; a bare name then
    // stays bare.
    CIniFiles::SetModuleFolder("");
    EXPECT_EQ(CIniFiles::MakePath(nullptr), "Splinta.ini");
}

// The settings file is UTF-8 when it decodes as UTF-8, else Windows-1252; either way the reader
// hands out Windows-1252.
TEST_F(ReadIniTest, SettingsFileEncodings)
{
    // The 'e' is written as \x65 because a hex escape takes every hex digit that follows, and
    // would swallow a plain 'e'. The euro sign, E2 82 AC, becomes 80, while the arrow, E2 86 92,
    // does not exist in Windows-1252 and becomes '?'. In the third file DF followed by 65 is not
    // valid UTF-8, so its bytes are taken as they are.
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"utf8.ini", "[German]\n\"Close\" = \"Schlie\xC3\x9F\x65n \xE2\x82\xAC \xE2\x86\x92\"\n"},
        {"bom.ini", "\xEF\xBB\xBF[German]\n\"Close\" = \"Schlie\xC3\x9F\x65n \xE2\x82\xAC \xE2\x86\x92\"\n"},
        {"ansi.ini", "[German]\n\"Close\" = \"Schlie\xDF\x65n \x80 ?\"\n"},
    };
    for (const auto& c : cases) {
        CReadIni ini(dir.Write(c.name, c.bytes).c_str());
        std::string value;
        // For the file with a byte order mark this works only if the mark is dropped, since it
        // stands directly before the header.
        EXPECT_TRUE(ini.GetString("German", "Close", value, ""));
        EXPECT_EQ(value, "Schlie\xDF\x65n \x80 ?") << c.name;
    }
}

TEST_F(ReadIniTest, TranslateUsesTheLanguageOfTheSettingsFile)
{
    // Needs a process in which no settings object is published; without one, texts come back
    // unchanged.
    ASSERT_EQ(GetAppSettings(), nullptr);
    EXPECT_EQ(Translate("Delete row"), "Delete row"); // no settings object yet

    // The language comes from the [settings] section of the shared text, and its value names the
    // section in which translations are looked up.
    CAppSettings settings(path);
    EXPECT_EQ(settings.Language(), "German");
    SetAppSettings(&settings);
    EXPECT_EQ(Translate("Delete row"), "Zeile l\xF6schen");
    EXPECT_EQ(Translate("Not translated"), "Not translated");
    std::string out;
    Translate("Parallel with %d", out);
    EXPECT_EQ(out, "Parallel zu %d");
    std::string inPlace = "Query: Remove from file";
    // This overload overwrites its argument, which serves as the key and then receives the
    // translation.
    Translate(inPlace);
    EXPECT_EQ(inPlace, "Aus Datei entfernen?");
    // The published object is a local of this test, so the pointer is withdrawn before it goes out
    // of scope. The check at the top also depends on this when the tests are repeated in one
    // process.
    SetAppSettings(nullptr);

    // Never published: the member function is called directly, so the global pointer plays no
    // part.
    CAppSettings none(dir.File("absent.ini"));
    EXPECT_EQ(none.Language(), "English");
    EXPECT_EQ(none.TranslateText("Delete row"), "Delete row");
}

// The shipped settings file translates every message and dialog text into German, keeping its
// placeholders, and gives the 2D warning key an English wording.
TEST(SampleSettings, GermanSectionIsComplete)
{
    // Kept by hand: a text that is not listed here is not checked. The entries must match the
    // lookup keys in wording and punctuation, though not in case.
    const char* const texts[] = {"A group leader is not selected",
                                 "Query: Remove from file",
                                 "Explode data has not been saved, save now?",
                                 "Things seem to be okay, %d elements have IDs",
                                 "Errors found (%d double ids). Errors have been corrected",
                                 "Query: Delete Variation",
                                 "Couldn't open output file, close anyway?",
                                 "Invalid entity data",
                                 "String expected reading file",
                                 "Parallel with %d",
                                 "2D entity",
                                 "Percentage must be a positive value",
                                 "Sort elements by percentages",
                                 "Automatically assign percentages",
                                 "Delete row",
                                 "Set as not a group parent",
                                 "Set as group parent",
                                 "Remove from group",
                                 "Add to group",
                                 "Enter geometry",
                                 "Select polyline",
                                 "Define geometry",
                                 "Automatically assign percentages (in list on right)",
                                 "Sort elements by percentages (in list on right)",
                                 "Insert row",
                                 "Add row",
                                 "X-Axis",
                                 "Y-Axis",
                                 "Z-Axis",
                                 "Negative X-Axis",
                                 "Negative Y-Axis",
                                 "Negative Z-Axis",
                                 "File <%s> successfully created",
                                 "File <%s> could not be opened for writing",
                                 "Error occurred writing file <%s>",
                                 "Variation",
                                 "Unexpected end of explode data",
                                 "INFO:2D - NoGroup",
                                 "Exploded View",
                                 "Save current state as...",
                                 "Define point/vector data",
                                 "Options for dynamically assigning percentages",
                                 "2D Elements",
                                 "Open File Error",
                                 "Select Parent",
                                 "Cancel",
                                 "File name:",
                                 "Current Dir:",
                                 "GL",
                                 "En",
                                 "Type",
                                 "Length",
                                 "Axis",
                                 "Point",
                                 "Fixed",
                                 "Polyline",
                                 "Save as new variation",
                                 "Delete variation",
                                 "Add entities to current axis",
                                 "Add entities to current group",
                                 "Add axis/point",
                                 "Make used entities invisible",
                                 "Explode",
                                 "Stop",
                                 "Create work view",
                                 "Remove explode view data",
                                 "Options",
                                 "Help",
                                 "Close",
                                 "Colours",
                                 "Colour associated with current axis",
                                 "Colour current entity",
                                 "Pick...",
                                 "The explode data could only be read in part. Saving replaces them with "
                                 "what was read. Save anyway?",
                                 "Start at percent",
                                 "End at percent",
                                 "Yes",
                                 "No"};
    // Dialog texts whose German wording is the same; they must still be there.
    const char* const sameInGerman[] = {"%", "Position", "Dyn", "3D", "Name", "OK", "Abbrechen"};
    // Strings together each '%' and the character behind it, in order: "File <%s> successfully
    // created" gives "%s". A '%' at the very end has nothing behind it and ends the loop.
    const auto placeholders = [](const std::string& s) {
        std::string p;
        for (size_t i = s.find('%'); i != std::string::npos && i + 1 < s.size(); i = s.find('%', i + 1)) {
            p += s.substr(i, 2);
        }
        return p;
    };
    // The macro must expand to a string literal, because it is joined to the literal beside it at
    // compile time.
    CReadIni ini(SPLINTA_SOURCE_DIR "/samples/Splinta.ini");
    std::string value;
    ASSERT_TRUE(ini.GetString("Settings", "Language", value, ""));
    EXPECT_EQ(value, "English");
    ASSERT_TRUE(ini.GetString("English", "INFO:2D - NoGroup", value, ""));
    // The key itself contains "Group" only with a capital G, so finding the lower-case word shows
    // that a real wording came back and not the key.
    EXPECT_NE(value.find("group"), std::string::npos);
    // Keys that are no wording of their own get one in English too.
    const std::pair<const char*, const char*> englishWording[] = {
        {"Query: Delete Variation", "Delete this variation?"},
        {"Query: Remove from file", "Remove the explode data from the drawing?"},
    };
    for (const auto& [key, wording] : englishWording) {
        EXPECT_TRUE(ini.GetString("English", key, value, "")) << key;
        EXPECT_EQ(value, wording);
    }
    for (const char* text : texts) {
        EXPECT_TRUE(ini.GetString("German", text, value, "")) << text;
        // A German entry that merely repeats its key fails here, which is why words that are the
        // same in both languages have a list of their own.
        EXPECT_NE(value, text);
        // Same placeholders in the same order, since printf-style arguments are matched by
        // position: "%s" in place of "%d" would fail, and so would a dropped one.
        EXPECT_EQ(placeholders(value), placeholders(text)) << text;
    }
    for (const char* text : sameInGerman) {
        EXPECT_TRUE(ini.GetString("German", text, value, "")) << text;
        EXPECT_EQ(value, text);
    }
}

} // namespace
