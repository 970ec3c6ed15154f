/*
 * Lets tests drive the real window without a user. One application object serves the whole run,
 * and a window is made the first time a test asks for it. DialogAnswers polls from a timer because
 * a modal dialog holds up the code that opened it while its own event loop still delivers
 * timeouts. Camera and pixel helpers turn world points into view positions.
 */
#include "AppTestSupport.h"

#include "host/app/HostApplication.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <algorithm>

namespace apptest {

namespace {

// The host's own application object, made before the first test as the host makes it before it
// loads a module.
class HostQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<ostrana::HostApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    // Thirteen characters and the closing null.
    char m_name[14] = "hostapp_tests";
    int m_argc = 1; // the application keeps references to both for its whole life
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<ostrana::HostApplication> m_app;
};

// Set during static initialisation, so the environment is registered before the tests run.
// googletest takes ownership of the object.
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new HostQtEnvironment);

} // namespace

DialogAnswers::DialogAnswers(std::string path, std::vector<int> values, std::vector<QString> ticks)
    : m_path(std::move(path)), m_values(std::move(values)), m_ticks(std::move(ticks))
{
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswers::Answer);
    m_timer.start(5);
}

void DialogAnswers::Answer()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog stays the active one until its queued accept has run, so later ticks must not
    // answer it again.
    if (!modal || modal == m_last)
        return;
    m_last = modal;
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        files->selectFile(QString::fromStdString(m_path));
        // Queued, so the dialog closes from its event loop after this function has returned.
        // Calling by name also reaches accept where the class does not make it public.
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        const auto boxes = dialog->findChildren<QSpinBox*>();
        // Stops at the shorter list; spin boxes beyond the given values keep what they show.
        for (int i = 0; i < boxes.size() && i < static_cast<int>(m_values.size()); ++i)
            boxes[i]->setValue(m_values[i]);
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            if (std::find(m_ticks.begin(), m_ticks.end(), box->text()) != m_ticks.end())
                box->setChecked(true);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }
    ++answered;
}

QAction* ExportAction(ostrana::HostWindow& window, const QString& text)
{
    auto* menu = window.findChild<QMenu*>("exportMenu");
    if (menu)
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
    ADD_FAILURE() << "no File > Export > " << text.toStdString();
    return nullptr;
}

AppTest::~AppTest()
{
    m_window.reset(); // before the scratch folder it works in goes
}

ostrana::HostWindow& AppTest::Window(int width, int height)
{
    // The size counts only on the call that makes the window; later calls return the same window
    // and ignore it.
    if (!m_window) {
        m_window = std::make_unique<ostrana::HostWindow>(Folder());
        m_window->SetQuiet(true);
        m_window->show();
        m_window->View().setFixedSize(width, height);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::processEvents();
    }
    return *m_window;
}

void AppTest::LookFromFront(double x0, double x1, double z0, double z1)
{
    ostrana::Camera& c = Window().GetHost().GetDrawing().GetCamera();
    ostrana::Vec3 centre{(x0 + x1) / 2, 0, (z0 + z1) / 2};
    c.target = centre;
    c.eye = centre + ostrana::Vec3{0, -2000, 0};
    c.up = {0, 0, 1};
    c.projection = 0;
    // Takes the larger of the two heights so that the whole rectangle fits. In a 640 by 480 view,
    // 400 wide and 100 high needs 400 * 480 / 640 = 300, so the height is 300.
    c.height = std::max(z1 - z0, (x1 - x0) * Window().View().height() / Window().View().width());
    Window().View().Invalidate();
}

QPoint AppTest::At(const ostrana::Vec3& p)
{
    std::optional<QPoint> at = Window().View().ScreenPosition(p);
    EXPECT_TRUE(at.has_value());
    // The expectation above does not stop the test, so a point that cannot be seen still needs a
    // value to return.
    return at.value_or(QPoint(-1, -1));
}

QColor PixelAt(ostrana::DrawingView& view, QPoint p)
{
    // A frame of a screen with several device pixels a pixel holds that many more.
    const QImage image = view.Rendered().Image();
    // At a ratio of 2, view point (10, 20) is read at image pixel (20, 40).
    return QColor(image.pixel(p * image.devicePixelRatio()));
}

} // namespace apptest
