#include "host/core/gate/Gate.h"

#include "host/core/Host.h"
#include "host/core/gate/Blocks.h"

namespace ostrana {

namespace {

struct ContextSlot {
    Gate* gate = nullptr;
    Host* host = nullptr;
    ModuleConnection* module = nullptr; // nullptr: the host's own context, direct callbacks
    bool used = false;
};

// Contexts are small numbers above a base that no address or handle of ours resembles.
constexpr uint32_t ContextBase = 0x0C470000;

// Constant-initialised, and not a function-local static: every gate call reads it, and a dynamic
// frame makes one per entity.
std::vector<ContextSlot> g_slots;

} // namespace

Gate::Gate(Host& host) : m_host(host), m_decoder(host, *this) {}

Gate::~Gate()
{
    if (m_ownContext)
        Release(m_ownContext);
}

uint32_t Gate::Register(ModuleConnection* module)
{
    if (!module && m_ownContext)
        return m_ownContext;
    size_t i = 0;
    while (i < g_slots.size() && g_slots[i].used)
        ++i;
    if (i == g_slots.size())
        g_slots.emplace_back();
    g_slots[i] = ContextSlot{this, &m_host, module, true};
    const uint32_t context = ContextBase + static_cast<uint32_t>(i);
    if (!module)
        m_ownContext = context;
    return context;
}

void Gate::Release(uint32_t context)
{
    uint32_t i = context - ContextBase;
    if (i < g_slots.size())
        g_slots[i] = ContextSlot{};
}

uint32_t Gate::Enter(void* block, uint32_t context, uint32_t code)
{
    const uint32_t i = context - ContextBase;
    if (i >= g_slots.size() || !g_slots[i].used)
        return 0;
    const ContextSlot& slot = g_slots[i];
    uint8_t* b = static_cast<uint8_t*>(block);
    // Every dynamic frame draws every entity, in the order of the frame before: that draw takes a
    // path on which nothing can throw, before the caller is recorded and the try is entered.
    if (code == op::DrawEntityTransformed && b) {
        const uint8_t* rows = AddressOf(Get32(b, blk::DrawEntityTransformed::Matrix));
        if (rows && slot.host->DrawInOrder(Get32(b, blk::DrawEntityTransformed::Handle), rows))
            return 1;
    }
    return slot.gate->Serve(slot.module, code, b);
}

uint32_t Gate::Serve(ModuleConnection* caller, uint32_t code, uint8_t* b)
{
    try {
        // A draw runs no callback: it needs no caller recorded and no search for its operation.
        if (code == op::DrawEntityTransformed && b)
            return m_decoder.OpDrawEntityTransformed(b);
        m_callers.push_back(caller);
        struct Pop {
            std::vector<ModuleConnection*>& callers;
            ~Pop() { callers.pop_back(); }
        } pop{m_callers};
        return m_decoder.Dispatch(code, b);
    } catch (...) {
        // SaveDrawingAs reads 0 as "written", so it gets a write error; for every other operation
        // 0 is "nothing done".
        ++m_failedCalls;
        return code == op::SaveDrawingAs ? static_cast<uint32_t>(SaveResult::WriteError) : 0;
    }
}

uint32_t Gate::Call(uint32_t code, void* block, uint32_t context)
{
    return Enter(block, context ? context : Register(nullptr), code);
}

uint32_t Gate::RunCallback(uint32_t function, uint32_t argument)
{
    ModuleConnection* caller = m_callers.empty() ? nullptr : m_callers.back();
    if (caller)
        return caller->RunCallback(function, argument);
    return AddressOf<std::remove_pointer_t<CallbackFunction>>(function)(argument);
}

} // namespace ostrana
