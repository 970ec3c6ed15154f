// Base of the INI reader: knows the full name of its file. The name given (or the module-wide
// default name) is placed in the module's folder when it has no folder part of its own and the
// module's folder is known; otherwise it is used as it is.
#pragma once

#include <string>

class CIniFiles {
public:
    explicit CIniFiles(const char* fileName = nullptr);
    virtual ~CIniFiles();

    const std::string& Path() const { return m_path; }

    // Module-wide configuration, set once at start: the default file name ("Splinta.ini") and the
    // folder of the module's file (with or without a trailing separator; empty means unknown).
    static void SetDefaultFileName(const std::string& name);
    static void SetModuleFolder(const std::string& folder);
    static std::string MakePath(const char* fileName);

protected:
    std::string m_path;
};
