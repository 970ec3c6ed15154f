// The keyword stream: the input is read as a sequence of items, the kind of each chosen by the
// stream itself (a string record where one stands, else an integer or a real by turns), until it
// ends or raises. Every string read is written again and must read back the same.

#include "splinta/persistence/KeywordStream.h"
#include "splinta/persistence/MyException.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    FileStream_t stream(bytes);
    try {
        for (int item = 0; item < 100000; ++item) {
            const int32_t before = StreamTell(stream);
            std::string text;
            if (TryReadStreamString(stream, text)) {
                std::vector<uint8_t> again;
                FileStream_t out(again);
                WriteStreamString(out, text);
                FileStream_t in(again);
                std::string back;
                FUZZ_CHECK(TryReadStreamString(in, back) && back == text,
                           "a string read writes and reads back");
                continue;
            }
            FUZZ_CHECK(StreamTell(stream) == before, "a failed string read leaves the position");
            if (item % 2 == 0)
                ReadStreamInt(stream);
            else
                ReadStreamReal(stream);
            FUZZ_CHECK(StreamTell(stream) <= static_cast<int32_t>(size), "never past the data");
        }
    } catch (const CMyException&) {
        // a damaged stream: the reader's one way to say so
    }
    FUZZ_CHECK(StreamTell(stream) <= static_cast<int32_t>(size), "never past the data");
    return 0;
}
