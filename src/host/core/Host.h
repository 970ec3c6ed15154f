// The headless stand-in host: one drawing, its undo, highlight and hide sets, dynamic drawing, the
// connected modules and the operation gate they call. The desktop application and every test sit
// on it. How a test uses it:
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
// A gate call without a module (to test block decoding) uses host.OpenContext () as its context:
//   ostrana::Host::Gate (block, host.OpenContext (), ostrana::op::ReadEntity);
//
// Working files of embedded files live in the working folder, which must be the process's current
// directory while a module uses them (modules open working names relative to it).
#pragma once

#include "host/core/Drawing.h"
#include "host/core/DrawingFile.h"
#include "host/core/ExplodeRoutes.h"
#include "host/core/Interaction.h"
#include "host/core/ModuleConnection.h"
#include "host/core/Palette.h"
#include "host/core/UndoJournal.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ostrana {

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

    // ---- the gate ----
    // The function handed to modules (HostGateFn shape). Unknown contexts and codes answer 0.
    static uint32_t Gate(void* block, uint32_t context, uint32_t code);
    // A context for gate calls made without a module; its callbacks run directly.
    uint32_t OpenContext();
    // One operation as if called by the module of that context (0: the host's own context).
    uint32_t Call(uint32_t code, void* block, uint32_t context = 0);

    // ---- commands ----
    // "Undo" and "AutoZoom"; false for any other name.
    bool RunHostCommand(const std::string& name);
    bool Undo() { return m_journal.Undo(*m_drawing); }
    // The user's Edit > Undo and Redo of the last finished step; false when there is none.
    bool UndoStep();
    bool RedoStep();
    // Working files that a module wrote since the drawing last took them in become an undo step
    // each, and the drawing takes them in (before undo, save and the modified check).
    void CaptureWorkingFiles();
    // Entities added to the drawing directly (an import) after the one with serial `after`: one
    // undo step of that name removes them.
    void JournalAdditions(const std::string& name, uint64_t after);
    // The host's Delete command: one undo step. Returns how many were deleted.
    size_t DeleteEntities(const std::vector<uint32_t>& handles);
    UndoJournal& Journal() { return m_journal; }

    // ---- state ----
    const Palette& GetPalette() const { return m_palette; }
    uint16_t RegisterApplication(const std::string& name);
    // Empty for an id never registered.
    const std::string& ApplicationName(uint16_t id) const;
    const std::vector<std::string>& CommandNames() const { return m_commandNames; }
    const std::vector<std::string>& ApplicationNames() const { return m_applications; }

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

    const std::vector<uint32_t>& DynamicEntities() const { return m_dynamic; }
    bool InDynamicLoop() const { return m_loopDepth > 0; }
    // The row translation last drawn for the entity since the last SetDynamicEntities with a list.
    std::optional<Vec3> LastDrawnDisplacement(uint32_t handle) const;
    // The matrices last drawn since then, by handle: a copy, taken now.
    std::map<uint32_t, Mat4> LastDrawnMatrices() const;
    // The same matrices in the order of their first draw, without a copy: a view compares them
    // with its last frame's to leave out the frames where nothing moved.
    size_t DrawnCount() const { return m_drawn.size(); }
    const Mat4& DrawnMatrixAt(size_t i) const { return m_drawn[i].matrix; }
    // Where the entity is shown now: displaced by its last drawn translation while it takes part in
    // dynamic drawing, else its placement.
    Mat4 DisplayPlacement(const Entity& e) const;
    // Whether every dynamic frame records where the run's bodies are drawn (their explode lines).
    void SetKeepRoutes(bool keep) { m_keepRoutes = keep; }
    // The routes of the current (or last) run; a new run starts them afresh.
    const ExplodeRoutes& Routes() const { return m_routes; }
    // Ends a dynamic loop after this many steps in every loop (0 = never): a guard for tests.
    void SetDynamicStepLimit(int steps) { m_stepLimit = steps; }
    int DynamicStepLimit() const { return m_stepLimit; }
    void SetMaxEntityDataSize(uint32_t size) { m_maxEntityDataSize = size; }
    void SetPlacementConvention(PlacementConvention c) { m_placementConvention = c; }
    PlacementConvention GetPlacementConvention() const { return m_placementConvention; }

    struct Counters {
        int refreshes = 0, rebuilds = 0, autoZooms = 0, undos = 0, endCaptures = 0;
        int loops = 0, steps = 0, frames = 0, drawn = 0, interactions = 0;
        int stepLimitHits = 0, failedCalls = 0;
    };
    const Counters& GetCounters() const { return m_counters; }
    const std::vector<uint32_t>& UnknownCodes() const { return m_unknownCodes; }
    const std::vector<std::string>& UnknownCommands() const { return m_unknownCommands; }

