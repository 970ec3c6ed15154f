/*
 * Carries out the command line's picture and film exports on a host window, as a chain that stops
 * at the first failure: choose the variation if one is named, set up the view, fill in the
 * options, write the output. The view comes before the options because the output size may be read
 * from it. An unknown view name ends with exit code 1, other failures with 4, their text passed
 * back through one error string.
 */
#include "host/app/HeadlessOutput.h"

#include "host/app/Film.h"
#include "host/app/HostWindow.h"
#include "host/app/ImageExport.h"
#include "host/app/ModuleDriver.h"

#include <QApplication>
#include <QPushButton>
#include <cstdio>

namespace ostrana {

namespace {

// Without a size on the command line this reads the view's current size, so call it after
// ApplyCommandLineView, which lets pending events settle that size first.
QSize AskedSize(HostWindow& window, const CommandLine& cl)
{
    return cl.sizeGiven ? QSize(cl.width, cl.height) : window.View().size();
}

// An unrecognised name is not an error: it gives white, as does an empty one.
Background BackgroundNamed(const std::string& name)
{
    return name == "transparent" ? Background::Transparent
           : name == "gradient"  ? Background::Gradient
                                 : Background::White;
}

int Failed(const std::string& message)
{
    std::fprintf(stderr, "ostrana-host: %s\n", message.c_str());
    return 4;
}

} // namespace

bool ApplyCommandLineView(HostWindow& window, const CommandLine& cl, bool workViewPicture)
{
    QCoreApplication::processEvents(); // the view gets its size
    Drawing& d = window.GetHost().GetDrawing();
    // An empty name skips TurnCamera and keeps the camera's direction. Directions are tried before
    // work views, so a work view that shares a direction's name can't be reached from here.
    if (cl.view.empty() || TurnCamera(d.GetCamera(), cl.view)) {
        window.View().FitAll();
        window.View().Rendered();
        return true;
    }
    // A work view of the drawing shows its own picture, seen from its own camera.
    for (const ViewLayout& layout : d.Layouts())
        if (const WorkView* v = layout.Find(cl.view)) {
            if (workViewPicture)
                window.View().ShowWorkView(layout.name, cl.view);
            else
                d.GetCamera().FromRecord(v->viewRecord.data());
            window.View().Rendered();
            return true;
        }
    std::fprintf(stderr, "ostrana-host: unknown view \"%s\" (use %s or a work view's name)\n",
                 cl.view.c_str(), StandardViewNames);
    return false;
}

int ExportImageHeadless(HostWindow& window, const CommandLine& cl)
{
    std::string error;
    if (!cl.variation.empty() && !SelectVariation(cl.variation, &error, &window))
        return Failed(error);
    // Kept as a lambda so that the same steps can run directly or inside HoldRunAt's callback,
    // where a return value can't get out except through rc.
    auto write = [&] {
        if (!ApplyCommandLineView(window, cl, true))
            return 1;
        ImageExportOptions options;
        options.size = AskedSize(window, cl);
        options.look.background = BackgroundNamed(cl.background);
        options.look.lineWidth = cl.lineWidth;
        options.look.linesInFront = cl.linesInFront;
        options.fit = true;
        if (!ExportImage(window.GetHost(), window.View(), cl.exportImage, options, &error))
            return Failed(error);
        std::printf("image %s: %dx%d\n", cl.exportImage.c_str(), options.size.width(), options.size.height());
        return 0;
    };
    // rc starts at 4 so that a callback that never ran counts as a failure; once it has run, rc
    // holds write's own result, which may be 1 or 4 even though HoldRunAt succeeded.
    if (!cl.state)
        return write();
    // The picture is taken while the module's run holds the state: the view draws it then.
    int rc = 4;
    if (!HoldRunAt(
            window.GetHost(), *cl.state, [&] { rc = write(); }, &error, &window))
        return Failed(error);
    return rc;
}

int RecordHeadless(HostWindow& window, const CommandLine& cl)
{
    std::string error;
    if (!cl.variation.empty() && !SelectVariation(cl.variation, &error, &window))
        return Failed(error);
    if (!ApplyCommandLineView(window, cl, false))
        return 1;
    FilmOptions options;
    options.path = cl.record;
    options.size = AskedSize(window, cl);
    options.framesPerSecond = cl.framesPerSecond;
    options.seconds = cl.seconds;
    options.orbitDegrees = cl.orbitDegrees;
    options.assemble = cl.assemble;
    // Without a state the film ends at 100 percent; with one, say 40, it ends there.
    options.endPercent = cl.state.value_or(100);
    options.look.background = BackgroundNamed(cl.background);
    options.look.lineWidth = cl.lineWidth;
    options.look.linesInFront = cl.linesInFront;
    int frames = 0;
    // The callback's calls are counted here, and that count is what the closing message reports as
    // frames.
    if (!MakeFilm(
            window, options, [&](int done, int) { return ++frames, done > 0; }, &error))
        return Failed(error);
    std::printf("recorded %s: %d frames, %dx%d at %d a second\n", cl.record.c_str(), frames,
                options.size.width(), options.size.height(), options.framesPerSecond);
    return 0;
}

} // namespace ostrana
