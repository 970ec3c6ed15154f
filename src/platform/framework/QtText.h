// Inside the framework only: Windows-1252 narrow strings to and from QString.
#pragma once

#include "CodePage.h"

#include <QString>
#include <string>

namespace fw {

inline QString ToQString(std::string_view ansi)
{
    std::u16string u = AnsiToUtf16(ansi);
    return QString::fromUtf16(u.data(), int(u.size()));
}

inline std::string FromQString(const QString& s)
{
    return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
}

} // namespace fw
