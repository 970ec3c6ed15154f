#pragma once
// Dialog templates hold English lookup keys; when a dialog opens, each listed control that exists
// gets Translate of its own text, then the title likewise. Controls left out keep their template
// texts (symbols such as ">" and "||").

#include <initializer_list>

namespace fw {
class CDialog;
}

void TranslateDialog(fw::CDialog& dialog, std::initializer_list<int> controlIds);
