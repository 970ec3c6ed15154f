// The Help menu's pages: every shortcut and mouse gesture of the window (read from the window's
// own actions, so the page never lists a key that does nothing), and About.
#pragma once

class QMainWindow;
class QString;

namespace ostrana {

// The page as HTML: the view's mouse gestures and keys, then each menu's actions with shortcuts.
QString KeyboardAndMouseHtml(const QMainWindow& window);
// A window beside the main window (not modal; it may stay open while one works).
void ShowKeyboardAndMouse(QMainWindow& window);
void ShowAbout(QMainWindow& window);

} // namespace ostrana
