#include "host/core/Host.h"

#include "host/core/Blocks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ostrana {

namespace {

struct ContextSlot {
    Host* host = nullptr;
    ModuleConnection* module = nullptr; // nullptr: the host's own context, direct callbacks
    bool used = false;
};

// Contexts are small numbers above a base that no address or handle of ours resembles.
constexpr uint32_t ContextBase = 0x0C470000;

// Constant-initialised, and not a function-local static: every gate call reads it, and a dynamic
// frame makes one per entity.
std::vector<ContextSlot> g_slots;

std::vector<ContextSlot>& Slots()
{
    return g_slots;
}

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
    return p.lexically_normal().string();
}

} // namespace

Host::Host(std::string workingFolder)
    : m_drawing(std::make_unique<Drawing>()),
      m_workingFolder(workingFolder.empty() ? CurrentDirectory() : std::move(workingFolder))
{
    m_drawing->OfferWorkingFiles(m_workingFolder);
    // A step the module makes carries its name: the library's name, else its command's.
    m_journal.SetSourceNamer([this] {
        const ModuleConnection* m = m_callers.empty() ? nullptr : m_callers.back();
        if (!m)
            return std::string();
        std::string name = std::filesystem::path(m->Path()).stem().string();
        return name.empty() && !m_commandNames.empty() ? m_commandNames.front() : name;
    });
}

Host::~Host()
{
    // The drawing closes with the host: modules drop what they hold of it while the gate still works.
    NotifyModules(entry::NotifyDrawingClosing, 0);
    m_modules.clear();
    if (m_ownContext)
        ReleaseContext(m_ownContext);
}

// ---- contexts and the gate -----------------------------------------------------------------------

uint32_t Host::RegisterContext(ModuleConnection* module)
{
    auto& slots = Slots();
    size_t i = 0;
    while (i < slots.size() && slots[i].used)
        ++i;
    if (i == slots.size())
        slots.emplace_back();
    slots[i] = ContextSlot{this, module, true};
    return ContextBase + static_cast<uint32_t>(i);
}

void Host::ReleaseContext(uint32_t context)
{
    auto& slots = Slots();
    uint32_t i = context - ContextBase;
    if (i < slots.size())
        slots[i] = ContextSlot{};
}

uint32_t Host::OpenContext()
{
    if (!m_ownContext)
        m_ownContext = RegisterContext(nullptr);
    return m_ownContext;
}

inline bool Host::DrawInOrder(const uint8_t* b) noexcept
{
    const auto at = m_drawn.begin() + static_cast<std::ptrdiff_t>(m_drawCursor);
    if (at >= m_drawn.end())
        return false;
    DrawnMatrix& drawn = *at;
    const uint8_t* matrix = AddressOf(Get32(b, blk::DrawEntityTransformed::Matrix));
    if (drawn.handle != Get32(b, blk::DrawEntityTransformed::Handle) ||
        drawn.checked != m_drawing->HandleGeneration() || !matrix)
        return false;
    std::memcpy(&drawn.matrix.m, matrix, sizeof drawn.matrix.m); // the wire's copy
    ++m_drawCursor;
    ++m_counters.drawn;
    return true;
}

uint32_t Host::Gate(void* block, uint32_t context, uint32_t code)
{
    const uint32_t i = context - ContextBase;
    if (i >= g_slots.size() || !g_slots[i].used)
        return 0;
    const ContextSlot& slot = g_slots[i];
    Host& host = *slot.host;
    uint8_t* b = static_cast<uint8_t*>(block);
    // Every dynamic frame draws every entity, in the order of the frame before: that draw takes a
    // path on which nothing can throw, before the caller is recorded and the try is entered.
    if (code == op::DrawEntityTransformed && b && host.DrawInOrder(b))
        return 1;
    return host.Serve(slot.module, code, b);
}

