/*
 * Works out the full name of an INI file from a given or default name and the module's folder. The
 * result is fixed at construction, so the folder and default name must be set before a reader is
 * made.
 */
#include "splinta/settings/IniFiles.h"

namespace {

std::string& DefaultFileName()
{
    // A local static exists from its first use, even when that comes from another static's
    // initialiser.
    static std::string name = "Splinta.ini";
    return name;
}

std::string& ModuleFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

CIniFiles::CIniFiles(const char* fileName) : m_path(MakePath(fileName)) {}

CIniFiles::~CIniFiles() = default;

void CIniFiles::SetDefaultFileName(const std::string& name)
{
    DefaultFileName() = name;
}

void CIniFiles::SetModuleFolder(const std::string& folder)
{
    ModuleFolder() = folder;
}

std::string CIniFiles::MakePath(const char* fileName)
{
    const std::string name = (fileName != nullptr && *fileName != '\0') ? fileName : DefaultFileName();
    const std::string& folder = ModuleFolder();
    // Folder "/opt/app" and name "Splinta.ini" give "/opt/app/Splinta.ini"; "./Splinta.ini" has a
    // separator and stays as it is.
    if (name.find_first_of("/\\") != std::string::npos || folder.empty()) {
        return name;
    }
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}
