#include "host/core/gate/ModuleConnection.h"

#include "host/core/Host.h"
#include "host/core/gate/Blocks.h"
#include "host/core/gate/Gate.h"

#include <dlfcn.h>

namespace ostrana {

ModuleConnection::ModuleConnection(Host& host, EntryFunction entry, CallbackMode mode, std::string path,
                                   void* library)
    : m_host(host), m_entry(entry), m_mode(mode), m_path(std::move(path)), m_library(library),
      m_context(host.GetGate().Register(this))
{}

ModuleConnection::~ModuleConnection()
{
    // The library stays loaded: a module that created framework objects cannot be unloaded safely,
    // and a second connection to the same file shares it.
    Gate::Release(m_context);
}

std::unique_ptr<ModuleConnection> ModuleConnection::Load(Host& host, const std::string& path,
                                                         std::string* error, CallbackMode mode)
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
    return std::make_unique<ModuleConnection>(host, entry, mode, path, library);
}

int32_t ModuleConnection::Call(int32_t code, uint32_t* data)
{
    try {
        return m_entry(code, data);
    } catch (...) {
        // A module must not let an exception out of its entry; if one does, the host goes on and
        // the call counts as refused.
        ++m_escapedExceptions;
        return -1;
    }
}

int32_t ModuleConnection::Entry(int32_t code, uint32_t word0, uint32_t word1)
{
    uint32_t data[2] = {word0, word1};
    return Call(code, data);
}

bool ModuleConnection::Connect()
{
    uint32_t data[2] = {AddressField(reinterpret_cast<void*>(&Gate::Enter)), m_context};
    int32_t r = Call(entry::SetGate, data);
    m_contextReturned = data[1];
    m_connected = r == 1;
    m_query2 = Entry(entry::QueryA);
    m_query8 = Entry(entry::QueryB);
    return m_connected;
}

int32_t ModuleConnection::RunCommand()
{
    return Entry(entry::RunCommand);
}

int32_t ModuleConnection::Notify(uint32_t number, uint32_t argument)
{
    return Entry(entry::Notify, number, argument);
}

int32_t ModuleConnection::FreeBuffer()
{
    return Entry(entry::FreeBuffer);
}

uint32_t ModuleConnection::RunCallback(uint32_t function, uint32_t argument)
{
    ++m_callbacks;
    if (m_mode == CallbackMode::ThroughEntry) {
        ++m_callbacksThroughEntry;
        // Not guarded like Entry: an exception from a callback ends the operation that runs it,
        // whichever way it was run (the Gate catches it and answers the module).
        uint32_t data[2] = {function, argument};
        return static_cast<uint32_t>(m_entry(entry::CallBack, data));
    }
    return AddressOf<std::remove_pointer_t<CallbackFunction>>(function)(argument);
}

} // namespace ostrana
