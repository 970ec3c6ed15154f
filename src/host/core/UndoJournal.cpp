#include "host/core/UndoJournal.h"

namespace ostrana {

void UndoJournal::Record(uint64_t serial, std::optional<Entity> before)
{
    if (m_depth > 0) {
        m_open.emplace(serial, std::move(before)); // keeps the first state of the step
        return;
    }
    Step step;
    step.emplace(serial, std::move(before));
    m_steps.push_back(std::move(step));
}

void UndoJournal::Touch(Drawing& drawing, uint64_t serial)
{
    if (m_depth > 0 && m_open.count(serial))
        return;
    Record(serial, drawing.Snapshot(serial));
}

void UndoJournal::Created(uint64_t serial)
{
    Record(serial, std::nullopt);
}

void UndoJournal::BeginInteraction()
{
    ++m_depth;
}

void UndoJournal::EndInteraction()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0 && !m_open.empty()) {
        m_steps.push_back(std::move(m_open));
        m_open.clear();
    }
}

void UndoJournal::Revert(Drawing& drawing, Step& step)
{
    for (auto& [serial, before] : step)
        drawing.Restore(serial, before);
    step.clear();
}

bool UndoJournal::Undo(Drawing& drawing)
{
    if (m_depth > 0) {
        if (m_open.empty())
            return false;
        Revert(drawing, m_open);
        return true;
    }
    if (m_steps.empty())
        return false;
    Revert(drawing, m_steps.back());
    m_steps.pop_back();
    return true;
}

void UndoJournal::Clear()
{
    m_steps.clear();
    m_open.clear();
}

} // namespace ostrana
