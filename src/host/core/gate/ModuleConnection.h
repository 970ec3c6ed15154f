// One module connected to a Host: its entry function (found in a loaded library by the name
// Ostrana_Entry, or given directly for a module linked into the process), the context handle its
// gate calls carry, and how the host runs its callbacks: directly, or through entry code 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ostrana {

class Host;

using EntryFunction = int32_t (*)(int32_t code, uint32_t* data);
using CallbackFunction = uint32_t (*)(uint32_t);

enum class CallbackMode { Direct, ThroughEntry };

class ModuleConnection {
public:
    ModuleConnection(Host& host, EntryFunction entry, CallbackMode mode, std::string path, void* library);
    ~ModuleConnection();
    // dlopen and Ostrana_Entry, not yet connected; nullptr with a message on failure.
    static std::unique_ptr<ModuleConnection> Load(Host& host, const std::string& path, std::string* error,
                                                  CallbackMode mode);
    ModuleConnection(const ModuleConnection&) = delete;
    ModuleConnection& operator=(const ModuleConnection&) = delete;

    // Entry code 3 with the host's gate and this connection's context, then the queries 2 and 8.
    // True when code 3 answered 1.
    bool Connect();
    int32_t RunCommand();                               // code 4
    int32_t Notify(uint32_t number, uint32_t argument); // code 5
    int32_t FreeBuffer();                               // code 7
    // An exception that escapes the module here is caught and answered as -1 (EscapedExceptions).
    int32_t Entry(int32_t code, uint32_t word0 = 0, uint32_t word1 = 0);
    // Runs a function the module handed over in a block, the way Mode says. Inside a gate call an
    // exception from it ends that operation (the gate catches it); it is not caught here.
    uint32_t RunCallback(uint32_t function, uint32_t argument);

    uint32_t Context() const { return m_context; }
    CallbackMode Mode() const { return m_mode; }
    void SetMode(CallbackMode mode) { m_mode = mode; }
    const std::string& Path() const { return m_path; }
    bool Connected() const { return m_connected; }
    int32_t AnswerToQuery2() const { return m_query2; }
    int32_t AnswerToQuery8() const { return m_query8; }
    uint32_t ContextReturned() const { return m_contextReturned; } // word 1 after code 3
    size_t CallbacksRun() const { return m_callbacks; }
    size_t CallbacksThroughEntry() const { return m_callbacksThroughEntry; }
    // Exceptions that came out of the module's entry (each answered as -1).
    size_t EscapedExceptions() const { return m_escapedExceptions; }

private:
    int32_t Call(int32_t code, uint32_t* data);

    Host& m_host;
    EntryFunction m_entry;
    CallbackMode m_mode;
    std::string m_path;
    void* m_library;
    uint32_t m_context;
    bool m_connected = false;
    int32_t m_query2 = 0, m_query8 = 0;
    uint32_t m_contextReturned = 0;
    size_t m_callbacks = 0, m_callbacksThroughEntry = 0, m_escapedExceptions = 0;
};

} // namespace ostrana
