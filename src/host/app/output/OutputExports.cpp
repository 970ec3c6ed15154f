/*
 * Turns a run's sampled states and the drawing into finished files. CollectRunStates comes first,
 * as every exporter here takes the states it fills. Each exporter then builds its whole output in
 * memory and hands it to AtomicFile::Write, and anything but SaveResult::Written counts as
 * failure. The sheet takes a longer path: SheetContentOf gathers one state of one variation,
 * LayOutSheet arranges it, and SheetSvg or SheetPdf makes the bytes.
 */
#include "host/app/output/OutputExports.h"

#include "host/app/DrawingView.h"
#include "host/app/HostWindow.h"
#include "host/app/output/AnimatedGltf.h"
#include "host/app/output/OutputOptions.h"
#include "host/app/output/PartList.h"
#include "host/app/output/WebPage.h"
#include "host/app/output/sheet/SheetPainter.h"
#include "host/core/AtomicFile.h"

#include <QDate>
#include <QFileInfo>
#include <QPainter>

namespace ostrana {

// Samples at most twice. A second try is made only when the first message contains "not open" and
// RunModuleCommand returns 0, so that wording is part of the contract with SampleRunStates. If the
// command fails, the first message is the one reported.
bool CollectRunStates(HostWindow& window, RunStates& states, std::string* error)
{
    std::string why;
    if (SampleRunStates(window, states, &why))
        return true;
    if (window.GetHost().Modules().empty()) {
        states = RestingStates(window);
        return true;
    }
    if (why.find("not open") != std::string::npos && window.RunModuleCommand() == 0 &&
        SampleRunStates(window, states, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

std::string DrawingTitle(const HostWindow& window)
{
    // The cast is there only to reach GetHost from a const window; the name is read and nothing is
    // changed. completeBaseName cuts at the last dot, so "pump.v2.ext" gives "pump.v2".
    const std::string& name = const_cast<HostWindow&>(window).GetHost().GetDrawing().FileName();
    return name.empty() ? std::string("Untitled")
                        : QFileInfo(QString::fromLocal8Bit(name.c_str())).completeBaseName().toStdString();
}

bool ExportAnimatedGltf(HostWindow& window, const RunStates& states, const std::string& path,
                        std::string* error)
{
    Host& host = window.GetHost();
    AnimatedGltfOptions options;
    options.title = DrawingTitle(window);
    const std::string bytes = AnimatedGlb(host.GetDrawing(), host.GetPalette(), states, options);
    return AtomicFile::Write(path, bytes, error) == SaveResult::Written;
}

bool ExportWebPage(HostWindow& window, const RunStates& states, const std::string& path, std::string* error)
{
    // -1 lies outside the 0 to 1 range of a start position and stands for no paused start.
    return ExportWebPageAt(window, states, -1, path, error);
}

bool ExportWebPageAt(HostWindow& window, const RunStates& states, double start, const std::string& path,
                     std::string* error)
{
    Host& host = window.GetHost();
    const std::string page = WebPage(host.GetDrawing(), host.GetPalette(), host.GetDrawing().GetCamera(),
                                     states, DrawingTitle(window), start);
    return AtomicFile::Write(path, page, error) == SaveResult::Written;
}

bool SheetContentOf(HostWindow& window, const RunStates& states, int variation, int percent,
                    SheetContent& content, std::string* error)
{
    // Both indices are checked before anything is read from v.positions. Variations count from 0
    // here but from 1 in the message, so index 0 is reported as variation 1.
    if (variation < 0 || variation >= int(states.variations.size()) || percent < 0 ||
        percent >= RunStates::Percentages) {
        if (error)
            *error = "the run has no state " + std::to_string(percent) + " % of variation " +
                     std::to_string(variation + 1);
        return false;
    }
    const Drawing& d = window.GetHost().GetDrawing();
    const RunStates::Variation& v = states.variations[variation];
    content = SheetContent{};
    content.title = DrawingTitle(window);
    content.variation = v.name;
    content.percent = percent;
    content.date = QDate::currentDate().toString(Qt::ISODate).toStdString();
    content.camera = d.GetCamera();
    content.serials = states.bodies;
    content.parts = ListParts(d, states.bodies);
    // Shared because content.shade keeps using it after this function has returned, also from
    // copies of the content.
    auto picture = std::make_shared<WorkView>(); // the state as the host draws it, for the shading
    const double size = AssemblySize(d, states);
    for (size_t b = 0; b < states.bodies.size(); ++b) {
        const Entity* e = d.FindSerial(states.bodies[b]);
        const Vec3 rest = e->placement.GetTranslation();
        // Only the offset from rest is applied, in front of the resting placement, so the body
        // keeps its rotation. With rest (10,0,0) and a sampled position (10,0,50) the offset is
        // (0,0,50), and the body lands on the sampled position.
        const Mat4 placement = Mat4::Translation(v.positions[percent][b] - rest) * e->placement;
        content.bodies.push_back({e->mesh, placement});
        picture->snapshot.push_back({e->serial, placement, true, {}});
        // The explode line: the middle of the body's box along the route it took.
        Vec3 lo, hi;
        e->mesh->Extent(lo, hi);
        const Vec3 centre = e->placement.Apply((lo + hi) * 0.5);
        std::vector<Vec3> route;
        // Runs up to and including percent, so the line ends at the body's place in this state and
        // not at the end of the run.
        for (int p = 0; p <= percent; ++p)
            route.push_back(centre + (v.positions[p][b] - rest));
        std::vector<Vec3> line;
        // Drops the points that a straight line already gives, so a straight move needs only its
        // two ends. The 1 + size keeps the tolerance above zero for an assembly of no size; a size
        // of 999 gives 0.001.
        for (int k : KeyStates(route, 1e-6 * (1 + size)))
            line.push_back(route[k]);
        content.explodeLines.push_back(std::move(line));
    }
    // The callback holds a plain pointer to the window's view, so the content must not be shaded
    // after the window is gone.
    DrawingView* view = &window.View();
    content.shade = [view, picture](const Camera& camera, QSize size) {
        // Set on every call and before rendering, since the camera is chosen by the caller while
        // the snapshot stays the same.
        picture->viewRecord = camera.Record();
        const QImage drawn = view->RenderToImage(size, true, picture.get());
        // RGB32 has no transparency, so the picture is painted over white, which shows wherever
        // the picture is transparent.
        QImage onWhite(size, QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, drawn);
        return onWhite;
    };
    return true;
}

bool ExportSheet(HostWindow& window, const RunStates& states, int variation, int percent,
                 const OutputOptions& options, const std::string& path, std::string* error)
{
    // Lower-cased, so "PLAN.PDF" passes too, and checked before any of the costly work starts.
    const QString suffix = QFileInfo(QString::fromLocal8Bit(path.c_str())).suffix().toLower();
    if (suffix != "svg" && suffix != "pdf") {
        if (error)
            *error = "cannot write \"" + path + "\": unknown extension (use svg or pdf)";
        return false;
    }
    SheetContent content;
    if (!SheetContentOf(window, states, variation, percent, content, error))
        return false;
    SheetOptions sheetOptions;
    sheetOptions.size = options.sheet;
    sheetOptions.portrait = options.portrait;
    sheetOptions.dashedHiddenLines = options.dashedHiddenLines;
    sheetOptions.shaded = options.shaded;
    sheetOptions.balloonEach = options.balloonEach;
    const Sheet sheet = LayOutSheet(content, sheetOptions);
    const QByteArray bytes =
        suffix == "svg" ? SheetSvg(sheet, content.title) : SheetPdf(sheet, content.title);
    // Empty bytes mean that drawing failed. Returning here keeps an empty file from replacing an
    // older one.
    if (bytes.isEmpty()) {
        if (error)
            *error = "cannot write \"" + path + "\": the sheet could not be drawn";
        return false;
    }
    return AtomicFile::Write(path, bytes.toStdString(), error) == SaveResult::Written;
}

bool ExportPartsList(HostWindow& window, const RunStates& states, const std::string& path, std::string* error)
{
    // Uses only states.bodies and no positions, so resting states serve as well as a sampled run.
    const std::string csv = PartsCsv(ListParts(window.GetHost().GetDrawing(), states.bodies));
    return AtomicFile::Write(path, csv, error) == SaveResult::Written;
}

} // namespace ostrana
