/*
 * Adds the explosion's export items to a menu and carries out the chosen one. Each item calls
 * Export with its own title, filter, suffix and writer. Export asks for the file and any options,
 * samples the run, calls the writer and shows the outcome. Nothing is sampled until the user has
 * confirmed every dialog, and each export samples afresh.
 */
#include "host/app/output/OutputMenu.h"

#include "host/app/HostWindow.h"
#include "host/app/output/OutputExports.h"
#include "host/app/output/OutputOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QMenu>
#include <QStatusBar>
#include <functional>

namespace ostrana {

namespace {

using Writer = std::function<bool(HostWindow&, const RunStates&, const std::string&, std::string*)>;

// The drawing's own folder, or the window's document folder while the drawing has no file name.
QString StartFolder(HostWindow& window)
{
    const std::string& name = window.GetHost().GetDrawing().FileName();
    return name.empty() ? window.DocumentFolder()
                        : QFileInfo(QString::fromLocal8Bit(name.c_str())).absolutePath();
}

// ask: the export's own options, asked after the file; false when cancelled.
void Export(HostWindow& window, const QString& title, const QString& filter, const QString& suffix,
            const Writer& write, const std::function<bool()>& ask = {})
{
    QString path;
    // The dialogs run inside the host's RunModal. An empty path afterwards means that one of them
    // was cancelled.
    window.GetHost().RunModal([&] {
        path = QFileDialog::getSaveFileName(&window, title, StartFolder(window), filter);
        // Only a name without an extension gets the default one: "pump" becomes "pump.pdf" for a
        // sheet, while "pump.svg" stays and so chooses SVG.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += "." + suffix;
        if (!path.isEmpty() && ask && !ask())
            path.clear();
    });
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunStates states;
    std::string error;
    // The exporters decode the path with fromLocal8Bit, so it must be encoded the same way here.
    const std::string file = path.toLocal8Bit().toStdString();
    // The writer is skipped when the states can't be collected; either step leaves its message in
    // error.
    const bool ok = CollectRunStates(window, states, &error) && write(window, states, file, &error);
    // Override cursors stack, so this must match the one set above on success and failure alike,
    // and it comes before an error is shown.
    QApplication::restoreOverrideCursor();
    if (ok)
        window.statusBar()->showMessage(QObject::tr("Wrote %1").arg(path), 5000);
    else
        window.ShowError(QString::fromLocal8Bit(error.c_str()));
}

// The sheet's size, orientation and options; false when cancelled.
bool AskSheetOptions(QWidget* parent, OutputOptions& options)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Drawing Sheet"));
    auto* form = new QFormLayout(&dialog);
    auto* size = new QComboBox(&dialog);
    // These must be the names that --sheet accepts, as the chosen text goes into options.sheet
    // unchanged.
    size->addItems({"A4", "A3", "A2", "Letter", "Tabloid"});
    size->setCurrentText(QString::fromStdString(options.sheet));
    auto* portrait = new QCheckBox(QObject::tr("Portrait"), &dialog);
    auto* hidden = new QCheckBox(QObject::tr("Hidden edges as thin dashes"), &dialog);
    auto* shaded = new QCheckBox(QObject::tr("Shading under the lines"), &dialog);
    auto* each = new QCheckBox(QObject::tr("A balloon at every instance"), &dialog);
    form->addRow(QObject::tr("Sheet"), size);
    for (QCheckBox* box : {portrait, hidden, shaded, each})
        form->addRow(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The options are written only after OK, so a cancelled dialog leaves them as they were.
    options.sheet = size->currentText().toStdString();
    options.portrait = portrait->isChecked();
    options.dashedHiddenLines = hidden->isChecked();
    options.shaded = shaded->isChecked();
    options.balloonEach = each->isChecked();
    return true;
}

} // namespace

// The window is both captured by reference and given as the context object, so Qt drops the
// connections when the window is destroyed and no handler runs after that.
void AddOutputMenu(HostWindow& window, QMenu* exportMenu)
{
    exportMenu->addSeparator();
    exportMenu->addAction(QObject::tr("Animated &glTF..."), &window, [&window] {
        Export(window, QObject::tr("Export Animated glTF"), QObject::tr("glTF binary (*.glb)"), "glb",
               ExportAnimatedGltf);
    });
    exportMenu->addAction(QObject::tr("&Web page..."), &window, [&window] {
        Export(window, QObject::tr("Export Web Page"), QObject::tr("Web page (*.html)"), "html",
               ExportWebPage);
    });
    exportMenu->addAction(QObject::tr("&Drawing sheet..."), &window, [&window] {
        // Made anew for each click, so choices don't carry over to the next sheet. Both lambdas
        // refer to this local, which works because Export calls them before it returns: first the
        // dialog that fills it, then the writer that reads it.
        OutputOptions options;
        Export(
            window, QObject::tr("Export Drawing Sheet"), QObject::tr("PDF (*.pdf);;SVG (*.svg)"), "pdf",
            [&options](HostWindow& w, const RunStates& states, const std::string& path, std::string* error) {
                // The fully exploded state of the variation the module's dialog shows.
                return ExportSheet(w, states, states.current, RunStates::Percentages - 1, options, path,
                                   error);
            },
            [&] { return AskSheetOptions(&window, options); });
    });
    exportMenu->addAction(QObject::tr("&Parts list..."), &window, [&window] {
        // Goes through Export like the others, so the run is collected here too, though the list
        // reads only the bodies.
        Export(window, QObject::tr("Export Parts List"), QObject::tr("CSV (*.csv)"), "csv", ExportPartsList);
    });
}

} // namespace ostrana
