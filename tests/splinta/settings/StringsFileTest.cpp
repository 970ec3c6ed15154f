#include "splinta/settings/StringsFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringsFile, LongLinesComeInPiecesAndPositionsReturn)
{
    support::TempFolder dir;
    const std::string path = dir.Write("lines.txt", "0123456789\nshort\n");
    CStringsFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    char buffer[8];
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "0123456"); // size - 1 characters, no newline
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "789\n");
    const int32_t boundary = file.Tell();
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "short\n");
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), nullptr);
    ASSERT_TRUE(file.Seek(boundary));
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "short\n");
    file.Rewind();
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "0123456");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

// Text mode: CR LF reads as LF, also when a piece ends between the two; a lone CR stays.
// CR LF and a lone CR (old Macintosh files, mixed files) end a line as LF does, and read as LF.
TEST(StringsFile, CrLfAndLoneCrLineEndsReadAsNewlines)
{
    const struct {
        const char* bytes;
        uint16_t size;
        const char* pieces; // separated by '|'
    } cases[] = {
        {"ab\r\ncd\r\n", 8, "ab\n|cd\n|"},
        {"ab\r\nx", 4, "ab\n|x|"},    // the piece ends on the CR
        {"abc\r\nd", 4, "abc|\n|d|"}, // the piece ends before the CR
        {"a\rb\n\r", 8, "a\n|b\n|\n|"},
        {"one\rtwo\rthree", 8, "one\n|two\n|three|"},
        {"a\r\nb\rc\n\rd", 8, "a\n|b\n|c\n|\n|d|"},
        {"abc\r", 4, "abc|\n|"}, // the piece ends before a lone CR at the end
    };
    support::TempFolder dir;
    for (const auto& c : cases) {
        CStringsFile file;
        ASSERT_TRUE(file.Open(dir.Write("crlf.txt", c.bytes).c_str()));
        std::string pieces;
        char buffer[8];
        while (file.ReadLine(buffer, c.size) != nullptr) {
            pieces += std::string(buffer) + "|";
        }
        EXPECT_EQ(pieces, c.pieces) << c.bytes;
    }
}

TEST(StringsFile, MissingFileStaysClosed)
{
    support::TempFolder dir;
    CStringsFile file;
    EXPECT_FALSE(file.Open(dir.File("none.txt").c_str()));
    EXPECT_FALSE(file.IsOpen());
    char buffer[4];
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), nullptr);
}

// A UTF-8 file cut into pieces inside a character must not lose or garble it.
TEST(StringsFile, Utf8PieceNeverSplitsACharacter)
{
    support::TempFolder dir;
    const std::string path = dir.Write("utf8.txt", "ab\xC3\xA9\xE2\x82\xAC\n");
    CStringsFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    EXPECT_TRUE(file.IsUtf8());
    std::string joined;
    char buffer[4];
    while (file.ReadLine(buffer, sizeof buffer) != nullptr) {
        joined += buffer;
    }
    EXPECT_EQ(joined, "ab\xE9\x80\n");
}

} // namespace

namespace {

TEST(StringsFile, OemConversionGivesWindows1252)
{
    support::TempFolder dir;
    const std::string path = dir.Write("oem.txt", "Gr\x81\xE1 \xC4\n");
    CStringsFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    file.m_oemConversion = true;
    char buffer[16];
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "Gr\xFC\xDF ?\n"); // the box-drawing line has no Windows-1252 character
}

} // namespace
