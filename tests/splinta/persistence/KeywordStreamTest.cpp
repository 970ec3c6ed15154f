/*
 * Checks the keyword stream's byte format and its error messages against literal bytes, round
 * trips, cut-off streams and a stored corpus of malformed ones. The same FileStream_t calls run
 * over two backings, a FileSlot_t of the file layer and a byte vector, and two helpers run one
 * writer lambda on either so that both can be held to the same bytes. A stream over a file buffers
 * its writes, so it is flushed before its slot is closed and the file read back. ExpectKeyword and
 * the plain Read calls report bad input by throwing CMyException, whose text is part of what is
 * tested.
 */
#include "splinta/persistence/KeywordStream.h"
#include "splinta/persistence/MyException.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the low 8 bits of each value, so table entries have to lie between 0 and 255 to mean what
// they say.
Bytes Of(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values) {
        b.push_back(static_cast<uint8_t>(v));
    }
    return b;
}

// Runs f on a stream over a file of the file layer and returns the file's bytes afterwards.
Bytes WrittenThroughFile(const std::function<void(FileStream_t&)>& f)
{
    support::TempFolder dir;
    const std::string path = dir.File("stream.bin");
    FileSlot_t* h = nullptr;
    EXPECT_TRUE(FileOpen(h, path.c_str(), 0xC1));
    FileStream_t stream(h);
    f(stream);
    // Has to come before FileClose: bytes still in the stream's buffer are not in the file yet,
    // and the read below would miss them.
    EXPECT_TRUE(FlushStream(stream));
    FileClose(h);
    const std::string s = support::TempFolder::Read(path);
    return Bytes(s.begin(), s.end());
}

// The stream writes straight into the local vector, which therefore has to outlive it; the flush
// comes before the return so that the copy handed back is complete.
Bytes WrittenToMemory(const std::function<void(FileStream_t&)>& f)
{
    Bytes memory;
    FileStream_t stream(memory);
    f(stream);
    EXPECT_TRUE(FlushStream(stream));
    return memory;
}

