#include "theme/droplet_geometry.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

TEST(Droplet, TipAtTopRoundEndThroughTheLowestPoint) {
    for (const QRectF r : {QRectF(0, 0, 58, 74), QRectF(10, 20, 30, 30), QRectF(-5, 3, 12, 40)}) {
        const QPainterPath p = Droplet::path(r);
        EXPECT_EQ(p.elementAt(0), QPointF(r.center().x(), r.top()));
        const QRectF b = p.boundingRect();
        // The arc runs through the bottom, not over the top of the drop.
        EXPECT_NEAR(b.bottom(), r.top() + 0.64 * r.height() + 0.5 * r.width(), 1e-6);
        EXPECT_NEAR(b.left(), r.left(), 1e-6);
        EXPECT_NEAR(b.right(), r.right(), 1e-6);
        EXPECT_NEAR(b.top(), r.top(), 1e-6);
        EXPECT_TRUE(p.contains(QPointF(r.center().x(), r.top() + 0.64 * r.height() + 0.45 * r.width())));
    }
}

// The puff rises above the frame and the drop stands on its bottom edge, poking below it by what
// the logo leaves room for; doubling the size doubles every point of the drawing.
TEST(LogoGeometry, PartsFitTheirRoomAndScaleWithTheSize) {
    const LogoLayout l = LogoGeometry::layout(100);
    EXPECT_EQ(l.frame, QRectF(0, 0, 100, 110));
    EXPECT_DOUBLE_EQ(l.frame.top() - l.puff.top(), LogoGeometry::overshootAbove(100, true));
    EXPECT_EQ(LogoGeometry::overshootAbove(100, false), 0.0);
    EXPECT_DOUBLE_EQ(l.drop.bottom(), l.frame.bottom());
    EXPECT_NEAR(Droplet::path(l.drop).boundingRect().bottom() - l.frame.bottom(),
                LogoGeometry::overshootBelow(100), 1e-9);

    const LogoLayout d = LogoGeometry::layout(200);
    for (const auto& [small, big] : {std::pair{l.puff, d.puff}, {l.drop, d.drop}, {l.highlight, d.highlight}})
        EXPECT_EQ(big, QRectF(2 * small.topLeft(), 2 * small.size()));
    const QPainterPath smallDrop = Droplet::path(l.drop), bigDrop = Droplet::path(d.drop);
    ASSERT_EQ(smallDrop.elementCount(), bigDrop.elementCount());
    for (int i = 0; i < smallDrop.elementCount(); ++i) {
        EXPECT_NEAR(bigDrop.elementAt(i).x, 2 * smallDrop.elementAt(i).x, 1e-9);
        EXPECT_NEAR(bigDrop.elementAt(i).y, 2 * smallDrop.elementAt(i).y, 1e-9);
    }
}

}  // namespace
}  // namespace nimbrel
