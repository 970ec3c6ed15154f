#pragma once
// The storage tests run against the real host core in a scratch folder that is the current
// directory (the host's working files and the module's local files land there), with the module
// connected in-process and message boxes answered by a responder.

#include "host/core/Host.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/KeywordStream.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/ModuleName.h"
#include "splinta/settings/AppSettings.h"
#include "support/DrawingEntities.h"
#include "support/InProcessModule.h"
#include "support/TempFolder.h"
#include "support/TranslatedTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace storagetest {

using support::ScratchFolder;
using support::TranslatedTexts;

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    return support::TempFolder::ReadBytes(path);
}

inline std::vector<uint8_t> Fixture(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(SPLINTA_TEST_DATA) / "explode" / name;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return ReadFileBytes(path);
}

inline std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::ostringstream out;
    out << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << at;
    return out.str();
}

// Two streams compared byte for byte, reported by where they part.
inline ::testing::AssertionResult SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << FirstDifference(a, b);
}

inline std::vector<uint8_t> Written(const CSetOfVariants& variants)
{
    std::vector<uint8_t> bytes;
    FileStream_t stream(bytes);
    variants.Write(stream);
    return bytes;
}

class StorageTest : public ::testing::Test {
protected:
    StorageTest() { support::InProcessModule::RegisterApplication(); }

    ostrana::Drawing& Drawing() { return m_host.GetDrawing(); }

    // A drawing line carrying exactly this element ID.
    uint32_t AddLineWithId(uint32_t id, double x = 0.0)
    {
        const uint32_t handle = Drawing().AddLine({x, 0.0}, {x + 10.0, 0.0});
        SetId(handle, id);
        return handle;
    }
    static void SetId(uint32_t handle, uint32_t id) { support::SetElementIdOf(handle, id); }
    static uint32_t IdOf(uint32_t handle) { return support::ElementIdOf(handle); }

    // Reads a stream into a fresh set of variations; the messages shown are in Messages().
    bool ReadInto(CSetOfVariants& variants, std::vector<uint8_t> bytes)
    {
        variants.ResetVariations();
        FileStream_t stream(bytes);
        return variants.Read(stream);
    }
    const std::vector<fw::TestResponder::Message>& Messages() const { return m_responder.Messages(); }

    ScratchFolder m_folder{"splinta-storage"};
    ostrana::Host m_host{m_folder.Path().string()};
    support::InProcessModule m_module{m_host};
    fw::TestResponder m_responder;
};

} // namespace storagetest
