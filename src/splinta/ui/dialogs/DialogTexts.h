#pragma once
// Translation of a small dialog's texts when it opens: the template holds lookup keys, and each
// listed control that exists gets Translate of its own text, then the title likewise.

#include <initializer_list>

namespace fw {
class CDialog;
}

namespace dialogs {

void TranslateDialogTexts(fw::CDialog& dialog, std::initializer_list<int> controlIds);

} // namespace dialogs
