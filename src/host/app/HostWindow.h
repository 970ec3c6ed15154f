// The desktop host's main window: one drawing in a 3D view, the File menu (open, save, save as,
// close, quit), Edit (undo, redo, delete), the View menu (fit, standard views, display modes, the
// drawing's work views), Extensions with the command of each loaded module, Help, and the assembly
// browser beside the view. It owns the headless Host and answers its interaction with the view.
// Whenever the host shows a modal dialog of its own, the modules get notification 14 (0, then 1).
#pragma once

#include "host/app/DrawingView.h"
#include "host/app/ViewInteraction.h"
#include "host/core/Host.h"

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;

namespace ostrana {

class AssemblyBrowser;
class CadActions;
class SketchTool;
class EditCommands;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // workingFolder: where embedded files get their working files (the process's current directory).
    explicit HostWindow(const std::string& workingFolder, QWidget* parent = nullptr);
    ~HostWindow() override;

    // Loads and connects a module; false with a message when it cannot be used.
    bool LoadModule(const std::string& path, std::string* error);
    // Opens a drawing file. On failure the message says why and the drawing stays as it was.
    bool OpenFile(const std::string& path, std::string* error);
    // Saves to the file (the drawing takes its name); false with a message on failure.
    bool SaveFile(const std::string& path, std::string* error);
    // Entry code 4 of the first module; -1 when no module is loaded.
    int32_t RunModuleCommand();
    // Whether the drawing differs from the file it was opened from or saved to (the camera aside).
    bool IsModified();

    Host& GetHost() { return m_host; }
    DrawingView& View() { return *m_view; }
    ViewInteraction& GetInteraction() { return *m_interaction; }
    EditCommands& Edit() { return *m_edit; }
    AssemblyBrowser& Browser() { return *m_browser; }
    // Messages go to dialogs, or only to standard error when quiet (headless runs, tests).
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    bool Quiet() const { return m_quiet; }
    // Where the file dialogs start while the drawing has no file: the user's folder, not the
    // working folder (a temporary one, where a saved drawing would be lost from sight).
    void SetDocumentFolder(const QString& folder) { m_documentFolder = folder; }
    const QString& DocumentFolder() const { return m_documentFolder; }
    // A message box over the window (standard error too), the modules' windows disabled meanwhile.
    void ShowError(const QString& text);
    // A Yes/No question over the window; No when quiet.
    bool Ask(const QString& question);
    // Replaces the drawing by one built here (an imported file), all of it in sight. importedFrom:
    // the file it was read from, whose stem the title shows and Save As proposes.
    void AdoptDrawing(std::unique_ptr<Drawing> drawing, const std::string& importedFrom = {});
    // Where Save As starts: the drawing's file, else a drawing named after the imported file beside
    // it, else the user's folder.
    QString SaveAsStart();
    // The drawing changed under a command of the window: browser, title and Edit menu follow.
    void DrawingChanged();
    // True (with a word in the status bar) while a module's command is in the middle of something:
    // a dynamic loop or a pick. The drawing must not be replaced under it.
    bool Busy();
    // Yes saves, No drops, Cancel (false) keeps the drawing open.
    bool MaySetDrawingAside();
    // Where file dialogs start: the drawing's folder, else the user's.
    QString FileDialogFolder() const;
    CadActions& Cad() { return *m_cad; }
    SketchTool& Sketch() { return *m_sketch; }

signals:
    // The user closed the window and the drawing may go: the application ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void UpdateTitle();
    void DrawingReplaced();
    void Fingerprint();
    void FileOpen();
    bool FileSave();
    bool FileSaveAs();
    void FileClose();
    void FillViewsMenu();

    Host m_host;
    DrawingView* m_view = nullptr;
    std::unique_ptr<ViewInteraction> m_interaction;
    EditCommands* m_edit = nullptr;
    AssemblyBrowser* m_browser = nullptr;
    CadActions* m_cad = nullptr;
    SketchTool* m_sketch = nullptr;
    QMenu* m_viewsMenu = nullptr;
    QAction* m_moduleAction = nullptr;
    std::optional<uint64_t> m_fingerprint; // the drawing as last opened or saved, camera left out
    bool m_quiet = false;
    QString m_documentFolder;
    std::string m_importedFrom; // the CAD file the unsaved drawing was read from
};

} // namespace ostrana
