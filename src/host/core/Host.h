// The headless stand-in host's drawing session: one drawing, its undo, highlight and hide sets,
// dynamic drawing, views and the connected modules, as a typed API. The plug-in wire sits on top of
// it in host/core/gate (the gate decodes each block and calls the methods below); the desktop
// application and the tests call them directly. How a test uses it:
//
//   ostrana::Host host;                      // empty drawing; working folder = current directory
//   ostrana::Drawing& d = host.GetDrawing();
//   uint32_t body = d.AddBody(ostrana::MakeBox(10, 20, 30), ostrana::Mat4::Translation({5, 0, 0}));
//   uint32_t path = d.AddPolyline({{0, 0, 0}, {0, 100, 0}, {25, 100, 50}});
//   ostrana::ScriptedInteraction script;     // queued answers for selections, picks, colours
//   host.SetInteraction(&script);
//   ostrana::ModuleConnection& m = host.ConnectEntry(&SplintaEntry);  // or host.LoadModule(path)
//   m.RunCommand();                          // entry code 4
//   ... drive the module; handles change on replacement, so find entities again with
//   d.FindByAppData ("Splinta", tag) or keep Entity::serial; read d.Find (h)->placement,
//   host.LastDrawnDisplacement (h) after a dynamic loop, host.GetDrawing ().Layouts () ...
//   host.SaveDrawing ("out.prt"); host.OpenDrawing ("out.prt", &error);
//
// A gate call without a module (to test block decoding) goes through host.GetGate ().Call (code,
// block), as if made by the host's own context.
//
// Working files of embedded files live in the working folder, which must be the process's current
// directory while a module uses them (modules open working names relative to it).
#pragma once

#include "host/core/Drawing.h"
#include "host/core/DrawingFile.h"
#include "host/core/DynamicDrawing.h"
#include "host/core/Interaction.h"
#include "host/core/Palette.h"
#include "host/core/UndoJournal.h"
#include "host/core/gate/ModuleConnection.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace ostrana {

class Gate;
struct AppRecord;

// How the gate's matrix records carry placements (ReadEntity, GetBodyExtent and AddEntity write or
// take them; EntityPointToWorld and BodyPointToWorld read them). Column: the translation in column
// 3, a point is a column vector (as ReplaceEntity's transforms). Row: the transpose, translation in
// row 3, a point is a row vector (as DrawEntityTransformed's transforms). The interface fixes
// neither, so modules are tested on both; entities keep the column form inside the host.
enum class PlacementConvention { Column, Row };