TEST(KeywordStream, GoldenBytes)
{
    // A string is a 4-byte mark (BE 11 0B 00), a 4-byte count of characters and two bytes per
    // character, all low byte first. "Axis" thus takes 4 + 4 + 4 * 2 = 16 bytes, and an empty
    // string is the 8-byte header alone. Integers and booleans take 4 bytes, reals 8.
    const struct {
        const char* what;
        std::function<void(FileStream_t&)> write;
        Bytes expected;
    } cases[] = {
        {"Axis", [](FileStream_t& s) { WriteStreamString(s, "Axis"); },
         Of({0xBE, 0x11, 0x0B, 0x00, 0x04, 0x00, 0x00, 0x00, 0x41, 0x00, 0x78, 0x00, 0x69, 0x00, 0x73,
             0x00})},
        {"empty string", [](FileStream_t& s) { WriteStreamString(s, ""); },
         Of({0xBE, 0x11, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"byte E9", [](FileStream_t& s) { WriteStreamString(s, "\xE9"); },
         Of({0xBE, 0x11, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE9, 0x00})},
        {"integer -2", [](FileStream_t& s) { WriteStreamInt(s, -2); }, Of({0xFE, 0xFF, 0xFF, 0xFF})},
        {"booleans", [](FileStream_t& s) { WriteStreamBool(s, true), WriteStreamBool(s, false); },
         Of({1, 0, 0, 0, 0, 0, 0, 0})},
        {"real 1.5", [](FileStream_t& s) { WriteStreamReal(s, 1.5); }, Of({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrittenThroughFile(c.write), c.expected) << c.what;
        EXPECT_EQ(WrittenToMemory(c.write), c.expected) << c.what;
    }
}

TEST(KeywordStream, ItemsRoundTrip)
{
    // ASCII, the Latin-1 range and the bytes 0x80-0x9F (euro sign, German quotes) round-trip.
    const std::string text = "Caf\xE9 \xA0\xC4\xFF \x80 \x84zu\x93 \x81\x9F";
    Bytes memory = WrittenToMemory([&](FileStream_t& s) {
        WriteStreamString(s, "");
        WriteStreamString(s, text);
        WriteStreamInt(s, -123456789);
        WriteStreamBool(s, true);
        WriteStreamReal(s, -0.1);
    });
    memory.insert(memory.end(), {7, 0, 0, 0}); // any nonzero integer reads as true
    FileStream_t s(memory);
    // Starts with other text so that the check below proves the call clears its output rather than
    // leaving it alone.
    std::string empty = "stale";
    EXPECT_TRUE(TryReadStreamString(s, empty));
    EXPECT_EQ(empty, "");
    EXPECT_EQ(ReadStreamString(s), text);
    EXPECT_EQ(ReadStreamInt(s), -123456789);
    EXPECT_TRUE(ReadStreamBool(s));
    // Exact comparison is right here: the 8 bytes of the double are stored unchanged, so nothing
    // is rounded even for -0.1.
    EXPECT_EQ(ReadStreamReal(s), -0.1);
    EXPECT_TRUE(ReadStreamBool(s));
}

// The count is signed. Read as unsigned, -1 would ask for over four billion characters; instead
// the reader takes no character bytes, and the 77 behind the header proves that it stopped there.
TEST(KeywordStream, ACountOfZeroOrBelowReadsAsAnEmptyStringAndNothingMore)
{
    for (int32_t count : {0, -1, -2, INT32_MIN}) {
        SCOPED_TRACE(count);
        Bytes memory = WrittenToMemory([&](FileStream_t& s) {
            WriteStreamInt(s, StringRecordMark);
            WriteStreamInt(s, count);
            WriteStreamInt(s, 77); // the next item follows the 8-byte header at once
        });
        FileStream_t s(memory);
        std::string text = "stale";
        EXPECT_TRUE(TryReadStreamString(s, text));
        EXPECT_EQ(text, "");
        EXPECT_EQ(ReadStreamInt(s), 77);
    }
}

TEST(KeywordStream, UnitsWithoutAnAnsiCharacterBecomeQuestionMarks)
{
    // Mark, count 3, then the units 0x0416, 0x20AC and 0x0041. The first is a Cyrillic letter and
    // becomes '?', the second is the euro sign and becomes the byte 0x80, the third is 'A'.
    Bytes memory = Of({0xBE, 0x11, 0x0B, 0x00, 3, 0, 0, 0, 0x16, 0x04, 0xAC, 0x20, 0x41, 0x00});
    FileStream_t s(memory);
    // The literal is split because a hex escape takes every hex digit that follows: "\x80A" would
    // be read as one escape.
    EXPECT_EQ(ReadStreamString(s), "?\x80"
                                   "A");
}

TEST(KeywordStream, ExpectKeywordIgnoresCaseAndNamesTheKeyword)
{
    Bytes memory = WrittenToMemory([](FileStream_t& s) {
        WriteStreamString(s, "ENTITIES");
        WriteStreamString(s, "entities");
        WriteStreamString(s, "Entity");
    });
    FileStream_t s(memory);
    EXPECT_NO_THROW(ExpectKeyword(s, "Entities"));
    EXPECT_NO_THROW(ExpectKeyword(s, "Entities"));
    try {
        // The string read here is "Entity". The message names the keyword that was wanted, not the
        // one that was found.
        ExpectKeyword(s, "Axis");
        FAIL() << "no exception";
    } catch (const CMyException& e) {
        EXPECT_EQ(e.Message(), "Keyword <Axis> expected");
    }
}

TEST(KeywordStream, TryReadOnAnIntegerLeavesThePosition)
{
    support::TempFolder dir;
    const std::string path = dir.File("int.bin");
    FileSlot_t* h = nullptr;
    ASSERT_TRUE(FileOpen(h, path.c_str(), 0xC1));
    FileStream_t w(h);
    WriteStreamInt(w, 42);
    WriteStreamString(w, "after");
    ASSERT_TRUE(FlushStream(w));
    FileClose(h);

    ASSERT_TRUE(FileOpen(h, path.c_str(), 0x80));
    FileStream_t s(h);
    std::string text = "stale";
    EXPECT_FALSE(TryReadStreamString(s, text));
    EXPECT_EQ(text, "");
    // The failed try has looked at the 42 and found no string mark. The file position itself is
    // back at 0, so the caller can read the same bytes as another type.
    EXPECT_EQ(FileTell(h), 0);
    EXPECT_EQ(ReadStreamInt(s), 42);
    EXPECT_EQ(ReadStreamString(s), "after");
    EXPECT_THROW(ReadStreamString(s), CMyException); // at the end
    FileClose(h);
}

// Every cut of a short valid stream raises the message of the item it cuts, through the file layer
// and in memory (where a read past the end would be caught by the address sanitizer).
TEST(KeywordStream, EveryTruncationRaises)
{
    // One item of the valid stream: its kind letter and the offset just behind its last byte. An
    // item starts where the one before it ends.
    struct Item {
        char kind;
        size_t end;
    };
    std::vector<Item> items;
    const Bytes full = WrittenToMemory([&](FileStream_t& s) {
        // Called right after each write, so StreamTell gives the end of that item. The five ends
        // come to 16, 20, 28, 42 and 46.
        const auto mark = [&](char kind) { items.push_back({kind, static_cast<size_t>(StreamTell(s))}); };
        WriteStreamString(s, "Axis"), mark('K');
        WriteStreamInt(s, 3), mark('I');
        WriteStreamReal(s, 2.5), mark('R');
        WriteStreamString(s, "\xE9t\xE9"), mark('S');
        WriteStreamBool(s, true), mark('B');
    });
    const auto readAll = [](FileStream_t& s) {
        ExpectKeyword(s, "Axis");
        ReadStreamInt(s);
        ReadStreamReal(s);
        ReadStreamString(s);
        ReadStreamBool(s);
    };
    {
        // Proves first that the uncut stream reads without an exception, so that the ones raised
        // below come from the cut alone.
        Bytes whole = full;
        FileStream_t s(whole);
        ASSERT_NO_THROW(readAll(s));
    }
    support::TempFolder dir;
    for (size_t length = 0; length < full.size(); ++length) {
        size_t start = 0;
        char kind = 0;
        // Finds the first item that is not wholly inside the cut. Since length stays below the
        // last end, the loop always sets a kind. Length 30 passes the ends 16, 20 and 28 and stops
        // at the string, with start 28.
        for (const Item& item : items) {
            if (length < item.end) {
                kind = item.kind;
                break;
            }
            start = item.end;
        }
        // A keyword cut inside its 4-byte mark is a missing keyword: length 3 gives "Keyword
        // <Axis> expected". With the mark complete, as at length 10, it is a broken string like
        // any other. Numbers and booleans share the last message.
        const std::string expected = kind == 'K' && length - start < 4 ? "Keyword <Axis> expected"
                                     : kind == 'K' || kind == 'S'      ? "String expected reading file"
                                                                       : "Unexpected end of explode data";

        Bytes cut(full.begin(), full.begin() + static_cast<long>(length)); // exact capacity
        FileStream_t memory(cut);
        try {
            readAll(memory);
            ADD_FAILURE() << "memory, length " << length << ": no exception";
        } catch (const CMyException& e) {
            EXPECT_EQ(e.Message(), expected) << "memory, length " << length;
        }
        // A read that fails must not move the position beyond the bytes there are.
        EXPECT_LE(static_cast<size_t>(memory.m_memoryPosition), length);

        const std::string path = dir.Write("cut.bin", std::string(cut.begin(), cut.end()));
        FileSlot_t* h = nullptr;
        ASSERT_TRUE(FileOpen(h, path.c_str(), 0x80));
        FileStream_t file(h);
        try {
            readAll(file);
            ADD_FAILURE() << "file, length " << length << ": no exception";
        } catch (const CMyException& e) {
            EXPECT_EQ(e.Message(), expected) << "file, length " << length;
        }
        FileClose(h);
    }
}

// Malformed streams found once stay in the corpus and are read again on every run.
TEST(KeywordStream, MalformedCorpusRaisesItsMessage)
{
    std::ifstream manifest(SPLINTA_TEST_DATA "/stream/manifest.txt");
    ASSERT_TRUE(manifest.good());
    std::string line;
    int replayed = 0;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // A line holds a file name, a recipe without blanks and then the message. Skipping the
        // blanks first lets getline take the rest of the line, so the message may contain spaces.
        std::istringstream fields(line);
        std::string name;
        std::string recipe;
        fields >> name >> recipe;
        std::string message;
        std::getline(fields >> std::ws, message);

        const std::string path = SPLINTA_TEST_DATA "/stream/" + name;
        FileSlot_t* h = nullptr;
        ASSERT_TRUE(FileOpen(h, path.c_str(), 0x80)) << name;
        FileStream_t s(h);
        try {
            std::istringstream steps(recipe);
            std::string step;
            while (std::getline(steps, step, ',')) {
                switch (step[0]) {
                case 'K':
                    // The keyword starts at the third character, behind the kind letter and one
                    // separator.
                    ExpectKeyword(s, step.substr(2));
                    break;
                case 'S':
                    ReadStreamString(s);
                    break;
                case 'I':
                    ReadStreamInt(s);
                    break;
                case 'R':
                    ReadStreamReal(s);
                    break;
                case 'B':
                    ReadStreamBool(s);
                    break;
                default:
                    ADD_FAILURE() << name << ": unknown step " << step;
                }
            }
            ADD_FAILURE() << name << ": no exception";
        } catch (const CMyException& e) {
            EXPECT_EQ(e.Message(), message) << name;
        }
        EXPECT_LE(FileTell(h), FileLength(h)) << name;
        FileClose(h);
        ++replayed;
    }
    // Without a lower bound, a manifest holding only comments would let the test pass with nothing
    // read.
    EXPECT_GE(replayed, 10);
}

// A full disk: writes are counted short and the save can tell that it failed.
TEST(KeywordStream, ShortWritesAreCounted)
{
    FileSlot_t* h = nullptr;
    // On Linux every write to this device fails for lack of space, while opening it succeeds.
    ASSERT_TRUE(FileOpen(h, "/dev/full", 0x02));
    FileStream_t s(h);
    WriteStreamString(s, "Axis");
    EXPECT_EQ(s.m_shortWrites, 0u); // still in the buffer
    // 800 more bytes are enough to push the buffer out, so the failure is counted before any
    // explicit flush.
    for (int i = 0; i < 100; ++i) {
        WriteStreamReal(s, i);
    }
    EXPECT_GT(s.m_shortWrites, 0u);
    EXPECT_FALSE(FlushStream(s));
    FileClose(h);

    ASSERT_TRUE(FileOpen(h, "/dev/full", 0x02));
    FileStream_t small(h);
    WriteStreamInt(small, 1); // fits the buffer; only the final write-out fails
    EXPECT_FALSE(FlushStream(small));
    FileClose(h);
}

} // namespace
