#include "splinta/settings/AppSettings.h"

namespace {

CAppSettings* g_appSettings = nullptr;

} // namespace

CAppSettings::CAppSettings(const std::string& iniPath) : m_ini(iniPath.c_str())
{
    m_ini.GetString("Settings", "Language", m_language, "English");
}

CAppSettings::CAppSettings()
{
    m_ini.GetString("Settings", "Language", m_language, "English");
}

std::string CAppSettings::TranslateText(std::string_view text)
{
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
    text = Translate(std::string_view(text));
}