class Host {
public:
    explicit Host(std::string workingFolder = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Drawing& GetDrawing() { return *m_drawing; }
    const Drawing& GetDrawing() const { return *m_drawing; }
    // The plug-in wire of this session: contexts, the block decoder, the calls being served.
    Gate& GetGate() { return *m_gate; }

    // ---- drawing files ----
    // Opens a drawing file. On failure the message names what is wrong and nothing changes; a drawing
    // whose embedded files cannot all be given working files (a full disk) is refused, so that no
    // module meets an embedded file without its content.
    bool OpenDrawing(const std::string& path, std::string* error);
    // Writes the drawing (working files taken back first) and makes path its file name.
    SaveResult SaveDrawing(const std::string& path, std::string* error = nullptr);
    // Writes a copy; the drawing keeps its file name.
    SaveResult WriteDrawing(const std::string& path, std::string* error = nullptr);
    // Notification 5 to every module, then an empty unnamed drawing.
    void CloseDrawing();
    // Replaces the drawing by one built elsewhere (a generator, a loaded file): fresh handles.
    // Refused like OpenDrawing when its working files cannot be written.
    bool AdoptDrawing(std::unique_ptr<Drawing> drawing, std::string* error = nullptr);

    // ---- modules ----
    // dlopen, Ostrana_Entry, code 3 and the queries. nullptr with a message on failure.
    ModuleConnection* LoadModule(const std::string& path, std::string* error,
                                 CallbackMode mode = CallbackMode::Direct);
    // A module linked into this process, entered through its entry function.
    ModuleConnection& ConnectEntry(EntryFunction entry, CallbackMode mode = CallbackMode::Direct);
    const std::vector<std::unique_ptr<ModuleConnection>>& Modules() const { return m_modules; }
    void NotifyModules(uint32_t number, uint32_t argument);
    // Runs one of the host's own modal dialogs: modules get notification 14 with 0 before and 1 after.
    void RunModal(const std::function<void()>& dialog);

    // ---- user ----
    void SetInteraction(Interaction* interaction) { m_interaction = interaction; }
    Interaction* GetInteraction() const { return m_interaction; }

    // ---- entities ----
    // Attributes a new entity of the type gets: style, pen, colour, width, layer, group.
    static std::array<uint8_t, 8> DefaultAttributes(uint16_t type);
    // Inserts a new entity (one undo record). 0 for a placement that is not finite, and for an
    // embedded file that could get no working file (a module could not use it).
    uint32_t AddEntity(Entity e);
    // Moves the entity by a translation (none: moves nothing) and gives it a new handle, which it
    // returns; 0 for an unknown handle. A translation that would make the placement not finite is
    // left out.
    uint32_t ReplaceEntity(uint32_t handle, std::optional<Vec3> translation);
    bool DeleteEntity(uint32_t handle);
    // Visits the entities of the types the mask admits that exist when it begins, in serial order,
    // until visit answers false; visit may change the drawing.
    void EnumerateEntities(TypeMask mask, const std::function<bool(const Entity&)>& visit);
    bool SetAppData(uint32_t handle, uint16_t application, std::vector<uint8_t> data);
    const AppRecord* FindAppData(uint32_t handle, uint16_t application, uint32_t tag) const;

    // ---- user interaction ----
    // The mask restricts the next selection only.
    void SetSelectionFilter(TypeMask mask) { m_selectionFilter = mask; }
    TypeMask TakeSelectionFilter();
    // The handles the user selects that the mask admits (none without an interaction).
    std::vector<uint32_t> SelectEntities(TypeMask mask);
    // The entity the user picks, if the mask admits it.
    const Entity* PickEntity(TypeMask mask);
    std::optional<Vec3> PickPoint(uint16_t mode);
    // The user's colour, in the host's modal bracket; none when cancelled or without interaction.
    std::optional<uint8_t> ChooseColour(uint8_t current);
    // Runs a module's interaction: everything it changes is one undo step.
    void RunInteractive(const std::function<void()>& interaction);

    // ---- commands ----
    // "Undo" and "AutoZoom"; false for any other name.
    bool RunHostCommand(const std::string& name);
    bool Undo() { return m_journal.Undo(*m_drawing); }
    // The user's Edit > Undo and Redo of the last finished step; false when there is none.
    bool UndoStep();
    bool RedoStep();
    // Why the last UndoStep or RedoStep failed, when it was not for want of a step.
    const std::string& LastFailure() const { return m_failure; }
    // Working files that a module wrote since the drawing last took them in become an undo step
    // each, and the drawing takes them in (before undo, save and the modified check).
    // False, with a message, when a working file cannot be read back; then nothing is taken in.
    bool CaptureWorkingFiles(std::string* error = nullptr);
    // Entities added to the drawing directly (an import) after the one with serial `after`: one
    // undo step of that name removes them.
    void JournalAdditions(const std::string& name, uint64_t after);
    // The host's Delete command: one undo step. Returns how many were deleted.
    size_t DeleteEntities(const std::vector<uint32_t>& handles);
    UndoJournal& Journal() { return m_journal; }
    void RefreshDisplay() { Refresh(m_counters.refreshes); }
    void RebuildDisplay() { Refresh(m_counters.rebuilds); }
    bool RegisterCommandName(const std::string& name);

    // ---- state ----
    const Palette& GetPalette() const { return m_palette; }
    uint16_t RegisterApplication(const std::string& name);
    // Empty for an id never registered.
    const std::string& ApplicationName(uint16_t id) const;
    const std::vector<std::string>& CommandNames() const { return m_commandNames; }
    const std::vector<std::string>& ApplicationNames() const { return m_applications; }
    uint32_t MaxEntityDataSize() const { return m_maxEntityDataSize; }
    void SetMaxEntityDataSize(uint32_t size) { m_maxEntityDataSize = size; }

    // ---- highlight and hide sets ----
    // Hashed: a module adds a whole axis of 100 000 entities one call at a time, and the view asks
    // for every entity it draws.
    struct HighlightSet {
        std::unordered_set<uint32_t> entities;
        uint8_t colour = 0;
        bool shown = false;
        bool hiding = false;
        std::unordered_set<uint64_t> hidden; // serials this set made invisible
    };
    const std::map<uint32_t, HighlightSet>& HighlightSets() const { return m_sets; }
    // The colour of the most recently created shown set holding the entity.
    std::optional<uint8_t> HighlightColour(uint32_t handle) const;
    uint32_t CreateHighlightSet();
    // Each false for a set that does not exist. Deleting a set ends what it did.
    bool DeleteHighlightSet(uint32_t set);
    bool AddToHighlightSet(uint32_t set, uint32_t handle);
    bool RemoveFromHighlightSet(uint32_t set, uint32_t handle);
    bool ShowHighlightSet(uint32_t set, bool on, uint8_t colour);
    bool HideSet(uint32_t set, bool hide);

    // ---- views ----
    bool CreateViewLayout(const std::string& name);
    bool SelectViewLayout(const std::string& name);
    bool FindWorkView(const std::string& name) const;
    // Replaces a work view of that name in the current layout; the camera's record when none is
    // given. False for an empty name or a rectangle that is not finite.
    bool CreateWorkView(const std::string& name, const std::optional<std::array<uint8_t, 120>>& record,
                        const std::array<double, 4>& rectangle);
    // The work view's picture was taken when it was made; nothing to finish.
    void EndWorkViewCapture() { ++m_counters.endCaptures; }

    // ---- dynamic drawing ----
    // A module's run: the entities it draws displaced, the loop that steps it, what was drawn.
    void SetDynamicEntities(std::vector<uint32_t> handles) { m_dynamic.SetEntities(std::move(handles)); }
    // rows: 16 doubles, row by row, a row translation. False for a handle the drawing does not hold.
    bool DrawEntityTransformed(uint32_t handle, const void* rows);
    // The fast path of a run's frame: false, having changed nothing, unless the draw is the one
    // after the previous draw (see DynamicDrawing).
    bool DrawInOrder(uint32_t handle, const void* rows) noexcept
    {
        if (!m_dynamic.DrawInOrder(m_drawing->HandleGeneration(), handle, rows))
            return false;
        ++m_counters.drawn;
        return true;
    }
    // Runs step (with the step number from 1) until it answers true, the interface's pending
    // events and a frame after every other step, or until the step limit.
    void RunDynamicLoop(const std::function<bool(int step)>& step);
    const DynamicDrawing& Dynamic() const { return m_dynamic; }
    const std::vector<uint32_t>& DynamicEntities() const { return m_dynamic.Entities(); }
    bool InDynamicLoop() const { return m_loopDepth > 0; }
    // The row translation last drawn for the entity since the last SetDynamicEntities with a list.
    std::optional<Vec3> LastDrawnDisplacement(uint32_t handle) const
    {
        return m_dynamic.LastDrawnDisplacement(handle);
    }
    // The matrices last drawn since then, by handle: a copy, taken now.
    std::map<uint32_t, Mat4> LastDrawnMatrices() const { return m_dynamic.LastDrawnMatrices(); }
    // The same matrices in the order of their first draw, without a copy: a view compares them
    // with its last frame's to leave out the frames where nothing moved.
    size_t DrawnCount() const { return m_dynamic.DrawnCount(); }
    const Mat4& DrawnMatrixAt(size_t i) const { return m_dynamic.DrawnMatrixAt(i); }
    // Where the entity is shown now: displaced by its last drawn translation while it takes part in
    // dynamic drawing, else its placement.
    Mat4 DisplayPlacement(const Entity& e) const { return m_dynamic.DisplayPlacement(e); }
    // Whether every dynamic frame records where the run's bodies are drawn (their explode lines).
    void SetKeepRoutes(bool keep) { m_keepRoutes = keep; }
    // The routes of the current (or last) run; a new run starts them afresh.
    const ExplodeRoutes& Routes() const { return m_dynamic.Routes(); }
    // Ends a dynamic loop after this many steps in every loop (0 = never): a guard for tests.
    void SetDynamicStepLimit(int steps) { m_stepLimit = steps; }
    int DynamicStepLimit() const { return m_stepLimit; }
    void SetPlacementConvention(PlacementConvention c) { m_placementConvention = c; }
    PlacementConvention GetPlacementConvention() const { return m_placementConvention; }

    struct Counters {
        int refreshes = 0, rebuilds = 0, autoZooms = 0, undos = 0, endCaptures = 0;
        int loops = 0, steps = 0, frames = 0, drawn = 0, interactions = 0;
        int stepLimitHits = 0;
    };
    const Counters& GetCounters() const { return m_counters; }
    const std::vector<std::string>& UnknownCommands() const { return m_unknownCommands; }

private:
    void Refresh(int& counter);
    HighlightSet* FindSet(uint32_t set);
    bool FinishOpen(std::unique_ptr<Drawing> drawing, std::string* error);

    std::unique_ptr<Drawing> m_drawing;
    std::string m_workingFolder;
    std::string m_failure; // of the last undo or redo step
    UndoJournal m_journal;
    Palette m_palette;
    Interaction* m_interaction = nullptr;
    std::unique_ptr<Gate> m_gate;
    std::vector<std::unique_ptr<ModuleConnection>> m_modules;

    std::vector<std::string> m_applications; // index + base = application id
    std::vector<std::string> m_commandNames;
    TypeMask m_selectionFilter;
    std::map<uint32_t, HighlightSet> m_sets;
    uint32_t m_nextSet = 0x5E7000;
    DynamicDrawing m_dynamic;
    bool m_keepRoutes = false;
    int m_loopDepth = 0;
    int m_stepLimit = 0;
    uint32_t m_maxEntityDataSize = 0x7FFF;
    PlacementConvention m_placementConvention = PlacementConvention::Column;
    Counters m_counters;
    std::vector<std::string> m_unknownCommands;
};

} // namespace ostrana
