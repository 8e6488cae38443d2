#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "support/animations.h"
#include "support/motion_scopes.h"
#include "theme/drawing_test_support.h"
#include "theme/evaporate_effect.h"
#include "theme/fading_scroll.h"
#include "theme/press_button.h"
#include "theme/search_field.h"
#include "theme/shrinking_scroll.h"
#include "theme/surface.h"

namespace nimbrel {
namespace {

// A block of content with a fixed height.
QWidget* block(int height, int width = 200) {
    auto* w = new QWidget;
    w->setFixedSize(width, height);
    return w;
}

TEST(SearchFieldTest, RingFadesInWithFocusAndClearButtonFollowsTheText) {
    AnimationClock clock;
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* field = new SearchField(QStringLiteral("Search this folder"));
    box->addWidget(other);
    box->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(field->prompt(), QStringLiteral("Search this folder"));
    other->setFocus();
    EXPECT_FALSE(field->isFocused());
    field->lineEdit()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(field->isFocused());
    clock.step(80);
    EXPECT_LT(field->ringOpacity(), 1.0);
    clock.step(80);
    EXPECT_DOUBLE_EQ(field->ringOpacity(), 1.0);

    EXPECT_FALSE(field->clearButton()->isVisible());
    QSignalSpy changes(field, &SearchField::textChanged);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("n"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(field->clearButton()->isVisible());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->clearButton()->isVisible());
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_EQ(field->clearButton()->focusPolicy(), Qt::NoFocus);

    // The caller may set the text at any time; Return and Escape do nothing of the field's own.
    field->setText(QStringLiteral("cache"));
    EXPECT_TRUE(field->clearButton()->isVisible());
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("cache"));
    field->setText(QString());
    EXPECT_FALSE(field->clearButton()->isVisible());
}

TEST(ShrinkingScrollTest, HeightRule) {
    struct Case {
        int content, max, minimum, ideal;
    } cases[] = {
        {50, 280, 50, 50}, {600, 280, 88, 280}, {0, 280, 88, 280}, {0, 60, 60, 60}, {280, 280, 88, 280},
    };
    for (const Case& c : cases) {
        const auto h = ShrinkingScroll::heights(c.content, c.max);
        EXPECT_EQ(h.minimum, c.minimum) << c.content << "/" << c.max;
        EXPECT_EQ(h.ideal, c.ideal) << c.content << "/" << c.max;
        EXPECT_EQ(h.maximum, c.ideal) << c.content << "/" << c.max;
    }
}

TEST(ShrinkingScrollTest, MeasuresItsContentAndYieldsWhenSqueezed) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* header = block(100);
    auto* scroll = new ShrinkingScroll(280);
    scroll->setContent(block(600));
    box->addWidget(header);
    box->addWidget(scroll);
    window.resize(220, 500);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(scroll->contentHeight(), 600);
    EXPECT_EQ(scroll->height(), 280);
    // Squeezed by the window, it gives way down to 88 while the header keeps its height.
    window.resize(220, 150);
    QApplication::processEvents();
    EXPECT_EQ(header->height(), 100);
    EXPECT_EQ(scroll->minimumSizeHint().height(), 88);
}

TEST(FadingScrollTest, EdgeRule) {
    struct Case {
        double o, v, n;
        bool leading, trailing;
    } cases[] = {
        {0, 300, 200, false, false},      // content shorter than the view
        {0, 300, 1000, false, true},      // at the start
        {1, 300, 1000, false, true},      // one point in still counts as the start
        {2, 300, 1000, true, true},       // scrolled
        {699.5, 300, 1000, true, false},  // within a point of the end
        {700, 300, 1000, true, false},
    };
    for (const Case& c : cases) {
        const auto e = FadingScroll::edges(c.o, c.v, c.n);
        EXPECT_EQ(e.leading, c.leading) << c.o;
        EXPECT_EQ(e.trailing, c.trailing) << c.o;
    }
}

