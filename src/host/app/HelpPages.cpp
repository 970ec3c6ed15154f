/*
 * Builds the keyboard and mouse page as HTML and shows it in a dialog, next to a plain About box.
 * The mouse and view keys come from a fixed table, while the menu part is read from the window's
 * live menus by a recursive walk, so a shortcut added to a menu action appears without a change
 * here. The page is generated anew each time it is shown, but its dialog is created once and found
 * again by object name.
 */
#include "host/app/HelpPages.h"

#include "host/app/EditCommands.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace ostrana {

namespace {

// Both arguments are plain text and are escaped here, once; a caller that escaped them already
// would show the entities literally. The " > " in menu paths relies on this.
QString Row(const QString& keys, const QString& what)
{
    return "<tr><td style='padding-right:18px'><b>" + keys.toHtmlEscaped() + "</b></td><td>" +
           what.toHtmlEscaped() + "</td></tr>";
}

// Walks depth first and lengthens the path at each submenu: a menu "&File" holding "&Export" gives
// rows that begin "File > Export > ". The ampersands that mark mnemonics are stripped.
void MenuRows(QString& html, const QMenu& menu, const QString& path)
{
    for (QAction* a : menu.actions()) {
        if (a->menu()) {
            MenuRows(html, *a->menu(), path + " > " + a->menu()->title().remove('&'));
            continue;
        }
        if (a->isSeparator() || a->shortcuts().isEmpty())
            continue;
        QStringList keys;
        // Keypad variants are left out of the listed keys; the test looks at the first chord of a
        // sequence only.
        for (const QKeySequence& k : a->shortcuts())
            if (!(k[0] & Qt::KeypadModifier))
                keys << k.toString(QKeySequence::NativeText);
        // Undo and Redo carry their step's name; the page names the command.
        QString text = a->text().remove('&');
        // The command is recognised by its shortcut because its text changes, so rebinding Undo or
        // Redo to other keys would let the step's name through to the page.
        if (a->shortcuts().contains(QKeySequence(QKeySequence::Undo)))
            text = QObject::tr("Undo");
        else if (a->shortcuts().contains(QKeySequence(int(Qt::CTRL) | Qt::Key_Y)))
            text = QObject::tr("Redo");
        html += Row(keys.join(QStringLiteral(", ")), path + " > " + text);
    }
}

} // namespace

QString KeyboardAndMouseHtml(const QMainWindow& window)
{
    QString html = "<h3>" + QObject::tr("In the 3D view") + "</h3><table>";
    const std::pair<const char*, const char*> view[] = {
        {"Click", "Select the entity under the cursor (during a pick: take it)"},
        {"Shift+click", "Add to the selection"},
        {"Ctrl+click", "Add or remove (toggle)"},
        {"Click again at the same place, Tab", "The next entity behind the one taken"},
        {"Drag from left to right on the background", "Select what the box encloses (solid box)"},
        {"Drag from right to left on the background", "Select what the box touches (dashed box)"},
        {"Ctrl+drag a box", "Toggle what the box selects"},
        {"Ctrl+A", "Select every entity the request accepts"},
        {"Enter, right click", "Finish the selection"},
        {"Escape", "Cancel the request, or clear the selection"},
        {"Drag starting on an entity, right drag", "Orbit (a right click without a drag finishes)"},
        {"Middle drag, Shift+drag", "Pan"},
        {"Wheel", "Zoom about the cursor"},
        {"Point picks", "Snap to vertices, midpoints, centres and face centres; or type x, y, z "
                        "(or @dx, dy, dz from the last point) in the status bar's point field"},
    };
    for (const auto& [keys, what] : view)
        html += Row(QObject::tr(keys), QObject::tr(what));
    html += "</table><h3>" + QObject::tr("Menus") + "</h3><table>";
    // menuBar() creates an empty bar when the window has none, so the pointer is not null; entries
    // that are plain actions without a menu are passed over.
    for (QAction* top : window.menuBar()->actions())
        if (top->menu())
            MenuRows(html, *top->menu(), top->menu()->title().remove('&'));
    html += "</table>";
    return html;
}

void ShowKeyboardAndMouse(QMainWindow& window)
{
    // The dialog is a child of the window, which owns it. Closing it only hides it, so later calls
    // find it here, provided the name matches the one set below.
    auto* page = window.findChild<QDialog*>(QStringLiteral("keyboardAndMouse"));
    if (!page) {
        page = new QDialog(&window, Qt::Window);
        page->setObjectName(QStringLiteral("keyboardAndMouse"));
        page->setWindowTitle(QObject::tr("Keyboard and Mouse"));
        EditCommands::SetHostsOwn(page);
        auto* text = new QTextBrowser(page);
        text->setObjectName(QStringLiteral("text"));
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(text);
        page->resize(640, 620);
    }
    // Refilled on every call so that a reused dialog shows the shortcuts of the moment. The lookup
    // needs the browser's object name "text", as the result is dereferenced directly.
    page->findChild<QTextBrowser*>(QStringLiteral("text"))->setHtml(KeyboardAndMouseHtml(window));
    // show() doesn't block, so the page can stay open beside the work; raise() brings one that is
    // already open to the front.
    page->show();
    page->raise();
}

void ShowAbout(QMainWindow& window)
{
    // The text is HTML, hence "&gt;" for the menu arrow, and the call blocks until the box is
    // closed.
    QMessageBox::about(&window, QObject::tr("About Ostrana"),
                       QObject::tr("<h3>Ostrana</h3><p>A compact CAD host: it opens drawings and assemblies, "
                                   "shows them in 3D, and runs extension modules such as Splinta, which "
                                   "builds exploded views.</p><p>Help &gt; Keyboard and Mouse lists every "
                                   "shortcut.</p>"));
}

} // namespace ostrana
