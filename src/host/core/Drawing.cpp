/*
 * Holds the drawing's entities in a map by serial, with two hash indexes, by handle and by serial,
 * that point at the map's nodes. Index gives an entity its handle; Unindex drops one and renews
 * the handle generation, which guards the one-entry cache that both lookups share. The content of
 * embedded files goes out to working files in a folder and is read back before Snapshot copies an
 * entity or Remove deletes it. Snapshot and Restore address an entity by serial, because its
 * handle changes along the way.
 */
#include "host/core/Drawing.h"

#include "host/core/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrana {

uint32_t FreshHandle()
{
    // Steps of 7 make consecutive entities' handles visibly unrelated to their order.
    static uint32_t next = 0x00010000;
    // The first handle is 0x00010007. After 0x0007FFF9 comes 0x00080007, because 0x00080000 has
    // zero low bits and is stepped over.
    do {
        next += 7;
    } while ((next & 0xFFFF) == 0 || next == 0);
    return next;
}

namespace {
uint64_t NextHandleGeneration()
{
    // The first value given out is 1, so a drawing's initial m_lastFoundGeneration of 0 matches
    // nothing and the null m_lastFound is not followed.
    static uint64_t next = 0;
    return ++next;
}
} // namespace

Drawing::Drawing() : m_handleGeneration(NextHandleGeneration())
{
    // CurrentLayout indexes without a check, so there must be a layout from the start.
    m_layouts.push_back(ViewLayout{DefaultLayout, {}});
}

Drawing::~Drawing()
{
    WithdrawWorkingFiles();
}

// Gives the entity a fresh handle and enters it. The generation stays, since a new handle changes
// the meaning of no earlier one; a caller that replaces a handle must call Unindex first.
uint32_t Drawing::Index(Entity& e)
{
    e.handle = FreshHandle();
    m_byHandle[e.handle] = &e;
    return e.handle;
}

void Drawing::Unindex(uint32_t handle)
{
    m_byHandle.erase(handle);
    // Also voids the cache of Find and FindSerial, whose entity may be about to go.
    m_handleGeneration = NextHandleGeneration();
}

uint32_t Drawing::Insert(Entity e)
{
    // A serial brought along, as by Restore, pushes the counter past it: inserting 40 while the
    // next is 12 makes the next 41, so new entities cannot collide with it.
    if (e.serial == 0)
        e.serial = m_nextSerial++;
    else if (e.serial >= m_nextSerial)
        m_nextSerial = e.serial + 1;
    const uint64_t serial = e.serial;
    // An entity already under this serial is overwritten in place, so its handle must go before
    // the new one is given.
    if (Entity* old = FindSerial(serial))
        Unindex(old->handle);
    // New serials come last: their place in the map is its end.
    Entity& stored = serial > (m_entities.empty() ? 0 : m_entities.rbegin()->first)
                         ? m_entities.emplace_hint(m_entities.end(), serial, std::move(e))->second
                         : (m_entities[serial] = std::move(e));
    m_bySerial[serial] = &stored;
    if (stored.type == type::EmbeddedFile && !m_workingFolder.empty() && stored.workingName.empty())
        OfferWorkingFile(stored);
    return Index(stored);
}

void Drawing::Reserve(size_t count)
{
    m_byHandle.reserve(count);
    m_bySerial.reserve(count);
}

namespace {
Entity Flat(uint16_t t, const Mat4& plane, uint8_t colour)
{
    Entity e;
    e.type = t;
    e.placement = plane;
    e.attributes[1] = 1; // pen
    e.attributes[2] = colour;
    return e;
}
} // namespace

uint32_t Drawing::AddBody(MeshPtr mesh, const Mat4& placement, uint8_t colour)
{
    Entity e = Flat(type::Body, placement, colour);
    e.mesh = std::move(mesh);
    return Insert(std::move(e));
}

uint32_t Drawing::AddLine(Vec2 from, Vec2 to, const Mat4& plane, uint8_t colour)
{
    Entity e = Flat(type::Line, plane, colour);
    e.points = {from, to};
    return Insert(std::move(e));
}

uint32_t Drawing::AddArc(const ArcGeometry& arc, const Mat4& plane, uint8_t colour)
{
    Entity e = Flat(type::Arc, plane, colour);
    e.arc = arc;
    return Insert(std::move(e));
}

uint32_t Drawing::AddPolyline(std::vector<PolyVertex> vertices, const Mat4& plane, uint8_t colour)
{
    Entity e = Flat(type::Polyline, plane, colour);
    e.vertices = std::move(vertices);
    return Insert(std::move(e));
}

uint32_t Drawing::AddFlat(uint16_t t, std::vector<Vec2> points, const Mat4& plane, std::string text,
                          uint8_t colour)
{
    Entity e = Flat(t, plane, colour);
    e.points = std::move(points);
    e.text = std::move(text);
    return Insert(std::move(e));
}

uint32_t Drawing::AddEmbeddedFile(std::string name, std::vector<uint8_t> content)
{
    Entity e = Flat(type::EmbeddedFile, Mat4{}, 0);
    e.fileName = std::move(name);
    e.content = std::move(content);
    return Insert(std::move(e));
}

