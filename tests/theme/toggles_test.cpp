#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "support/animations.h"
#include "support/motion_scopes.h"
#include "theme/chip.h"
#include "theme/palette.h"
#include "theme/pill_picker.h"

namespace nimbrel {
namespace {

// An on chip is tinted with its dot's colour, or the accent without one; an off chip is drawn alike
// with a dot or without, bar the dot, which takes room before the title. Hover changes only an off chip.
TEST(ChipTest, ColoursForDotStateAndHover) {
    InstantAnimations instant;
    QWidget window;
    AppearanceOf::set(&window, Appearance::dark);
    const QColor dot = fixedColor(OKLCH::of(0.7, 0.15, 305));
    Chip plainOn(QStringLiteral("Video"), std::nullopt, true, &window);
    Chip plainOff(QStringLiteral("Video"), std::nullopt, false, &window);
    Chip dotOn(QStringLiteral("Video"), dot, true, &window);
    Chip dotOff(QStringLiteral("Video"), dot, false, &window);
    const QColor accent = Palette::accent().resolve(Appearance::dark);
    EXPECT_EQ(plainOn.currentFill(), withOpacity(accent, 0.18));
    EXPECT_EQ(plainOn.currentStroke(), withOpacity(accent, 0.6));
    EXPECT_EQ(dotOn.currentFill(), withOpacity(dot, 0.18));
    EXPECT_EQ(dotOn.currentStroke(), withOpacity(dot, 0.6));
    EXPECT_EQ(dotOff.currentFill(), plainOff.currentFill());
    EXPECT_EQ(dotOff.currentStroke(), plainOff.currentStroke());
    EXPECT_GT(dotOff.sizeHint().width(), plainOff.sizeHint().width());

    const QColor offFill = plainOff.currentFill(), onFill = plainOn.currentFill();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&plainOff, &enter);
    QApplication::sendEvent(&plainOn, &enter);
    EXPECT_NE(plainOff.currentFill(), offFill);
    EXPECT_EQ(plainOn.currentFill(), onFill);
}

// A tap on a chip or a tick box asks for the change without making it (the caller decides; a disabled
// box ignores taps); set from outside, the new state animates even under Reduce Motion.
TEST(ToggleTest, ATapAsksAndASetStateAnimatesEvenUnderReduceMotion) {
    Chip chip(QStringLiteral("All"));
    NimbrelCheck check(false);
    for (PressButton* b : std::initializer_list<PressButton*>{&chip, &check}) {
        b->resize(b->sizeHint());
        b->show();
    }
    QSignalSpy clicks(&chip, &QAbstractButton::clicked);
    QSignalSpy requests(&check, &NimbrelCheck::toggleRequested);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() / 2, 13));
    QTest::mouseClick(&check, Qt::LeftButton, {}, QPoint(2, 2));  // the padding is part of the target
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_TRUE(requests.at(0).at(0).toBool());
    EXPECT_FALSE(chip.isOn());
    EXPECT_FALSE(check.isOn());
    check.setEnabled(false);
    QTest::mouseClick(&check, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(requests.count(), 1);

    ReduceMotionScope reduce(true);
    AnimationClock clock;
    chip.setOn(true);
    check.setOn(true);
    clock.step(75);
    EXPECT_TRUE(chip.onAnimation().isRunning());
    EXPECT_TRUE(check.tickAnimation().isRunning());
    clock.step(85);
    EXPECT_FALSE(chip.onAnimation().isRunning());
    EXPECT_FALSE(check.tickAnimation().isRunning());
    EXPECT_TRUE(check.isChecked());
}

TEST(NimbrelSwitchTest, KnobTravelsOrJumpsUnderReduceMotion) {
    AnimationClock clock;
    NimbrelSwitch sw(false);
    sw.resize(sw.sizeHint());
    const double offX = sw.knobRect().x();
    double onX = 0;
    {
        ReduceMotionScope reduce(true);
        sw.setOn(true);
        EXPECT_FALSE(sw.knobAnimation().isRunning());
        onX = sw.knobRect().x();
        EXPECT_GT(onX, offX);
        EXPECT_LE(sw.knobRect().right(), sw.width());
    }
    ReduceMotionScope reduce(false);
    sw.setOn(false);
    clock.step(100);
    EXPECT_GT(sw.knobRect().x(), offX);
    EXPECT_LT(sw.knobRect().x(), onX);
    clock.step(100);
    EXPECT_EQ(sw.knobRect().x(), offX);

    sw.show();
    QSignalSpy requests(&sw, &NimbrelSwitch::toggleRequested);
    QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(19, 11));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_TRUE(requests.at(0).at(0).toBool());
}

QList<PillOption> sorts() {
    return {{QStringLiteral("size"), QStringLiteral("Size")},
            {QStringLiteral("name"), QStringLiteral("Name")},
            {QStringLiteral("date"), QStringLiteral("Modified")}};
}

TEST(PillPickerTest, ThumbFollowsTheCallersSelection) {
    ReduceMotionScope reduce(false);
    PillPicker picker(sorts(), QStringLiteral("other"));
    picker.resize(picker.sizeHint());
    picker.show();
    for (auto* b : picker.buttons()) {  // the picker holds each option with its whole label
        EXPECT_GE(b->width(), QFontMetricsF(b->labelFont()).horizontalAdvance(b->option().label));
        EXPECT_TRUE(picker.rect().contains(b->geometry())) << b->option().label.toStdString();
    }
    EXPECT_EQ(picker.selectedIndex(), -1);
    EXPECT_TRUE(picker.thumbRect().isEmpty());

    QSignalSpy requests(&picker, &PillPicker::selectionRequested);
    auto* name = picker.buttons()[1];
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() / 2, 12));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), QStringLiteral("name"));
    EXPECT_TRUE(picker.thumbRect().isEmpty());  // nothing moves until the caller answers

    // The first thumb appears in place, without sliding.
    picker.setSelection(QStringLiteral("name"));
    EXPECT_FALSE(picker.isThumbMoving());
    EXPECT_EQ(picker.thumbRect().x(), picker.buttons()[1]->x());

    picker.setSelection(QStringLiteral("date"));
    EXPECT_TRUE(picker.isThumbMoving());
    picker.resize(picker.sizeHint());

    // Tapping the selected option asks again; the caller's write changes nothing.
    auto* date = picker.buttons()[2];
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() / 2, 12));
    EXPECT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(1).at(0).toString(), QStringLiteral("date"));

    // Under Reduce Motion the thumb jumps.
    ReduceMotionScope still(true);
    picker.setSelection(QStringLiteral("size"));
    EXPECT_FALSE(picker.isThumbMoving());
    EXPECT_EQ(picker.thumbRect().x(), picker.buttons()[0]->x());
}

}  // namespace
}  // namespace nimbrel
