// The removal road's figures: what a removal credits (hard links, the freed total, a folder partly
// removed), junk locations and twins as the review hands them over, and the demo that touches
// nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "engine/demo.h"
#include "model/cleanup_model.h"
#include "model/duplicates_model.h"
#include "model/removal.h"
#include "model/road_harness.h"
#include "support/fresh_scan.h"

namespace nimbrel {
namespace {

using namespace road;

// A ticked junk location removes the targets the review listed when it opened, with what each was:
// an installer downloaded while the review is open stays, one replaced meanwhile stays as changed,
// and the review's figure for the location is what its listed targets weigh and what is credited.
// Deep Clean is measured again when a scan finishes, so it shows the disk the scan read.
TEST_P(RemovalRoadTest, AJunkLocationRemovesWhatTheReviewListed) {
    const std::string downloads = HostLayout::current().home + "/Downloads";
    const std::string cache = HostLayout::current().home + "/.cache";
    for (const bool replaceOne : {false, true}) {
        SCOPED_TRACE(replaceOne ? "one installer replaced with the review open" : "nothing else changes");
        std::filesystem::remove_all(downloads);
        std::filesystem::remove_all(cache);
        writeFile(downloads + "/tool.deb", 32768);
        writeFile(downloads + "/app.AppImage", 20000);
        writeFile(downloads + "/notes.txt", 5000);
        writeFile(cache + "/thumbs/a.png", 12000);
        Road road(name(std::string("installers") + (replaceOne ? "-replaced" : "")));
        road.state->cleanup().measure();
        settle();
        writeFile(cache + "/thumbs/b.png", 50000);
        road.scan();
        settle();
        EXPECT_EQ(road.state->cleanup().measurements().at("caches").size, DiskScanner::usage(cache).size);

        // Measured long ago: a size of 1.
        road.tickJunk("installers", 1);
        road.review();
        settle();
        const int64_t tool = allocated(downloads + "/tool.deb"), app = allocated(downloads + "/app.AppImage");
        ASSERT_EQ(road.state->queue().items().front().size, tool + app) << "the review shows what it listed";
        writeFile(downloads + "/later.deb", 86016);
        if (replaceOne) {
            writeFile(downloads + "/new.AppImage", 20000);
            std::filesystem::rename(downloads + "/new.AppImage", downloads + "/app.AppImage");
        }
        road.remove(road.queued(), permanently());
        EXPECT_FALSE(onDisk(downloads + "/tool.deb"));
        EXPECT_TRUE(onDisk(downloads + "/later.deb"));
        EXPECT_TRUE(onDisk(downloads + "/notes.txt"));
        EXPECT_EQ(onDisk(downloads + "/app.AppImage"), replaceOne);
        EXPECT_EQ(road.state->sessionFreed(), replaceOne ? tool : tool + app);
        ASSERT_EQ(road.failures().size(), replaceOne ? 1u : 0u);
        if (replaceOne) {
            EXPECT_EQ(road.failures()[0].reason, Reason::changedSinceScan);
        }
    }
    std::filesystem::remove_all(downloads);
    std::filesystem::remove_all(cache);
}

// A file with names in two of a location's targets is one file: Deep Clean's figure, the targets the
// review lists and what the removal credits count it once, as the disk gives it back.
TEST_P(RemovalRoadTest, AFileNamedInTwoTargetsOfALocationCountsOnce) {
    const std::string cache = HostLayout::current().home + "/.cache";
    std::filesystem::remove_all(cache);
    writeFile(cache + "/cacheA/x.bin", 40000);
    std::filesystem::create_directories(cache + "/cacheB");
    std::filesystem::create_hard_link(cache + "/cacheA/x.bin", cache + "/cacheB/y.bin");
    writeFile(cache + "/cacheB/b.bin", 8000);
    const int64_t holds = allocated(cache + "/cacheA/x.bin") + allocated(cache + "/cacheB/b.bin");
    Road road(name("linked-targets"));
    road.state->cleanup().measure();
    settle();
    EXPECT_EQ(road.state->cleanup().measurements().at("caches").size, holds);
    road.tickJunk("caches", 1);
    road.review();
    settle();
    EXPECT_EQ(road.state->queue().items().front().size, holds);
    road.remove(road.queued(), permanently());
    EXPECT_TRUE(road.failures().empty());
    EXPECT_FALSE(onDisk(cache + "/cacheA") || onDisk(cache + "/cacheB"));
    EXPECT_EQ(road.state->sessionFreed(), holds);
    std::filesystem::remove_all(cache);
}

// The review shows a ticked junk location as the targets it pinned when it opened, each sized then:
// a folder that arrived after Deep Clean listed the location is in its list and its figure from the
// first moment, and what the review showed is exactly what leaves; what arrives later stays.
TEST_P(RemovalRoadTest, TheReviewShowsAndTakesTheTargetsItPinned) {
    const std::string cache = HostLayout::current().home + "/.cache";
    std::filesystem::remove_all(cache);
    writeFile(cache + "/alpha/a.bin", 40960);
    writeFile(cache + "/beta.bin", 20480);
    Road road(name("pinned"));
    CleanupModel& cleanup = road.state->cleanup();
    const auto caches = std::find_if(cleanup.locations().begin(), cleanup.locations().end(),
                                     [](const JunkLocation& l) { return l.id == "caches"; });
    ASSERT_NE(caches, cleanup.locations().end());
    cleanup.loadContents(*caches, false);
    ASSERT_TRUE(
        waitOn(&cleanup, &CleanupModel::contentsChanged, [&] { return cleanup.contents().count("caches"); }));
    ASSERT_EQ(cleanup.contents().at("caches").size(), 2u);
    writeFile(cache + "/gamma/g.bin", 61440);
    road.tickJunk("caches", 61440);
    const int64_t trashedBefore = int64_t(trashed().size());

    // Stopped while it is being prepared, the review does not open when the listing is back.
    road.state->nimbrelise();
    EXPECT_TRUE(road.state->isPreparingReview());
    road.state->stopPreparingReview();
    settle();
    EXPECT_FALSE(road.state->isReviewing());
    road.review();
    EXPECT_FALSE(road.state->isPreparingReview());
    std::vector<std::string> shown;
    int64_t shownSize = 0;
    for (const JunkEntry& entry : road.state->removal().reviewTargets().at("junk:caches")) {
        shown.push_back(entry.path);
        shownSize += entry.size;
        EXPECT_EQ(entry.size, DiskScanner::usage(entry.path).size) << entry.path;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{cache + "/gamma", cache + "/alpha", cache + "/beta.bin"}));
    ASSERT_EQ(road.state->queue().items().size(), 1u);
    EXPECT_EQ(road.state->queue().items().front().size, shownSize)
        << "the figure is the pinned targets' at once";
    writeFile(cache + "/delta.bin", 8192);
    road.remove(road.queued(), permanently());

