// ostrana-autoexplode IN OUT.prt [--base NAME] [--gap PERCENT] [--principal-axes] [--parts-only]
//
// Opens IN (a drawing, or a CAD file the host imports), starts the module's command in the host
// core as a user would (the dialog opens and loads the drawing's explode data), explodes every
// visible body automatically into a new variation "Automatic", closes the dialog (which stores the
// data in the drawing) and writes OUT. Prints the plan and the proof of its run. Exit code 0 when
// the proof passed, 3 when OUT was written but the proof found faults, 1 on errors, 2 on bad usage.
#include "host/cad/CadImport.h"
#include "host/core/Host.h"
#include "splinta/engine/AutoExplode.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/Entry.h"
#include "splinta/ui/DlgExplodeData.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Drives the module's dialog without a user: main reads the options, Open gives the host a
// drawing, and the module's command brings up the dialog that Dialog finds and Press operates. The
// computed variant goes into the module's own set of variants, which the dialog shares, so it has
// to be added while the dialog is open. Closing the dialog carries the set into the drawing, and
// only then can the file be written.
int Usage()
{
    std::cerr
        << "usage: ostrana-autoexplode IN OUT.prt [--base NAME] [--gap PERCENT] [--principal-axes] "
           "[--parts-only]\n"
           "  IN: a drawing (.prt) or a CAD file (STEP, IGES, BREP, glTF, OBJ, STL)\n"
           "  --base NAME       the part that stays (default: the largest)\n"
           "  --gap PERCENT     gap between parted bodies, in percent of the assembly's size (default 5)\n"
           "  --principal-axes  also try the assembly's own principal axes\n"
           "  --parts-only      do not take sub-assemblies apart as units first\n";
    return 2;
}

// Takes the first visible top-level window that has a push button somewhere inside, or null. A
// dialog that was closed or hidden no longer counts, so this also serves as the test that the
// command opened one.
QWidget* Dialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->isVisible() && w->findChild<QPushButton*>())
            return w;
    return nullptr;
}

// Presses the dialog's button of that control id (its object name); captions are translated.
bool Press(int id)
{
    // Without a dialog, a button of that name or an enabled state nothing is clicked, and the
    // caller learns it from the false result.
    if (QWidget* dialog = Dialog())
        if (QPushButton* b = dialog->findChild<QPushButton*>(QString::number(id)); b && b->isEnabled()) {
            b->click();
            return true;
        }
    return false;
}

bool Open(ostrana::Host& host, const std::string& path, std::string* error)
{
    // The suffix is compared in lower case, so PART.PRT is opened as a drawing too; any other
    // suffix goes to the CAD import.
    if (QFileInfo(QString::fromLocal8Bit(path.c_str())).suffix().toLower() == "prt")
        return host.OpenDrawing(path, error);
    ostrana::cad::ImportedFile file;
    if (ostrana::cad::ReadCadFile(path, {}, {}, file, error) != ostrana::cad::ReadResult::Read)
        return false;
    // The imported file is turned into a complete drawing first, then ownership passes to the
    // host.
    auto drawing = std::make_unique<ostrana::Drawing>();
    ostrana::cad::AddToDrawing(file, *drawing);
    return host.AdoptDrawing(std::move(drawing), error);
}

std::string NameOf(ostrana::Host& host, uint32_t handle)
{
    const ostrana::Entity* e = host.GetDrawing().Find(handle);
    // An unnamed entity, or a handle the drawing does not have, gives a text such as "body 12".
    return e && !e->name.empty() ? e->name : "body " + std::to_string(handle);
}

