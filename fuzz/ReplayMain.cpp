// Runs a fuzz target over files without the fuzzing engine: every file named, and every file in
// every folder named, is handed to LLVMFuzzerTestOneInput once, in name order. With --sweep first,
// each file is also handed over cut at every length and with every single bit flipped. A property
// that fails or a crash ends the program; otherwise it reports how many inputs ran.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional, as with the engine: run once before the first input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// A copy of exactly the input's size, so that a read past its end is caught as the engine does.
void Run(const std::vector<uint8_t>& bytes, size_t size)
{
    std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

} // namespace

int main(int argc, char** argv)
{
    bool sweep = false;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--sweep") {
        sweep = true;
        first = 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = first; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    inputs.push_back(std::filesystem::absolute(entry.path()));
        } else if (std::filesystem::is_regular_file(p)) {
            inputs.push_back(std::filesystem::absolute(p));
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t runs = 0;
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s\n", path.c_str());
        Run(bytes, bytes.size());
        ++runs;
        if (!sweep)
            continue;
        for (size_t cut = 0; cut < bytes.size(); ++cut, ++runs)
            Run(bytes, cut);
        for (size_t bit = 0; bit < bytes.size() * 8; ++bit, ++runs) {
            bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            Run(bytes, bytes.size());
            bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        }
    }
    std::printf("%zu files, %zu inputs run\n", inputs.size(), runs);
    return inputs.empty() ? 1 : 0;
}
