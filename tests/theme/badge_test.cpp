#include "theme/badge.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>

#include "theme/appearance.h"
#include "theme/drawing_test_support.h"
#include "theme/palette.h"

namespace nimbrel {
namespace {

Risk riskOf(Risk::Level level, std::string title = "Cache",
            std::string why = "Apps rebuild it when needed.") {
    Risk r;
    r.level = level;
    r.title = std::move(title);
    r.why = std::move(why);
    return r;
}

// Only caution and danger show a badge, with the catalogue's reason as its tooltip; the other levels
// stay hidden and take no room in a row, even one that shows every badge it holds. The caution ink
// follows the appearance of the window the badge is in.
TEST(RiskBadge, OnlyCautionAndDangerShow) {
    QWidget window;
    AppearanceOf::set(&window, Appearance::light);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* left = new QWidget;
    left->setFixedSize(20, 10);
    row->addWidget(left);
    for (Risk::Level level : {Risk::Level::safe, Risk::Level::normal, Risk::Level::locked,
                              Risk::Level::caution, Risk::Level::danger}) {
        SCOPED_TRACE(int(level));
        const bool shown = level == Risk::Level::caution || level == Risk::Level::danger;
        auto* badge = new RiskBadge(riskOf(level), &window);
        if (!shown) row->addWidget(badge);
        badge->setVisible(true);  // as a row showing every badge it holds does
        EXPECT_EQ(RiskBadge::isShown(level), shown);
        EXPECT_EQ(badge->isVisibleTo(&window), shown);
        EXPECT_EQ(badge->sizeHint().isEmpty(), !shown);
        if (!shown) continue;
        EXPECT_EQ(badge->toolTip(), "Apps rebuild it when needed.");
        EXPECT_GT(badge->sizeHint().width(), badge->sizeHint().height());
        if (level == Risk::Level::caution) {
            EXPECT_EQ(badge->foreground(), Palette::honeyInk().resolve(Appearance::light));
        }
    }
    // Danger looks unlike caution.
    EXPECT_NE(RiskBadge(riskOf(Risk::Level::danger)).fill(), RiskBadge(riskOf(Risk::Level::caution)).fill());
    EXPECT_STRNE(RiskBadge::symbolName(Risk::Level::danger), RiskBadge::symbolName(Risk::Level::caution));
    auto* right = new QWidget;
    right->setFixedSize(20, 10);
    row->addWidget(right);
    row->addStretch();
    window.resize(300, 20);
    window.show();
    EXPECT_EQ(right->x() - left->geometry().right() - 1, 10);  // one gap, as if the badges were absent
}

// A badge built before it has a parent must still take the ink of the window it ends up in.
TEST(Badge, InkFollowsTheAppearanceWhereItPaints) {
    for (Appearance appearance : {Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QWidget window;
        AppearanceOf::set(&window, appearance);
        auto* badge = new Badge("newest", Palette::honey(), Palette::honeyInk());
        badge->setParent(&window);
        const QColor ink = Palette::honeyInk().resolve(appearance);
        EXPECT_EQ(badge->foreground(), ink);
        const QImage img = test::renderOf(*badge);
        // The most opaque pixel is the text's; it carries this appearance's ink.
        QColor darkest = Qt::transparent;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() > darkest.alpha()) darkest = img.pixelColor(x, y);
        EXPECT_NEAR(darkest.red(), ink.red(), 12);
        EXPECT_NEAR(darkest.green(), ink.green(), 12);
        EXPECT_NEAR(darkest.blue(), ink.blue(), 12);
    }
    EXPECT_NE(Palette::honeyInk().resolve(Appearance::dark), Palette::honeyInk().resolve(Appearance::light));
}

TEST(Badge, TextIsShownInCapitalsOnAFaintCapsule) {
    EXPECT_EQ(BadgeStyle::displayText("Cache"), "CACHE");
    EXPECT_EQ(BadgeStyle::displayText("straße"), "STRASSE");
    Badge badge("node_modules", Qt::red, Qt::white);
    Badge longer("node_modules and more", Qt::red, Qt::white);
    EXPECT_GT(longer.sizeHint().width(), badge.sizeHint().width());
    EXPECT_EQ(longer.sizeHint().height(), badge.sizeHint().height());
    EXPECT_EQ(badge.text(), "node_modules");  // kept as given; only the drawing is upper-cased

    // The capsule is the tint at 18% under the text colour.
    const QImage img = test::renderOf(badge);
    const QColor corner = img.pixelColor(3, img.height() / 2);  // left of the text, inside the capsule
    EXPECT_NEAR(corner.alphaF(), 0.18, 0.02);
    EXPECT_EQ(corner.red(), 255);
}

}  // namespace
}  // namespace nimbrel