Entity* Drawing::Find(uint32_t handle)
{
    // The generation must match before m_lastFound is followed; after a removal the pointer may
    // lead to a freed entity.
    if (m_lastFoundGeneration == m_handleGeneration && m_lastFound->handle == handle)
        return m_lastFound;
    auto it = m_byHandle.find(handle);
    if (it == m_byHandle.end())
        return nullptr;
    m_lastFound = it->second;
    m_lastFoundGeneration = m_handleGeneration;
    return m_lastFound;
}

const Entity* Drawing::Find(uint32_t handle) const
{
    // The const lookups write the cache too, so two threads must not search the same drawing at
    // once.
    return const_cast<Drawing*>(this)->Find(handle);
}

Entity* Drawing::FindSerial(uint64_t serial)
{
    if (m_lastFoundGeneration == m_handleGeneration && m_lastFound->serial == serial)
        return m_lastFound;
    auto it = m_bySerial.find(serial);
    if (it == m_bySerial.end())
        return nullptr;
    m_lastFound = it->second;
    m_lastFoundGeneration = m_handleGeneration;
    return m_lastFound;
}

const Entity* Drawing::FindSerial(uint64_t serial) const
{
    return const_cast<Drawing*>(this)->FindSerial(serial);
}

std::vector<uint32_t> Drawing::Handles() const
{
    std::vector<uint32_t> r;
    r.reserve(m_entities.size());
    for (auto& [serial, e] : m_entities)
        r.push_back(e.handle);
    return r;
}

std::vector<uint32_t> Drawing::FindByAppData(const std::string& application, uint32_t tag,
                                             const std::vector<uint8_t>& prefix) const
{
    std::vector<uint32_t> r;
    for (auto& [serial, e] : m_entities) {
        const AppRecord* a = e.FindAppData(application, tag);
        // The size test keeps std::equal from reading past short data; an empty prefix accepts
        // whatever record was found.
        if (a && a->data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), a->data.begin()))
            r.push_back(e.handle);
    }
    return r;
}

uint32_t Drawing::Renumber(uint32_t handle)
{
    Entity* e = Find(handle);
    if (!e)
        return 0;
    Unindex(handle);
    return Index(*e);
}

bool Drawing::Remove(uint32_t handle)
{
    Entity* e = Find(handle);
    if (!e)
        return false;
    // Withdraw needs the entity still in place, and the serial is copied because erasing the node
    // destroys the original.
    Withdraw(*e);
    const uint64_t serial = e->serial;
    Unindex(handle);
    m_bySerial.erase(serial);
    m_entities.erase(serial);
    return true;
}

std::vector<uint32_t> Drawing::BodyHandles(const AssemblyNode& node) const
{
    std::vector<uint32_t> handles;
    for (uint64_t serial : node.bodies)
        if (const Entity* e = FindSerial(serial))
            handles.push_back(e->handle);
    return handles;
}

void Drawing::RemoveAll()
{
    // Must run while the entities still exist. It also clears the folder, so files embedded later
    // get no working file until OfferWorkingFiles runs again. Serials go on from where they were.
    WithdrawWorkingFiles();
    m_assemblies.clear();
    m_byHandle.clear();
    m_bySerial.clear();
    m_entities.clear();
    m_handleGeneration = NextHandleGeneration();
}

std::optional<Entity> Drawing::Snapshot(uint64_t serial)
{
    Entity* e = FindSerial(serial);
    if (!e)
        return std::nullopt;
    // If the working file is unreadable, the copy carries the content the drawing last held.
    TakeBack(*e);
    return *e;
}

// Three cases: with no state, a present entity is removed; a present entity is overwritten in its
// node, so pointers to it stay valid; a missing one is inserted under its old serial.
void Drawing::Restore(uint64_t serial, const std::optional<Entity>& state)
{
    Entity* now = FindSerial(serial);
    if (!state) {
        if (now)
            Remove(now->handle);
        return;
    }
    Entity e = *state;
    e.serial = serial;
    if (now) {
        e.visible = now->visible;
        // The working file on disk goes by the present name, not by the one in the recorded state.
        e.workingName = now->workingName;
        // Unindex must come before the assignment, which overwrites the handle it needs.
        Unindex(now->handle);
        *now = std::move(e);
        if (now->type == type::EmbeddedFile && !now->workingName.empty())
            OfferWorkingFile(*now);
        Index(*now);
        return;
    }
    // The recorded name may belong to a file already deleted; once it is cleared, Insert writes a
    // new file if a folder is set.
    e.workingName.clear();
    Insert(std::move(e));
}

void Drawing::SetAppData(uint32_t handle, const std::string& application, uint32_t tag,
                         std::vector<uint8_t> data)
{
    Entity* e = Find(handle);
    if (!e)
        return;
    // Application and tag together identify a record, so setting one again replaces its data.
    for (AppRecord& r : e->appData)
        if (r.application == application && r.tag == tag) {
            r.data = std::move(data);
            return;
        }
    e->appData.push_back(AppRecord{application, tag, std::move(data)});
}

