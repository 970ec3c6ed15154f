// Undo of the host: each step holds, for every entity it touched, the entity as it was before the
// step's first change to it. Changes made inside one interaction (or one host command) form one
// step; a change made outside any is a step of its own. The user's undo moves the last step onto
// the redo list, which the next new step empties.
//
// A step's name says what it did ("Remove $$Splinta$$.splx", "Change 12 entities"), prefixed by
// who did it when a module did; a host command names its step itself ("Delete 3 entities").
#pragma once

#include "host/core/Drawing.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrana {

class UndoJournal {
public:
    // Call before changing (or creating, or deleting) the entity with this serial.
    void Touch(Drawing& drawing, uint64_t serial);
    // Call after creating an entity: undo removes it.
    void Created(uint64_t serial);
    // The entity changed behind the drawing's back (a working file was written); this was it before.
    void Changed(const Entity& before);
    void BeginInteraction();
    void EndInteraction();
    // A host command's changes as one step of that name (brackets nest like interactions).
    void BeginCommand(std::string name);
    void EndCommand() { EndInteraction(); }
    bool InInteraction() const { return m_depth > 0; }
    // Inside an interaction: reverts the changes made since it began (the step stays open).
    // Outside: reverts the last finished step. False when there was nothing to revert. This is the
    // module's "Undo": what it reverts cannot be redone.
    bool Undo(Drawing& drawing);
    // The user's undo and redo of finished steps. False when there is none.
    bool UndoStep(Drawing& drawing);
    bool RedoStep(Drawing& drawing);
    bool CanUndo() const { return m_depth == 0 && !m_steps.empty(); }
    bool CanRedo() const { return m_depth == 0 && !m_redo.empty(); }
    // Names of the steps that UndoStep and RedoStep would take (empty when none).
    std::string UndoName(const Drawing& drawing) const;
    std::string RedoName() const { return m_redo.empty() ? std::string() : m_redo.back().name; }
    // Says who makes the changes of a step that begins now (a module's name, empty for the host).
    void SetSourceNamer(std::function<std::string()> namer) { m_source = std::move(namer); }
    void Clear();
    size_t FinishedSteps() const { return m_steps.size(); }
    // Counts every step finished, undone or redone: equal counts, same drawing.
    uint64_t Revision() const { return m_revision; }

private:
    struct Step {
        std::map<uint64_t, std::optional<Entity>> before;
        std::string name;   // set by a command, or fixed when the step is undone
        std::string source; // who made it
    };
    static std::map<uint64_t, std::optional<Entity>> Revert(Drawing& drawing, Step& step);
    static std::string Describe(const Step& step, const Drawing& drawing);
    void Record(uint64_t serial, std::optional<Entity> before);
    void Finish(Step step);
    void MoveStep(Drawing& drawing, std::vector<Step>& from, std::vector<Step>& to);
    std::string Source() const { return m_source ? m_source() : std::string(); }

    std::vector<Step> m_steps;
    std::vector<Step> m_redo;
    Step m_open;
    int m_depth = 0;
    uint64_t m_revision = 0;
    std::function<std::string()> m_source;
};

} // namespace ostrana