uint32_t Host::Serve(ModuleConnection* caller, uint32_t code, uint8_t* b)
{
    try {
        // A draw runs no callback: it needs no caller recorded and no search for its operation.
        if (code == op::DrawEntityTransformed && b)
            return OpDrawEntityTransformed(b);
        m_callers.push_back(caller);
        struct Pop {
            std::vector<ModuleConnection*>& callers;
            ~Pop() { callers.pop_back(); }
        } pop{m_callers};
        return Dispatch(code, b);
    } catch (...) {
        // Nothing the host does may unwind into the module. SaveDrawingAs reads 0 as "written", so
        // it gets a write error; for every other operation 0 is "nothing done".
        ++m_counters.failedCalls;
        return code == op::SaveDrawingAs ? static_cast<uint32_t>(SaveResult::WriteError) : 0;
    }
}

uint32_t Host::Call(uint32_t code, void* block, uint32_t context)
{
    return Gate(block, context ? context : OpenContext(), code);
}

uint32_t Host::RunCallback(uint32_t function, uint32_t argument)
{
    ModuleConnection* caller = m_callers.empty() ? nullptr : m_callers.back();
    if (caller)
        return caller->RunCallback(function, argument);
    return AddressOf<std::remove_pointer_t<CallbackFunction>>(function)(argument);
}

// ---- modules -------------------------------------------------------------------------------------

ModuleConnection* Host::LoadModule(const std::string& path, std::string* error, CallbackMode mode)
{
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = "cannot load the module \"" + path + "\": " + ::dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryFunction>(::dlsym(library, "Ostrana_Entry"));
    if (!entry) {
        if (error)
            *error = "the module \"" + path + "\" has no function Ostrana_Entry";
        return nullptr;
    }
    m_modules.push_back(std::make_unique<ModuleConnection>(*this, entry, mode, path, library));
    ModuleConnection* module = m_modules.back().get();
    if (!module->Connect()) {
        if (error)
            *error = "the module \"" + path + "\" did not accept the host's gate";
        m_modules.pop_back();
        return nullptr;
    }
    return module;
}

ModuleConnection& Host::ConnectEntry(EntryFunction entry, CallbackMode mode)
{
    m_modules.push_back(std::make_unique<ModuleConnection>(*this, entry, mode, std::string(), nullptr));
    m_modules.back()->Connect();
    return *m_modules.back();
}

void Host::NotifyModules(uint32_t number, uint32_t argument)
{
    for (auto& m : m_modules)
        if (m->Connected())
            m->Notify(number, argument);
}

void Host::RunModal(const std::function<void()>& dialog)
{
    NotifyModules(entry::NotifyEnableWindow, 0);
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
    NotifyModules(entry::NotifyDrawingClosing, 0);
    m_drawing->WithdrawWorkingFiles();
    m_journal.Clear();
    m_sets.clear();
    m_dynamic.clear();
    m_dynamicSet.clear();
    ForgetDrawn();
    m_routes.Clear();
    m_drawing = std::move(drawing);
    return true;
}

bool Host::OpenDrawing(const std::string& path, std::string* error)
{
    std::unique_ptr<Drawing> d = DrawingFile::Load(path, error);
    if (!d)
        return false;
    d->SetFileName(Absolute(path));
    return FinishOpen(std::move(d), error);
}

bool Host::AdoptDrawing(std::unique_ptr<Drawing> drawing, std::string* error)
{
    return FinishOpen(std::move(drawing), error);
}

void Host::CloseDrawing()
{
    FinishOpen(std::make_unique<Drawing>(), nullptr); // nothing embedded: nothing to write
}

