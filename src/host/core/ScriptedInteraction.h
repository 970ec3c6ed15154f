// An Interaction for tests: answers come from queues, in order, and every request is logged. A
// request with an empty queue is answered as cancelled (and logged as unanswered). Actions can be
// tied to dynamic-loop steps: AtStep (5, ...) runs after the fifth step of a loop returned, before
// its frame, which is where a user would press a button of the module's dialog.
//
//   ostrana::ScriptedInteraction script;
//   host.SetInteraction(&script);
//   script.QueueSelection({lineHandle, bodyHandle});
//   script.QueuePoint({0, 0, 100});
//   script.AtStep(5, [&] { PressPause(); });
#pragma once

#include "host/core/Interaction.h"

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace ostrana {

class ScriptedInteraction : public Interaction {
public:
    using HandlePicker = std::function<std::vector<uint32_t>(const Drawing&)>;

    void QueueSelection(std::vector<uint32_t> handles);
    // The selection is computed when it is asked for (handles may change before then).
    void QueueSelection(HandlePicker picker);
    void QueueSelectionCancel();
    void QueueEntity(uint32_t handle);
    void QueueEntity(HandlePicker picker); // the first handle of the result, 0 if none
    void QueueEntityCancel();
    void QueuePoint(Vec3 p);
    void QueuePointCancel();
    void QueueColour(uint8_t index);
    void QueueColourCancel();

    // Runs the action after the given step of every dynamic loop (steps count from 1 per loop);
    // with once = true only in the next loop that reaches that step.
    void AtStep(int step, std::function<void()> action, bool once = true);
    // Called at every step after the actions: the place to let Qt process its events.
    void SetEventPump(std::function<void()> pump) { m_pump = std::move(pump); }

    struct Request {
        std::string kind; // "select", "entity", "point", "colour"
        uint32_t maskLow = 0, maskHigh = 0;
        uint16_t mode = 0;
        bool answered = false;
    };
    const std::vector<Request>& Requests() const { return m_requests; }
    size_t Unanswered() const;
    size_t PendingAnswers() const;
    int LoopsSeen() const { return m_loops; }

    std::vector<uint32_t> SelectEntities(const Drawing& drawing, TypeMask mask) override;
    uint32_t PickEntity(const Drawing& drawing, TypeMask mask) override;
    std::optional<Vec3> PickPoint(const Drawing& drawing, uint16_t mode) override;
    std::optional<uint8_t> ChooseColour(uint8_t current) override;
    void ProcessPendingEvents(int step) override;

private:
    struct StepAction {
        std::function<void()> action;
        bool once;
        bool done = false;
    };
    std::deque<std::optional<HandlePicker>> m_selections, m_entities;
    std::deque<std::optional<Vec3>> m_points;
    std::deque<std::optional<uint8_t>> m_colours;
    std::multimap<int, StepAction> m_actions;
    std::function<void()> m_pump;
    std::vector<Request> m_requests;
    int m_loops = 0;
};

} // namespace ostrana
