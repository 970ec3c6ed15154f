// What the view draws over and beside the drawing: display modes, overlay lines, the off-screen
// picture at any size, and the signal a recorder hangs on.
#include "AppTestSupport.h"

#include "host/app/GlRenderer.h"
#include "host/app/SceneRenderer.h"

#include <QApplication>
#include <QMouseEvent>

#include <QImage>
#include <cmath>
#include <cstdlib>

using namespace ostrana;
using apptest::AppTest;
using apptest::PixelAt;

namespace {

class RendererTest : public AppTest {
protected:
    // A white box seen from front left above, three faces showing.
    uint32_t ObliqueBox()
    {
        Drawing& d = Window().GetHost().GetDrawing();
        uint32_t box = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({-50, -50, -50}), 7);
        Camera& c = d.GetCamera();
        c.target = {0, 0, 0};
        c.eye = Vec3{-1, -2, 1.5}.Normalised() * 2000;
        c.up = {0, 0, 1};
        c.projection = 0;
        c.height = 400;
        Window().View().Invalidate();
        return box;
    }
};

int Lightness(QColor c)
{
    return c.lightness();
}

} // namespace

TEST_F(RendererTest, DisplayModesShowFacesEdgesOrBoth)
{
    DrawingView& view = Window().View();
    uint32_t box = ObliqueBox();
    const QPoint face = At({0, -50, 0});
    const QPoint edge = At({0, -50, 50}); // where the front face meets the top
    struct Case {
        DisplayMode mode;
        bool faceShown, edgeDark, edgePicked;
    };
    const Case cases[] = {
        {DisplayMode::Shaded, true, false, true},
        {DisplayMode::ShadedWithEdges, true, true, true},
        {DisplayMode::Wireframe, false, false, true},
    };
    view.SetDisplayMode(DisplayMode::Shaded);
    const int faceLight = Lightness(PixelAt(view, face));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        view.SetDisplayMode(c.mode);
        EXPECT_EQ(view.EntityAt(face, 0) == box, c.faceShown);
        // The line may fall on the pixel next to the projected point.
        int darkest = 255;
        bool picked = false;
        for (int dy = -1; dy <= 1; ++dy) {
            darkest = std::min(darkest, Lightness(PixelAt(view, edge + QPoint(0, dy))));
            picked = picked || view.EntityAt(edge + QPoint(0, dy), 0) == box;
        }
        EXPECT_EQ(darkest < faceLight - 40, c.edgeDark) << darkest << " against " << faceLight;
        EXPECT_EQ(picked, c.edgePicked);
    }
}

TEST_F(RendererTest, OverlayLinesAreDrawnDashedOrSolidAndNeverPicked)
{
    DrawingView& view = Window().View();
    Drawing& d = Window().GetHost().GetDrawing();
    uint32_t box = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({-250, -50, -50}));
    LookFromFront(-300, 300, -150, 150);
    // In front of the box (y = -100) from its middle out over the empty background.
    const Vec3 from{-200, -100, 0}, to{250, -100, 0};
    const uint32_t colour = 0xFF00FF;
    const QPoint a = At({0, -100, 0}), b = At({240, -100, 0}); // the part over the background
    auto share = [&] {
        int on = 0;
        for (int x = a.x(); x <= b.x(); ++x)
            on += (PixelAt(view, QPoint(x, a.y())).rgb() & 0xFFFFFF) == colour;
        return double(on) / (b.x() - a.x() + 1);
    };
    EXPECT_EQ(share(), 0.0);
    for (bool dashed : {true, false}) {
        SCOPED_TRACE(dashed ? "dashed" : "solid");
        view.SetOverlayPolylines({{{from, {0, -100, 0}, to}, colour, dashed}});
        if (dashed) {
            EXPECT_GT(share(), 0.4);
            EXPECT_LT(share(), 0.8);
        } else {
            EXPECT_GT(share(), 0.95);
        }
        EXPECT_EQ(view.EntityAt(b, 0), 0u) << "an overlay line is not an entity";
        EXPECT_EQ(view.EntityAt(At({-200, -100, 0}), 0), box) << "nor does it hide the entity behind it";
        ASSERT_EQ(view.Rendered().OverlayPolylines().size(), 1u);
    }
    view.SetOverlayPolylines({});
    EXPECT_EQ(share(), 0.0);
}

