/*
 * Ties one drawing, its undo journal, highlight sets, dynamic drawing and the connected modules
 * into a session. An edit of an existing entity looks the handle up, lets the journal record the
 * entity by its serial, then changes it; a replacement gives a new handle while the serial stays.
 * Opening, adopting and closing a drawing meet in FinishOpen, which empties what refers to the old
 * one. UndoStep, RedoStep and WriteDrawing first call CaptureWorkingFiles, so that what modules
 * wrote to working files is part of the drawing. Refresh counts each display update and redraws
 * through the interaction, if one is set.
 */
#include "host/core/Host.h"

#include "host/core/FileBytes.h"
#include "host/core/gate/Blocks.h"
#include "host/core/gate/Gate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <unistd.h>

namespace ostrana {

namespace {

constexpr uint16_t FirstApplicationId = 0x0A01;

std::string CurrentDirectory()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The full path a module is given for the drawing: absolute, without "." and ".." steps (a module
// makes names from its last dot).
std::string Absolute(const std::string& path)
{
    std::filesystem::path p(path);
    if (p.is_relative())
        p = std::filesystem::path(CurrentDirectory()) / p;
    // The steps are resolved by text alone, so the file need not exist yet and links are not
    // followed: in /home/a, "sub/../part.prt" becomes "/home/a/part.prt".
    return p.lexically_normal().string();
}

} // namespace

// The gate gets the host while the members declared after m_gate, such as m_modules and m_sets,
// are not constructed yet, so its constructor must not use them.
Host::Host(std::string workingFolder)
    : m_drawing(std::make_unique<Drawing>()),
      m_workingFolder(workingFolder.empty() ? CurrentDirectory() : std::move(workingFolder)),
      m_gate(std::make_unique<Gate>(*this))
{
    m_drawing->OfferWorkingFiles(m_workingFolder);
    // A step the module makes carries its name: the library's name, else its command's.
    m_journal.SetSourceNamer([this] {
        const ModuleConnection* m = m_gate->Caller();
        if (!m)
            return std::string();
        // "/opt/mods/Shelf.so" gives "Shelf". A module joined through ConnectEntry is made with an
        // empty path, so its steps take the first registered command name.
        std::string name = std::filesystem::path(m->Path()).stem().string();
        return name.empty() && !m_commandNames.empty() ? m_commandNames.front() : name;
    });
}

Host::~Host()
{
    // The drawing closes with the host: modules drop what they hold of it while the gate still works.
    NotifyModules(entry::NotifyDrawingClosing, 0);
    // Members are destroyed in reverse order of declaration, so without this line the sets, the
    // dynamic state and the command names would be gone before the modules are.
    m_modules.clear();
}

// ---- modules -------------------------------------------------------------------------------------

ModuleConnection* Host::LoadModule(const std::string& path, std::string* error, CallbackMode mode)
{
    std::unique_ptr<ModuleConnection> module = ModuleConnection::Load(*this, path, error, mode);
    if (!module)
        return nullptr;
    // The module is in the list before Connect runs, so Modules() already shows it during that
    // call. A refusal takes it out with pop_back, which relies on it still being the last one.
    m_modules.push_back(std::move(module));
    if (!m_modules.back()->Connect()) {
        if (error)
            *error = "the module \"" + path + "\" did not accept the host's gate";
        m_modules.pop_back();
        return nullptr;
    }
    return m_modules.back().get();
}

ModuleConnection& Host::ConnectEntry(EntryFunction entry, CallbackMode mode)
{
    m_modules.push_back(std::make_unique<ModuleConnection>(*this, entry, mode, std::string(), nullptr));
    // Unlike LoadModule, this keeps and returns a module that does not accept the gate;
    // NotifyModules asks Connected() before it calls one.
    m_modules.back()->Connect();
    return *m_modules.back();
}

void Host::NotifyModules(uint32_t number, uint32_t argument)
{
    // No module may be added or removed while this loop runs: a change to the vector would
    // invalidate its iterators.
    for (auto& m : m_modules)
        if (m->Connected())
            m->Notify(number, argument);
}

void Host::RunModal(const std::function<void()>& dialog)
{
    NotifyModules(entry::NotifyEnableWindow, 0);
    // The destructor sends the closing 1 even when the dialog throws, so modules are not left
    // waiting in the disabled state.
    struct Enable {
        Host& host;
        ~Enable() { host.NotifyModules(entry::NotifyEnableWindow, 1); }
    } enable{*this};
    dialog();
}

// ---- drawing files -------------------------------------------------------------------------------

bool Host::FinishOpen(std::unique_ptr<Drawing> drawing, std::string* error)
{
    // The new drawing's working files first, beside the old ones: if they cannot be written the
    // old drawing stays as it is.
    if (!drawing->OfferWorkingFiles(m_workingFolder, error))
        return false;
    // Modules are told while m_drawing is still the old drawing, so what they look up or release
    // during the call is still there.
    NotifyModules(entry::NotifyDrawingClosing, 0);
    m_drawing->WithdrawWorkingFiles();
    // Journal records, sets and drawn matrices name entities by the old drawing's serials and
    // handles. Kept, they could point at unrelated entities of the new drawing.
    m_journal.Clear();
    m_sets.clear();
    m_dynamic.Clear();
    m_drawing = std::move(drawing);
    return true;
}

bool Host::OpenDrawing(const std::string& path, std::string* error)
try {
    std::unique_ptr<Drawing> d = DrawingFile::Load(path, error);
    if (!d)
        return false;
    // The name goes to the new drawing before the exchange, so running out of memory here leaves
    // the open drawing in place.
    d->SetFileName(Absolute(path));
    return FinishOpen(std::move(d), error);
} catch (const std::bad_alloc&) {
    // Before the drawing was taken: the open one stays (the new one's working files went with it).
    if (error)
        *error = "not enough memory to open \"" + path + "\"";
    return false;
}

bool Host::AdoptDrawing(std::unique_ptr<Drawing> drawing, std::string* error)
{
    return FinishOpen(std::move(drawing), error);
}

void Host::CloseDrawing()
{
    FinishOpen(std::make_unique<Drawing>(), nullptr); // nothing embedded: nothing to write
}

bool Host::CaptureWorkingFiles(std::string* error)
{
    // All read before any is journaled: one that cannot be read leaves the journal as it was.
    std::vector<const Entity*> changed;
    for (const auto& [serial, e] : m_drawing->Entities()) {
        if (e.type != type::EmbeddedFile || e.workingName.empty())
            continue;
        std::vector<uint8_t> now;
        int err = 0;
        const FileRead read = ReadFileBytes(m_drawing->WorkingPath(e), now, &err);
        if (read == FileRead::Failed) {
            if (error)
                *error = "cannot read the working file \"" + m_drawing->WorkingPath(e) +
                         "\": " + std::strerror(err);
            return false;
        }
        // A missing working file counts as unchanged, and so does one rewritten with the same
        // bytes: neither is journaled, and neither makes the capture fail.
        if (read == FileRead::Read && now != e.content)
            changed.push_back(&e);
    }
    // The entities still hold their older content here, which is what the journal has to see.
    // After TakeBackWorkingFiles it would be replaced already.
    for (const Entity* e : changed)
        m_journal.Changed(*e);
    return m_drawing->TakeBackWorkingFiles(error);
}

bool Host::UndoStep()
{
    // Clearing the message first lets the caller tell two false answers apart: an empty
    // LastFailure() means there was no step, a text means a working file could not be read.
    m_failure.clear();
    // What a module wrote since the last capture becomes the newest step, so this undo takes back
    // that write before any older command.
    if (!CaptureWorkingFiles(&m_failure))
        return false;
    if (!m_journal.UndoStep(*m_drawing))
        return false;
    Refresh(m_counters.refreshes);
    return true;
}

bool Host::RedoStep()
{
    m_failure.clear();
    if (!CaptureWorkingFiles(&m_failure))
        return false;
    if (!m_journal.RedoStep(*m_drawing))
        return false;
    Refresh(m_counters.refreshes);
    return true;
}

void Host::JournalAdditions(const std::string& name, uint64_t after)
{
    m_journal.BeginCommand(name);
    // Entities are ordered by serial and upper_bound starts strictly after the given one: with
    // serials 38, 40, 41 and 43 and after = 40, only 41 and 43 are recorded.
    for (auto it = m_drawing->Entities().upper_bound(after); it != m_drawing->Entities().end(); ++it)
        m_journal.Created(it->first);
    m_journal.EndCommand();
}

size_t Host::DeleteEntities(const std::vector<uint32_t>& handles)
{
    // Handles are resolved to serials before the command begins. Unknown handles drop out, and if
    // none is left the journal gets no empty step.
    std::vector<uint64_t> serials;
    for (uint32_t h : handles)
        if (const Entity* e = m_drawing->Find(h))
            serials.push_back(e->serial);
    if (serials.empty())
        return 0;
    m_journal.BeginCommand(serials.size() == 1 ? "Delete 1 entity"
                                               : "Delete " + std::to_string(serials.size()) + " entities");
    for (uint64_t serial : serials) {
        // Touch comes before Remove, while the journal can still find the entity that an undo has
        // to bring back.
        m_journal.Touch(*m_drawing, serial);
        if (const Entity* e = m_drawing->FindSerial(serial))
            m_drawing->Remove(e->handle);
    }
    m_journal.EndCommand();
    Refresh(m_counters.refreshes);
    return serials.size();
}

SaveResult Host::WriteDrawing(const std::string& path, std::string* error)
try {
    // What a module wrote and cannot be read back is not saved as if it were the older content.
    if (std::string why; !CaptureWorkingFiles(&why)) {
        if (error)
            *error = why + "; the drawing was not saved";
        return SaveResult::WriteError;
    }
    return DrawingFile::Save(path, *m_drawing, error);
} catch (const std::bad_alloc&) {
    if (error)
        *error = "not enough memory to write \"" + path + "\"";
    return SaveResult::WriteError;
}

SaveResult Host::SaveDrawing(const std::string& path, std::string* error)
{
    std::string name;
    try {
        name = Absolute(path); // before the file is replaced, so that a written file is named
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "not enough memory to write \"" + path + "\"";
        return SaveResult::WriteError;
    }
    SaveResult r = WriteDrawing(path, error);
    // Any other result keeps the earlier file name, so a failed save does not tie the drawing to a
    // file that was not written.
    if (r == SaveResult::Written)
        m_drawing->SetFileName(std::move(name));
    return r;
}

// ---- commands and state --------------------------------------------------------------------------

bool Host::RunHostCommand(const std::string& name)
{
    // The answer tells whether the name is known, not whether something changed: Undo with an
    // empty journal is counted and returns true without a refresh.
    if (name == "Undo") {
        ++m_counters.undos;
        if (m_journal.Undo(*m_drawing))
            Refresh(m_counters.refreshes);
        return true;
    }
    if (name == "AutoZoom") {
        ++m_counters.autoZooms;
        // Fit the camera's height to the world references of every visible entity.
        bool any = false;
        Vec3 lo, hi;
        for (auto& [serial, e] : m_drawing->Entities()) {
            if (!e.visible)
                continue;
            Vec3 p = e.WorldReference();
            // The first visible entity seeds both corners. Starting from the zero default would
            // draw the origin into the box.
            if (!any)
                lo = hi = p;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            any = true;
        }
        if (any) {
            Camera& c = m_drawing->GetCamera();
            // For references (10, 0, 0) and (40, 40, 0) the centre is (25, 20, 0) and the diagonal
            // 50, so the eye goes 100 from the centre along the old viewing direction and the
            // height becomes 60.
            Vec3 centre = (lo + hi) * 0.5;
            Vec3 dir = (c.eye - c.target).Normalised();
            // A single entity, or several at one point, has a diagonal of 0; the minimum of 1
            // keeps the height at 1.2 instead of 0.
            double size = std::max((hi - lo).Length(), 1.0);
            c.target = centre;
            c.eye = centre + dir * (size * 2);
            c.height = size * 1.2;
        }
        Refresh(m_counters.refreshes);
        return true;
    }
    m_unknownCommands.push_back(name);
    return false;
}

uint16_t Host::RegisterApplication(const std::string& name)
{
    // Registering a name again returns its first id. The ids follow the order of registration:
    // 0x0A01 for the first name, 0x0A02 for the second. Nothing is taken out of the list, so an id
    // keeps its meaning when another drawing is opened.
    auto it = std::find(m_applications.begin(), m_applications.end(), name);
    if (it == m_applications.end()) {
        m_applications.push_back(name);
        it = m_applications.end() - 1;
    }
    return static_cast<uint16_t>(FirstApplicationId + (it - m_applications.begin()));
}

const std::string& Host::ApplicationName(uint16_t id) const
{
    static const std::string none;
    // The subtraction wraps in 16 bits, so an id below the base becomes a large index and fails
    // the range test: 0x0A00 gives 65535. The returned reference points into the list and may
    // dangle after the next registration.
    size_t i = static_cast<uint16_t>(id - FirstApplicationId);
    return i < m_applications.size() ? m_applications[i] : none;
}

std::optional<uint8_t> Host::HighlightColour(uint32_t handle) const
{
    // Set handles count upwards, so walking the map from its end meets the newest set first, and
    // the first shown one that holds the entity decides.
    for (auto it = m_sets.rbegin(); it != m_sets.rend(); ++it)
        if (it->second.shown && it->second.entities.count(handle) != 0)
            return it->second.colour;
    return std::nullopt;
}

// ---- entities ------------------------------------------------------------------------------------

std::array<uint8_t, 8> Host::DefaultAttributes(uint16_t t)
{
    uint8_t colour = 7;
    if (t == type::Text || t == type::Dimension || t == type::Leader || t == type::Symbol)
        colour = 2;
    else if (t == type::ConstructionLine || t == type::CentreLine || t == type::Hatch)
        colour = 8;
    else if (t == type::EmbeddedFile)
        colour = 0;
    return {0, 1, colour, 0, 0, 0, 0, 0};
}

uint32_t Host::AddEntity(Entity e)
{
    if (!e.placement.IsFinite())
        return 0;
    // The type is read now because e is moved into the drawing on the next line.
    const bool embedded = e.type == type::EmbeddedFile;
    uint32_t handle = m_drawing->Insert(std::move(e));
    Entity* stored = m_drawing->Find(handle);
    if (embedded && stored->workingName.empty()) {
        m_drawing->Remove(handle); // no working file could be made: the module could not use it
        return 0;
    }
    // Recorded only after the check above, so a refused embedded file leaves no undo record.
    m_journal.Created(stored->serial);
    return handle;
}

uint32_t Host::ReplaceEntity(uint32_t handle, std::optional<Vec3> translation)
{
    Entity* e = m_drawing->Find(handle);
    if (!e)
        return 0;
    m_journal.Touch(*m_drawing, e->serial);
    if (translation) {
        // Multiplying from the left moves the entity along the world axes and leaves its rotation
        // alone: a placement at (5, 0, 0) moved by (1, 2, 3) ends at (6, 2, 3).
        Mat4 moved = Mat4::Translation(*translation) * e->placement;
        if (moved.IsFinite()) // a drawing file cannot hold anything else
            e->placement = moved;
    }
    // The handle changes even when nothing moved, so the caller must go on with the returned one.
    return m_drawing->Renumber(handle);
}

bool Host::DeleteEntity(uint32_t handle)
{
    Entity* e = m_drawing->Find(handle);
    if (!e)
        return false;
    // No command is opened here, unlike in DeleteEntities: grouping several deletions into one
    // step is left to a bracket around the call, such as RunInteractive.
    m_journal.Touch(*m_drawing, e->serial);
    m_drawing->Remove(e->handle);
    return true;
}

void Host::EnumerateEntities(TypeMask mask, const std::function<bool(const Entity&)>& visit)
{
    // The visitor may change the drawing: walk the entities that existed when it began.
    std::vector<uint64_t> serials;
    for (auto& [serial, e] : m_drawing->Entities())
        if (mask.Admits(e.type))
            serials.push_back(serial);
    // Looking up by serial passes over entities the visitor has deleted meanwhile and still finds
    // those it has replaced, whose handles are new. Entities it adds are not visited.
    for (uint64_t serial : serials)
        if (const Entity* e = m_drawing->FindSerial(serial); e && !visit(*e))
            break;
}

bool Host::SetAppData(uint32_t handle, uint16_t application, std::vector<uint8_t> data)
{
    Entity* e = m_drawing->Find(handle);
    const std::string& name = ApplicationName(application);
    // The first four bytes of the data are the record's tag, so anything shorter is refused before
    // the journal is touched.
    if (!e || name.empty() || data.size() < 4)
        return false;
    uint32_t tag;
    std::memcpy(&tag, data.data(), sizeof tag);
    m_journal.Touch(*m_drawing, e->serial);
    // The record is filed under the application's name, since the numeric id depends on the order
    // of registration in this session.
    m_drawing->SetAppData(e->handle, name, tag, std::move(data));
    return true;
}

const AppRecord* Host::FindAppData(uint32_t handle, uint16_t application, uint32_t tag) const
{
    const Entity* e = m_drawing->Find(handle);
    return e ? e->FindAppData(ApplicationName(application), tag) : nullptr;
}

// ---- user interaction ----------------------------------------------------------------------------

TypeMask Host::TakeSelectionFilter()
{
    TypeMask mask = m_selectionFilter;
    // Resetting the mask as it is taken is what limits a filter to one selection.
    m_selectionFilter = TypeMask{};
    return mask;
}

std::vector<uint32_t> Host::SelectEntities(TypeMask mask)
{
    std::vector<uint32_t> admitted;
    if (!m_interaction)
        return admitted;
    // The mask is passed on and also applied to the answer, so an interaction that ignores it, or
    // returns a handle the drawing does not hold, cannot slip an entity through.
    for (uint32_t h : m_interaction->SelectEntities(*m_drawing, mask))
        if (const Entity* e = m_drawing->Find(h); e && mask.Admits(e->type))
            admitted.push_back(h);
    return admitted;
}

const Entity* Host::PickEntity(TypeMask mask)
{
    if (!m_interaction)
        return nullptr;
    const Entity* e = m_drawing->Find(m_interaction->PickEntity(*m_drawing, mask));
    return e && mask.Admits(e->type) ? e : nullptr;
}

std::optional<Vec3> Host::PickPoint(uint16_t mode)
{
    return m_interaction ? m_interaction->PickPoint(*m_drawing, mode) : std::nullopt;
}

std::optional<uint8_t> Host::ChooseColour(uint8_t current)
{
    std::optional<uint8_t> chosen;
    // Without an interaction no dialog runs, so modules get no enable notification either.
    if (m_interaction)
        RunModal([&] { chosen = m_interaction->ChooseColour(current); });
    return chosen;
}

void Host::RunInteractive(const std::function<void()>& interaction)
{
    ++m_counters.interactions;
    m_journal.BeginInteraction();
    // The bracket closes even when the interaction throws; left open, later changes would run into
    // the same step.
    struct End {
        UndoJournal& journal;
        ~End() { journal.EndInteraction(); }
    } end{m_journal};
    interaction();
}

bool Host::RegisterCommandName(const std::string& name)
{
    if (name.empty())
        return false;
    m_commandNames.push_back(name);
    return true;
}

// ---- highlight and hide sets ---------------------------------------------------------------------

uint32_t Host::CreateHighlightSet()
{
    // The counter is not reset when another drawing is opened, so a set handle kept from the old
    // drawing is unknown instead of naming a new set.
    uint32_t h = m_nextSet++;
    m_sets[h] = HighlightSet{};
    return h;
}

namespace {

void ShowHidden(Drawing& d, Host::HighlightSet& set)
{
    // Serials are used because a hidden entity may have been replaced since and have a new handle.
    // One that was deleted is skipped.
    for (uint64_t serial : set.hidden)
        if (Entity* e = d.FindSerial(serial))
            e->visible = true;
    set.hidden.clear();
}

void Hide(Drawing& d, Host::HighlightSet& set, uint32_t handle)
{
    if (Entity* e = d.Find(handle)) {
        e->visible = false;
        set.hidden.insert(e->serial);
    }
}

} // namespace

bool Host::DeleteHighlightSet(uint32_t set)
{
    auto it = m_sets.find(set);
    if (it == m_sets.end())
        return false;
    // This has to come before the erase, which destroys the list of what the set made invisible.
    ShowHidden(*m_drawing, it->second);
    m_sets.erase(it);
    Refresh(m_counters.refreshes);
    return true;
}

Host::HighlightSet* Host::FindSet(uint32_t set)
{
    auto it = m_sets.find(set);
    return it == m_sets.end() ? nullptr : &it->second;
}

bool Host::AddToHighlightSet(uint32_t set, uint32_t handle)
{
    HighlightSet* s = FindSet(set);
    // Only a handle new to the set is hidden, and only while the set is hiding. A duplicate still
    // answers true, since the result tells whether the set exists.
    if (s && s->entities.insert(handle).second && s->hiding)
        Hide(*m_drawing, *s, handle);
    return s != nullptr;
}

bool Host::RemoveFromHighlightSet(uint32_t set, uint32_t handle)
{
    HighlightSet* s = FindSet(set);
    if (!s)
        return false;
    s->entities.erase(handle);
    if (Entity* e = m_drawing->Find(handle); e && s->hiding) {
        e->visible = true;
        s->hidden.erase(e->serial);
    }
    return true;
}

bool Host::ShowHighlightSet(uint32_t set, bool on, uint8_t colour)
{
    HighlightSet* s = FindSet(set);
    if (!s)
        return false;
    s->shown = on;
    s->colour = on ? colour : 0;
    Refresh(m_counters.refreshes);
    return true;
}

bool Host::HideSet(uint32_t set, bool hide)
{
    HighlightSet* s = FindSet(set);
    if (!s)
        return false;
    // Showing everything first lets the hidden list be rebuilt from the handles the set holds now,
    // so a repeated call is harmless. Handles the drawing no longer knows are passed over.
    ShowHidden(*m_drawing, *s);
    s->hiding = hide;
    if (hide)
        for (uint32_t h : s->entities)
            Hide(*m_drawing, *s, h);
    Refresh(m_counters.refreshes);
    return true;
}

// ---- views ---------------------------------------------------------------------------------------

bool Host::CreateViewLayout(const std::string& name)
{
    if (name.empty())
        return false;
    m_drawing->AddLayout(name);
    return true;
}

bool Host::SelectViewLayout(const std::string& name)
{
    return m_drawing->SelectLayout(name);
}

bool Host::FindWorkView(const std::string& name) const
{
    return !name.empty() && m_drawing->CurrentLayout().Find(name);
}

bool Host::CreateWorkView(const std::string& name, const std::optional<std::array<uint8_t, 120>>& record,
                          const std::array<double, 4>& rectangle)
{
    if (name.empty())
        return false;
    // The rectangle is checked before the old view of that name is erased, so a refused call
    // leaves that view in place.
    for (double v : rectangle)
        if (!std::isfinite(v))
            return false;
    Drawing& d = *m_drawing;
    auto& views = d.CurrentLayout().views;
    views.erase(std::remove_if(views.begin(), views.end(), [&](const WorkView& v) { return v.name == name; }),
                views.end());
    m_dynamic.Routes().AttachTo(d.AddWorkView(name, record ? *record : d.GetCamera().Record(), rectangle), d);
    return true;
}

// ---- dynamic drawing -----------------------------------------------------------------------------

bool Host::DrawEntityTransformed(uint32_t handle, const void* rows)
{
    if (!m_dynamic.Draw(*m_drawing, handle, rows))
        return false;
    ++m_counters.drawn;
    return true;
}

void Host::RunDynamicLoop(const std::function<bool(int step)>& step)
{
    // A depth instead of a flag: when a step starts a loop of its own, InDynamicLoop() stays true
    // until the outer one ends. The guard below also counts down when a step throws.
    ++m_loopDepth;
    ++m_counters.loops;
    struct End {
        int& depth;
        ~End() { --depth; }
    } end{m_loopDepth};
    // The last step is counted but gets no frame: a step that answers true on its third call gives
    // 3 steps and 2 frames. With a limit of 2 and no true answer there are 2 steps, 2 frames and
    // one limit hit.
    for (int n = 1;; ++n) {
        const bool stop = step(n);
        ++m_counters.steps;
        if (stop)
            break;
        if (m_interaction)
            m_interaction->ProcessPendingEvents(n);
        ++m_counters.frames;
        if (m_keepRoutes)
            m_dynamic.RecordRoutes(*m_drawing);
        // The interaction is tested again because handling the pending events may have changed it.
        if (m_interaction)
            m_interaction->Redraw();
        if (m_stepLimit > 0 && n >= m_stepLimit) {
            ++m_counters.stepLimitHits;
            break;
        }
    }
}

void Host::Refresh(int& counter)
{
    // The caller chooses the counter, so refreshes and rebuilds share this path. Without an
    // interaction the call is only counted.
    ++counter;
    if (m_interaction)
        m_interaction->Redraw();
}

} // namespace ostrana