void PrintProof(ostrana::Host& host, const char* mode, const ProofResult_t& p)
{
    std::cout << "proof, " << mode << ": " << (p.Passed() ? "passed" : "FAILED") << " (50 moments, "
              << p.touchingPairs << " pairs touching at rest, " << p.restOverlaps
              << " overlapping at rest)\n";
    size_t shown = 0;
    for (const auto& c : p.clashes)
        if (shown++ < 10)
            std::cout << "  at moment " << c.moment << ": " << NameOf(host, c.a) << " into "
                      << NameOf(host, c.b) << "\n";
    for (const auto& t : p.tooClose)
        if (shown++ < 20)
            std::cout << "  at 100 %: " << NameOf(host, t.a) << " and " << NameOf(host, t.b) << " only "
                      << t.distance << " apart\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string in = argv[1], out = argv[2];
    std::string baseName;
    AutoExplodeSettings_t settings;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last fails the i + 1 test and falls through to
        // the usage text.
        if (a == "--base" && i + 1 < argc) {
            baseName = argv[++i];
        } else if (a == "--gap" && i + 1 < argc) {
            char* end = nullptr;
            settings.gapPercent = std::strtod(argv[++i], &end);
            // strtod leaves end at the first character it could not use, so "7.5" passes while
            // "7.5%" stops at the percent sign and is refused. Zero is allowed, negative gaps are
            // not.
            if (!end || *end || settings.gapPercent < 0)
                return Usage();
        } else if (a == "--principal-axes") {
            settings.principalAxes = true;
        } else if (a == "--parts-only") {
            settings.unitsFirst = false;
        } else {
            return Usage();
        }
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform while this object is built, so the variable is set before it. The 0
    // passed to setenv keeps a platform the user has already chosen.
    QApplication app(argc, argv);
    // Both paths are made absolute before the current directory changes; a relative one would
    // otherwise be looked up in the temporary folder.
    const std::string inPath =
        QFileInfo(QString::fromLocal8Bit(in.c_str())).absoluteFilePath().toLocal8Bit().toStdString();
    const std::string outPath =
        QFileInfo(QString::fromLocal8Bit(out.c_str())).absoluteFilePath().toLocal8Bit().toStdString();
    // The module makes local files in the current directory: a private one for the time it works.
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::cerr << "ostrana-autoexplode: no working folder\n";
        return 1;
    }
    int rc = 0;
    {
        // The host lives in this inner block, so it is gone before the temporary folder is removed
        // at the end of main.
        ostrana::Host host;
        std::string error;
        if (!Open(host, inPath, &error)) {
            std::cerr << "ostrana-autoexplode: " << error << "\n";
            QDir::setCurrent(previous);
            return 1;
        }
        RegisterExplodeDataDialog();
        ostrana::ModuleConnection& module = host.ConnectEntry(&SplintaEntry);
        if (module.RunCommand() != 0 || !Dialog()) {
            std::cerr << "ostrana-autoexplode: the module's dialog did not open\n";
            QDir::setCurrent(previous);
            return 1;
        }
        if (!baseName.empty()) {
            // The name must match exactly. The loop does not stop at a match, so among bodies of
            // the same name the last in entity order becomes the base; a handle still zero
            // afterwards means none was found.
            for (const auto& [serial, e] : host.GetDrawing().Entities())
                if (e.type == ostrana::type::Body && e.name == baseName)
                    settings.baseHandle = e.handle;
            if (!settings.baseHandle) {
                std::cerr << "ostrana-autoexplode: no body named \"" << baseName << "\"\n";
                QDir::setCurrent(previous);
                return 1;
            }
        }
        CSetOfVariants& variants = GetSetOfVariants();
        settings.name = "Automatic";
        // Looks for a free name before the variant is made. If "Automatic" and "Automatic-2"
        // exist, k = 2 gives "Automatic-2", which is taken, and k = 3 gives "Automatic-3", which
        // ends the loop.
        for (int k = 2; [&] {
                 for (const CVariant& v : variants)
                     if (v.m_name == settings.name)
                         return true;
                 return false;
             }();
             ++k)
            settings.name = "Automatic-" + std::to_string(k);
        AutoExplodeResult_t result = ExplodeAutomatically(VisibleBodies(), settings);
        std::cout << in << ": " << result.bodies << " bodies, " << result.moved << " moved in "
                  << result.levels << " levels"
                  << (result.extentOnly ? " (from the bodies' extents only)" : "") << "\n";
        for (uint32_t h : result.stuck)
            std::cout << "  no straight move frees " << NameOf(host, h) << ": it stays\n";
        PrintProof(host, "all at once", result.simultaneous);
        PrintProof(host, "level by level", result.steps);
        // Both calls have to come before the Close button is pressed, as closing is what stores
        // the set in the drawing.
        variants.Add(result.variant);
        variants.SetModified();
        if (!Press(IDC_CLOSE)) {
            std::cerr << "ostrana-autoexplode: the module's dialog has no Close button to press\n";
            rc = 1;
        } else {
            // processEvents leaves out objects waiting from deleteLater when no event loop runs,
            // so their deletion is sent explicitly. That finishes the dialog's closing before the
            // drawing is written.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (host.WriteDrawing(outPath, &error) != ostrana::SaveResult::Written) {
                std::cerr << "ostrana-autoexplode: " << error << "\n";
                rc = 1;
            } else {
                std::cout << "variation \"" << settings.name << "\" written to " << out << "\n";
                // The file is already written here, so a failed proof changes only the exit code;
                // both runs must pass to give 0.
                rc = result.simultaneous.Passed() && result.steps.Passed() ? 0 : 3;
            }
        }
    }
    QDir::setCurrent(previous);
    return rc;
}