TEST_F(RendererTest, TheOffScreenPictureIsTheViewsAtAnySizeAndTransparentOnRequest)
{
    HostWindow& w = Window(1300, 300);
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    DrawingView& view = w.View();
    view.FitAll();
    view.SetAxisTriadVisible(false);
    // A mark whose rim may cross the border of the tiles the picture is made of.
    uint32_t first = w.GetHost().GetDrawing().Handles().front();
    view.SetSelection({first});
    QImage shown = view.Rendered().Image().convertToFormat(QImage::Format_RGB32);
    QImage picture = view.RenderToImage(view.size(), false);
    ASSERT_EQ(picture.size(), view.size());
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) == shown) << "the same pixels as the view";
    // A picture of another size leaves the view's frame and picks as they were, without a new frame.
    const QPoint centre(view.width() / 2, view.height() / 2);
    const uint32_t seen = view.EntityAt(centre, 0);
    const int frames = view.FramesRendered();
    ASSERT_FALSE(view.RenderToImage(QSize(333, 222), false).isNull());
    EXPECT_EQ(view.EntityAt(centre, 0), seen);
    EXPECT_TRUE(view.Rendered().Image().convertToFormat(QImage::Format_RGB32) == shown);
    EXPECT_EQ(view.FramesRendered(), frames);

    // The preselection belongs to the view, not to the picture.
    view.SetPreselection(
        first == w.GetHost().GetDrawing().Handles().back() ? 0 : w.GetHost().GetDrawing().Handles().back());
    EXPECT_FALSE(view.Rendered().Image().convertToFormat(QImage::Format_RGB32) == shown);
    EXPECT_TRUE(view.RenderToImage(view.size(), false).convertToFormat(QImage::Format_RGB32) == shown);

    QImage clear = view.RenderToImage(view.size(), true);
    ASSERT_TRUE(clear.hasAlphaChannel());
    int opaque = 0, transparent = 0;
    for (int y = 0; y < clear.height(); y += 3)
        for (int x = 0; x < clear.width(); x += 3) {
            int alpha = qAlpha(clear.pixel(x, y));
            opaque += alpha == 255;
            transparent += alpha == 0;
            if (alpha == 255) {
                ASSERT_EQ(clear.pixel(x, y), shown.pixel(x, y)) << x << "," << y;
            }
        }
    EXPECT_GT(opaque, 200);
    EXPECT_GT(transparent, opaque) << "the background is see-through";

    struct Size {
        QSize size;
        bool made;
    };
    for (Size s : {Size{{1, 1}, true}, Size{{8192, 24}, true}, Size{{24, 8192}, true},
                   Size{{8193, 10}, false}, Size{{0, 10}, false}, Size{{10, -1}, false}}) {
        SCOPED_TRACE(std::to_string(s.size.width()) + "x" + std::to_string(s.size.height()));
        QImage image = view.RenderToImage(s.size, false);
        EXPECT_EQ(!image.isNull(), s.made);
        if (s.made) {
            EXPECT_EQ(image.size(), s.size);
        }
    }
}

TEST_F(RendererTest, TheViewDrawsWithTheRendererTheProcessWasGiven)
{
    // OSTRANA_RENDERER=opengl is how the OpenGL runs of these tests ask for it; the offscreen
    // platform of the others has no GL and draws in software.
    const char* asked = std::getenv("OSTRANA_RENDERER");
    EXPECT_EQ(Window().View().UsesOpenGl(), asked && std::string(asked) == "opengl");
}

TEST_F(RendererTest, OpenGlPicksAndDepthsAgreeWithTheSoftwareRenderer)
{
    HostWindow& w = Window();
    if (!w.View().UsesOpenGl())
        GTEST_SKIP() << "the view draws in software here";
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    for (int projection : {0, 1}) {
        SCOPED_TRACE(projection ? "perspective" : "parallel");
        w.View().FitAll();
        w.GetHost().GetDrawing().GetCamera().projection = projection;
        w.View().Invalidate();
        const Renderer& gl = w.View().Rendered();
        SceneRenderer software;
        software.Render(w.GetHost(), w.View().width(), w.View().height());
        int compared = 0, same = 0, depths = 0, close = 0;
        for (int y = 0; y < w.View().height(); y += 3)
            for (int x = 0; x < w.View().width(); x += 3) {
                uint32_t a = gl.EntityAt(x, y), b = software.EntityAt(x, y);
                if (!a && !b)
                    continue;
                ++compared;
                same += a == b;
                std::optional<double> da = gl.DepthAt(x, y), db = software.DepthAt(x, y);
                if (a == b && da && db) {
                    ++depths;
                    close += std::fabs(*da - *db) <
                             2 * gl.Projection().PixelSize() * (*db / gl.Projection().TargetDepth() + 1);
                }
            }
        ASSERT_GT(compared, 1000);
        // Edges and rims of a pixel either way apart, the same entity everywhere.
        EXPECT_GT(same, compared * 97 / 100) << same << " of " << compared;
        // The software renderer interpolates depth across the screen, which is exact in parallel
        // projection only.
        if (projection == 0) {
            EXPECT_GT(close, depths * 95 / 100) << close << " of " << depths;
        }
    }
}