size_t Drawing::AddLayout(const std::string& name)
{
    for (size_t i = 0; i < m_layouts.size(); ++i)
        if (m_layouts[i].name == name)
            return i;
    m_layouts.push_back(ViewLayout{name, {}});
    return m_layouts.size() - 1;
}

bool Drawing::SelectLayout(const std::string& name)
{
    for (size_t i = 0; i < m_layouts.size(); ++i)
        if (m_layouts[i].name == name) {
            m_currentLayout = i;
            return true;
        }
    return false;
}

WorkView& Drawing::AddWorkView(const std::string& name, const std::array<uint8_t, 120>& record,
                               const std::array<double, 4>& rectangle)
{
    WorkView v;
    v.name = name;
    v.viewRecord = record;
    v.rectangle = rectangle;
    v.snapshot.reserve(m_entities.size());
    for (auto& [serial, e] : m_entities)
        v.snapshot.push_back(ViewSnapshotEntry{serial, e.placement, e.visible, {}});
    CurrentLayout().views.push_back(std::move(v));
    return CurrentLayout().views.back();
}

// ---- working files ------------------------------------------------------------------------------

std::string Drawing::WorkingPath(const Entity& e) const
{
    return m_workingFolder + "/" + e.workingName;
}

namespace {
bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.close(); // a full disk may show only here
    return !f.fail();
}
} // namespace

bool Drawing::OfferWorkingFile(Entity& e)
{
    if (e.workingName.empty()) {
        // "~os" + 6 hex digits + ".wf" = 12 characters: fits the 14-byte field with its terminator.
        static uint32_t counter = static_cast<uint32_t>(::getpid()) << 8;
        // Starting from the process id spreads processes apart: id 1000 (0x3E8) begins with
        // ~os03E801.wf. Names already present in the folder are skipped.
        for (int attempt = 0; attempt < 100000; ++attempt) {
            char name[16];
            std::snprintf(name, sizeof name, "~os%06X.wf", ++counter & 0xFFFFFF);
            if (!Exists(m_workingFolder + "/" + name)) {
                e.workingName = name;
                break;
            }
        }
        if (e.workingName.empty())
            return false;
    }
    if (!WriteWhole(WorkingPath(e), e.content)) {
        std::remove(WorkingPath(e).c_str()); // a cut copy would read as the file's content
        e.workingName.clear();
        return false;
    }
    return true;
}

// True also covers having nothing to read: an entity without a working file, or a file that has
// been deleted. The content is replaced only when the read succeeded.
bool Drawing::TakeBack(Entity& e, std::string* error)
{
    if (e.type != type::EmbeddedFile || e.workingName.empty() || m_workingFolder.empty())
        return true;
    std::vector<uint8_t> now;
    int err = 0;
    switch (ReadFileBytes(WorkingPath(e), now, &err)) {
    case FileRead::Missing:
        return true; // gone: keep what the drawing had
    case FileRead::Failed:
        // Unreadable: keep what the drawing had, and say so.
        if (error)
            *error = "cannot read the working file \"" + WorkingPath(e) + "\": " + std::strerror(err);
        return false;
    case FileRead::Read:
        break;
    }
    e.content = std::move(now);
    return true;
}

void Drawing::Withdraw(Entity& e)
{
    if (e.type != type::EmbeddedFile || e.workingName.empty() || m_workingFolder.empty())
        return;
    // A working file that cannot be read stays where it is, rather than going unread.
    if (TakeBack(e))
        std::remove(WorkingPath(e).c_str());
    // Cleared even when the file was left, so a later offer picks a new name.
    e.workingName.clear();
}

bool Drawing::OfferWorkingFiles(const std::string& folder, std::string* error)
{
    // Files in the previous folder are read back and deleted before the folder changes, since
    // their paths are built from it.
    WithdrawWorkingFiles();
    m_workingFolder = folder;
    for (auto& [serial, e] : m_entities) {
        if (e.type == type::EmbeddedFile && !OfferWorkingFile(e)) {
            const int reason = errno;
            if (error != nullptr)
                *error = "cannot write a working file for the embedded file \"" + e.fileName + "\" in \"" +
                         folder + "\": " + std::strerror(reason != 0 ? reason : EIO);
            WithdrawWorkingFiles();
            return false;
        }
    }
    return true;
}

bool Drawing::TakeBackWorkingFiles(std::string* error)
{
    bool all = true;
    // TakeBack stands left of &&, so a failure does not stop the rest from being read; only the
    // first failure gets the error string.
    for (auto& [serial, e] : m_entities)
        all = TakeBack(e, all ? error : nullptr) && all;
    return all;
}

void Drawing::WithdrawWorkingFiles()
{
    if (m_workingFolder.empty())
        return;
    for (auto& [serial, e] : m_entities)
        Withdraw(e);
    // Comes last, because Withdraw does nothing once the folder is empty.
    m_workingFolder.clear();
}

} // namespace ostrana
