// Helpers for the desktop host's tests: the application object (made once, before any window), a
// scratch folder that is the current directory for one test, and a window on a small drawing
// built in code, shown and with a camera whose picture the tests can reason about.
#pragma once

#include "host/app/HostWindow.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

class AppTest : public ::testing::Test {
protected:
    ~AppTest() override;
    // A shown window (quiet: messages go to standard error) of the given view size.
    ostrana::HostWindow& Window(int width = 640, int height = 480);
    // Front view (looking along +y) of the rectangle [x0, x1] by [z0, z1] around y = 0.
    void LookFromFront(double x0, double x1, double z0, double z1);
    // Where a world point shows in the view (fails the test when it cannot be seen).
    QPoint At(const ostrana::Vec3& p);
    std::string Folder() const { return m_folder.Path().string(); }
    std::string File(const std::string& name) const { return m_folder.File(name); }
    static std::string Sample() { return std::string(SPLINTA_SOURCE_DIR) + "/samples/gearbox.prt"; }

    support::ScratchFolder m_folder{"hostapp"}; // the current directory while the test runs
    std::unique_ptr<ostrana::HostWindow> m_window;
};

// Answers the host's modal dialogs as they come, each with OK: the file dialog with the path,
// others with the values (their spin boxes in order) and the check boxes of those texts ticked.
class DialogAnswers : public QObject {
public:
    DialogAnswers(std::string path, std::vector<int> values, std::vector<QString> ticks = {});
    int answered = 0;

private:
    void Answer();
    std::string m_path;
    std::vector<int> m_values;
    std::vector<QString> m_ticks;
    QTimer m_timer;
    QWidget* m_last = nullptr;
};

// The item of File > Export with that text (fails the test when there is none).
QAction* ExportAction(ostrana::HostWindow& window, const QString& text);

// RGB of a pixel of the view's last frame.
QColor PixelAt(ostrana::DrawingView& view, QPoint p);

} // namespace apptest
