// The drawing: entities in creation order, their handles, the camera, view layouts with their work
// views, and the working files of embedded files.
//
// Handles are not stable: every insertion, replacement and load hands out a handle never used
// before in this process (its low 16 bits are never 0, so u16 and u32 tests of a handle agree).
// An entity's serial number stays with it for its whole life, including undo.
//
// Working files: once OfferWorkingFiles (folder) ran, every embedded file has a working file of at
// most 13 characters in that folder; TakeBackWorkingFiles copies their content into the drawing;
// the destructor and WithdrawWorkingFiles delete them.
#pragma once

#include "host/core/Entity.h"
#include "host/core/Views.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrana {

// One assembly of an imported file: its name, sub-assemblies and the bodies it holds directly
// (by serial, which survives replacement and reloading; handles do not).
struct AssemblyNode {
    std::string name;
    std::vector<AssemblyNode> children;
    std::vector<uint64_t> bodies;
};

class Drawing {
public:
    Drawing();
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // ---- building (returns the new entity's handle) ----
    uint32_t AddBody(MeshPtr mesh, const Mat4& placement, uint8_t colour = 7);
    uint32_t AddLine(Vec2 from, Vec2 to, const Mat4& plane = {}, uint8_t colour = 7);
    uint32_t AddArc(const ArcGeometry& arc, const Mat4& plane = {}, uint8_t colour = 7);
    uint32_t AddPolyline(std::vector<PolyVertex> vertices, const Mat4& plane = {}, uint8_t colour = 7);
    uint32_t AddFlat(uint16_t type, std::vector<Vec2> points, const Mat4& plane = {}, std::string text = {},
                     uint8_t colour = 7);
    uint32_t AddEmbeddedFile(std::string name, std::vector<uint8_t> content);
    // Takes the entity as it is (serial 0 = a new one), gives it a fresh handle and returns it.
    uint32_t Insert(Entity e);
    // Room for this many entities in all (a reader that knows how many are coming).
    void Reserve(size_t count);

    // ---- access ----
    Entity* Find(uint32_t handle);
    const Entity* Find(uint32_t handle) const;
    Entity* FindSerial(uint64_t serial);
    const Entity* FindSerial(uint64_t serial) const;
    const std::map<uint64_t, Entity>& Entities() const { return m_entities; }
    // Changes whenever a handle stops naming the entity it named (replacement, renumbering,
    // removal, restore). While it is unchanged, a handle found once still names the same entity.
    // No two drawings of the process share a value.
    uint64_t HandleGeneration() const { return m_handleGeneration; }
    size_t Count() const { return m_entities.size(); }
    std::vector<uint32_t> Handles() const;
    // Handles of the entities that carry a record of the application with this tag whose data
    // starts with the given bytes.
    std::vector<uint32_t> FindByAppData(const std::string& application, uint32_t tag,
                                        const std::vector<uint8_t>& dataPrefix = {}) const;

    // ---- changes ----
    // Gives the entity a fresh handle (what a replacement does) and returns it; 0 if not found.
    uint32_t Renumber(uint32_t handle);
    bool Remove(uint32_t handle);
    // Copy of the entity by serial, embedded content taken from its working file first.
    std::optional<Entity> Snapshot(uint64_t serial);
    // Puts an entity back into a recorded state (nullopt: removes it). A restored entity gets a
    // fresh handle; its visible flag stays what it is now.
    void Restore(uint64_t serial, const std::optional<Entity>& state);
    void SetAppData(uint32_t handle, const std::string& application, uint32_t tag, std::vector<uint8_t> data);
    void RemoveAll();

    // ---- file name, camera, views ----
    const std::string& FileName() const { return m_fileName; }
    void SetFileName(std::string name) { m_fileName = std::move(name); }
    Camera& GetCamera() { return m_camera; }
    const Camera& GetCamera() const { return m_camera; }
    std::vector<ViewLayout>& Layouts() { return m_layouts; }
    const std::vector<ViewLayout>& Layouts() const { return m_layouts; }
    ViewLayout& CurrentLayout() { return m_layouts[m_currentLayout]; }
    const ViewLayout& CurrentLayout() const { return m_layouts[m_currentLayout]; }
    size_t CurrentLayoutIndex() const { return m_currentLayout; }
    // Creates the layout if it does not exist; returns its index.
    size_t AddLayout(const std::string& name);
    // False when no layout has that name.
    bool SelectLayout(const std::string& name);
    // A view of the given name in the current layout, with a snapshot of every entity.
    WorkView& AddWorkView(const std::string& name, const std::array<uint8_t, 120>& record,
                          const std::array<double, 4>& rectangle);

    // ---- assembly tree of imported files (one root per imported file) ----
    std::vector<AssemblyNode>& Assemblies() { return m_assemblies; }
    const std::vector<AssemblyNode>& Assemblies() const { return m_assemblies; }
    // The node's bodies as current handles, leaving out bodies that are gone.
    std::vector<uint32_t> BodyHandles(const AssemblyNode& node) const;

    // View > Explode lines, kept with the drawing.
    bool ShowsExplodeLines() const { return m_explodeLines; }
    void SetShowExplodeLines(bool on) { m_explodeLines = on; }

    // ---- working files ----
    // False, with a message, when a working file cannot be written whole; then none is left.
    bool OfferWorkingFiles(const std::string& folder, std::string* error = nullptr);
    // False, with a message naming the first, when a working file cannot be read (its entity
    // keeps what it had).
    bool TakeBackWorkingFiles(std::string* error = nullptr);
    void WithdrawWorkingFiles();
    const std::string& WorkingFolder() const { return m_workingFolder; }
    std::string WorkingPath(const Entity& e) const;

    static constexpr const char* DefaultLayout = "Model";

private:
    uint32_t Index(Entity& e);
    void Unindex(uint32_t handle);
    bool OfferWorkingFile(Entity& e);
    bool TakeBack(Entity& e, std::string* error = nullptr);
    void Withdraw(Entity& e);

    std::map<uint64_t, Entity> m_entities; // in serial order: the order of enumeration
    // Both point into m_entities, whose nodes never move: one hashed lookup per Find.
    std::unordered_map<uint32_t, Entity*> m_byHandle;
    std::unordered_map<uint64_t, Entity*> m_bySerial;
    // The entity found last, while the handle generation it was found at stands: a module asks
    // several operations about the entity an enumeration has just handed it.
    Entity* m_lastFound = nullptr;
    uint64_t m_lastFoundGeneration = 0;
    uint64_t m_handleGeneration;
    uint64_t m_nextSerial = 1;
    std::string m_fileName;
    Camera m_camera;
    std::vector<ViewLayout> m_layouts;
    size_t m_currentLayout = 0;
    bool m_explodeLines = false;
    std::string m_workingFolder; // empty until working files are offered
    std::vector<AssemblyNode> m_assemblies;
};

// A handle never handed out before in this process.
uint32_t FreshHandle();

} // namespace ostrana
