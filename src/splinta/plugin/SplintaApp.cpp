#include "splinta/plugin/SplintaApp.h"

#include "splinta/settings/AppSettings.h"
#include "splinta/settings/IniFiles.h"

#include <new>
#include <string>

namespace {

// Up to and including the last separator; empty when the path has none.
std::string FolderOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

CSplintaApp::CSplintaApp() : fw::CWinApp(nullptr) {}

CSplintaApp::~CSplintaApp()
{
    CAppSettings* settings = GetAppSettings();
    SetAppSettings(nullptr);
    delete settings;
}

bool CSplintaApp::InitInstance()
{
    fw::CWinApp::InitInstance();
    CIniFiles::SetDefaultFileName("Splinta.ini");
    CIniFiles::SetModuleFolder(FolderOf(fw::AfxGetModuleFileName()));
    delete GetAppSettings();
    // Without the settings object the slot stays null and every text stays English.
    SetAppSettings(new (std::nothrow) CAppSettings());
    SetRegistryKey("Quendal");
    return true;
}