private:
    friend class ModuleConnection;
    uint32_t RegisterContext(ModuleConnection* module);
    static void ReleaseContext(uint32_t context);
    uint32_t RunCallback(uint32_t function, uint32_t argument);
    uint32_t Dispatch(uint32_t code, uint8_t* b);
    // Every operation but the in-order draw, inside the try that keeps exceptions in the host.
    [[gnu::noinline]] uint32_t Serve(ModuleConnection* caller, uint32_t code, uint8_t* b);

    uint32_t OpAddEntity(uint8_t* b);
    uint32_t OpPickEntity(uint8_t* b);
    uint32_t OpReplaceEntity(uint8_t* b);
    uint32_t OpEnumerateEntities(uint8_t* b);
    uint32_t OpDeleteEntity(uint8_t* b);
    uint32_t OpReadEntity(uint8_t* b);
    uint32_t OpSelectEntities(uint8_t* b);
    uint32_t OpSaveDrawingAs(uint8_t* b);
    uint32_t OpRunInteractive(uint8_t* b);
    uint32_t OpChooseColour(uint8_t* b);
    uint32_t OpSetEntityAppData(uint8_t* b);
    uint32_t OpGetEntityAppData(uint8_t* b);
    uint32_t OpHighlight(uint32_t code, uint8_t* b);
    uint32_t OpDynamic(uint32_t code, uint8_t* b);
    uint32_t OpDrawEntityTransformed(uint8_t* b);
    // The draw of the entity at the slot after the previous draw, still current in the drawing:
    // copies the matrix. False, having changed nothing, for any other draw.
    bool DrawInOrder(const uint8_t* b) noexcept;
    uint32_t OpViews(uint32_t code, uint8_t* b);
    uint32_t OpGeometry(uint32_t code, uint8_t* b);
    void Refresh(int& counter);
    bool FinishOpen(std::unique_ptr<Drawing> drawing, std::string* error);

    std::unique_ptr<Drawing> m_drawing;
    std::string m_workingFolder;
    UndoJournal m_journal;
    Palette m_palette;
    Interaction* m_interaction = nullptr;
    std::vector<std::unique_ptr<ModuleConnection>> m_modules;
    std::vector<ModuleConnection*> m_callers; // innermost gate caller last (nullptr: no module)
    uint32_t m_ownContext = 0;

    std::vector<std::string> m_applications; // index + base = application id
    std::vector<std::string> m_commandNames;
    TypeMask m_selectionFilter;
    std::map<uint32_t, HighlightSet> m_sets;
    uint32_t m_nextSet = 0x5E7000;
    std::vector<uint32_t> m_dynamic;
    std::unordered_set<uint32_t> m_dynamicSet; // the same handles: a view asks for each entity it shows
    // The matrices last drawn, in the order they were first drawn. `checked` is the drawing's
    // handle generation at which the handle was last found in the drawing: while it is current,
    // the drawing is not asked again. A run draws the same entities in the same order every step,
    // so a draw looks at the slot after the previous one before it asks the handle index.
    // Aligned so that the copy of every frame's matrices stores whole lines.
    struct alignas(16) DrawnMatrix {
        Mat4 matrix;
        uint64_t checked = 0;
        uint32_t handle = 0;
    };
    std::vector<DrawnMatrix> m_drawn;
    std::unordered_map<uint32_t, uint32_t> m_drawnIndex; // handle -> position in m_drawn
    size_t m_drawCursor = 0;
    void ForgetDrawn(size_t expected = 0);
    const DrawnMatrix* FindDrawn(uint32_t handle) const;
    bool m_keepRoutes = false;
    ExplodeRoutes m_routes;
    void RecordRoutes();
    int m_loopDepth = 0;
    int m_stepLimit = 0;
    uint32_t m_maxEntityDataSize = 0x7FFF;
    PlacementConvention m_placementConvention = PlacementConvention::Column;
    Mat4 ReadPlacement(const uint8_t* record) const;
    void WritePlacement(uint8_t* record, const Mat4& placement) const;
    Counters m_counters;
    std::vector<uint32_t> m_unknownCodes;
    std::vector<std::string> m_unknownCommands;
};

} // namespace ostrana
