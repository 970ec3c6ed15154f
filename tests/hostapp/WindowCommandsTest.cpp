// The window's own commands with synthesised keys: standard views, Fit All, the help pages, the
// title's modified mark and the message for a drawing that cannot be opened.
#include "AppTestSupport.h"

#include "host/app/HelpPages.h"
#include "host/app/StandardViews.h"

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <fstream>

using namespace ostrana;
using apptest::AppTest;

namespace {

// Gives a test one known body and sends keys to the view, so the commands run through the window's
// own key handling instead of being called directly.
class WindowCommandsTest : public AppTest {
protected:
    void SetUp() override
    {
        // The box spans x 1000 to 1100, y 0 to 40 and z 0 to 20, so a camera fitted to it has to
        // target (1050, 20, 10). This far from the origin, a view that turns without fitting
        // cannot pass by chance.
        Window().GetHost().GetDrawing().AddBody(MakeBox(100, 40, 20), Mat4::Translation({1000, 0, 0}));
        // Qt matches a window's shortcuts only while that window is active, so without this the
        // keys could go unheard.
        QApplication::setActiveWindow(&Window());
    }
    void Key(int key)
    {
        // Key and modifiers arrive packed in one int and the mask splits them: Ctrl | Key_1
        // becomes Key_1 with the control modifier.
        QTest::keyClick(&Window().View(), Qt::Key(key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    }
    ViewProjection Projection()
    {
        // Built from the camera and view size of the moment, so call it after the key has been
        // sent.
        return ViewProjection(Window().GetHost().GetDrawing().GetCamera(), Window().View().width(),
                              Window().View().height());
    }
};

void ExpectDirection(const Vec3& got, const Vec3& expected, const char* what, const char* which)
{
    // Only the expected vector is normalised: the table can hold plain numbers such as (-1, 1,
    // -1), while a direction from the view that is not of unit length fails.
    EXPECT_NEAR((got - expected.Normalised()).Length(), 0, 1e-9)
        << what << " " << which << ": " << got.x << ", " << got.y << ", " << got.z;
}

} // namespace

TEST_F(WindowCommandsTest, StandardViewKeysTurnTheCameraAndFitTheDrawing)
{
    struct Case {
        const char* what;
        int key;
        Vec3 forward, right, up; // as the view shows them
    };
    // In each row right points along forward cross up; for front, (0, 1, 0) cross (0, 0, 1) gives
    // (1, 0, 0). A new row has to keep to this, or no camera can satisfy it.
    const Case cases[] = {
        {"front", Qt::Key_1, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"back", int(Qt::CTRL) | Qt::Key_1, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"right", Qt::Key_3, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"left", int(Qt::CTRL) | Qt::Key_3, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {"top", Qt::Key_7, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {"bottom", int(Qt::CTRL) | Qt::Key_7, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {"isometric", Qt::Key_0, {-1, 1, -1}, {1, 1, 0}, {-1, 1, 2}},
        {"front on the number pad", int(Qt::KeypadModifier) | Qt::Key_1, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Reset for each case, so no key can pass on the camera that the key before it left.
        Window().GetHost().GetDrawing().GetCamera() = Camera{}; // looking elsewhere, from elsewhere
        Key(c.key);
        ViewProjection p = Projection();
        ExpectDirection(p.Forward(), c.forward, c.what, "forward");
        ExpectDirection(p.Right(), c.right, c.what, "right");
        ExpectDirection(p.Up(), c.up, c.what, "up");
        // Fitted: the body, far from the origin, is in the middle of the view.
        EXPECT_NEAR((Window().GetHost().GetDrawing().GetCamera().target - Vec3{1050, 20, 10}).Length(), 0,
                    1e-6)
            << c.what;
    }
    // From the top view the camera still orbits away from the pole.
    Key(Qt::Key_7);
    Camera& cam = Window().GetHost().GetDrawing().GetCamera();
    Vec3 before = cam.eye;
    // A camera stuck at the pole would leave the eye where it was, so the eye has to move by more
    // than one unit.
    OrbitCamera(cam, 0, 0.05);
    EXPECT_GT((cam.eye - before).Length(), 1.0);

    // F fits again after the camera moved away.
    cam.target = {-5000, 0, 0};
    // cam refers to the drawing's own camera, so these writes are what the next key starts from.
    cam.eye = {-5000, -1000, 0};
    Key(Qt::Key_F);
    EXPECT_NEAR((cam.target - Vec3{1050, 20, 10}).Length(), 0, 1e-6);
}

TEST_F(WindowCommandsTest, TheKeyboardPageListsTheWindowsShortcutsAndTheViewsGestures)
{
    const QString html = KeyboardAndMouseHtml(Window());
    for (const char* expected : {"Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Home", "F", "Ctrl+7", "Ctrl+A", "Tab",
                                 "Escape", "Undo", "Front", "Isometric", "Fit All", "right to left"})
        EXPECT_TRUE(html.contains(expected)) << expected;
    ShowKeyboardAndMouse(Window());
    auto* page = Window().findChild<QWidget*>("keyboardAndMouse");
    // Fatal, because the next lines use the pointer.
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    page->close();
}

TEST_F(WindowCommandsTest, TheTitleMarksAChangeAndABrokenFileGetsALineAndAReason)
{
    std::string error;
    ASSERT_TRUE(Window().SaveFile(File("plan.prt"), &error)) << error;
    EXPECT_TRUE(Window().windowTitle().startsWith("plan.prt")) << Window().windowTitle().toStdString();
    EXPECT_FALSE(Window().isWindowModified());
    EXPECT_TRUE(Window().statusBar()->currentMessage().contains("Saved"))
        << Window().statusBar()->currentMessage().toStdString();

    // Everything selected and deleted: marked; undone: the saved drawing again.
    Key(int(Qt::CTRL) | Qt::Key_A);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Window().GetHost().GetDrawing().Count(), 0u);
    EXPECT_TRUE(Window().isWindowModified());
    // The mark follows the saved state and does not count edits: undo is one more command, yet it
    // clears the mark.
    Key(int(Qt::CTRL) | Qt::Key_Z);
    EXPECT_EQ(Window().GetHost().GetDrawing().Count(), 1u);
    EXPECT_FALSE(Window().isWindowModified());

    // A value cut out of a copy, on its fourth line.
    {
        // The inner scope closes the stream, so the text is on disk before OpenFile reads it.
        std::ofstream f(File("broken.prt"));
        f << "{\n \"format\": \"ostrana-drawing\",\n \"version\": 1,\n \"entities\": [ , ]\n}\n";
    }
    EXPECT_FALSE(Window().OpenFile(File("broken.prt"), &error));
    EXPECT_NE(error.find("line 4"), std::string::npos) << error;
    EXPECT_NE(error.find("a value is missing"), std::string::npos) << error;
    // The JSON library's own exception text starts with this tag; the user gets a plain reason in
    // its place.
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    {
        std::ofstream f(File("short.prt"));
        f << "{\n \"format\": \"ostrana-drawing\",\n \"entities\": [\n";
    }
    // The error string still holds the previous message, so this passes only if the second failure
    // writes its own.
    EXPECT_FALSE(Window().OpenFile(File("short.prt"), &error));
    EXPECT_NE(error.find("ends too early"), std::string::npos) << error;
}
