// The module's settings object: the settings file and the user-interface language read from it
// (section Settings, key Language, default "English"). The application object creates one at
// start-up, publishes it with SetAppSettings and destroys it when the module unloads; Translate
// reaches it through GetAppSettings.
//
// Start-up, as the application object does it:
//     auto* settings = new CAppSettings(folderOfSplintaSo + "Splinta.ini");
//     SetAppSettings(settings);
//     ...
//     SetAppSettings(nullptr); delete settings;
#pragma once

#include "splinta/settings/ReadIni.h"

#include <string>
#include <string_view>

class CAppSettings {
public:
    // Reads the settings file of that full path (it need not exist: then every text stays English).
    explicit CAppSettings(const std::string& iniPath);
    // Reads the module-wide default file (CIniFiles::SetDefaultFileName / SetModuleFolder).
    CAppSettings();
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    const std::string& Language() const { return m_language; }
    CReadIni& Ini() { return m_ini; }

    // The translation of text in the language's section, or text itself.
    std::string TranslateText(std::string_view text);

    // What the user is to be told about the settings file (refused for its size), once: empty
    // when nothing, or when it was taken already. Not shown while the module loads: the host
    // is inside its dlopen then, and no window may open.
    std::string TakeProblem();

private:
    void Read();

    CReadIni m_ini;
    std::string m_language;
    std::string m_problem;
};

// The module-wide settings-object slot (null until the application object sets it). It does not
// own the object.
CAppSettings* GetAppSettings();
void SetAppSettings(CAppSettings* settings);

// Translation of a user-visible English text (Windows-1252) into the current language; without a
// settings object, or without a translation, the text itself. A translation keeps the text's
// placeholders, so it can serve as a format.
std::string Translate(std::string_view text);            // returns the translation
void Translate(std::string_view text, std::string& out); // puts it into out
void Translate(std::string& text);                       // replaces text by its translation
// Note: a non-const std::string argument selects the in-place form; to keep the original, pass
// std::string_view(s) or std::as_const(s).
