/*
 * Answers a message box request in one of four ways, tried in a fixed order: an installed
 * TestResponder, stderr with the default answer when there is no QApplication, stderr with the
 * safe answer in an unattended run, and last a modal QMessageBox. The button set sits in the low
 * four bits of the type and the icon in the next four, so each is masked out before it is
 * compared.
 */
#include "MessageBox.h"

#include "QtText.h"
#include "TestResponder.h"
#include "WinApp.h"
#include "WndImpl.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace fw {

int DefaultMessageBoxAnswer(unsigned type)
{
    // For example MB_YESNO | MB_ICONQUESTION is 0x24, and masking with 0x0F leaves 0x4, MB_YESNO.
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

int SafeMessageBoxAnswer(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

namespace {

QMessageBox::Icon IconOf(unsigned type)
{
    // The icon codes are numbers, not separate flags: 0x30 contains the bits of both 0x10 and
    // 0x20, so the whole field must be compared.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

std::string Title()
{
    CWinApp* app = AfxGetApp();
    return app ? app->AppName() : std::string();
}

int ShowBox(const std::string& text, unsigned type)
{
    QMessageBox box(IconOf(type), ToQString(Title()), ToQString(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    MarkModuleWindow(&box);
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        // Like the platform's: no escape from a plain question.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    // Qt's button codes differ from the ID constants callers compare with, so they are translated
    // here; a result that is none of the four buttons counts as the default answer.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return DefaultMessageBoxAnswer(type);
    }
}

} // namespace

int AfxMessageBox(const std::string& text, unsigned type)
{
    // Asked first, so tests get their answers with or without a QApplication.
    if (TestResponder* r = TestResponder::Current())
        return r->AnswerMessageBox(text, type);
    QCoreApplication* app = QCoreApplication::instance();
    // The cast gives null both for a missing application and for one without widgets.
    if (!qobject_cast<QApplication*>(app)) {
        std::string title = Title();
        std::fprintf(stderr, "%s: %s\n", title.c_str(), AnsiToUtf8(text).c_str());
        return DefaultMessageBoxAnswer(type);
    }
    // No one to answer: a box would wait for ever.
    if (app->property("unattended").toBool()) {
        const int answer = SafeMessageBoxAnswer(type);
        std::fprintf(stderr, "%s: %s [answered %s]\n", Title().c_str(), AnsiToUtf8(text).c_str(),
                     answer == IDCANCEL ? "Cancel"
                     : answer == IDNO   ? "No"
                                        : "OK");
        return answer;
    }
    return ShowBox(text, type);
}

} // namespace fw
