// The application object of a module: its name, and the per-user profile below a registry key.
// One object per module; AfxGetApp() finds it. Profile values live in QSettings with the registry key
// as organisation and the application name as application, stored under "section/entry".
#pragma once

#include <string>

namespace fw {

class CWinApp {
public:
    // No name: the base name of the module's file without extension (e.g. "Splinta").
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance();

    void SetRegistryKey(const char* key);
    const std::string& RegistryKey() const { return m_registryKey; }
    const std::string& AppName() const { return m_appName; }

    // Narrow texts are Windows-1252. A missing or non-numeric entry gives the default.
    int GetProfileInt(const char* section, const char* entry, int def);
    bool WriteProfileInt(const char* section, const char* entry, int value);
    std::string GetProfileString(const char* section, const char* entry, const char* def = "");
    bool WriteProfileString(const char* section, const char* entry, const std::string& value);

private:
    std::string m_appName;
    std::string m_registryKey;
};

// The module's application object (the most recently constructed one still alive), or null.
CWinApp* AfxGetApp();

// Lets the window system deliver what is waiting (painting, clicks, a progress dialog's Cancel),
// as a message pump does during long work on the user-interface thread.
void PumpWaitingMessages();

// Full path of the binary that holds the framework code: the module when loaded as one.
std::string AfxGetModuleFileName();

} // namespace fw
