// A place that could not be read is never shown as empty: a build product its owner locked part of
// after the scan, removed for good as far as its user could, and a Trash holding a folder its user
// cannot read. Run as an unprivileged user who owns what is removed: as root nothing is unreadable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "model/cleanup_model.h"
#include "model/place_figure.h"
#include "model/road_harness.h"
#include "support/temp_tree.h"
#include "support/wait_for.h"

namespace nimbrel {
namespace {

using namespace road;

TEST_P(RemovalRoadTest, ABuildProductPartlyLockedStaysAsPartlyUnread) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    if (!permanently()) GTEST_SKIP() << "to the Trash it goes whole; the Trash case is measured below";
    Road road(name("locked-product"));
    writeFile(road.path("app/package.json"), 100);
    writeFile(road.path("app/node_modules/kept/index.js"), 400'000);
    writeFile(road.path("app/node_modules/gone/index.js"), 300'000);
    test::giveToNobody(road.path("app"));
    road.scan();
    const auto product = [&]() -> const DevArtifact* {
        for (const DevArtifact& a : road.state->result()->artifacts())
            if (a.path == road.path("app/node_modules")) return &a;
        return nullptr;
    };
    ASSERT_TRUE(product());
    road.state->toggleSelection(CleanItem::artifact(*product()));
    chmod(road.path("app/node_modules/kept").c_str(), 0);  // by its owner, after the scan
    ASSERT_NO_FATAL_FAILURE(road.removeAll(true, /*asNobody=*/true));
    chmod(road.path("app/node_modules/kept").c_str(), 0755);
    ASSERT_TRUE(onDisk(road.path("app/node_modules/kept/index.js")));
    ASSERT_FALSE(onDisk(road.path("app/node_modules/gone")));

    // What stays holds 400 KB nobody could read: never "Zero KB", nor a count of no files.
    ASSERT_TRUE(product());
    EXPECT_EQ(PlaceFigure::of(*product()).sizeLine(),
              QStringLiteral("Zero KB readable · part could not be read"));
    ASSERT_EQ(road.state->queue().items().size(), 1u);
    EXPECT_EQ(PlaceFigure::of(*road.state, road.state->queue().items()[0]).size().toStdString(),
              "Zero KB readable");
}

// The Trash holds a file and a folder its user locked: what is measured of it says that part could
// not be read, and so does its figure.
TEST(UnreadablePlaces, ATrashPartlyLockedIsMeasuredAsPartlyUnread) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir dir;
    const std::string trash = dir.path().toStdString() + "/Trash";
    const int64_t kept = allocated(writeFile(trash + "/files/notes.txt", 4000));  // 4 KB
    writeFile(trash + "/files/build/out.bin", 400'000);
    chmod(dir.path().toUtf8().constData(), 0755);
    test::giveToNobody(trash);
    chmod((trash + "/files/build").c_str(), 0);
    CleanupModel model({}, trash, false, CleanupModel::Disk::real("", 65534));
    {
        Unprivileged nobody;
        ASSERT_TRUE(nobody.ok);
        model.measure();
        ASSERT_TRUE(waitOn(&model, &CleanupModel::isMeasuringChanged, [&] { return !model.isMeasuring(); }));
    }
    chmod((trash + "/files/build").c_str(), 0755);
    ASSERT_TRUE(model.trash());
    EXPECT_EQ(model.trash()->usage.size, kept);
    EXPECT_EQ(PlaceFigure::of(model.trash()->usage).sizeLine(),
              QStringLiteral("4 KB readable · part could not be read"));
}

}  // namespace
}  // namespace nimbrel
