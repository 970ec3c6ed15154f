// Message boxes titled with the application's name. Texts are Windows-1252.
// Without a GUI application (a console process) the text goes to stderr and the default button's
// code is returned; with a TestResponder installed no window opens at all. In an unattended run
// (the application's property "unattended" is true: a host run without a user) no window opens
// either: the text goes to stderr and the safe answer is taken.
#pragma once

#include <string>

namespace fw {

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_TYPEMASK = 0x0F;
constexpr unsigned MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int AfxMessageBox(const std::string& text, unsigned type = MB_OK);

// The code of the default (first) button of a box of this type.
int DefaultMessageBoxAnswer(unsigned type);
// The answer that changes nothing: Cancel where the box has it, else No, else OK.
int SafeMessageBoxAnswer(unsigned type);

} // namespace fw
