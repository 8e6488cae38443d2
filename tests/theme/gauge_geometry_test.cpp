#include "theme/gauge_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "theme/loader_geometry.h"

namespace nimbrel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(GaugeGeometry, SurfaceBaseAndColoursFollowTheFractionAsGiven) {
    struct Case {
        double fraction;
        double base;  // for a gauge 20 high
        bool warm;
    };
    const Case cases[] = {
        {0.0, 20.0, false},                       // base on the bottom edge
        {0.5, 10.0, false},                       //
        {0.9, 2.0, false},                        // exactly nine tenths keeps the cool stops
        {0.9001, 1.998, true}, {1.0, 0.0, true},  //
        {1.3, 0.0, true},                         // overfull is drawn full, warm
        {-0.4, 20.0, false},                      // negative: empty and cool
        {kNaN, 20.0, false},                      // no reading: empty and cool
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_NEAR(GaugeGeometry::surfaceBase(c.fraction, 20.0), c.base, 1e-9);
        EXPECT_EQ(GaugeGeometry::isWarm(c.fraction), c.warm);
    }
}

TEST(GaugeGeometry, WavesSampleEveryTwoPixelsThroughTheWidth) {
    // W on a step is sampled itself; an odd W stops one pixel short. The outline closes along the
    // bottom edge.
    const std::pair<double, double> cases[] = {{10, 10}, {9, 8}, {1, 0}, {240, 240}};
    for (const auto& [width, lastSampleX] : cases) {
        SCOPED_TRACE(width);
        const auto pts = GaugeGeometry::wavePoints({width, 12}, 6, 1.4, GaugeGeometry::kWaves[1], 3.0);
        ASSERT_EQ(pts.size(), size_t(lastSampleX / 2) + 3);
        EXPECT_EQ(pts.front(), QPointF(0, 12));
        EXPECT_EQ(pts.back(), QPointF(width, 12));
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            EXPECT_DOUBLE_EQ(pts[i].x(), 2.0 * (i - 1));
    }
}

// The surface rocks within its amplitude about the resting level, and lies flat with motion reduced:
// then an empty gauge shows nothing, where moving, only its crests rise above the bottom edge.
TEST(GaugeGeometry, WavesRockAboutTheLevelAndLieFlatUnderReducedMotion) {
    for (const GaugeWave& wave : GaugeGeometry::kWaves) {
        const double amp = GaugeGeometry::amplitude(wave, false);
        EXPECT_EQ(GaugeGeometry::amplitude(wave, true), 0.0);
        double lo = 8, hi = 8;
        const auto pts = GaugeGeometry::wavePoints({100, 20}, 8, amp, wave, 12.25);
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            lo = std::min(lo, pts[i].y()), hi = std::max(hi, pts[i].y());
        EXPECT_GE(lo, 8 - amp - 1e-9);
        EXPECT_LE(hi, 8 + amp + 1e-9);
        EXPECT_GT(hi - lo, amp);
        const auto flat = GaugeGeometry::wavePoints({100, 20}, 8, 0.0, wave, 12.25);
        for (size_t i = 1; i + 1 < flat.size(); ++i)
            EXPECT_EQ(flat[i].y(), 8.0);
    }
    const double h = 16;
    const double base = GaugeGeometry::surfaceBase(0, h);
    const GaugeWave& wave = GaugeGeometry::kWaves[1];
    const QPainterPath moving =
        GaugeGeometry::wavePath({200, h}, base, GaugeGeometry::amplitude(wave, false), wave, 5);
    const QRectF visible = moving.boundingRect().intersected(QRectF(0, 0, 200, h));
    EXPECT_GT(visible.height(), 0.0);
    EXPECT_LE(visible.height(), GaugeGeometry::amplitude(wave, false) + 1e-9);
    const QPainterPath still =
        GaugeGeometry::wavePath({200, h}, base, GaugeGeometry::amplitude(wave, true), wave, 5);
    EXPECT_EQ(still.boundingRect().intersected(QRectF(0, 0, 200, h)).height(), 0.0);
}

TEST(GaugeGeometry, MoltenFillWidth) {
    struct Case {
        double width, fraction, height, fill;
    };
    const Case cases[] = {
        {300, 0, 6, 0},      // only the well
        {300, 0.001, 6, 6},  // a round dot, not 0.3
        {300, 0.5, 6, 150},  //
        {300, 2, 6, 300},    // overfull spans the width
        {300, -1, 6, 0},     //
        {300, kNaN, 6, 0},   // no reading shows nothing
        {4, 0.5, 6, 6},      // the dot wins over a narrow bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_DOUBLE_EQ(GaugeGeometry::moltenFillWidth(c.width, c.fraction, c.height), c.fill);
    }
}

// Reduced motion holds every puff, visible, whatever the time; each keeps a turn of its own.
TEST(LoaderGeometry, ReducedMotionHoldsEveryPuffStill) {
    for (int i = 0; i < 4; ++i) {
        const LoaderPuff held = LoaderGeometry::puff(i, 4, 0, 40, true);
        EXPECT_GT(held.opacity, 0.5);
        EXPECT_NE(held.rotation, LoaderGeometry::puff((i + 1) % 4, 4, 0, 40, true).rotation);
        for (double t : {7.3, 812345678.9}) {
            const LoaderPuff p = LoaderGeometry::puff(i, 4, t, 40, true);
            EXPECT_EQ(p.phase, held.phase);
            EXPECT_EQ(p.rotation, held.rotation);
            EXPECT_EQ(p.dx, held.dx);
            EXPECT_EQ(p.dy, held.dy);
        }
    }
}

TEST(LoaderGeometry, PuffsAreStaggeredEvenlyOverATwoSecondCycle) {
    struct Case {
        int index, count;
        double t, phase;
    };
    const Case cases[] = {
        {0, 4, 0.0, 0.0},  {1, 4, 0.0, 0.25},    {3, 4, 0.0, 0.75},
        {0, 4, 1.0, 0.5},  {3, 4, 1.0, 0.25},                       // wraps around
        {0, 4, 2.0, 0.0},                                           // one cycle later
        {0, 1, 0.5, 0.25}, {2, 3, 0.0, 2.0 / 3}, {1, 0, 0.0, 0.0},  // no images: the count is taken as one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.count << " t=" << c.t);
        EXPECT_NEAR(LoaderGeometry::puff(c.index, c.count, c.t, 10, false).phase, c.phase, 1e-12);
    }
    // A puff starts invisible below the centre, then grows as it rises, brightest half way.
    const auto at = [](double t) { return LoaderGeometry::puff(0, 1, t, 10, false); };
    EXPECT_NEAR(at(0).opacity, 0.0, 1e-12);
    EXPECT_GT(at(0).dy, 0);
    EXPECT_NEAR(at(1.0).opacity, 0.95, 1e-12);
    EXPECT_LT(at(1.5).dy, at(0.5).dy);
    EXPECT_GT(at(1.5).scale, at(0.5).scale);
}

}  // namespace
}  // namespace nimbrel
