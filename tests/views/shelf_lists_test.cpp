#include "views/kit/shelf_lists.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "support/collect.h"
#include "test_items.h"

namespace nimbrel {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::hours;

FileItem file(int64_t id, const std::string& name, int64_t size, Clock::time_point modified = {}) {
    FileItem f = testFile(id, "/data/" + name, size);
    f.modified = modified;
    return f;
}

TEST(ShelfListsTest, ForgottenAgesCountCalendarMonths) {
    const QDateTime now(QDate(2026, 5, 31), QTime(12, 0), Qt::UTC);
    const Clock::time_point cutoff = Forgotten::cutoff(now, 3);
    EXPECT_EQ(
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(cutoff.time_since_epoch()).count(), Qt::UTC)
            .date(),
        QDate(2026, 2, 28));  // calendar months, clamped to the month's end
    EXPECT_EQ(Forgotten::ageText(12), QStringLiteral("1+ yr"));
    EXPECT_EQ(Forgotten::ageText(6), QStringLiteral("6+ mo"));
    EXPECT_EQ(Forgotten::pickerLabel(24), QStringLiteral("2 yr"));
}

TEST(ShelfListsTest, TwinsOrderSets) {
    const Clock::time_point t0{};
    DuplicateGroup three;
    three.id = "a";
    three.size = 4'000'000;
    three.files = {file(1, "x10", 4'000'000, t0 + hours(5)), file(2, "x10", 4'000'000, t0 + hours(5)),
                   file(3, "x10", 4'000'000, t0 + hours(1))};
    DuplicateGroup two;
    two.id = "b";
    two.size = 1'000'000'000;
    two.files = {file(4, "x2", 1'000'000'000, t0 + hours(9)), file(5, "other x2", 1'000'000'000, t0)};

    EXPECT_EQ(three.extraBytes(), 8'000'000);

    const std::vector<DuplicateGroup> all = {three, two};
    const auto order = [](const std::vector<const DuplicateGroup*>& g) {
        return collect(g, [](const DuplicateGroup* x) { return x->id; });
    };
    EXPECT_EQ(order(Twins::shown(all, {}, Twins::Sort::copies)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(order(Twins::shown(all, {}, Twins::Sort::extra)), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(order(Twins::shown(all, {}, Twins::Sort::name)), (std::vector<std::string>{"b", "a"}));
    // A search that matches one copy keeps the whole set.
    EXPECT_EQ(order(Twins::shown(all, QStringLiteral("OTHER"), Twins::Sort::extra)),
              (std::vector<std::string>{"b"}));
    EXPECT_TRUE(Twins::shown(all, QStringLiteral("  "), Twins::Sort::extra).empty());
    // An extra whose file keeps another name frees nothing, and its set weighs that.
    DuplicateGroup linked = two;
    linked.markNamedElsewhere({5});
    EXPECT_EQ(linked.extraBytes(), 0);
    EXPECT_EQ(order(Twins::shown({three, linked}, {}, Twins::Sort::extra)),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Twins::sortFromRaw(QStringLiteral("copies")), Twins::Sort::copies);
    EXPECT_FALSE(Twins::sortFromRaw(QStringLiteral("Copies")).has_value());
}

TEST(ShelfListsTest, RelativeDatesInWords) {
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    const auto at = [](const QDateTime& d) {
        return Clock::time_point(std::chrono::milliseconds(d.toMSecsSinceEpoch()));
    };
    EXPECT_EQ(relativeDate(at(now.addDays(-1)), now), QStringLiteral("yesterday"));
    EXPECT_EQ(relativeDate(at(now.addDays(-3)), now), QStringLiteral("3 days ago"));
    EXPECT_EQ(relativeDate(at(now.addDays(-9)), now), QStringLiteral("last week"));
    EXPECT_EQ(relativeDate(at(now.addMonths(-3)), now), QStringLiteral("3 months ago"));
    EXPECT_EQ(relativeDate(at(now.addYears(-2)), now), QStringLiteral("2 years ago"));
}

}  // namespace
}  // namespace nimbrel