    for (const std::string& path : shown)
        EXPECT_FALSE(onDisk(path)) << path;
    EXPECT_TRUE(onDisk(cache + "/delta.bin"));
    EXPECT_EQ(road.removedPaths(), std::unordered_set<std::string>(shown.begin(), shown.end()));
    EXPECT_EQ(int64_t(trashed().size()) - trashedBefore, permanently() ? 0 : 3);
    EXPECT_EQ(road.state->sessionFreed(), shownSize);
    ASSERT_TRUE(road.state->toast());
    EXPECT_EQ(road.state->toast()->message, removalToastText(shownSize, 3, permanently()));
    EXPECT_TRUE(road.failures().empty());
    std::filesystem::remove_all(cache);
}

// The toast that says why "Select extras" chose nothing: ubuntu.iso's kept copy is in the selected
// location of this id.
void expectKeptCopySelectedToast(const AppState& state, const std::string& locationID) {
    const auto& locations = state.cleanup().locations();
    const auto location = std::find_if(locations.begin(), locations.end(),
                                       [&](const JunkLocation& l) { return l.id == locationID; });
    ASSERT_NE(location, locations.end());
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message,
              QStringLiteral("The kept copy of “ubuntu.iso” is in %1, which is selected, so its other "
                             "copies stay unselected")
                  .arg(QString::fromStdString(location->title)));
}

