// While it lives, Translate answers from these "key" = "value"
// lines (Windows-1252) of a German settings file; the settings object that was installed before is back
// afterwards.
#pragma once

#include "splinta/settings/AppSettings.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace support {

// Writes the given pairs to a temporary settings file with German selected, builds a settings
// object on that file and installs it in place of the current one. Nested objects must end in
// reverse order, since each puts back the pointer it found.
class TranslatedTexts {
public:
    using Texts = std::initializer_list<std::pair<std::string, std::string>>;

    explicit TranslatedTexts(const Texts& texts)
        : m_path(std::filesystem::temp_directory_path() /
                 ("splinta-texts-" + std::to_string(getpid()) + "-" + std::to_string(++Serial()) + ".ini")),
          m_previous(GetAppSettings())
    {
        std::ofstream out(m_path, std::ios::binary);
        out << "[Settings]\nLanguage=German\n[German]\n";
        for (const auto& [key, value] : texts)
            out << '"' << key << "\" = \"" << value << "\"\n";
        // Closing flushes the text to disk before the settings object is given the path.
        out.close();
        m_settings = std::make_unique<CAppSettings>(m_path.string());
        SetAppSettings(m_settings.get());
    }
    ~TranslatedTexts()
    {
        // Must come before m_settings is destroyed, which happens after this body, so that the
        // installed pointer does not outlive its object.
        SetAppSettings(m_previous);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    TranslatedTexts(const TranslatedTexts&) = delete;
    TranslatedTexts& operator=(const TranslatedTexts&) = delete;

private:
    static int& Serial()
    {
        static int serial = 0;
        return serial;
    }

    std::filesystem::path m_path;
    CAppSettings* m_previous;
    std::unique_ptr<CAppSettings> m_settings;
};

} // namespace support
