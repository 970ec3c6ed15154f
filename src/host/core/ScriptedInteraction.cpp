/*
 * Plays back prepared answers in place of a user. The Queue methods append to one queue per kind
 * of request, and the matching request method takes the front entry, logs the request and returns
 * the answer. An entry without a value stands for a cancel, which differs from an empty queue only
 * in the log. Step actions are kept apart from the answers and run from ProcessPendingEvents.
 */
#include "host/core/ScriptedInteraction.h"

#include "host/core/Drawing.h"

namespace ostrana {

void ScriptedInteraction::QueueSelection(std::vector<uint32_t> handles)
{
    m_selections.push_back(HandlePicker([h = std::move(handles)](const Drawing&) { return h; }));
}

void ScriptedInteraction::QueueSelection(HandlePicker picker)
{
    m_selections.push_back(std::move(picker));
}

void ScriptedInteraction::QueueSelectionCancel()
{
    m_selections.push_back(std::nullopt);
}

void ScriptedInteraction::QueueEntity(uint32_t handle)
{
    m_entities.push_back(HandlePicker([handle](const Drawing&) { return std::vector<uint32_t>{handle}; }));
}

void ScriptedInteraction::QueueEntity(HandlePicker picker)
{
    m_entities.push_back(std::move(picker));
}

void ScriptedInteraction::QueueEntityCancel()
{
    m_entities.push_back(std::nullopt);
}

void ScriptedInteraction::QueuePoint(Vec3 p)
{
    m_points.push_back(p);
}

void ScriptedInteraction::QueuePointCancel()
{
    m_points.push_back(std::nullopt);
}

void ScriptedInteraction::QueueColour(uint8_t index)
{
    m_colours.push_back(index);
}

void ScriptedInteraction::QueueColourCancel()
{
    m_colours.push_back(std::nullopt);
}

void ScriptedInteraction::AtStep(int step, std::function<void()> action, bool once)
{
    m_actions.emplace(step, StepAction{std::move(action), once});
}

// Counts requests that found their queue empty; a queued cancel counts as an answer.
size_t ScriptedInteraction::Unanswered() const
{
    size_t n = 0;
    for (const Request& r : m_requests)
        n += r.answered ? 0 : 1;
    return n;
}

// Queued cancels are included, so zero means the whole script of answers was used up.
size_t ScriptedInteraction::PendingAnswers() const
{
    return m_selections.size() + m_entities.size() + m_points.size() + m_colours.size();
}

namespace {
// Leaves out untouched when the queue is empty, so the caller's empty optional then reads as a
// cancel.
template <class Q> bool Pop(Q& queue, typename Q::value_type& out)
{
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}
} // namespace

std::vector<uint32_t> ScriptedInteraction::SelectEntities(const Drawing& drawing, TypeMask mask)
{
    Request r{"select", mask.low, mask.high};
    std::optional<HandlePicker> answer;
    r.answered = Pop(m_selections, answer);
    m_requests.push_back(r);
    // The second test catches a queued picker that holds no function, since calling it would
    // throw.
    if (!answer || !*answer)
        return {};
    return (*answer)(drawing);
}

uint32_t ScriptedInteraction::PickEntity(const Drawing& drawing, TypeMask mask)
{
    Request r{"entity", mask.low, mask.high};
    std::optional<HandlePicker> answer;
    r.answered = Pop(m_entities, answer);
    m_requests.push_back(r);
    if (!answer || !*answer)
        return 0;
    std::vector<uint32_t> h = (*answer)(drawing);
    // Further handles from the picker are dropped.
    return h.empty() ? 0 : h.front();
}

std::optional<Vec3> ScriptedInteraction::PickPoint(const Drawing&, uint16_t mode)
{
    Request r{"point", 0, 0, mode};
    std::optional<Vec3> answer;
    r.answered = Pop(m_points, answer);
    m_requests.push_back(r);
    return answer;
}

std::optional<uint8_t> ScriptedInteraction::ChooseColour(uint8_t current)
{
    // The current colour index is logged in the request's mode field.
    Request r{"colour", 0, 0, current};
    std::optional<uint8_t> answer;
    r.answered = Pop(m_colours, answer);
    m_requests.push_back(r);
    return answer;
}

void ScriptedInteraction::ProcessPendingEvents(int step)
{
    // Steps count from 1 in each loop, so step 1 marks a new loop.
    if (step == 1)
        ++m_loops;
    auto [first, last] = m_actions.equal_range(step);
    // Copy out first: an action may add further actions.
    std::vector<std::function<void()>> due;
    for (auto it = first; it != last; ++it)
        if (!it->second.done) {
            due.push_back(it->second.action);
            // Marked before the actions run, so a nested loop started by one of them does not run
            // it again. The entry stays in the map and is skipped from then on.
            if (it->second.once)
                it->second.done = true;
        }
    for (auto& action : due)
        action();
    if (m_pump)
        m_pump();
}

} // namespace ostrana