// Twins whose kept copy lies in a junk location: ticking the location takes that copy as surely as
// ticking it by hand, whichever comes first and however it arrives (a tick, a drop). Ticked first,
// it keeps "Select extras" from choosing the other copy; ticked after, the extra counts on no copy
// staying, so the acknowledged selection goes whole. Behind a linked ~/.cache, which no path of the
// twin search names, the kept copy is gone before the extra is judged, and the extra stays.
TEST_P(RemovalRoadTest, AKeptTwinInsideATickedJunkLocationIsNeverCountedOnToStay) {
    const std::string home = HostLayout::current().home;
    const std::string extra = home + "/ISOs/ubuntu.iso";
    const auto clear = [&] {
        for (const char* folder : {"/Downloads", "/.cache", "/ISOs", "/disk"})
            std::filesystem::remove_all(home + folder);
    };
    struct Case {
        const char* what;
        const char* location;
        const char* kept;  // below the home folder
        bool locationFirst;
        bool dropped;
        bool linkedCache;
        bool extraStays;
    };
    const Case cases[] = {
        {"extras, then Installers", "installers", "/Downloads/ubuntu.iso", false, false, false, false},
        {"Installers, then extras", "installers", "/Downloads/ubuntu.iso", true, false, false, true},
        {"extras, then App Caches dropped", "caches", "/.cache/app/ubuntu.iso", false, true, false, false},
        {"App Caches dropped, then extras", "caches", "/.cache/app/ubuntu.iso", true, true, false, true},
        {"extras, then App Caches behind a link", "caches", "/disk/cache/app/ubuntu.iso", false, false, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        const std::string kept = home + c.kept;
        writeFile(kept, 70000, 'u');
        writeFile(extra, 70000, 'u');
        const struct timespec older[2] = {{1'000'000, 0}, {1'000'000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, extra.c_str(), older, 0), 0);
        if (c.linkedCache) std::filesystem::create_directory_symlink(home + "/disk/cache", home + "/.cache");

        Road road(name("kept-in-junk"));
        road.scan(home);
        road.state->duplicates().run(std::shared_ptr<const ScanResult>(road.state->result()), 1);
        ASSERT_TRUE(waitOn(&road.state->duplicates(), &DuplicatesModel::hasRunChanged,
                           [&] { return road.state->duplicates().hasRun(); }));
        ASSERT_EQ(road.state->duplicates().groups().size(), 1u);
        const auto tickLocation = [&] {
            CleanItem location =
                testing::cleanItem(std::string("junk:") + c.location, 1, CleanItem::Kind::junk,
                                   CleanItem::Source::deepClean, c.location);
            if (c.dropped)
                road.state->queue().addAside(std::vector<CleanItem>{location});
            else
                road.state->toggleSelection(location);
        };
        const auto selectExtras = [&] {
            road.state->selectTwinExtras([](const std::vector<DuplicateGroup>& groups) {
                return std::vector<const DuplicateGroup*>{&groups.front()};
            });
        };
        if (c.locationFirst) tickLocation();
        settle();
        selectExtras();
        settle();
        if (!c.locationFirst) tickLocation();
        settle();
        EXPECT_EQ(road.queued().count(extra), c.locationFirst ? 0u : 1u) << "extras chosen";
        if (c.locationFirst) expectKeptCopySelectedToast(*road.state, c.location);

        road.removeAll(permanently());
        EXPECT_FALSE(onDisk(kept));
        EXPECT_EQ(onDisk(extra), c.extraStays);
        const std::vector<DeletionFailure> failures = road.failures();
        EXPECT_EQ(failures.size(), c.extraStays && !c.locationFirst ? 1u : 0u);
        if (failures.size() == 1) {
            EXPECT_EQ(failures[0].path, extra);
            EXPECT_EQ(failures[0].reason, Reason::notTwin);
        }
    }
    clear();
}

// A hard-linked file gives its bytes back with its last name only, to the Trash as for good: a name
// whose other name stays, outside the tree or unticked in it, frees nothing; both names ticked, as
// two files or inside two ticked folders, free the file once, whichever goes first. The selection's
// figure is what the removal then gives back.
TEST_P(RemovalRoadTest, AHardLinkedFileFreesItsBytesWithItsLastName) {
    struct Case {
        const char* label;
        std::vector<std::string> ticks;
        bool otherNameOutside;
        bool frees;
    };
    const std::vector<Case> cases = {
        {"other name outside", {"a/shared.bin", "a/own.bin"}, true, false},
        {"a folder holding a name whose other name lies outside", {"a"}, true, false},
        {"a folder holding a name whose other name stays in the tree", {"a"}, false, false},
        {"both names ticked", {"a/shared.bin", "b/twin.bin", "a/own.bin"}, false, true},
        {"both names in ticked folders", {"a", "b"}, false, true},
        {"the second name first", {"b/twin.bin", "a/shared.bin", "a/own.bin"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string outside = base() + "/" + name(std::string("other-name-") + c.label);
        Road road(name(std::string("hardlink-") + c.label));
        writeFile(road.path("a/shared.bin"), 40000);
        std::filesystem::create_directories(road.path("b"));
        std::filesystem::create_hard_link(road.path("a/shared.bin"),
                                          c.otherNameOutside ? outside : road.path("b/twin.bin"));
        writeFile(road.path("a/own.bin"), 8000);
        if (c.otherNameOutside) writeFile(road.path("b/other.bin"), 100);
        road.scan();
        for (const std::string& tick : c.ticks)
            road.tick(tick);
        const int64_t file = allocated(road.path("a/shared.bin")), own = allocated(road.path("a/own.bin"));
        const int64_t freed = own + (c.frees ? file : 0);
        EXPECT_EQ(road.state->selection().total(), freed);
        road.removeAll(permanently());
        for (const DeletionFailure& failure : road.failures())
            ADD_FAILURE() << failure.path << ": " << failure.detail;
        EXPECT_FALSE(onDisk(road.path("a/shared.bin")));
        EXPECT_EQ(onDisk(outside), c.otherNameOutside);
        EXPECT_EQ(onDisk(road.path("b/twin.bin")), !c.otherNameOutside && !c.frees);
        EXPECT_EQ(road.state->sessionFreed(), freed);
        EXPECT_FALSE(road.inTree("a/shared.bin"));
        std::filesystem::remove(outside);
    }
}

TEST_P(RemovalRoadTest, FreedTotalToastAndPruningMatchTheDisk) {
    Road road(name("totals"));
    writeFile(road.path("a/copy1.bin"), 6000, 'q');
    writeFile(road.path("b/copy2.bin"), 6000, 'q');
    writeFile(road.path("c/copy3.bin"), 6000, 'q');
    writeFile(road.path("big/one.bin"), 40000);
    writeFile(road.path("big/nested/two.bin"), 20000);
    writeFile(road.path("vanishing.bin"), 9000);
    writeFile(road.path("stays.bin"), 3000);
    road.scan();

    const auto& listed = road.state->result()->files();
    road.state->duplicates().run(std::vector<FileItem>(listed.begin(), listed.end()), 0);
    ASSERT_TRUE(waitOn(
        &road.state->duplicates(), &DuplicatesModel::isRunningChanged,
        [&] { return !road.state->duplicates().isRunning(); }, 20000));
    ASSERT_EQ(road.state->duplicates().groups().size(), 1u);
    ASSERT_EQ(road.state->duplicates().groups()[0].files.size(), 3u);

    road.tick("a/copy1.bin");
    road.tick("big");
    road.tick("vanishing.bin");
    const int64_t rootBefore = road.state->result()->root()->size();
    const int64_t scanned =
        road.item("a/copy1.bin")->size + road.item("big")->size + road.item("vanishing.bin")->size;
    const int64_t reallyFreed = allocated(road.path("a/copy1.bin")) + road.item("big")->size;
    // Gone before the removal reaches it: counted as removed, with nothing freed.
    std::filesystem::remove(road.path("vanishing.bin"));
    road.removeAll(permanently());

    EXPECT_TRUE(road.failures().empty());
    EXPECT_EQ(road.state->sessionFreed(), reallyFreed);
    ASSERT_TRUE(road.state->toast());
    EXPECT_EQ(road.state->toast()->message, removalToastText(reallyFreed, 3, permanently()));
    EXPECT_EQ(road.state->removal().lastRemoval().at(road.path("vanishing.bin")), 0);
    EXPECT_FALSE(onDisk(road.path("big")));
    EXPECT_FALSE(onDisk(road.path("a/copy1.bin")));
    EXPECT_TRUE(onDisk(road.path("stays.bin")));

    EXPECT_TRUE(road.queued().empty());
    for (const char* gone : {"a/copy1.bin", "big", "big/one.bin", "big/nested", "vanishing.bin"})
        EXPECT_FALSE(road.inTree(gone)) << gone;
    for (const char* kept : {"a", "b/copy2.bin", "c/copy3.bin", "stays.bin"})
        EXPECT_TRUE(road.inTree(kept)) << kept;
    EXPECT_EQ(road.state->result()->root()->size(), rootBefore - scanned);
    ASSERT_EQ(road.state->duplicates().groups().size(), 1u);
    std::vector<std::string> twins;
    for (const FileItem& f : road.state->duplicates().groups()[0].files)
        twins.push_back(f.path);
    std::sort(twins.begin(), twins.end());
    EXPECT_EQ(twins, (std::vector<std::string>{road.path("b/copy2.bin"), road.path("c/copy3.bin")}));
}

// A removed path the scan never counted lowers nothing: a folder excluded from scans, a link, a
// file made after the scan; a file it counted loose lowers its folder by what it weighed.
TEST_P(RemovalRoadTest, APathTheScanNeverCountedLowersNothing) {
    Road road(name("uncounted"));
    road.options.minTrackedSize = 10000;
    road.options.excludedPaths = {road.path("keep/excluded")};
    writeFile(road.path("keep/stays.bin"), 20000);
    writeFile(road.path("keep/small.log"), 3000);
    writeFile(road.path("keep/loose.tmp"), 5000);
    writeFile(road.path("keep/excluded/a.bin"), 50000);
    writeFile(road.path("keep/excluded/b.log"), 4000);
    std::filesystem::create_symlink("stays.bin", road.path("keep/link"));
    road.scan();
    writeFile(road.path("keep/later.tmp"), 8000);
    const char* const ticked[] = {"keep/excluded", "keep/link", "keep/later.tmp", "keep/loose.tmp"};
    for (const char* entry : ticked)
        road.tick(entry);
    road.removeAll(permanently());
    EXPECT_TRUE(road.failures().empty());
    for (const char* gone : ticked)
        EXPECT_FALSE(onDisk(road.path(gone))) << gone;
    EXPECT_EQ(test::freshScanDifference(*road.state->result()), "");
}

// An immutable file inside a ticked folder stays, with the folders that hold it; the rest goes and
// is counted, the tree keeps what is left, and the folder stays ticked at what it still weighs.
TEST_P(RemovalRoadTest, APartlyRemovedFolderKeepsItsTickAtWhatIsLeft) {
    if (!permanently()) GTEST_SKIP() << "a folder goes to the Trash whole, immutable files and all";
    Road road(name("partly"));
    writeFile(road.path("mixed/pinned/kept.bin"), 7000);
    writeFile(road.path("mixed/a.bin"), 30000);
    writeFile(road.path("mixed/pinned/b.bin"), 20000);
    writeFile(road.path("mixed/sub/c.bin"), 10000);
    auto setImmutable = [&](bool on) { return test::setImmutable(road.path("mixed/pinned/kept.bin"), on); };
    if (!setImmutable(true)) GTEST_SKIP() << "cannot mark a file immutable here";
    road.scan();
    road.tick("mixed");
    const int64_t kept = allocated(road.path("mixed/pinned/kept.bin"));
    const int64_t went = allocated(road.path("mixed/a.bin")) + allocated(road.path("mixed/pinned/b.bin")) +
                         allocated(road.path("mixed/sub/c.bin"));
    road.removeAll(true);
    setImmutable(false);

    ASSERT_EQ(road.failures().size(), 1u);
    EXPECT_EQ(road.failures()[0].path, road.path("mixed"));
    EXPECT_EQ(road.failures()[0].reason, Reason::protectedByMacOS);
    EXPECT_TRUE(onDisk(road.path("mixed/pinned/kept.bin")));
    for (const char* gone : {"mixed/a.bin", "mixed/pinned/b.bin", "mixed/sub"}) {
        EXPECT_FALSE(onDisk(road.path(gone))) << gone;
        EXPECT_FALSE(road.inTree(gone)) << gone;
    }
    EXPECT_EQ(road.state->sessionFreed(), went);
    ASSERT_TRUE(road.item("mixed"));
    EXPECT_EQ(road.item("mixed")->size, kept);
    ASSERT_EQ(road.state->queue().items().size(), 1u);
    EXPECT_EQ(road.state->queue().items()[0].size, kept);
}

// As an ordinary user, with parts of the selection made unreadable after the scan: a folder that
// stays is credited nothing, what it could not read to count is credited all the same when it went
// with its folder to the Trash, and what stays of a folder removed for good in part is not.
TEST_P(RemovalRoadTest, UnreadablePlacesCreditOnlyWhatLeftTheDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    Road road(name("unreadable-credit"));
    writeFile(road.path("locked/l.bin"), 8192);
    writeFile(road.path("plain.bin"), 8192);
    writeFile(road.path("deep/open.bin"), 12288);
    writeFile(road.path("deep/sub/s.bin"), 61440);
    const std::string trash = base() + "/share/Trash";
    std::filesystem::create_directories(trash + "/files");
    std::filesystem::create_directories(trash + "/info");
    const auto own = [](const std::string& top, uid_t user) {
        ASSERT_EQ(lchown(top.c_str(), user, user), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
            ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0);
    };
    own(road.root, 65534);
    own(trash, 65534);
    road.scan();
    for (const char* tick : {"locked", "plain.bin", "deep"})
        road.tick(tick);
    const int64_t plain = allocated(road.path("plain.bin")), open = allocated(road.path("deep/open.bin")),
                  inside = allocated(road.path("deep/sub/s.bin"));
    chmod(road.path("locked").c_str(), 0);
    chmod(road.path("deep/sub").c_str(), 0);
    ASSERT_NO_FATAL_FAILURE(road.removeAll(permanently(), /*asNobody=*/true));
    own(trash, 0);
    const std::string moved = permanently() ? road.path("deep") : trashFiles() + "/deep";
    chmod(road.path("locked").c_str(), 0755);
    if (onDisk(moved + "/sub")) chmod((moved + "/sub").c_str(), 0755);

    // For good the unreadable sub-folder stays, and its folder with it; to the Trash it moves with it.
    const std::unordered_set<std::string> expected =
        permanently() ? std::unordered_set<std::string>{road.path("deep"), road.path("locked")}
                      : std::unordered_set<std::string>{road.path("locked")};
    EXPECT_EQ(road.failedPaths(), expected);
    EXPECT_EQ(road.failures().size(), expected.size()) << "each told once";
    EXPECT_TRUE(onDisk(road.path("locked/l.bin")));
    EXPECT_EQ(onDisk(road.path("deep/sub")), permanently());
    EXPECT_EQ(road.state->sessionFreed(), plain + open + (permanently() ? 0 : inside));
    if (!permanently()) return;

    // What stayed of the folder, which the measure cannot read, then goes to the Trash: credited
    // whole, as the review weighed it.
    chmod(road.path("deep/sub").c_str(), 0);
    own(trash, 65534);
    {
        Unprivileged nobody;
        ASSERT_TRUE(nobody.ok);
        road.review();
        road.state->nimbrelise({road.path("deep")}, false);
        road.finish();
    }
    own(trash, 0);
    chmod((trashFiles() + "/deep/sub").c_str(), 0755);
    EXPECT_FALSE(onDisk(road.path("deep")));
    EXPECT_EQ(road.state->sessionFreed(), plain + open + inside);
}

TEST_P(RemovalRoadTest, OddByteNamesGoByTheirExactBytes) {
    Road road(name("bytes"));
    const std::string odd = std::string("caf\xE9-\xFF\xFE.bin");            // Latin-1, not UTF-8
    const std::string lookalike = std::string("caf\xC3\xA9-\xFF\xFE.bin");  // what a text trip would make
    writeFile(road.path(odd), 7000);
    writeFile(road.path(lookalike), 7000);
    road.scan();
    road.tick(odd);
    const int64_t size = allocated(road.path(odd));
    road.removeAll(permanently());
    EXPECT_TRUE(road.failures().empty());
    EXPECT_FALSE(onDisk(road.path(odd)));
    EXPECT_TRUE(onDisk(road.path(lookalike)));
    EXPECT_EQ(road.state->sessionFreed(), size);
    EXPECT_FALSE(road.inTree(odd));
    EXPECT_TRUE(road.inTree(lookalike));
}

TEST_P(RemovalRoadTest, DemoTouchesNothingAndShowsOnlyTheSample) {
    Road road(name("demo"));
    writeFile(road.path("sample/file.bin"), 5000);
    std::filesystem::create_symlink(road.path("sample"), road.path("link"));
    // A real cache in the home: the sample's caches must neither show nor name it.
    const std::string realCache = HostLayout::current().home + "/.cache/" + name("tool");
    writeFile(realCache + "/blob.bin", 90000);
    road.scan();
    road.tick("sample");
    road.tick("link");
    const std::vector<std::string> trashBefore = trashed();
    road.demo = true;
    Demo::setOnForTesting(true);
    struct DemoOff {
        ~DemoOff() { Demo::setOnForTesting(false); }
    } demoOff;
    road.state->onLaunch();  // the sample replaces the scan; the ticks stay
    std::vector<std::string> listing;
    for (const JunkEntry& entry : Demo::cacheContents())
        listing.push_back(entry.path);
    const std::string sampleCaches = std::string(Demo::home) + "/Library/Caches";

    std::unordered_map<std::string, int64_t> ticked;  // junk entry -> its sample figure
    for (const char* id : {"caches", "logs", "installers"}) {
        const int64_t figure = Demo::measurements().at(id).size;
        ticked["junk:" + std::string(id)] = figure;
        road.tickJunk(id, figure);
    }
    // "Select extras" reads what a ticked location holds from the sample too: a set whose kept copy
    // lies in the sample's cache listing leaves with it, so no other copy of it is picked.
    road.state->duplicates().setStillThere([](const std::string&, const EntryIdentity*) { return true; });
    const auto copy = [](int64_t id, const std::string& path, int hours) {
        FileItem f;
        f.id = id;
        f.path = path;
        f.name = PathRules::lastComponent(path);
        f.size = 5000;
        f.modified = std::chrono::system_clock::time_point(std::chrono::hours(hours));
        return f;
    };
    road.state->duplicates().setGroups({{"twins",
                                         5000,
                                         {copy(-1, listing.front() + "/kept.bin", 9),
                                          copy(-2, std::string(Demo::home) + "/Documents/copy.bin", 1)}}});
    const size_t queuedBefore = road.state->queue().items().size();
    road.state->selectTwinExtras([](const std::vector<DuplicateGroup>& groups) {
        return std::vector<const DuplicateGroup*>{&groups.front()};
    });
    settle();
    EXPECT_EQ(road.state->queue().items().size(), queuedBefore);
    road.state->duplicates().setGroups({});
    // A folder of the caches listing ticked in Space too: the location holds it, so its bytes count
    // once in the estimate.
    const auto held = road.state->result()->node(listing.back());
    ASSERT_TRUE(held);
    road.state->toggleSelection(CleanItem::folder(*held, CleanItem::Source::space));

    road.review();
    settle();
    int64_t estimated = -held->size();
    for (const CleanItem& item : road.state->queue().items()) {
        estimated += item.size;
        if (ticked.count(item.id)) {
            EXPECT_EQ(item.size, ticked[item.id]) << item.id;
        }
    }
    std::vector<std::string> reviewed;
    for (const JunkEntry& entry : road.state->removal().reviewTargets().at("junk:caches"))
        reviewed.push_back(entry.path);
    EXPECT_EQ(reviewed, listing);
    road.remove(road.queued(), permanently());

    ASSERT_TRUE(road.state->toast());
    EXPECT_EQ(road.state->toast()->message, demoRemovalToastText(estimated));
    // The last removal names the ticked entries and the sample: its cache listing, its logs folder
    // and the installers its Downloads folder holds. Nothing of the home's real cache.
    std::unordered_set<std::string> expected = {road.path("sample"), road.path("link"),
                                                std::string(Demo::home) + "/Library/Logs"};
    expected.insert(listing.begin(), listing.end());
    for (const char* installer : {"Xcode_16.xip", "ubuntu-24.04-desktop.iso", "Figma.dmg", "Blender-4.2.dmg",
                                  "Unity Hub Installer.dmg"})
        expected.insert(std::string(Demo::home) + "/Downloads/" + installer);
    EXPECT_EQ(road.removedPaths(), expected);
    EXPECT_TRUE(road.state->result()->node(std::string(Demo::home) + "/Downloads"));
    // Deep Clean shows what the sample holds now: the locations taken whole hold nothing, the rest
    // keep their figures, and the caches listing and the sample tree lost the same entries.
    std::unordered_map<std::string, DiskUsage> left = Demo::measurements();
    for (const char* id : {"caches", "logs", "installers"})
        left[id].size = left[id].items = 0;
    EXPECT_EQ(road.state->cleanup().measurements(), left);
    EXPECT_TRUE(road.state->cleanup().contents().at("caches").empty());
    EXPECT_TRUE(road.state->result()->node(sampleCaches)->children().empty());

    EXPECT_TRUE(onDisk(road.path("sample/file.bin")));
    EXPECT_TRUE(onDisk(road.path("link")));
    EXPECT_TRUE(onDisk(realCache + "/blob.bin"));
    EXPECT_EQ(trashed(), trashBefore);
    EXPECT_EQ(road.state->sessionFreed(), 0);
    EXPECT_TRUE(road.failures().empty());
}

}  // namespace
}  // namespace nimbrel
