// After every change Nimbrel makes on disk, and after every scan whose walk overlapped one, in any
// order of their ends, what the window shows equals a fresh scan of the same folder: the tree, its
// categories, listed files, build products and unreadable entries, and Deep Clean's figures.
#include <future>

#include "engine/junk_location.h"
#include "model/cleanup_model.h"
#include "model/road_harness.h"
#include "support/fresh_scan.h"

namespace nimbrel::road {
namespace {

// Small files of several kinds beside a few listed ones, a build product and a file with two names.
void buildTree(Road& road) {
    road.options.minTrackedSize = 20'000;
    for (int i = 0; i < 40; ++i)
        writeFile(road.path("go/notes" + std::to_string(i) + ".txt"), 3000);
    writeFile(road.path("go/big.mov"), 60'000);
    writeFile(road.path("go/sub/deep.pdf"), 25'000);
    writeFile(road.path("go/sub/a.txt"), 2000);
    writeFile(road.path("go/pinned.txt"), 2000);
    writeFile(road.path("go/app/node_modules/x/index.js"), 900);
    for (int i = 0; i < 10; ++i)
        writeFile(road.path("music/song" + std::to_string(i) + ".mp3"), 4000);
    for (int i = 0; i < 20; ++i)
        writeFile(road.path("pics/p" + std::to_string(i) + ".jpg"), 3000);
    writeFile(road.path("docs/report.pdf"), 30'000);
    std::filesystem::create_hard_link(road.path("go/sub/a.txt"), road.path("music/a-again.txt"));
}

std::string differsFromFresh(const Road& road) {
    return test::freshScanDifference(*road.state->result());
}

// What stayed ticked weighs what the tree holds of it.
std::string queuedDifference(const Road& road) {
    for (const CleanItem& item : road.state->queue().items()) {
        int64_t held = allocated(item.id);  // a file the tree does not list one by one
        if (auto node = road.state->result()->node(item.id)) held = node->size();
        for (const FileItem& f : road.state->result()->files())
            if (f.path == item.id) held = f.size;
        if (held != item.size)
            return item.id + " " + std::to_string(item.size) + " | " + std::to_string(held);
    }
    return {};
}

void releasePinned(const Road& road) {
    // Wherever it is now (a folder holding it may have gone to the Trash whole).
    std::error_code none;
    for (const std::string& folder : {road.root, trashFiles()})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, none))
            if (entry.path().filename() == "pinned.txt") test::setImmutable(entry.path().string(), false);
}

// A scan that reads the disk, then waits until let go before its result goes back.
struct HeldScan {
    std::promise<void> read, go;
    explicit HeldScan(Road& road) {
        std::shared_future<void> released = go.get_future().share();
        road.scanRead = [this, released] {
            read.set_value();
            released.wait();
        };
        road.state->scan(road.root);
        read.get_future().wait();
    }
    // Lets the result go back and waits until the scan is over (its result measured again where a
    // change touched it meanwhile, then installed).
    void release(Road& road) {
        go.set_value();
        for (int round = 0; round < 10 && road.state->isScanning(); ++round) {
            road.scanPool.waitForDone();
            settle();
        }
        road.scanRead = nullptr;
        ASSERT_FALSE(road.state->isScanning());
    }
};

TEST_P(RemovalRoadTest, FiguresFollowARemovalWholeInPartOrRefused) {
    struct Case {
        const char* what;
        std::vector<const char*> ticked;
        bool pinned;  // go/pinned.txt cannot go
    };
    const Case cases[] = {
        {"gone whole", {"go", "docs/report.pdf"}, false},
        {"gone in part", {"go", "pics/p3.jpg"}, true},
        {"gone in part, item by item", {"go/big.mov", "go/pinned.txt", "go/sub", "music/a-again.txt"}, true},
        {"refused whole", {"go/pinned.txt"}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Road road(name("figures" + std::to_string(n++)));
        buildTree(road);
        if (c.pinned && !test::setImmutable(road.path("go/pinned.txt"), true))
            GTEST_SKIP() << "cannot mark a file immutable here";
        road.scan();
        for (const char* entry : c.ticked)
            road.tick(entry);
        road.removeAll(permanently());
        releasePinned(road);
        settle();
        EXPECT_EQ(differsFromFresh(road), "");
        EXPECT_EQ(queuedDifference(road), "");
    }
}

TEST_P(RemovalRoadTest, FiguresFollowARemovalStoppedByQuitNow) {
    Road road(name("quit"));
    buildTree(road);
    road.scan();
    for (int i = 0; i < 40; ++i)
        road.tick("go/notes" + std::to_string(i) + ".txt");
    road.review();
    road.state->nimbrelise(road.queued(), permanently());
    road.state->stopRemoval();  // stops at the next entry, wherever the worker is
    road.finish();
    settle();
    EXPECT_EQ(differsFromFresh(road), "");
}

// A scan reads the disk before the removal, and its result arrives after the removal ended, while
// it is still on screen, or around a second removal: what went (a folder of files counted only in
// its total, a loose file, part of a folder) leaves the new result as it left the old one.
TEST_P(RemovalRoadTest, FiguresFollowAScanThatOverlapsRemovalsInAnyOrder) {
    enum class Order { afterTheEnd, duringTheHold, aroundASecondRemoval };
    for (Order order : {Order::afterTheEnd, Order::duringTheHold, Order::aroundASecondRemoval}) {
        SCOPED_TRACE(int(order));
        Road road(name("overlap" + std::to_string(int(order))));
        buildTree(road);
        for (int i = 0; i < 30; ++i)
            writeFile(road.path("doomed/f" + std::to_string(i)), 4096);
        const bool pinned = test::setImmutable(road.path("go/pinned.txt"), true);
        road.scan();
        road.tick(pinned ? "go" : "go/sub");
        road.tick("pics/p1.jpg");
        road.tick("doomed");
        HeldScan scan(road);
        road.review();
        road.state->nimbrelise(road.queued(), permanently());
        if (order == Order::duringTheHold) {
            settle();  // the worker is back; the removal stays on screen
            ASSERT_TRUE(road.state->isDeleting());
            scan.release(road);
            road.finish();
        } else {
            road.finish();
            if (order == Order::aroundASecondRemoval) {
                road.tick("music");
                road.review();
                road.state->nimbrelise(road.queued(), permanently());
                settle();
            }
            scan.release(road);
            road.finish();
        }
        settle();
        releasePinned(road);
        EXPECT_FALSE(onDisk(road.path("doomed")));
        EXPECT_FALSE(onDisk(road.path("pics/p1.jpg")));
        EXPECT_EQ(differsFromFresh(road), "");
        EXPECT_EQ(queuedDifference(road), "");
    }
}

// The Trash lies inside the scanned folder: what goes there, and emptying it, show as a fresh
// scan shows them.
TEST_P(RemovalRoadTest, FiguresFollowATrashInsideTheScannedFolder) {
    Road road(name("trash-inside"));
    buildTree(road);
    const std::string own = std::filesystem::path(road.root).filename().string();
    road.root = base();  // which holds the home Trash, base()/share/Trash
    road.scan();
    road.tick(own + "/go");
    road.removeAll(permanently());
    settle();
    EXPECT_EQ(differsFromFresh(road), "");

    road.tick(own + "/docs");
    road.removeAll(/*permanently=*/false);
    settle();
    EXPECT_EQ(differsFromFresh(road), "");
    road.state->emptyTrash();
    settle();
    EXPECT_TRUE(trashed().empty());
    EXPECT_EQ(differsFromFresh(road), "");
}

// A cache removed from Space leaves Deep Clean's figure and listing as a new measurement has them.
TEST_P(RemovalRoadTest, DeepCleanFollowsARemovalFromSpace) {
    Road road(name("cache"));
    const std::string home = HostLayout::current().home;
    const std::string cacheA = home + "/.cache/" + name("cacheA");
    writeFile(cacheA + "/blob.bin", 90'000);
    writeFile(home + "/.cache/" + name("cacheB") + "/blob.bin", 40'000);
    road.root = home;
    road.scan();
    settle();
    const std::vector<JunkLocation> locations = JunkLocation::all(HostLayout::current());
    const auto caches = std::find_if(locations.begin(), locations.end(),
                                     [](const JunkLocation& l) { return l.id == "caches"; });
    ASSERT_NE(caches, locations.end());
    road.state->cleanup().loadContents(*caches, true);
    settle();
    // App Caches, ticked too, is left out in the review: it stays ticked at what it holds after.
    road.tickJunk("caches", road.state->cleanup().measurements().at("caches").size);
    road.tick(".cache/" + name("cacheA"));
    road.review();
    road.remove({cacheA}, permanently());
    settle();
    EXPECT_FALSE(onDisk(cacheA));
    EXPECT_EQ(road.state->cleanup().measurements().at("caches"),
              CleanupModel::Disk::real("", ::getuid()).measure(*caches));
    ASSERT_EQ(road.queued(), std::unordered_set<std::string>{"junk:caches"});
    EXPECT_EQ(road.state->queue().items().front().size,
              road.state->cleanup().measurements().at("caches").size);
    const auto listed = road.state->cleanup().contents().find("caches");
    if (listed != road.state->cleanup().contents().end()) {
        for (const JunkEntry& entry : listed->second)
            EXPECT_NE(entry.path, cacheA);
    }
    EXPECT_EQ(differsFromFresh(road), "");
}

}  // namespace
}  // namespace nimbrel::road
