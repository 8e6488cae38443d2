#include "theme/steam_jet_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace nimbrel {
namespace {

// Nine puffs travel along the line from the nozzle to the target, shimmering sideways a little, and
// four billow up from the target; each draws one of the images there are, every one of them in turn.
TEST(SteamJetGeometry, PuffsTravelToTheTargetAndBillowThere) {
    EXPECT_TRUE(SteamJetGeometry::puffs({0, 0}, {100, 50}, 3, 1, 0).empty());
    const QPointF from(20, 100), to(220, 40);
    for (int images : {1, 3, 4}) {
        for (double t : {0.0, 0.37, 5.2}) {
            SCOPED_TRACE(testing::Message() << images << " images at " << t);
            const auto puffs = SteamJetGeometry::puffs(from, to, t, 0.5, images);
            ASSERT_EQ(puffs.size(), 13u);
            std::set<int> used;
            for (size_t k = 0; k < puffs.size(); ++k) {
                const JetPuff& puff = puffs[k];
                EXPECT_GE(puff.image, 0);
                EXPECT_LT(puff.image, images);
                used.insert(puff.image);
                EXPECT_GE(puff.opacity, 0);
                EXPECT_LE(puff.opacity, 0.5);  // the strength caps it
                if (k < 9) {
                    const double p = (puff.centre.y() - from.y()) / (to.y() - from.y());
                    EXPECT_GE(p, 0);
                    EXPECT_LT(p, 1);
                    EXPECT_LE(std::abs(puff.centre.x() - (from.x() + p * (to.x() - from.x()))), 3 + 1e-9);
                } else {
                    EXPECT_LE(std::abs(puff.centre.x() - to.x()), 16);
                    EXPECT_LE(puff.centre.y(), to.y());
                }
            }
            EXPECT_EQ(int(used.size()), images);
        }
    }
    // A nozzle aimed at itself shimmers in place.
    const auto still = SteamJetGeometry::puffs(from, from, 0.21, 1, 2);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(still[i].centre.y(), from.y());
        EXPECT_LE(std::abs(still[i].centre.x() - from.x()), 3 + 1e-9);
    }
}

// Puffs fade in from nothing at the nozzle; at no strength every puff is transparent and the layout
// does not change.
TEST(SteamJetGeometry, StrengthFadesPuffsWithoutMovingThem) {
    const auto full = SteamJetGeometry::puffs({0, 0}, {90, 0}, 0, 1, 4);
    EXPECT_EQ(full[0].opacity, 0.0);
    EXPECT_GT(full[4].opacity, 0.5);
    const auto off = SteamJetGeometry::puffs({0, 0}, {90, 0}, 0, 0, 4);
    for (size_t k = 0; k < off.size(); ++k) {
        EXPECT_EQ(off[k].opacity, 0.0);
        EXPECT_EQ(off[k].centre, full[k].centre);
    }
}

}  // namespace
}  // namespace nimbrel
