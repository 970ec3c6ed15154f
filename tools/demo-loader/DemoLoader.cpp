// Loads the module the way a host does (dlopen, then the one export), hands it a gate that prints
// every operation it is asked for, and shows what each entry code answers. The desktop host that
// serves the drawing comes later; this only shows the module alive at its boundary.
#include <QApplication>
#include <clocale>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using EntryFn = int32_t (*)(int32_t, uint32_t*);

constexpr uint32_t DemoContext = 0xD3110001;
constexpr uint32_t DemoAppId = 0x0001002A; // low 16 bits: the module's application id

const char* OperationName(uint32_t code)
{
    switch (code) {
    case 0x0A:
        return "RefreshDisplay";
    case 0x3D:
        return "RegisterCommandName";
    case 0x94:
        return "GetMaxEntityDataSize";
    case 0xA2:
        return "RegisterAppId";
    case 0xA4:
        return "GetEntityAppData";
    case 0x16:
        return "EnumerateEntities";
    default:
        return "operation";
    }
}

uint32_t Word(const void* block, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const char*>(block) + offset, sizeof value);
    return value;
}

uint32_t PrintingGate(void* block, uint32_t context, uint32_t code)
{
    uint32_t answer = 0;
    std::printf("    gate: %s (0x%X), context 0x%08X", OperationName(code), code, context);
    if (code == 0x3D || code == 0xA2) {
        const auto* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(Word(block, 0)));
        std::printf(", name \"%s\"", name);
    }
    if (code == 0xA2)
        answer = DemoAppId;
    std::printf(" -> 0x%X\n", answer);
    return answer;
}

int32_t Call(EntryFn entry, const char* what, int32_t code, uint32_t word0 = 0, uint32_t word1 = 0)
{
    uint32_t words[2] = {word0, word1};
    std::printf("code %d (%s)\n", code, what);
    int32_t result = entry(code, words);
    std::printf("  answered %d\n", result);
    if (code == 3)
        std::printf("  context given back in word 1: 0x%08X\n", words[1]);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path/to/Splinta.so\n", argv[0]);
        return 2;
    }
    // A host makes its application object before it loads a module: the module's dialog needs it.
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<EntryFn>(dlsym(module, "Ostrana_Entry"));
    if (entry == nullptr) {
        std::fprintf(stderr, "%s has no Ostrana_Entry: %s\n", argv[1], dlerror());
        dlclose(module);
        return 1;
    }
    std::printf("Loaded %s; Ostrana_Entry found.\n", argv[1]);

    Call(entry, "query", 2);
    Call(entry, "query", 8);
    Call(entry, "hand over the gate", 3, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&PrintingGate)),
         DemoContext);
    Call(entry, "run the command", 4);
    Call(entry, "notification 5: close", 5, 5, 0);
    Call(entry, "free the module buffer", 7);

    // The module stays loaded: windows it released may still be waiting for deletion.
    std::printf("\nThe module answered every entry code. This loader has no drawing: to use the module, "
                "run the desktop host (scripts/demo).\n");
    return 0;
}
