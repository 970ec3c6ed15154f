#include "host/core/UndoJournal.h"

namespace ostrana {

void UndoJournal::Finish(Step step)
{
    m_steps.push_back(std::move(step));
    m_redo.clear();
    ++m_revision;
}

void UndoJournal::Record(uint64_t serial, std::optional<Entity> before)
{
    if (m_depth > 0) {
        if (m_open.before.empty() && m_open.source.empty())
            m_open.source = Source();
        m_open.before.emplace(serial, std::move(before)); // keeps the first state of the step
        return;
    }
    Step step;
    step.source = Source();
    step.before.emplace(serial, std::move(before));
    Finish(std::move(step));
}

void UndoJournal::Touch(Drawing& drawing, uint64_t serial)
{
    if (m_depth > 0 && m_open.before.count(serial))
        return;
    Record(serial, drawing.Snapshot(serial));
}

void UndoJournal::Created(uint64_t serial)
{
    Record(serial, std::nullopt);
}

void UndoJournal::Changed(const Entity& before)
{
    // The change right after the step that created the entity belongs to that step: undoing it
    // removes the entity whatever it holds, and redoing it brings back what it holds now.
    if (m_depth == 0 && !m_steps.empty()) {
        auto it = m_steps.back().before.find(before.serial);
        if (it != m_steps.back().before.end() && !it->second) {
            m_redo.clear();
            ++m_revision;
            return;
        }
    }
    if (m_depth > 0 && m_open.before.count(before.serial))
        return;
    Record(before.serial, before);
}

void UndoJournal::BeginInteraction()
{
    ++m_depth;
}

void UndoJournal::BeginCommand(std::string name)
{
    if (m_depth++ == 0)
        m_open.name = std::move(name);
}

void UndoJournal::EndInteraction()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0) {
        if (!m_open.before.empty())
            Finish(std::move(m_open));
        m_open = Step{};
    }
}

std::map<uint64_t, std::optional<Entity>> UndoJournal::Revert(Drawing& drawing, Step& step)
{
    // What the entities are now, so that the revert can itself be reverted.
    std::map<uint64_t, std::optional<Entity>> now;
    for (auto& [serial, before] : step.before) {
        now.emplace(serial, drawing.Snapshot(serial));
        drawing.Restore(serial, before);
    }
    step.before.clear();
    return now;
}

bool UndoJournal::Undo(Drawing& drawing)
{
    if (m_depth > 0) {
        if (m_open.before.empty())
            return false;
        Revert(drawing, m_open);
        return true;
    }
    if (m_steps.empty())
        return false;
    Revert(drawing, m_steps.back());
    m_steps.pop_back();
    ++m_revision;
    return true;
}

void UndoJournal::MoveStep(Drawing& drawing, std::vector<Step>& from, std::vector<Step>& to)
{
    // Reverting a step gives the step that reverts the revert; it keeps the name the step had.
    Step step = std::move(from.back());
    from.pop_back();
    Step back;
    back.name = Describe(step, drawing);
    back.source = step.source;
    back.before = Revert(drawing, step);
    to.push_back(std::move(back));
    ++m_revision;
}

bool UndoJournal::UndoStep(Drawing& drawing)
{
    if (!CanUndo())
        return false;
    MoveStep(drawing, m_steps, m_redo);
    return true;
}

bool UndoJournal::RedoStep(Drawing& drawing)
{
    if (!CanRedo())
        return false;
    MoveStep(drawing, m_redo, m_steps);
    return true;
}

std::string UndoJournal::UndoName(const Drawing& drawing) const
{
    return m_steps.empty() ? std::string() : Describe(m_steps.back(), drawing);
}

std::string UndoJournal::Describe(const Step& step, const Drawing& drawing)
{
    if (!step.name.empty())
        return step.name;
    // What the step did, read from the entities before it and as they are after it (now).
    int added = 0, removed = 0, changed = 0;
    const Entity* file = nullptr;
    bool onlyFiles = true;
    std::string verb;
    for (const auto& [serial, before] : step.before) {
        const Entity* now = drawing.FindSerial(serial);
        const Entity* e = now ? now : before ? &*before : nullptr;
        if (!e)
            continue;
        if (!before)
            ++added, verb = "Add ";
        else if (!now)
            ++removed, verb = "Remove ";
        else
            ++changed, verb = "Write ";
        if (e->type == type::EmbeddedFile)
            file = e;
        else
            onlyFiles = false;
    }
    std::string what;
    if (onlyFiles && file && added + removed + changed == 1) {
        // A module's own data file ("$$Splinta$$.splx") is named by what it holds and whose it is.
        const std::string& f = file->fileName;
        const size_t close = f.size() > 4 ? f.find("$$", 2) : std::string::npos;
        if (f.rfind("$$", 0) == 0 && close != std::string::npos && close > 2 && f.ends_with(".splx"))
            return f.substr(2, close - 2) + (removed ? ": remove explode data" : ": explode data");
        what = verb + f;
    } else {
        auto count = [](int n, const char* word) {
            return std::string(word) + " " + std::to_string(n) + (n == 1 ? " entity" : " entities");
        };
        if (added && !removed && !changed)
            what = count(added, "Add");
        else if (removed && !added && !changed)
            what = count(removed, "Remove");
        else
            what = count(added + removed + changed, "Change");
    }
    return step.source.empty() ? what : step.source + ": " + what;
}

void UndoJournal::Clear()
{
    m_steps.clear();
    m_redo.clear();
    m_open = Step{};
    ++m_revision;
}

} // namespace ostrana