// A hover that changes the preselection, or a new selection, only tints: the pick buffer stays and
// keeps answering. What moves the picture (the camera, a hidden body) makes it anew.
TEST_F(RendererTest, OpenGlKeepsItsPickBufferWhileOnlyTheMarksChange)
{
    HostWindow& w = Window();
    if (!w.View().UsesOpenGl())
        GTEST_SKIP() << "the view draws in software here";
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    DrawingView& view = w.View();
    view.FitAll();
    const auto& gl = dynamic_cast<const GlRenderer&>(view.Rendered());
    QPoint onBody, onBackground(-1, -1);
    uint32_t body = 0;
    for (int y = 0; y < view.height() && (!body || onBackground.x() < 0); y += 5)
        for (int x = 0; x < view.width(); x += 5) {
            const uint32_t h = view.EntityAt(QPoint(x, y), 0);
            const Entity* e = h ? w.GetHost().GetDrawing().Find(h) : nullptr;
            if (!body && e && e->type == type::Body && x > view.width() / 3) {
                body = h;
                onBody = QPoint(x, y);
            } else if (!h && view.EntityAt(QPoint(x, y), 6) == 0 && onBackground.x() < 0) {
                onBackground = QPoint(x, y);
            }
        }
    ASSERT_NE(body, 0u);
    ASSERT_GE(onBackground.x(), 0);
    auto hover = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseMove, p, view.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
        view.Rendered();
    };
    const int passes = gl.IdPasses();
    hover(onBody);
    EXPECT_EQ(gl.Preselection(), body) << "the hover preselects";
    EXPECT_EQ(view.EntityAt(onBody, 0), body);
    view.SetSelection({body});
    view.Rendered();
    hover(onBackground);
    EXPECT_EQ(gl.Preselection(), 0u);
    EXPECT_EQ(view.EntityAt(onBody, 0), body);
    EXPECT_EQ(gl.IdPasses(), passes) << "marks alone drew the pick buffer again";

    // The picks of a turned camera are those of the new picture.
    auto agreeWithSoftware = [&] {
        SceneRenderer software;
        software.Render(w.GetHost(), view.width(), view.height());
        int compared = 0, same = 0;
        for (int y = 0; y < view.height(); y += 4)
            for (int x = 0; x < view.width(); x += 4) {
                const uint32_t a = view.EntityAt(QPoint(x, y), 0), b = software.EntityAt(x, y);
                compared += a || b;
                same += (a || b) && a == b;
            }
        EXPECT_GT(compared, 1000);
        EXPECT_GT(same, compared * 97 / 100) << same << " of " << compared;
    };
    OrbitCamera(view.ViewedCamera(), 0.6, 0.3);
    view.Invalidate();
    view.Rendered();
    agreeWithSoftware();
    EXPECT_GT(gl.IdPasses(), passes);
    // A hidden body answers nowhere at once, though nothing but it changed.
    w.GetHost().GetDrawing().Find(body)->visible = false;
    view.Invalidate();
    view.Rendered();
    for (int y = 0; y < view.height(); y += 2)
        for (int x = 0; x < view.width(); x += 2)
            ASSERT_NE(view.EntityAt(QPoint(x, y), 0), body) << x << "," << y;
}

TEST_F(RendererTest, TheFrameFillsTheViewAtAnyDevicePixelRatio)
{
    // Run once more with QT_SCALE_FACTOR=2: the frame buffer has four device pixels a pixel.
    HostWindow& w = Window();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    w.View().FitAll();
    QImage frame = w.View().Rendered().Image().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(frame.isNull());
    const QColor top = QColor::fromRgb(Renderer::BackgroundTop);
    // The top corners show the top of the background, and the drawing reaches into every quarter.
    for (QPoint corner : {QPoint(1, 1), QPoint(frame.width() - 2, 1)}) {
        QColor c = frame.pixelColor(corner);
        EXPECT_LT(std::abs(c.red() - top.red()) + std::abs(c.green() - top.green()) +
                      std::abs(c.blue() - top.blue()),
                  12)
            << corner.x() << "," << corner.y();
    }
    const int w2 = frame.width() / 2, h2 = frame.height() / 2;
    for (QRect quarter :
         {QRect(0, 0, w2, h2), QRect(w2, 0, w2, h2), QRect(0, h2, w2, h2), QRect(w2, h2, w2, h2)}) {
        int drawn = 0;
        for (int y = quarter.top(); y <= quarter.bottom(); y += 4)
            for (int x = quarter.left(); x <= quarter.right(); x += 4)
                drawn += frame.pixel(x, y) !=
                         frame.pixel(quarter.left() + (quarter.left() ? quarter.width() - 1 : 0), y);
        EXPECT_GT(drawn, 20) << quarter.x() << "," << quarter.y();
    }
}
