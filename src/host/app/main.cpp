// ostrana-host: the desktop stand-in host. The application object exists before any module is
// loaded (a module's dialogs are Qt widgets). Embedded files get their working files in a folder of
// this process, which is the current directory while the host runs.
#include "host/app/CommandLine.h"
#include "host/app/HeadlessOutput.h"
#include "host/app/HostApplication.h"
#include "host/app/HostWindow.h"
#include "host/app/output/OutputHeadless.h"
#include "host/cad/ReaderProcess.h"
#include "host/core/AtomicFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace ostrana;

namespace {

std::string AbsolutePath(const std::string& path)
{
    return path.empty() ? path
                        : QFileInfo(QString::fromLocal8Bit(path.c_str()))
                              .absoluteFilePath()
                              .toLocal8Bit()
                              .toStdString();
}

// The main window with every other visible window of the process (a module's dialogs) beside it.
QImage Picture(HostWindow& window)
{
    std::vector<QPixmap> parts{window.grab()};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &window && w->isVisible() && w->isWindow())
            parts.push_back(w->grab());
    int width = 0, height = 0;
    for (const QPixmap& p : parts) {
        width += p.width() + (width ? 8 : 0);
        height = std::max(height, p.height());
    }
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(QColor(40, 40, 40));
    QPainter painter(&out);
    int x = 0;
    for (const QPixmap& p : parts) {
        painter.drawPixmap(x, 0, p);
        x += p.width() + 8;
    }
    return out;
}

int Run(HostApplication& app, const CommandLine& cl, const std::string& folder, const QString& userFolder)
{
    const bool headless = cl.Headless();
    // Modules see it too: their message boxes are answered instead of waiting for a user.
    app.setProperty("unattended", headless);
    // A reader process warms up while the window opens: the first import finds it ready.
    cad::PrepareReader();
    HostWindow window(folder);
    window.SetDocumentFolder(userFolder);
    window.SetQuiet(headless);
    app.SetReporter([&window](const QString& text) { window.ShowError(text); });
    struct Unset {
        HostApplication& app;
        ~Unset() { app.SetReporter(nullptr); }
    } unset{app};
    // 60 steps a second at most, so that an animation runs at the same pace on every machine.
    window.GetInteraction().SetStepRate(headless ? 0 : 60);
    window.resize(cl.width, cl.height);

    std::string modulePath =
        cl.module ? *cl.module
                  : (QCoreApplication::applicationDirPath() + "/../lib/Splinta.so").toStdString();
    std::string error, moduleError;
    bool moduleLoaded = !modulePath.empty() && window.LoadModule(AbsolutePath(modulePath), &moduleError);
    if (!modulePath.empty() && !moduleLoaded)
        std::fprintf(stderr, "ostrana-host: %s\n", moduleError.c_str());

    bool opened = cl.drawing.empty() || window.OpenFile(cl.drawing, &error);
    if (!opened) {
        std::fprintf(stderr, "ostrana-host: %s\n", error.c_str());
        if (headless)
            return 2;
    }
    window.show();
    if (!opened)
        window.GetHost().RunModal(
            [&] { QMessageBox::warning(&window, "Ostrana", QString::fromLocal8Bit(error.c_str())); });
    else if (!modulePath.empty() && !moduleLoaded && !headless)
        QMessageBox::warning(&window, "Ostrana", QString::fromLocal8Bit(moduleError.c_str()));
    if (cl.runCommand) {
        if (!moduleLoaded) {
            if (headless)
                return 3;
        } else {
            window.RunModuleCommand();
        }
    }
    if (!cl.exportImage.empty())
        return ExportImageHeadless(window, cl);
    if (!cl.record.empty())
        return RecordHeadless(window, cl);
    if (cl.output.Any())
        return ExportOutputsHeadless(window, cl);
    if (!headless) {
        app.setQuitOnLastWindowClosed(false);
        QObject::connect(&window, &HostWindow::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        return app.exec();
    }
    QCoreApplication::processEvents();
    window.View().PaintNow();
    QCoreApplication::processEvents();
    QImage picture = Picture(window);
    if (!picture.save(QString::fromLocal8Bit(cl.screenshot.c_str()), "PNG")) {
        std::fprintf(stderr, "ostrana-host: cannot write the screenshot %s\n", cl.screenshot.c_str());
        return 4;
    }
    const Renderer::Stats& s = window.View().Rendered().LastStats();
    std::printf("screenshot %s: %dx%d, %d entities drawn (%d triangles, %d segments)\n",
                cl.screenshot.c_str(), picture.width(), picture.height(), s.entities, s.triangles,
                s.segments);
    return 0;
}

} // namespace

