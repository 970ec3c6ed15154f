// What the fuzz targets share: a host core with a small drawing in a scratch folder of its own
// (the current directory, so that working files land there), the module connected to it
// in-process, message boxes answered without a window, and a check that stops the run with a
// message when a property fails.
#pragma once

#include "host/core/Host.h"
#include "platform/framework/TestResponder.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostOps.h"
#include "support/InProcessModule.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fuzz {

// Stops the run (a finding for the fuzzer, a failure for the replay) when the property fails.
#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__);                 \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// The load-save fixed point is checked unless SPLINTA_FUZZ_NO_FIXED_POINT is set: a run that hunts
// for crashes past a known, not yet mended, fixed-point finding sets it.
inline bool FixedPointChecked()
{
    static const bool checked = std::getenv("SPLINTA_FUZZ_NO_FIXED_POINT") == nullptr;
    return checked;
}

// Element IDs the drawing's entities carry, so that reconnection finds some of what a stream names.
inline constexpr uint32_t kFirstId = 1;
inline constexpr uint32_t kIdCount = 8;

class World {
public:
    World()
    {
        // A memory file system where there is one: every save syncs its file, and millions of
        // saves on a disk would take hours.
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "splinta-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_folder = pattern;
        std::filesystem::current_path(m_folder);
        m_host = std::make_unique<ostrana::Host>(m_folder);
        m_module = std::make_unique<support::InProcessModule>(*m_host);
        support::InProcessModule::RegisterApplication();
        ostrana::Drawing& d = m_host->GetDrawing();
        for (uint32_t i = 0; i < kIdCount; ++i) {
            const uint32_t handle = i + 1 == kIdCount ? d.AddPolyline({{0, 0, 0}, {0, 10, 0}, {0, 10, 10}})
                                                      : d.AddLine({10.0 * i, 0.0}, {10.0 * i + 5.0, 0.0});
            MyAppData_t record = MakeElementIdRecord();
            record.elementId = kFirstId + i;
            SetEntityAppData(handle, &record);
        }
    }
    ~World()
    {
        m_module.reset();
        m_host.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    ostrana::Host& Host() { return *m_host; }
    const std::string& Folder() const { return m_folder; }
    fw::TestResponder& Responder() { return m_responder; }

    // One for the whole run.
    static World& Get()
    {
        static World world;
        return world;
    }

private:
    std::string m_folder;
    fw::TestResponder m_responder;
    std::unique_ptr<ostrana::Host> m_host;
    std::unique_ptr<support::InProcessModule> m_module;
};

} // namespace fuzz