TEST(FadingScrollTest, BandsFollowTheScrollPosition) {
    InstantAnimations instant;
    FadingScroll vertical(Qt::Vertical, 24);
    vertical.setContent(block(1000, 180));
    vertical.resize(200, 300);
    vertical.show();
    QApplication::processEvents();
    EXPECT_FALSE(vertical.currentEdges().leading);
    EXPECT_TRUE(vertical.currentEdges().trailing);
    EXPECT_DOUBLE_EQ(vertical.maskAlpha(0, 300), 1.0);
    EXPECT_DOUBLE_EQ(vertical.maskAlpha(300, 300), 0.0);
    vertical.verticalScrollBar()->setValue(vertical.verticalScrollBar()->maximum());
    EXPECT_TRUE(vertical.currentEdges().leading);
    EXPECT_FALSE(vertical.currentEdges().trailing);
    EXPECT_DOUBLE_EQ(vertical.maskAlpha(0, 300), 0.0);
    EXPECT_DOUBLE_EQ(vertical.maskAlpha(150, 300), 1.0);
    EXPECT_NE(vertical.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    vertical.setFade(0);
    EXPECT_DOUBLE_EQ(vertical.maskAlpha(0, 300), 1.0);

    FadingScroll horizontal(Qt::Horizontal, 32);
    EXPECT_EQ(horizontal.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// The edge fades come and go over a moment, also under Reduce Motion.
TEST(FadingScrollTest, EdgeFadesAnimateEvenUnderReduceMotion) {
    ReduceMotionScope motion(true);
    AnimationClock clock;
    FadingScroll list(Qt::Vertical, 24);
    list.setContent(block(1000, 180));
    list.resize(200, 300);
    list.show();
    clock.step(100);
    EXPECT_GT(list.trailingFade(), 0.0);
    EXPECT_LT(list.trailingFade(), 1.0);
    clock.step(100);
    EXPECT_EQ(list.trailingFade(), 1.0);
}

TEST(FadingScrollTest, RepaintsDrawAgainOnlyWhatChangedAndMatchAWholeRedraw) {
    InstantAnimations instant;
    FadingScroll list(Qt::Vertical, 24);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::vector<test::Painted*> swatches;
    for (int i = 0; i < 10; ++i) {
        swatches.push_back(new test::Painted(QColor::fromHsv(i * 36, 200, 220)));
        swatches.back()->setFixedSize(180, 100);
        column->addWidget(swatches.back());
    }
    list.setContent(content);
    list.resize(200, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QApplication::processEvents();
    FadeMaskEffect* mask = list.maskEffect();
    // What a frame drew matches the picture drawn whole from scratch, bands included.
    const auto matchesAWholeRedraw = [&] {
        const QImage partial = mask->picture().copy();
        mask->invalidate();
        list.viewport()->repaint();
        return partial == mask->picture();
    };
    struct Case {
        const char* what;
        int scrollTo;
        int swatch;  // repainted in a new colour
    } cases[] = {{"in the middle", 0, 1}, {"under the trailing band", 0, 2}, {"after a scroll", 150, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.verticalScrollBar()->setValue(c.scrollTo);
        QApplication::processEvents();
        test::Painted* changed = swatches[size_t(c.swatch)];
        changed->setColour(Qt::white);
        changed->repaint();
        const QRect where(changed->mapTo(list.viewport(), QPoint(0, 0)), changed->size());
        EXPECT_EQ(mask->lastRedrawn().boundingRect(), where & list.viewport()->rect());
        EXPECT_TRUE(matchesAWholeRedraw());
    }
    // The trailing band fades what lies under it.
    const QImage& picture = mask->picture();
    EXPECT_LT(qAlpha(picture.pixel(90, picture.height() - 1)), qAlpha(picture.pixel(90, 170)));
    // So it does drawn at twice the pixel ratio (a hi-dpi screen).
    test::renderOf(list, 2);
    ASSERT_EQ(mask->picture().devicePixelRatio(), 2.0);
    EXPECT_LT(qAlpha(mask->picture().pixel(180, mask->picture().height() - 1)),
              qAlpha(mask->picture().pixel(180, 340)));

    // A frame of an evaporating block draws that block's room again, not the whole list.
    test::Painted* going = swatches[4];
    auto* effect = new EvaporateEffect(going);
    going->setGraphicsEffect(effect);
    effect->setProgress(0.3);
    QApplication::processEvents();
    effect->setProgress(0.5);
    QApplication::processEvents();
    const QRectF room = effect->boundingRectFor(QRectF(going->rect()))
                            .translated(going->mapTo(list.viewport(), QPoint(0, 0)));
    EXPECT_TRUE(room.toAlignedRect().contains(mask->lastRedrawn().boundingRect()))
        << mask->lastRedrawn().boundingRect().height();
    EXPECT_TRUE(matchesAWholeRedraw());
}

TEST(FadingScrollTest, AClickedChipUnderTheFadeComesFullyIntoView) {
    FadingScroll row(Qt::Horizontal, 28);
    auto* content = new QWidget;
    auto* chips = new QHBoxLayout(content);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    QList<QWidget*> items;
    for (int i = 0; i < 6; ++i) {
        items << block(28, 70);
        chips->addWidget(items.last());
    }
    content->adjustSize();
    row.setContent(content);
    row.resize(300, 30);
    row.show();
    QApplication::processEvents();
    // The fourth chip sits partly under the trailing fade; a click brings it clear of the fade, and
    // the next chip into reach.
    QWidget* half = items[3];
    ASSERT_GT(half->mapTo(&row, QPoint(half->width(), 0)).x(), 300 - 28);
    QTest::mouseClick(half, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_LE(half->mapTo(&row, QPoint(half->width(), 0)).x(), 300 - 28);
    EXPECT_LT(items[4]->mapTo(&row, QPoint(0, 0)).x(), 300);
    // Reaching the last one by keyboard focus works the same way.
    items[5]->setFocusPolicy(Qt::StrongFocus);
    items[5]->setFocus();
    QApplication::processEvents();
    EXPECT_LE(items[5]->mapTo(&row, QPoint(items[5]->width(), 0)).x(), 300);

    // An arrow stands at each edge with more beyond it, and its click scrolls that way; a row that
    // fits shows none.
    QScrollBar* bar = row.horizontalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    EXPECT_FALSE(row.leadingArrow()->isVisible());
    ASSERT_TRUE(row.trailingArrow()->isVisible());
    EXPECT_GE(row.trailingArrow()->geometry().right(), 300 - 28);
    // Drawn where it stands, inside the row.
    EXPECT_TRUE(row.rect().contains(row.trailingArrow()->geometry()));
    row.trailingArrow()->click();
    EXPECT_GT(bar->value(), 0);
    QApplication::processEvents();
    EXPECT_TRUE(row.leadingArrow()->isVisible());
    row.resize(content->width() + 10, 30);
    QApplication::processEvents();
    EXPECT_FALSE(row.leadingArrow()->isVisible());
    EXPECT_FALSE(row.trailingArrow()->isVisible());
}

TEST(SurfaceTest, LiftingFadesTheShadowIn) {
    AnimationClock clock;
    QWidget window;
    auto* card = new Surface(16, 26, false, &window);
    card->setGeometry(40, 40, 200, 100);
    window.resize(300, 220);
    window.show();
    EXPECT_DOUBLE_EQ(card->shadowOpacity(), 0.0);
    card->setLifted(true);
    clock.step(80);
    EXPECT_LT(card->shadowOpacity(), 1.0);
    clock.step(80);
    EXPECT_DOUBLE_EQ(card->shadowOpacity(), 1.0);
    // The shadow lies below the card, outside its frame, on the window.
    const QImage lifted = window.grab().toImage();
    card->setLifted(false);
    clock.step(160);
    const QImage flat = window.grab().toImage();
    const QPoint below(140, 40 + 100 + 12);
    EXPECT_LT(lifted.pixelColor(below).lightness(), flat.pixelColor(below).lightness());
}

TEST(SurfaceTest, CardHeaderOnlyWithATitle) {
    MCard titled(QStringLiteral("Never scan"), QStringLiteral("eye.slash"), nullptr, block(40));
    ASSERT_NE(titled.header(), nullptr);
    EXPECT_EQ(titled.header()->shownTitle(), QStringLiteral("NEVER SCAN"));
    auto* body = block(40);
    MCard untitled(std::nullopt, QStringLiteral("cube"), nullptr, body);
    EXPECT_EQ(untitled.header(), nullptr);
    untitled.resize(300, 200);
    untitled.show();
    QApplication::processEvents();
    EXPECT_EQ(body->geometry().topLeft(), QPoint(untitled.padding(), untitled.padding()));
}

// Without the library an item rises, blurs and fades from intact to gone, and the effect asks for
// room above the item for the whole rise.
TEST(EvaporateTest, FallbackGoesFromIntactToRisenAndGone) {
    const auto rest = EvaporateEffect::fallback(0), gone = EvaporateEffect::fallback(1);
    EXPECT_EQ(rest.blur, 0);
    EXPECT_EQ(rest.offsetY, 0);
    EXPECT_EQ(rest.opacity, 1);
    EXPECT_GT(gone.blur, 0);
    EXPECT_LT(gone.offsetY, 0);
    EXPECT_EQ(gone.opacity, 0);
    EvaporateEffect effect;
    effect.setProgress(1);
    EXPECT_LE(effect.boundingRectFor(QRectF(0, 0, 100, 30)).top(), gone.offsetY);
}

TEST(EvaporateTest, LibraryLookupOrder) {
    QTemporaryDir bundle, exeDir;
    const QString inBundle = bundle.filePath(QStringLiteral("Nimbrel.metallib"));
    const QString besideExe = exeDir.filePath(QStringLiteral("Nimbrel.metallib"));
    EXPECT_FALSE(NimbrelShaders::lookup({inBundle, besideExe}).has_value());
    QFile(besideExe).open(QIODevice::WriteOnly);
    EXPECT_EQ(NimbrelShaders::lookup({inBundle, besideExe}), besideExe);
    QFile(inBundle).open(QIODevice::WriteOnly);
    EXPECT_EQ(NimbrelShaders::lookup({inBundle, besideExe}), inBundle);
    // Nimbrel's own library is built in, and names both effects.
    ASSERT_TRUE(NimbrelShaders::library().has_value());
    EXPECT_TRUE(NimbrelShaders::has(QStringLiteral("evaporate")));
    EXPECT_TRUE(NimbrelShaders::has(QStringLiteral("fog")));
    // A library file that names only one effect leaves the other to its fallback.
    QFile partial(bundle.filePath(QStringLiteral("partial")));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write("# comment\n  evaporate  # the row effect\n\n");
    partial.close();
    const auto loaded = NimbrelShaders::load(partial.fileName());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->functions, QStringList{QStringLiteral("evaporate")});
    EXPECT_FALSE(NimbrelShaders::load(bundle.filePath(QStringLiteral("missing"))).has_value());
}

TEST(EvaporateTest, TriggerTimingsAndReduceMotion) {
    ReduceMotionScope motion(false);
    AnimationClock clock;
    QWidget parent;
    auto* row = new QWidget(&parent);
    row->resize(100, 30);
    parent.show();
    // An item evaporates over a second; under Reduce Motion it only fades, out and back, over 0.25 s.
    // Back at rest, the widget gets its effect slot back.
    struct Case {
        bool reduce;
        int out, back;
    } cases[] = {{false, 1000, 200}, {true, 250, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reduce);
        EvaporateTrigger trigger(row, 0.3);
        ReduceMotion::setOverride(c.reduce);
        trigger.setVanishing(true);
        EXPECT_EQ(trigger.isFading(), c.reduce);
        EXPECT_FALSE(trigger.wentAtOnce());
        ASSERT_NE(trigger.effect(), nullptr);
        EXPECT_EQ(row->graphicsEffect(), trigger.effect());
        const auto gone = [&] {
            return c.reduce ? 1 - trigger.effect()->opacity() : trigger.effect()->progress();
        };
        clock.step(c.out / 2);
        EXPECT_LT(gone(), 1.0);
        clock.step(c.out / 2);
        EXPECT_DOUBLE_EQ(gone(), 1.0);
        EXPECT_EQ(trigger.effect()->isOpacityOnly(), c.reduce);
        trigger.setVanishing(false);
        clock.step(c.back / 2);
        EXPECT_EQ(row->graphicsEffect(), trigger.effect());
        clock.step(c.back / 2);
        EXPECT_EQ(row->graphicsEffect(), nullptr);
    }
    {
        // A row dimmed at rest keeps its dimming while it evaporates and after it comes back.
        EvaporateTrigger trigger(row, 0.3, 0.45);
        ReduceMotion::setOverride(false);
        ASSERT_NE(trigger.effect(), nullptr);
        EXPECT_DOUBLE_EQ(trigger.effect()->restOpacity(), 0.45);
        trigger.setVanishing(true);
        EXPECT_TRUE(trigger.animation().isRunning());
        clock.step(1000);
        trigger.setVanishing(false);
        clock.step(200);
        ASSERT_EQ(row->graphicsEffect(), trigger.effect());
        EXPECT_DOUBLE_EQ(trigger.effect()->restOpacity(), 0.45);
        EXPECT_DOUBLE_EQ(trigger.effect()->progress(), 0.0);
        row->setGraphicsEffect(nullptr);
    }
}

}  // namespace
}  // namespace nimbrel
