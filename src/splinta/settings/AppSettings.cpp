/*
 * Reads the language name once at construction and then uses it as the section in which
 * translations are looked up. The free Translate functions go through the published settings
 * object and return the text itself when there is none.
 */
#include "splinta/settings/AppSettings.h"

#include "splinta/settings/StringsFile.h"

#include <utility>

namespace {

CAppSettings* g_appSettings = nullptr;

} // namespace

CAppSettings::CAppSettings(const std::string& iniPath) : m_ini(iniPath.c_str())
{
    Read();
}

CAppSettings::CAppSettings()
{
    Read();
}

void CAppSettings::Read()
{
    m_ini.GetString("Settings", "Language", m_language, "English");
    // Asked after the lookup above, because that lookup makes the first attempt to open the file.
    if (m_ini.FileTooLarge())
        m_problem = "The settings file <" + m_ini.Path() + "> is larger than " +
                    std::to_string(CStringsFile::kMaxFileSize >> 20) +
                    " MB and is not read: every text is shown in English.";
}

std::string CAppSettings::TakeProblem()
{
    return std::exchange(m_problem, std::string());
}

std::string CAppSettings::TranslateText(std::string_view text)
{
    // The view need not end in a null character, so a string is made for the C-style calls.
    const std::string key(text);
    std::string out;
    m_ini.GetString(m_language.c_str(), key.c_str(), out, key.c_str(), true);
    return out;
}

CAppSettings* GetAppSettings()
{
    return g_appSettings;
}

void SetAppSettings(CAppSettings* settings)
{
    g_appSettings = settings;
}

std::string Translate(std::string_view text)
{
    CAppSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->TranslateText(text) : std::string(text);
}

void Translate(std::string_view text, std::string& out)
{
    out = Translate(text);
}

void Translate(std::string& text)
{
    // The explicit view selects the returning overload; passing text itself would call this
    // function again without end.
    text = Translate(std::string_view(text));
}
