// The desktop host's CAD files: File > Import, File > Export > STEP / glTF, CAD files opened as a
// new drawing (File > Open, the command line), files dropped on the window. Reading shows a
// progress dialog with Cancel; a cancelled or failed import leaves the open drawing as it was.
#pragma once

#include <QObject>
#include <string>

class QMenu;
class QAction;

namespace ostrana {

namespace cad {
struct ImportedFile;
}

class HostWindow;

class CadActions : public QObject {
    Q_OBJECT
public:
    // Adds its actions to the File menu before `before`, and takes the window's drops.
    CadActions(HostWindow& window, QMenu* file, QAction* before);

    // Reads a CAD file; as a new drawing (replacing the open one) or added to the open one.
    // False with a message on failure; false with an empty message when the user cancelled.
    bool ImportFile(const std::string& path, bool asNewDrawing, std::string* error);
    // STEP or glTF by the file's suffix. False with a message on failure.
    bool ExportFile(const std::string& path, std::string* error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AskImport();
    void AskExport(bool step);
    // What was left out, damaged or ignored; for a model of an unlikely size, offers its unit.
    void TellAboutImport(cad::ImportedFile& file);

    HostWindow& m_window;
};

} // namespace ostrana
