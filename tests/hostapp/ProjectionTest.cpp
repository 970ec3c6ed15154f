// The view's projection and the camera moves of the mouse, for parallel and perspective cameras.
#include "host/app/ViewProjection.h"

#include <gtest/gtest.h>

using namespace ostrana;

namespace {

Camera MakeCamera(uint32_t projection)
{
    Camera c;
    c.eye = {600, -900, 700};
    c.target = {20, 30, -10};
    c.height = 500;
    c.projection = projection;
    return c;
}

void ExpectNear(const Vec3& a, const Vec3& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST(ViewProjection, ProjectsAndUnprojectsBothWays)
{
    for (uint32_t projection : {0u, 1u}) {
        SCOPED_TRACE(projection);
        Camera c = MakeCamera(projection);
        ViewProjection p(c, 800, 600);
        double sx, sy, depth;
        ASSERT_TRUE(p.Project(c.target, sx, sy, depth));
        EXPECT_NEAR(sx, 400, 1e-9) << "the target is in the middle";
        EXPECT_NEAR(sy, 300, 1e-9);
        EXPECT_NEAR(depth, (c.target - c.eye).Length(), 1e-9);
        for (Vec3 q : {Vec3{0, 0, 0}, Vec3{150, -40, 90}, Vec3{-300, 200, 10}}) {
            ASSERT_TRUE(p.Project(q, sx, sy, depth));
            ExpectNear(p.Unproject(sx, sy, depth), q, 1e-7);
        }
        // Up in the world is up on the screen; the visible height at the target is the camera's.
        ASSERT_TRUE(p.Project(c.target + p.Up() * 250, sx, sy, depth));
        EXPECT_NEAR(sy, 0, 1e-9);
    }
    // A point behind the eye of a perspective camera cannot be seen.
    Camera c = MakeCamera(1);
    double sx, sy, depth;
    EXPECT_FALSE(ViewProjection(c, 800, 600).Project(c.eye * 2 - c.target, sx, sy, depth));
}

TEST(ViewProjection, CameraMovesKeepWhatTheyPromise)
{
    Camera c = MakeCamera(0);
    double distance = (c.eye - c.target).Length();
    OrbitCamera(c, 0.7, -0.3);
    EXPECT_NEAR((c.eye - c.target).Length(), distance, 1e-9) << "orbit turns about the target";
    // Looking straight down is refused rather than flipped over.
    for (int i = 0; i < 50; ++i)
        OrbitCamera(c, 0, 0.2);
    Vec3 forward = (c.target - c.eye).Normalised();
    EXPECT_LT(std::fabs(forward.Dot({0, 0, 1})), 0.999);

    // Zoom keeps the point under the cursor where it is on the screen.
    Camera z = MakeCamera(0);
    ViewProjection before(z, 800, 600);
    Vec3 anchor = before.Unproject(100, 450, before.TargetDepth());
    ZoomCamera(z, 0.5, 100, 450, 800, 600);
    EXPECT_DOUBLE_EQ(z.height, 250);
    double sx, sy, depth;
    ASSERT_TRUE(ViewProjection(z, 800, 600).Project(anchor, sx, sy, depth));
    EXPECT_NEAR(sx, 100, 1e-6);
    EXPECT_NEAR(sy, 450, 1e-6);

    // Pan moves the picture with the mouse.
    Camera pan = MakeCamera(0);
    Vec3 seen = pan.target;
    PanCamera(pan, 40, -25, 600);
    ASSERT_TRUE(ViewProjection(pan, 800, 600).Project(seen, sx, sy, depth));
    EXPECT_NEAR(sx, 440, 1e-6);
    EXPECT_NEAR(sy, 275, 1e-6);
}
