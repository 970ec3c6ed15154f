/*
 * Turns a topic name into a file path in the help folder and shows that page in one shared browser
 * window. The path is worked out, recorded by an installed TestResponder and checked on disk
 * before the window is touched, so a missing page ends in a message box and a false result.
 */
#include "HtmlHelp.h"

#include "MessageBox.h"
#include "QtText.h"
#include "TestResponder.h"
#include "WinApp.h"
#include "WndImpl.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace fw {

std::string HelpFolder()
{
    std::string module = AfxGetModuleFileName();
    auto slash = module.find_last_of('/');
    // "/opt/app/lib.so" gives "/opt/app/help"; a name without a slash gives "./help".
    return (slash == std::string::npos ? std::string(".") : module.substr(0, slash)) + "/help";
}

bool HtmlHelp(CWnd* caller, const std::string& topic, unsigned command)
{
    if (command != HH_DISPLAY_TOPIC)
        return false;
    // "file.chm::/page.htm": the page; the help folder stands in for the compiled file.
    std::string page = topic;
    if (auto sep = page.find("::"); sep != std::string::npos)
        page = page.substr(sep + 2);
    // Leading separators go only after the "::" cut: "a.chm::/x.htm" becomes "/x.htm", then
    // "x.htm".
    while (!page.empty() && (page.front() == '/' || page.front() == '\\'))
        page.erase(0, 1);
    if (page.empty())
        page = "Contents.htm";
    const std::string path = HelpFolder() + "/" + page;
    // Recorded ahead of the existence check, so tests also see requests for missing pages.
    if (TestResponder* r = TestResponder::Current())
        r->RecordHelp(path);
    if (!QFileInfo::exists(ToQString(path))) {
        AfxMessageBox("The help page " + path + " was not found.", MB_OK | MB_ICONERROR);
        return false;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;

    // WA_DeleteOnClose deletes the window when the user closes it; the QPointer then reads null
    // and the next call builds a new one.
    static QPointer<QTextBrowser> window;
    if (!window) {
        window = new QTextBrowser;
        window->setObjectName("HelpWindow");
        MarkModuleWindow(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setOpenExternalLinks(true);
        window->resize(640, 520);
        CWinApp* app = AfxGetApp();
        window->setWindowTitle(ToQString((app ? app->AppName() + " " : std::string()) + "Help"));
        // Closing the last window must not take the host's event loop with it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    (void)caller;
    window->setSource(QUrl::fromLocalFile(ToQString(path)));
    window->show();
    window->raise();
    return true;
}

} // namespace fw
