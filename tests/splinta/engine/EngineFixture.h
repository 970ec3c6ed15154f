// The engine's tests run against the real host core, with the module connected in-process: a test
// builds a small drawing, puts its entities on axes the way a selection does, and reads the result
// back from the host (placements, what the dynamic loop drew, views, undo). Every test runs on a host
// of each placement convention (SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS after the tests).
#pragma once

#include "host/core/Host.h"
#include "host/core/Mesh.h"
#include "host/core/ScriptedInteraction.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "support/DrawingEntities.h"
#include "support/InProcessModule.h"
#include "support/PlacementConventions.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

class EngineTest : public ::testing::TestWithParam<ostrana::PlacementConvention> {
protected:
    EngineTest()
    {
        m_host.SetPlacementConvention(GetParam());
        m_host.SetInteraction(&m_script);
        m_host.SetDynamicStepLimit(1000); // a run that never stops fails instead of hanging
        m_module.Connection().RunCommand();
    }

    ostrana::Drawing& Drawing() { return m_host.GetDrawing(); }

    // A 10 x 10 x 10 box whose low corner is at `at`.
    uint32_t AddBox(ostrana::Vec3 at)
    {
        return Drawing().AddBody(ostrana::MakeBox(10, 10, 10), ostrana::Mat4::Translation(at));
    }
    uint32_t AddLine(ostrana::Vec2 from, ostrana::Vec2 to) { return Drawing().AddLine(from, to); }

    // Puts the drawing entity on the axis as an added selection does once it is reconnected, and
    // returns the new entity's element ID.
    static int32_t Attach(CExplodeAxis& axis, uint32_t handle, int32_t parentId = 0,
                          double percentage = 100.0)
    {
        CExplodingEntity e = support::EntityFromDrawing(handle);
        e.m_parentId = parentId;
        e.m_percentage = percentage;
        axis.m_entities.Add(e);
        return e.ElementId();
    }

    static CExplodingEntity& ById(CExplodeAxis& axis, int32_t id)
    {
        return *axis.m_entities.FindEntityById(id);
    }

    // Where every entity of the drawing stands, by its serial (which survives replacements).
    std::map<uint64_t, ostrana::Mat4> Placements() const
    {
        std::map<uint64_t, ostrana::Mat4> result;
        for (const auto& [serial, e] : m_host.GetDrawing().Entities())
            result[serial] = e.placement;
        return result;
    }

    ostrana::Vec3 Position(uint64_t serial) const
    {
        return m_host.GetDrawing().FindSerial(serial)->placement.GetTranslation();
    }
    uint64_t SerialOf(uint32_t handle) { return Drawing().Find(handle)->serial; }

    ostrana::Host m_host;
    support::InProcessModule m_module{m_host};
    ostrana::ScriptedInteraction m_script;
};

// Every element equal, or within one unit in the last place of the larger magnitude a move there
// and back passes through (scale).
inline bool WithinUlp(double a, double b, double scale)
{
    const double m = std::fmax(std::fmax(std::fabs(a), std::fabs(b)), std::fabs(scale));
    return a == b || std::fabs(a - b) <= std::nextafter(m, INFINITY) - m;
}

inline ::testing::AssertionResult SameVec(const ostrana::Vec3& a, const ostrana::Vec3& b, double tol = 1e-9)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Runs f inside one host interaction (RunInteractive), as the module's commands run: the host's
// "Undo" then takes back everything changed inside it.
class Interactive {
public:
    template <class F> static void Run(F&& f)
    {
        std::function<void()> body(std::forward<F>(f));
        RunInteractive(&Trampoline, HostAddress(&body));
    }

private:
    static uint32_t Trampoline(uint32_t argument)
    {
        (*reinterpret_cast<std::function<void()>*>(static_cast<uintptr_t>(argument)))();
        return 0;
    }
};
