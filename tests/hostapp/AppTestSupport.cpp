#include "AppTestSupport.h"

#include <QApplication>
#include <QTest>
#include <unistd.h>

namespace apptest {

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "hostapp_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

int g_count = 0;

} // namespace

AppTest::AppTest()
{
    m_previous = std::filesystem::current_path();
    m_folder = std::filesystem::temp_directory_path() /
               ("hostapp-" + std::to_string(::getpid()) + "-" + std::to_string(++g_count));
    std::filesystem::create_directories(m_folder);
    std::filesystem::current_path(m_folder);
}

AppTest::~AppTest()
{
    m_window.reset();
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_folder);
}

ostrana::HostWindow& AppTest::Window(int width, int height)
{
    if (!m_window) {
        m_window = std::make_unique<ostrana::HostWindow>(m_folder.string());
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
    c.height = std::max(z1 - z0, (x1 - x0) * Window().View().height() / Window().View().width());
    Window().View().Invalidate();
}

QPoint AppTest::At(const ostrana::Vec3& p)
{
    std::optional<QPoint> at = Window().View().ScreenPosition(p);
    EXPECT_TRUE(at.has_value());
    return at.value_or(QPoint(-1, -1));
}

QColor PixelAt(ostrana::DrawingView& view, QPoint p)
{
    return QColor(view.Rendered().Image().pixel(p));
}

} // namespace apptest
