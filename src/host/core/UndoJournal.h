// Undo of the host: each step holds, for every entity it touched, the entity as it was before the
// step's first change to it. Changes made inside one interaction form one step; a change made
// outside any interaction is a step of its own.
#pragma once

#include "host/core/Drawing.h"

#include <map>
#include <optional>
#include <vector>

namespace ostrana {

class UndoJournal {
public:
    // Call before changing (or creating, or deleting) the entity with this serial.
    void Touch(Drawing& drawing, uint64_t serial);
    // Call after creating an entity: undo removes it.
    void Created(uint64_t serial);
    void BeginInteraction();
    void EndInteraction();
    bool InInteraction() const { return m_depth > 0; }
    // Inside an interaction: reverts the changes made since it began (the step stays open).
    // Outside: reverts the last finished step. False when there was nothing to revert.
    bool Undo(Drawing& drawing);
    void Clear();
    size_t FinishedSteps() const { return m_steps.size(); }

private:
    using Step = std::map<uint64_t, std::optional<Entity>>;
    static void Revert(Drawing& drawing, Step& step);
    void Record(uint64_t serial, std::optional<Entity> before);

    std::vector<Step> m_steps;
    Step m_open;
    int m_depth = 0;
};

} // namespace ostrana
