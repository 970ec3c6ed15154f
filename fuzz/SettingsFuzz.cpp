// The settings reader: the input is the whole settings file. The language is read from it and
// texts are translated as the module does; the reader's other lookups and its section walk run
// over it too. Nothing may crash, hang or read past the file.

#include "splinta/settings/AppSettings.h"
#include "splinta/settings/ReadIni.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& world = fuzz::World::Get();
    world.Responder().ClearRecords();
    const std::string path = world.Folder() + "/Splinta.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

    CAppSettings settings(path);
    for (const char* text : {"Delete row", "Parallel with %d", "X-Axis", "Language"}) {
        const std::string translated = settings.TranslateText(text);
        FUZZ_CHECK(translated.size() <= size || translated == text, "a translation comes from the file");
    }
    CReadIni& ini = settings.Ini();
    std::string value;
    ini.GetRestOfLine("Settings", "Language", value, "");
    ini.GetColour(settings.Language().c_str(), "Colour", 0);
    ini.GetReal(nullptr, "Real", 0.0);
    ini.GetAngle(nullptr, "Angle", 0.0);
    int number = 0;
    char character = 0;
    ini.GetIntAndChar(nullptr, "Pair", number, character);
    std::string name;
    for (int i = 0; i < 64 && ini.NextSectionName(name); ++i) {
    }
    if (ini.FindSection(settings.Language().c_str())) {
        std::string key;
        for (int i = 0; i < 256 && ini.NextSectionEntry(key, value); ++i) {
        }
    }
    return 0;
}
