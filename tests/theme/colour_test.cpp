#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <set>

#include "theme/appearance.h"
#include "theme/oklch.h"
#include "theme/palette.h"

namespace nimbrel {
namespace {

TEST(OKLCHTest, ConvertsReferenceColours) {
    // The sRGB primaries and white from the published definition of Oklab; a grey's linear value is
    // L cubed, and a chroma without a hue is ignored.
    const double grey = 1.055 * std::pow(0.155 * 0.155 * 0.155, 1 / 2.4) - 0.055;
    struct Case {
        OKLCH in;
        double r, g, b;
    } cases[] = {
        {OKLCH::of(0.627955, 0.257683, 29.2339), 1, 0, 0},
        {OKLCH::of(0.866440, 0.294827, 142.4953), 0, 1, 0},
        {OKLCH::of(0.452014, 0.313214, 264.052), 0, 0, 1},
        {OKLCH::grey(1), 1, 1, 1},
        {OKLCH::grey(0), 0, 0, 0},
        {OKLCH{0.155, 0.2, std::nullopt, 1}, grey, grey, grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.l);
        const auto out = c.in.srgb();
        EXPECT_NEAR(out.r, c.r, 2e-3);
        EXPECT_NEAR(out.g, c.g, 2e-3);
        EXPECT_NEAR(out.b, c.b, 2e-3);
    }
}

TEST(OKLCHTest, ClipsOutOfGamutChannelsWithoutGamutMapping) {
    const OKLCH hot = OKLCH::of(0.95, 0.2, 30);
    EXPECT_GT(oklchToLinearSrgb(hot).r, 2.0);
    EXPECT_EQ(hot.srgb().r, 1.0);
    for (double h = 0; h < 360; h += 15) {
        const auto c = OKLCH::of(0.5, 0.4, h).srgb();
        for (double ch : {c.r, c.g, c.b}) {
            EXPECT_GE(ch, 0.0);
            EXPECT_LE(ch, 1.0);
        }
    }
    // The transfer curve: linear near black, clipped outside 0...1, NaN taken as black.
    EXPECT_DOUBLE_EQ(srgbEncode(0.0031308), 12.92 * 0.0031308);
    EXPECT_NEAR(srgbEncode(0.5), 0.735357, 1e-6);
    EXPECT_DOUBLE_EQ(srgbEncode(-0.5), 0.0);
    EXPECT_DOUBLE_EQ(srgbEncode(std::nan("")), 0.0);
    EXPECT_DOUBLE_EQ(srgbEncode(3.0), 1.0);
}

TEST(PaletteTest, EachFileCategoryHasAHueOfItsOwn) {
    std::set<double> seen;
    for (FileCategory category : {FileCategory::video, FileCategory::audio, FileCategory::image,
                                  FileCategory::document, FileCategory::archive, FileCategory::diskImage,
                                  FileCategory::application, FileCategory::code, FileCategory::developer}) {
        ASSERT_TRUE(categoryHue(category).has_value()) << category.rawValue();
        EXPECT_TRUE(seen.insert(*categoryHue(category)).second) << category.rawValue();
    }
    EXPECT_FALSE(categoryHue(FileCategory::other).has_value());
}

TEST(AppearanceTest, NearestStatedAppearanceWinsAndUnknownIsLight) {
    QWidget window;
    QWidget child(&window);
    AppearanceOf::set(&window, Appearance::dark);
    EXPECT_EQ(AppearanceOf::widget(&child), Appearance::dark);
    // A dark window takes the dark values, translucent ones keeping their alpha.
    EXPECT_LT(Palette::canvas().resolve(&child).lightness(), 40);
    EXPECT_GT(Palette::ink().resolve(&child).lightness(), 200);
    EXPECT_LT(Palette::surface().resolve(&child).alpha(), 40);
    AppearanceOf::set(&child, Appearance::light);
    EXPECT_EQ(AppearanceOf::widget(&child), Appearance::light);
    EXPECT_GT(Palette::canvas().resolve(&child).lightness(), 220);
    window.setProperty(AppearanceOf::kProperty, QStringLiteral("sepia"));
    EXPECT_EQ(AppearanceOf::widget(&window), Appearance::light);
}

}  // namespace
}  // namespace nimbrel