// Removes "ostrana-host-PID-XXXXXX" folders in `temp` whose process has ended.
static void SweepEndedHosts(const std::string& temp)
{
    QDir folder(QString::fromLocal8Bit(temp.c_str()));
    for (const QString& name : folder.entryList({QStringLiteral("ostrana-host-*-*")}, QDir::Dirs)) {
        bool number = false;
        const long pid = name.section('-', 2, 2).toLong(&number);
        if (number && pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
            errno == ESRCH)
            QDir(folder.filePath(name)).removeRecursively();
    }
}

int main(int argc, char** argv)
{
    // Asked how to call it: answered before the toolkit looks for a display.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(CommandLine::Usage(), stdout);
            return 0;
        }
    // A write to a pipe whose reader has gone is an error to report, not the end of the host.
    std::signal(SIGPIPE, SIG_IGN);
    // A screenshot needs no screen: without a display it renders offscreen, unless told otherwise.
    bool screenshot = false;
    for (int i = 1; i < argc; ++i)
        screenshot = screenshot || std::string(argv[i]) == "--screenshot" ||
                     std::string(argv[i]).rfind("--export-", 0) == 0 || std::string(argv[i]) == "--record";
    if (screenshot && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    HostApplication app(argc, argv);
    app.setApplicationName("ostrana-host");
    // The toolkit took the number format from the environment; modules print and parse numbers
    // with the C library and expect its default "C" format, as on their own platform.
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> args;
    for (int i = 1; i < app.arguments().size(); ++i)
        args.push_back(app.arguments()[i].toLocal8Bit().toStdString());
    CommandLine cl;
    std::string error;
    if (!CommandLine::Parse(args, cl, &error)) {
        std::fprintf(stderr, "ostrana-host: %s\n%s", error.c_str(), CommandLine::Usage());
        return 1;
    }
    cl.drawing = AbsolutePath(cl.drawing);
    cl.screenshot = AbsolutePath(cl.screenshot);
    cl.exportImage = AbsolutePath(cl.exportImage);
    cl.record = AbsolutePath(cl.record);
    for (std::string* file : cl.output.Files())
        *file = AbsolutePath(*file);
    if (cl.module && !cl.module->empty())
        cl.module = AbsolutePath(*cl.module);

    // Working files live in a folder of their own; it goes when the host ends, unless something
    // else was left in it.
    QString previous = QDir::currentPath();
    // Working folders and temporaries that hosts which have ended left behind go now.
    SweepEndedHosts(QDir::tempPath().toLocal8Bit().toStdString());
    atomic::SweepTemporaries(previous.toLocal8Bit().toStdString());
    // A new folder of this process only (made fresh, private): nothing of another's can be in it.
    QTemporaryDir made(QDir::temp().filePath(QStringLiteral("ostrana-host-%1-XXXXXX").arg(::getpid())));
    made.setAutoRemove(false);
    QString folder = made.path();
    if (!made.isValid() || !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "ostrana-host: cannot use the working folder %s\n",
                     folder.toLocal8Bit().constData());
        return 1;
    }
    int rc = Run(app, cl, folder.toLocal8Bit().toStdString(), previous);
    QDir::setCurrent(previous);
    QDir().rmdir(folder);
    return rc;
}
