/*
 * Keeps a list of living application objects, reads and writes their profile values through
 * QSettings, and finds the path of the binary that contains this code. The profile methods each
 * open a short-lived QSettings from the registry key and the application name, so SetRegistryKey
 * has to be called before them for values to land under that key.
 */
#include "WinApp.h"

#include "ModuleState.h"
#include "QtText.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariant>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace fw {
namespace {

// Application objects alive, oldest first; the module's own is the last one made.
std::vector<CWinApp*>& Apps()
{
    // A local static is built on first use, so application objects that are themselves globals can
    // register during static initialization.
    static std::vector<CWinApp*> apps;
    return apps;
}

std::string BaseNameWithoutExtension(const std::string& path)
{
    // Without a slash, npos + 1 wraps to 0 and the whole string is kept. The cut is at the first
    // dot, so "libx.so.1" gives "libx", while ".x" stays whole.
    std::string name = path.substr(path.find_last_of('/') + 1);
    auto dot = name.find('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

QString Key(const char* section, const char* entry)
{
    return ToQString(section ? section : "") + '/' + ToQString(entry ? entry : "");
}

} // namespace

CWinApp::CWinApp(const char* appName)
    : m_appName(appName && *appName ? std::string(appName) : BaseNameWithoutExtension(AfxGetModuleFileName()))
{
    Apps().push_back(this);
}

CWinApp::~CWinApp()
{
    auto& apps = Apps();
    // Removes by value, so objects may be destroyed in any order and AfxGetApp still finds the
    // newest one left.
    std::erase(apps, this);
}

bool CWinApp::InitInstance()
{
    return true;
}

void CWinApp::SetRegistryKey(const char* key)
{
    m_registryKey = key ? key : "";
}

int CWinApp::GetProfileInt(const char* section, const char* entry, int def)
{
    QSettings s(ToQString(m_registryKey), ToQString(m_appName));
    QVariant v = s.value(Key(section, entry));
    if (!v.isValid())
        return def;
    bool ok = false;
    int n = v.toInt(&ok);
    return ok ? n : def;
}

bool CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    QSettings s(ToQString(m_registryKey), ToQString(m_appName));
    s.setValue(Key(section, entry), value);
    // Forces the write now, so that status() can report its failure.
    s.sync();
    return s.status() == QSettings::NoError;
}

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* def)
{
    QSettings s(ToQString(m_registryKey), ToQString(m_appName));
    QVariant v = s.value(Key(section, entry));
    if (!v.isValid())
        return def ? def : "";
    return FromQString(v.toString());
}

bool CWinApp::WriteProfileString(const char* section, const char* entry, const std::string& value)
{
    QSettings s(ToQString(m_registryKey), ToQString(m_appName));
    s.setValue(Key(section, entry), ToQString(value));
    s.sync();
    return s.status() == QSettings::NoError;
}

CWinApp* AfxGetApp()
{
    return Apps().empty() ? nullptr : Apps().back();
}

std::string AfxGetModuleFileName()
{
    Dl_info info{};
    // dladdr looks up the binary containing this very function, which is the shared library and
    // not the host when the code was loaded as one.
    if (dladdr(reinterpret_cast<void*>(&AfxGetModuleFileName), &info) && info.dli_fname && *info.dli_fname) {
        char resolved[PATH_MAX];
        if (realpath(info.dli_fname, resolved))
            return resolved;
    }
    // The main program may be reported by a name that is not a path; the kernel knows it.
    char exe[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, size_t(n)) : std::string();
}

void PumpWaitingMessages()
{
    // Handlers can run inside this call, so the caller's state may have changed when it returns.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace fw
