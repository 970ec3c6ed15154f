#pragma once
// The storage tests run against the real host core in a scratch folder that is the current
// directory (the host's working files and the module's local files land there), with the module
// connected in-process and message boxes answered by a responder.

#include "host/core/Host.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/AppSettings.h"
#include "splinta/persistence/KeywordStream.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/ModuleName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace storagetest {

// A fresh folder that is the current directory while it lives.
class ScratchFolder {
public:
    ScratchFolder() : m_previous(std::filesystem::current_path())
    {
        char pattern[] = "/tmp/splinta-storage-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = made != nullptr ? made : "/tmp";
        std::filesystem::current_path(m_path);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Fixture(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(SPLINTA_TEST_DATA) / "explode" / name;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return ReadFileBytes(path);
}

// While it lives, Translate answers from a German settings file of these "key" = "value" lines
// (Windows-1252), written into the current directory.
class GermanTexts {
public:
    explicit GermanTexts(const std::vector<std::pair<std::string, std::string>>& texts)
    {
        std::ofstream out("Splinta.ini", std::ios::binary);
        out << "[Settings]\nLanguage=German\n[German]\n";
        for (const auto& [key, value] : texts)
            out << '"' << key << "\" = \"" << value << "\"\n";
        out.close();
        m_settings = std::make_unique<CAppSettings>("Splinta.ini");
        SetAppSettings(m_settings.get());
    }
    ~GermanTexts() { SetAppSettings(nullptr); }
    GermanTexts(const GermanTexts&) = delete;
    GermanTexts& operator=(const GermanTexts&) = delete;

private:
    std::unique_ptr<CAppSettings> m_settings;
};

inline std::vector<uint8_t> Written(const CSetOfVariants& variants)
{
    std::vector<uint8_t> bytes;
    FileStream_t stream(bytes);
    variants.Write(stream);
    return bytes;
}

class StorageTest : public ::testing::Test {
protected:
    StorageTest()
    {
        m_host.ConnectEntry(&SplintaEntry);
        // What a command start registers, without opening the dialog.
        AppDataId = static_cast<uint16_t>(RegisterAppId(ModuleName) & 0xFFFFu);
    }

    ostrana::Drawing& Drawing() { return m_host.GetDrawing(); }

    // A drawing line carrying exactly this element ID.
    uint32_t AddLineWithId(uint32_t id, double x = 0.0)
    {
        const uint32_t handle = Drawing().AddLine({x, 0.0}, {x + 10.0, 0.0});
        SetId(handle, id);
        return handle;
    }
    void SetId(uint32_t handle, uint32_t id)
    {
        MyAppData_t record = MakeElementIdRecord();
        record.elementId = id;
        SetEntityAppData(handle, &record);
    }
    // The element ID the drawing entity carries, 0 for none.
    uint32_t IdOf(uint32_t handle)
    {
        MyAppData_t record = MakeElementIdRecord();
        return GetEntityAppData(handle, AppDataId, &record, 8) != 0 ? record.elementId : 0;
    }

    // Reads a stream into a fresh set of variations; the messages shown are in Messages().
    bool ReadInto(CSetOfVariants& variants, std::vector<uint8_t> bytes)
    {
        variants.ResetVariations();
        FileStream_t stream(bytes);
        return variants.Read(stream);
    }
    const std::vector<fw::TestResponder::Message>& Messages() const { return m_responder.Messages(); }

    ScratchFolder m_folder;
    ostrana::Host m_host{m_folder.Path().string()};
    fw::TestResponder m_responder;
};

} // namespace storagetest
