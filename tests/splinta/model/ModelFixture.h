#pragma once
// The model's tests run against the real host core: a drawing built in code, the module connected
// in-process through its entry, selections answered by a script, message boxes by a responder.

#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/ExplodingEntity.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include "splinta/persistence/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

// While it lives, Translate answers from a settings file of one language with these texts.
class TranslatedTexts {
public:
    explicit TranslatedTexts(std::initializer_list<std::pair<const char*, const char*>> texts)
        : m_path(std::filesystem::temp_directory_path() /
                 ("model-texts-" + std::to_string(getpid()) + ".ini")),
          m_previous(GetAppSettings())
    {
        std::ofstream out(m_path, std::ios::binary);
        out << "[Settings]\nLanguage=German\n[German]\n";
        for (const auto& [key, value] : texts)
            out << '"' << key << "\" = \"" << value << "\"\n";
        out.close();
        m_settings = std::make_unique<CAppSettings>(m_path.string());
        SetAppSettings(m_settings.get());
    }
    ~TranslatedTexts()
    {
        SetAppSettings(m_previous);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    TranslatedTexts(const TranslatedTexts&) = delete;
    TranslatedTexts& operator=(const TranslatedTexts&) = delete;

private:
    std::filesystem::path m_path;
    CAppSettings* m_previous;
    std::unique_ptr<CAppSettings> m_settings;
};

class ModelTest : public ::testing::Test {
protected:
    ModelTest()
    {
        m_host.SetInteraction(&m_script);
        m_connection = &m_host.ConnectEntry(&SplintaEntry);
        m_connection->RunCommand(); // registers the module's application id
    }

    ostrana::Drawing& Drawing() { return m_host.GetDrawing(); }

    uint32_t AddLine(double x = 0.0) { return Drawing().AddLine({x, 0.0}, {x + 10.0, 0.0}); }
    uint32_t AddBox(double x = 0.0)
    {
        return Drawing().AddBody(ostrana::MakeBox(10, 20, 30), ostrana::Mat4::Translation({x, 0.0, 0.0}));
    }
    uint32_t AddPath() { return Drawing().AddPolyline({{0, 0, 0}, {0, 10, 0}, {0, 10, 10}}); }

    _entity Record(uint32_t handle)
    {
        _entity record{};
        EXPECT_NE(ReadEntity(handle, &record, nullptr, 0, nullptr), 0) << "no entity " << handle;
        return record;
    }

    // Gives the drawing entity exactly this element ID.
    void SetId(uint32_t handle, int32_t id)
    {
        MyAppData_t record = MakeElementIdRecord();
        record.elementId = static_cast<uint32_t>(id);
        SetEntityAppData(handle, &record);
    }

    // An exploding entity for the drawing entity, the way adding it to an axis makes one.
    CExplodingEntity EntityFor(uint32_t handle)
    {
        CExplodingEntity entity;
        EXPECT_TRUE(entity.InitFromRecord(Record(handle)));
        entity.m_handle = handle;
        return entity;
    }

    // An exploding entity as the reader leaves it: element ID only, not yet in the drawing.
    static CExplodingEntity StoredEntity(int32_t id, double percentage = 50.0)
    {
        CExplodingEntity entity;
        entity.SetElementId(id);
        entity.m_percentage = percentage;
        return entity;
    }

    ostrana::Host m_host;
    ostrana::ScriptedInteraction m_script;
    ostrana::ModuleConnection* m_connection = nullptr;
    fw::TestResponder m_responder;
};