void Host::CaptureWorkingFiles()
{
    for (const auto& [serial, e] : m_drawing->Entities()) {
        if (e.type != type::EmbeddedFile || e.workingName.empty())
            continue;
        std::ifstream f(m_drawing->WorkingPath(e), std::ios::binary);
        if (!f)
            continue;
        std::vector<uint8_t> now((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (now != e.content)
            m_journal.Changed(e);
    }
    m_drawing->TakeBackWorkingFiles();
}

bool Host::UndoStep()
{
    CaptureWorkingFiles();
    if (!m_journal.UndoStep(*m_drawing))
        return false;
    Refresh(m_counters.refreshes);
    return true;
}

bool Host::RedoStep()
{
    CaptureWorkingFiles();
    if (!m_journal.RedoStep(*m_drawing))
        return false;
    Refresh(m_counters.refreshes);
    return true;
}

void Host::JournalAdditions(const std::string& name, uint64_t after)
{
    m_journal.BeginCommand(name);
    for (auto it = m_drawing->Entities().upper_bound(after); it != m_drawing->Entities().end(); ++it)
        m_journal.Created(it->first);
    m_journal.EndCommand();
}

size_t Host::DeleteEntities(const std::vector<uint32_t>& handles)
{
    std::vector<uint64_t> serials;
    for (uint32_t h : handles)
        if (const Entity* e = m_drawing->Find(h))
            serials.push_back(e->serial);
    if (serials.empty())
        return 0;
    m_journal.BeginCommand(serials.size() == 1 ? "Delete 1 entity"
                                               : "Delete " + std::to_string(serials.size()) + " entities");
    for (uint64_t serial : serials) {
        m_journal.Touch(*m_drawing, serial);
        if (const Entity* e = m_drawing->FindSerial(serial))
            m_drawing->Remove(e->handle);
    }
    m_journal.EndCommand();
    Refresh(m_counters.refreshes);
    return serials.size();
}

SaveResult Host::WriteDrawing(const std::string& path, std::string* error)
{
    CaptureWorkingFiles();
    return DrawingFile::Save(path, *m_drawing, error);
}

SaveResult Host::SaveDrawing(const std::string& path, std::string* error)
{
    SaveResult r = WriteDrawing(path, error);
    if (r == SaveResult::Written)
        m_drawing->SetFileName(Absolute(path));
    return r;
}

// ---- commands and state --------------------------------------------------------------------------

bool Host::RunHostCommand(const std::string& name)
{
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
            if (!any)
                lo = hi = p;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            any = true;
        }
        if (any) {
            Camera& c = m_drawing->GetCamera();
            Vec3 centre = (lo + hi) * 0.5;
            Vec3 dir = (c.eye - c.target).Normalised();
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
    size_t i = static_cast<uint16_t>(id - FirstApplicationId);
    return i < m_applications.size() ? m_applications[i] : none;
}

std::optional<uint8_t> Host::HighlightColour(uint32_t handle) const
{
    for (auto it = m_sets.rbegin(); it != m_sets.rend(); ++it)
        if (it->second.shown && it->second.entities.count(handle) != 0)
            return it->second.colour;
    return std::nullopt;
}

void Host::ForgetDrawn(size_t expected)
{
    m_drawn.clear();
    m_drawnIndex.clear();
    m_drawCursor = 0;
    m_drawn.reserve(expected);
    m_drawnIndex.reserve(expected);
}

const Host::DrawnMatrix* Host::FindDrawn(uint32_t handle) const
{
    auto it = m_drawnIndex.find(handle);
    return it == m_drawnIndex.end() ? nullptr : &m_drawn[it->second];
}

std::optional<Vec3> Host::LastDrawnDisplacement(uint32_t handle) const
{
    const DrawnMatrix* drawn = FindDrawn(handle);
    if (!drawn)
        return std::nullopt;
    const auto& m = drawn->matrix.m;
    return Vec3{m[3][0], m[3][1], m[3][2]};
}

std::map<uint32_t, Mat4> Host::LastDrawnMatrices() const
{
    std::map<uint32_t, Mat4> r;
    for (const DrawnMatrix& drawn : m_drawn)
        r.emplace(drawn.handle, drawn.matrix);
    return r;
}

Mat4 Host::DisplayPlacement(const Entity& e) const
{
    if (!m_dynamicSet.count(e.handle))
        return e.placement;
    std::optional<Vec3> d = LastDrawnDisplacement(e.handle);
    return d ? Mat4::Translation(*d) * e.placement : e.placement;
}

void Host::RecordRoutes()
{
    for (uint32_t handle : m_dynamic) {
        const Entity* e = m_drawing->Find(handle);
        const DrawnMatrix* drawn = e && e->type == type::Body ? FindDrawn(handle) : nullptr;
        if (drawn) {
            const auto& m = drawn->matrix.m;
            m_routes.Record(e->serial, Vec3{m[3][0], m[3][1], m[3][2]});
        }
    }
}

void Host::Refresh(int& counter)
{
    ++counter;
    if (m_interaction)
        m_interaction->Redraw();
}

} // namespace ostrana
