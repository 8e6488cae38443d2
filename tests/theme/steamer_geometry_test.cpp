#include "theme/steamer_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nimbrel {
namespace {

// However empty or full the reading, some water shows and some room stays above it; the column
// stands on the tank's bottom across its width, its surface line on top.
TEST(SteamerGeometry, WaterIsNeverEmptyNorFull) {
    const double lowest = SteamerGeometry::waterHeight(0), highest = SteamerGeometry::waterHeight(1);
    EXPECT_GT(lowest, 0);
    EXPECT_LT(highest, SteamerGeometry::kTankInnerHeight);
    struct Case {
        double level, height;
    };
    const Case cases[] = {
        {-1, lowest}, {0.08, lowest},  {std::numeric_limits<double>::quiet_NaN(), lowest},
        {3, highest}, {0.92, highest}, {0.5, (lowest + highest) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const SteamerLayout l = SteamerGeometry::layout(c.level);
        EXPECT_NEAR(l.water.height(), c.height, 1e-9);
        EXPECT_DOUBLE_EQ(l.water.bottom(), l.tank.bottom());
        EXPECT_DOUBLE_EQ(l.water.width(), l.tank.width());
        EXPECT_DOUBLE_EQ(l.surfaceLine.top(), l.water.top());
    }
}

// At rest the steamer holds its angle whatever the clock says; jetting, it rocks 1.2 degrees either
// side of it, and bobs only with motion allowed.
TEST(SteamerGeometry, TiltAndBob) {
    const double rest = SteamerGeometry::kRestAngle;
    double lo = rest, hi = rest;
    for (int k = 0; k < 200; ++k) {
        const double t = k * 0.013 + (k % 2) * 1234.5;
        EXPECT_EQ(SteamerGeometry::angle(false, t), rest);
        EXPECT_EQ(SteamerGeometry::bob(false, false, t), 0.0);
        EXPECT_EQ(SteamerGeometry::bob(true, true, t), 0.0);
        lo = std::min(lo, SteamerGeometry::angle(true, t));
        hi = std::max(hi, SteamerGeometry::angle(true, t));
    }
    EXPECT_NEAR(lo, rest - 1.2, 0.01);
    EXPECT_NEAR(hi, rest + 1.2, 0.01);
    EXPECT_NE(SteamerGeometry::bob(true, false, 0.1), 0.0);
}

TEST(SteamerGeometry, BodyAndHandleStayInTheirRectangles) {
    const QRectF r(0, 0, 52, 48);
    const QPainterPath body = SteamerBody().path(r);
    EXPECT_TRUE(r.contains(body.boundingRect()));
    EXPECT_TRUE(body.contains(r.center()));
    // Insetting adds up and shrinks the outline on every side.
    const SteamerBody inset = SteamerBody(1).inset(1.5);
    EXPECT_DOUBLE_EQ(inset.inset(), 2.5);
    EXPECT_TRUE(r.adjusted(2.5, 2.5, -2.5, -2.5).contains(inset.path(r).boundingRect()));
    EXPECT_NEAR(inset.path(r).boundingRect().bottom(), 45.5, 1e-9);
    // The handle is pulled out to the right but stays within its rectangle.
    const QRectF h(0, 0, 34, 40);
    EXPECT_GT(SteamerHandle::path(h).controlPointRect().right(), h.right());
    EXPECT_TRUE(h.contains(SteamerHandle::path(h).boundingRect()));
}

TEST(SteamerGeometry, WaterStaysInsideTheTank) {
    for (double level : {0.0, 0.1, 0.3, 0.43, 0.6, 1.0}) {
        SCOPED_TRACE(level);
        const SteamerLayout l = SteamerGeometry::layout(level);
        const QPainterPath clip = SteamerGeometry::waterClip(l);
        const QRectF box = clip.boundingRect();
        EXPECT_GT(box.height(), 0.5);  // even the lowest sliver shows
        EXPECT_GE(box.top(), l.water.top() - 1e-6);
        EXPECT_NEAR(box.bottom(), l.tank.bottom() - 2.5, 1e-6);
        EXPECT_GE(box.left(), l.tank.left() + 2.5 - 1e-6);
        EXPECT_LE(box.right(), l.tank.right() - 2.5 + 1e-6);
        // The tank's bottom corners are round: the water does not fill their square corners.
        EXPECT_FALSE(clip.contains(QPointF(l.tank.left() + 3, l.tank.bottom() - 3)));
        EXPECT_FALSE(clip.contains(QPointF(l.tank.right() - 3, l.tank.bottom() - 3)));
        EXPECT_TRUE(clip.contains(QPointF(l.tank.center().x(), l.tank.bottom() - 3)));
    }
    // A column tall enough carries the dome: its top is the tank's shape in the water's own frame.
    const SteamerLayout full = SteamerGeometry::layout(0.8);
    EXPECT_EQ(SteamerGeometry::waterClip(full), SteamerBody(2.5).path(full.water));
}

TEST(StainGeometry, SeedDecidesImageRotationAndOffset) {
    struct Case {
        int seed, images, image;
        double rotation;
        QPointF offset;
    };
    const Case cases[] = {
        {0, 4, 0, 0, {-6, 0}},  {1, 4, 1, 47, {0, 8}}, {2, 4, 2, 94, {6, 0}},
        {5, 4, 1, 235, {6, 8}}, {8, 3, 2, 16, {6, 0}},  // 376 wraps to 16
        {1, 0, -1, 47, {0, 8}},                         // no images: only the dots are drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const StainLayout l = StainGeometry::layout(c.seed, c.images);
        EXPECT_EQ(l.imageIndex, c.image);
        EXPECT_DOUBLE_EQ(l.rotation, c.rotation);
        EXPECT_EQ(l.offset, c.offset);
    }
}

}  // namespace
}  // namespace nimbrel
