#pragma once
// The model's tests run against the real host core: a drawing built in code, the module connected
// in-process through its entry, selections answered by a script, message boxes by a responder; on a
// host of each placement convention.

#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/ExplodingEntity.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "support/DrawingEntities.h"
#include "support/InProcessModule.h"
#include "support/PlacementConventions.h"
#include "support/TranslatedTexts.h"

#include <gtest/gtest.h>

#include <cstdint>

using support::TranslatedTexts;

class ModelTest : public ::testing::TestWithParam<ostrana::PlacementConvention> {
protected:
    ModelTest()
    {
        m_host.SetPlacementConvention(GetParam());
        m_host.SetInteraction(&m_script);
        m_connection->RunCommand(); // registers the module's application id
    }

    ostrana::Drawing& Drawing() { return m_host.GetDrawing(); }

    uint32_t AddLine(double x = 0.0) { return Drawing().AddLine({x, 0.0}, {x + 10.0, 0.0}); }
    uint32_t AddBox(double x = 0.0)
    {
        return Drawing().AddBody(ostrana::MakeBox(10, 20, 30), ostrana::Mat4::Translation({x, 0.0, 0.0}));
    }
    uint32_t AddPath() { return Drawing().AddPolyline({{0, 0, 0}, {0, 10, 0}, {0, 10, 10}}); }

    static _entity Record(uint32_t handle) { return support::ReadRecord(handle); }
    static void SetId(uint32_t handle, int32_t id)
    {
        support::SetElementIdOf(handle, static_cast<uint32_t>(id));
    }
    static CExplodingEntity EntityFor(uint32_t handle) { return support::EntityFromDrawing(handle); }

    // An exploding entity as the reader leaves it: element ID only, not yet in the drawing.
    static CExplodingEntity StoredEntity(int32_t id, double percentage = 50.0)
    {
        CExplodingEntity entity;
        entity.SetElementId(id);
        entity.m_percentage = percentage;
        return entity;
    }

    ostrana::Host m_host;
    support::InProcessModule m_module{m_host};
    ostrana::ModuleConnection* m_connection = &m_module.Connection();
    ostrana::ScriptedInteraction m_script;
    fw::TestResponder m_responder;
};
