// Settings files the module must survive: lines beyond the read limits, keys and values cut by
// them, CR-only and mixed line ends, no newline at the end, bytes that are not UTF-8, files too
// large to read; and lookups that go on from where the indexed lookup before them stopped.

#include "splinta/settings/AppSettings.h"
#include "splinta/settings/ReadIni.h"
#include "splinta/settings/StringsFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct Case {
    const char* name;
    std::string file;
    const char* key;
    std::string expected; // the translation, or the key itself when none is found
};

std::string Settings(const std::string& germanSection)
{
    return "[Settings]\nLanguage=German\n[German]\n" + germanSection;
}

} // namespace

TEST(HostileSettings, LongLinesLineEndsAndEncodingsReadAsTheRulesSay)
{
    const std::string pad1023(1023, ' ');
    const std::string pad8095(8095, ' ');
    const Case cases[] = {
        // A line longer than a lookup's 8095 characters is read in pieces; each piece is a line.
        {"key line of 9000 characters, value at the end",
         Settings(std::string(8000, ' ') + "\"Delete row\"" + std::string(980, ' ') + "=\"Zeile\"\n"),
         "Delete row", "Delete row"},
        {"the tail of a long line is a line of its own", Settings(pad8095 + "\"Delete row\"=\"Zeile\"\n"),
         "Delete row", "Zeile"},
        {"a key across the limit is not found",
         Settings(std::string(8090, ' ') + "\"Delete row\"=\"Zeile\"\n"), "Delete row", "Delete row"},
        {"a value across the limit is cut at it",
         Settings("\"Delete row\"=" + std::string(8080, 'x') + "yyyyyyyyyyyy\n"), "Delete row",
         std::string(8080, 'x') + "yy"},
        // Section headers are read in lines of 1023 characters: a header after that much padding
        // is the tail piece, a line of its own.
        {"a header beyond the short limit",
         "[Settings]\nLanguage=German\n" + pad1023 + "[German]\n\"Delete row\"=\"Zeile\"\n", "Delete row",
         "Zeile"},
        {"CR-only line ends", "[Settings]\rLanguage=German\r[German]\r\"Delete row\"=\"Zeile\"\r",
         "Delete row", "Zeile"},
        {"mixed line ends",
         "[Settings]\r\nLanguage=German\n[German]\r\"Add row\"=\"Zeile zuf\xFCgen\"\r\n\"Delete "
         "row\"=\"Zeile\"",
         "Delete row", "Zeile"},
        {"no newline at the end", Settings("\"Delete row\"=\"Zeile\""), "Delete row", "Zeile"},
        {"Windows-1252, not UTF-8", Settings("\"Delete row\"=\"Zeile l\xF6schen\"\n"), "Delete row",
         "Zeile l\xF6schen"},
        {"broken UTF-8 reads as Windows-1252", Settings("\"Delete row\"=\"\xC3\xB6\xC3\"\n"), "Delete row",
         "\xC3\xB6\xC3"},
        {"valid UTF-8 reads as Windows-1252", Settings("\"Delete row\"=\"l\xC3\xB6schen\"\n"), "Delete row",
         "l\xF6schen"},
        {"NUL bytes in a line",
         Settings(std::string("\"Add\0row\"=\"x\"\n", 14) + "\"Delete row\"=\"Zeile\"\n"), "Delete row",
         "Zeile"},
    };
    support::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAppSettings settings(dir.Write("Splinta.ini", c.file));
        EXPECT_EQ(settings.TranslateText(c.key), c.expected);
        EXPECT_EQ(settings.TakeProblem(), "");
    }
}

// A file above the limit is not read: the module runs in English and says why, once.
TEST(HostileSettings, AFileAboveTheSizeLimitIsRefusedWithAMessage)
{
    support::TempFolder dir;
    const std::string path = dir.Write("Splinta.ini", Settings("\"Delete row\"=\"Zeile\"\n"));
    std::filesystem::resize_file(path, 100u << 20); // 100 MB: the rest reads as NUL bytes
    CAppSettings settings(path);
    EXPECT_EQ(settings.Language(), "English");
    EXPECT_EQ(settings.TranslateText("Delete row"), "Delete row");
    const std::string problem = settings.TakeProblem();
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_NE(problem.find("16 MB"), std::string::npos) << problem;
    EXPECT_EQ(settings.TakeProblem(), "") << "told once";

    std::filesystem::resize_file(path, CStringsFile::kMaxFileSize); // at the limit it is read
    CAppSettings atLimit(path);
    EXPECT_EQ(atLimit.Language(), "German");
    EXPECT_EQ(atLimit.TranslateText("Delete row"), "Zeile");
    EXPECT_EQ(atLimit.TakeProblem(), "");
}

// Lookups that go on from where the last one stopped see the file as a line-by-line reader would,
// also after a lookup the index answered.
TEST(HostileSettings, LookupsGoOnFromWhereTheIndexedLookupStopped)
{
    support::TempFolder dir;
    CReadIni ini(
        dir.Write("t.ini", "[A]\nk1=a1\nk2=a2\n' k3=comment\nk3=a3\n[B]\nk1=b1\nk4=b4\n[a]\nk1=second A\n")
            .c_str());
    const struct {
        const char* section;
        const char* key;
        bool fromStart;
        const char* value; // "-" for not found
    } steps[] = {
        {"a", "K2", true, "a2"},  // the index: case folded
        {"A", "k3", false, "a3"}, // goes on after k2's line
        {"A", "k1", false, "-"},  // k1 stands before: not found, and the search stops at [B]
        {"A", "k1", false, "b1"}, // ... so the next one reads [B]'s lines
        {"A", "k9", true, "-"},   // missing: stops after [B]'s header
        {"A", "k4", false, "b4"}, // and goes on in [B]
        {"B", "k1", true, "b1"},  // only the first [A]-like header counts; [a] again is not searched
        {"Z", "k1", true, "-"},   // a missing section reads to the end
        {nullptr, "k1", false, "-"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.section ? s.section : "(none)") + " " + s.key);
        std::string value;
        const bool found = ini.GetString(s.section, s.key, value, "-", s.fromStart);
        EXPECT_EQ(value, s.value);
        EXPECT_EQ(found, std::string(s.value) != "-");
    }
}
