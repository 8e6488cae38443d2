#include "theme/empty_state.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "theme/badge.h"

namespace nimbrel {
namespace {

// Logo, title, message and actions stack down the middle, centred both ways, with or without
// actions; a long message wraps within 380 points, or what a narrow placeholder gives it.
TEST(EmptyState, StacksItsPartsInTheMiddleAndWrapsTheMessage) {
    const QString longMessage =
        "Everything the scan found lies in folders you chose to keep, so there is nothing to show on this "
        "shelf right now. Scan another folder or change the filters to see more.";
    EmptyState withActions("Nothing here", "Scan a folder to see what takes the space.",
                           {new Badge("one", Qt::red, Qt::white), new Badge("two", Qt::red, Qt::white)});
    EmptyState bare("Nothing here", longMessage);
    for (EmptyState* empty : {&withActions, &bare}) {
        const EmptyState::Layout l = empty->layoutFor(QSize(800, 600));
        EXPECT_DOUBLE_EQ(l.logo.center().x(), 400);
        EXPECT_DOUBLE_EQ(l.message.center().x(), 400);
        EXPECT_GT(l.title.top(), l.logo.bottom());
        EXPECT_GT(l.message.top(), l.title.bottom());
        EXPECT_GT(l.actions.top(), l.message.bottom());
        EXPECT_NEAR(l.logo.top(), 600 - l.actions.bottom(), 1e-6);
    }
    EXPECT_GT(withActions.layoutFor(QSize(800, 600)).actions.width(), 0);
    EXPECT_DOUBLE_EQ(withActions.layoutFor(QSize(800, 600)).actions.center().x(), 400);
    EXPECT_EQ(bare.layoutFor(QSize(800, 600)).actions.height(), 0);

    const EmptyState::Layout wide = bare.layoutFor(QSize(1200, 800));
    EXPECT_DOUBLE_EQ(wide.message.width(), 380);
    EXPECT_GT(wide.message.height(), 2.5 * QFontMetricsF(EmptyState::messageFont()).lineSpacing());
    const EmptyState::Layout narrow = bare.layoutFor(QSize(264, 800));
    EXPECT_DOUBLE_EQ(narrow.message.width(), 200);  // less the padding
    EXPECT_GT(narrow.message.height(), wide.message.height());
    EXPECT_GT(bare.heightForWidth(264), bare.heightForWidth(1200));
}

}  // namespace
}  // namespace nimbrel
