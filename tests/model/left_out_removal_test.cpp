// What the review leaves out stays on disk, whichever ticked entry holds it and in either order of
// ticking: a junk location that lists it gives way to the rest of what it lists, a folder around it
// to the rest of what it holds. Overlapping entries count their bytes once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/disk_scanner.h"
#include "engine/host_layout.h"
#include "model/app_state_test_support.h"
#include "model/road_harness.h"
#include "support/fresh_scan.h"
#include "support/temp_tree.h"

namespace nimbrel {
namespace {

using namespace road;

// Plants `files` (path under the home, bytes) afresh: what the home's caches held before goes.
void plant(const std::string& home, const std::vector<std::pair<const char*, int64_t>>& files) {
    for (const char* folder : {"/.cache", "/.npm", "/.npm-real"})
        std::filesystem::remove_all(home + folder);
    for (const auto& [path, bytes] : files)
        writeFile(home + "/" + path, bytes);
}

// What removing `paths` (under the home) gives back.
int64_t freedBy(const std::string& home, const std::vector<std::string>& paths) {
    int64_t freed = 0;
    for (const std::string& gone : paths) {
        const std::string path = home + "/" + gone;
        freed += std::filesystem::is_directory(path) ? allocatedInside(path) : allocated(path);
    }
    return freed;
}

// What must stay and what must be gone, under the home.
void expectOnDisk(const std::string& home, const std::vector<std::string>& stay,
                  const std::vector<std::string>& gone) {
    for (const std::string& path : stay)
        EXPECT_TRUE(onDisk(home + "/" + path)) << path;
    for (const std::string& path : gone)
        EXPECT_FALSE(onDisk(home + "/" + path)) << path;
}

// Scans `root`, and Deep Clean learns which of its locations' folders are there.
void scanAndMeasure(Road& road, const std::string& root) {
    road.root = root;
    road.scan();
    road.state->cleanup().measure();
    settle();
}

// Ticks `relative` (a path under the home, or a junk location) as the areas do.
CleanItem tickIn(Road& road, const std::string& relative, const std::string& home) {
    if (relative.rfind("junk:", 0) == 0) {
        const std::string folder = relative == "junk:caches" ? "/.cache" : "/.npm/_cacache";
        return road.tickJunk(relative.substr(5), DiskScanner::usage(home + folder).size);
    }
    auto item = road.item(relative);
    EXPECT_TRUE(item) << relative;
    if (!item) return {};
    road.state->toggleSelection(*item);
    return *item;
}

// Scans the home, as Deep Clean measures, then ticks `ticks` in order: what each queued.
std::vector<CleanItem> scanAndTick(Road& road, const std::string& home,
                                   const std::vector<std::string>& ticks) {
    scanAndMeasure(road, home);
    std::vector<CleanItem> ticked;
    for (const std::string& tick : ticks)
        ticked.push_back(tickIn(road, tick, home));
    return ticked;
}

struct Holding {
    const char* name;
    std::vector<std::string> ticks;  // in order: paths under the home, or junk locations
    std::string leftOut;             // unticked in the review
    size_t holder;                   // the tick whose removal takes the one left out, if any
    std::vector<std::string> stay;   // under the home
    std::vector<std::string> gone;   // what the removal frees, under the home
};

TEST_P(RemovalRoadTest, WhatTheReviewLeavesOutStaysWhateverHoldsIt) {
    const std::string home = HostLayout::current().home;
    ASSERT_EQ(home, base() + "/home");
    const std::vector<std::string> cacheRest = {".cache/cacheB", ".cache/loose.bin"};
    const Holding cases[] = {
        {"cacheA in Space, then App Caches",
         {".cache/cacheA", "junk:caches"},
         ".cache/cacheA",
         1,
         {".cache/cacheA/a.bin", ".cache/cacheA/keep/k.bin"},
         cacheRest},
        {"App Caches, then cacheA in Space",
         {"junk:caches", ".cache/cacheA"},
         ".cache/cacheA",
         0,
         {".cache/cacheA/a.bin", ".cache/cacheA/keep/k.bin"},
         cacheRest},
        // The location's listed target cacheA is opened: the rest of it goes.
        {"a folder inside a listed target",
         {"junk:caches", ".cache/cacheA/keep"},
         ".cache/cacheA/keep",
         0,
         {".cache/cacheA/keep/k.bin"},
         {".cache/cacheA/a.bin", ".cache/cacheB", ".cache/loose.bin"}},
        {"Package Manager Caches, then the folder around it",
         {"junk:pkgcaches", ".npm"},
         "junk:pkgcaches",
         1,
         {".npm/_cacache/c.bin"},
         {".npm/_logs", ".npm/top.bin"}},
        {"the folder, then Package Manager Caches",
         {".npm", "junk:pkgcaches"},
         "junk:pkgcaches",
         0,
         {".npm/_cacache/c.bin"},
         {".npm/_logs", ".npm/top.bin"}},
        // Held by nothing, it simply stays, and the rest goes.
        {"nothing holds it",
         {".npm/top.bin", ".cache/loose.bin"},
         ".cache/loose.bin",
         SIZE_MAX,
         {".cache/loose.bin"},
         {".npm/top.bin"}},
    };
    int round = 0;
    for (const Holding& c : cases) {
        SCOPED_TRACE(c.name);
        plant(home, {{".cache/cacheA/a.bin", 20480},
                     {".cache/cacheA/keep/k.bin", 12288},
                     {".cache/cacheB/b.bin", 40960},
                     {".cache/loose.bin", 8192},
                     {".npm/_cacache/c.bin", 16384},
                     {".npm/_logs/l.bin", 4096},
                     {".npm/top.bin", 4096}});
        Road road(name("left-out-" + std::to_string(round++)));
        const std::vector<CleanItem> ticked = scanAndTick(road, home, c.ticks);
        ASSERT_EQ(road.queued().size(), 2u);
        // The bar's figure: what the holder takes, the entry inside it counted once.
        EXPECT_EQ(road.state->selection().total(),
                  c.holder < ticked.size() ? ticked[c.holder].size : ticked[0].size + ticked[1].size);

        road.review();
        const std::string leftOut = c.leftOut.rfind("junk:", 0) == 0 ? c.leftOut : home + "/" + c.leftOut;
        std::unordered_set<std::string> ids = road.queued();
        ASSERT_EQ(ids.erase(leftOut), 1u);
        const int64_t freed = freedBy(home, c.gone);
        road.remove(ids, permanently());
        EXPECT_EQ(test::freshScanDifference(*road.state->result()), "");

        EXPECT_TRUE(road.failures().empty());
        expectOnDisk(home, c.stay, c.gone);
        EXPECT_EQ(road.state->sessionFreed(), freed);
        // What was left out stays selected; the holder is done with.
        EXPECT_EQ(road.queued(), std::unordered_set<std::string>{leftOut});
    }
    plant(home, {});
}

// What the review left out is known by what it is, not by the spelling of its path at the press:
// renamed beside its old name it stays and the rest goes; moved elsewhere in what holds it, or
// with a folder on its way renamed, it can no longer be found as reviewed and its holder stays
// whole, with a failure; a holder that cannot be opened as reviewed stays whole and selected.
TEST_P(RemovalRoadTest, WhatTheReviewLeftOutStaysWhateverHappensBeforeThePress) {
    const std::string home = HostLayout::current().home;
    struct Change {
        const char* name;
        std::vector<std::string> ticks;  // the last is the one left out
        std::function<void()> apply;     // while the review is open
        std::vector<std::string> stay;   // under the home
        std::vector<std::string> gone;
        std::string failed;  // the holder that stays whole, if any
    };
    const auto move = [&](const std::string& from, const std::string& to) {
        return [=] {
            std::filesystem::create_directories(std::filesystem::path(home + "/" + to).parent_path());
            std::filesystem::rename(home + "/" + from, home + "/" + to);
        };
    };
    const Change changes[] = {
        {"renamed beside its old name",
         {"junk:caches", ".cache/app/keep.bin"},
         move(".cache/app/keep.bin", ".cache/app/keep.bin.bak"),
         {".cache/app/keep.bin.bak"},
         {".cache/app/other.bin", ".cache/app/inner", ".cache/cacheB"},
         ""},
        {"moved into another folder of its holder",
         {"junk:caches", ".cache/app/keep.bin"},
         move(".cache/app/keep.bin", ".cache/app/inner/keep.bin"),
         {".cache/app/inner/keep.bin", ".cache/app/other.bin"},
         {".cache/cacheB"},
         ".cache/app"},
        {"a folder on its way renamed",
         {"junk:caches", ".cache/app/inner/deep.bin"},
         move(".cache/app/inner", ".cache/app/inner2"),
         {".cache/app/inner2/deep.bin", ".cache/app/other.bin", ".cache/app/keep.bin"},
         {".cache/cacheB"},
         ".cache/app"},
        // Without a leave-out this folder, swapped for a link, stays ticked with a failure: so too
        // when it was to be opened.
        {"the holder swapped for a link",
         {".npm", "junk:pkgcaches"},
         [&] {
             std::filesystem::rename(home + "/.npm", home + "/.npm-real");
             std::filesystem::create_directory_symlink(home + "/.npm-real", home + "/.npm");
         },
         {".npm-real/_cacache/c.bin", ".npm-real/top.bin"},
         {},
         ".npm"},
    };
    int round = 0;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        plant(home, {{".cache/app/keep.bin", 12288},
                     {".cache/app/other.bin", 8192},
                     {".cache/app/inner/deep.bin", 4096},
                     {".cache/cacheB/b.bin", 40960},
                     {".npm/_cacache/c.bin", 16384},
                     {".npm/top.bin", 4096}});
        Road road(name("left-out-changed-" + std::to_string(round++)));
        const std::vector<CleanItem> ticked = scanAndTick(road, home, c.ticks);
        ASSERT_EQ(road.queued().size(), 2u);
        road.review();
        std::unordered_set<std::string> ids = road.queued();
        ids.erase(ticked.back().id);
        const int64_t freed = freedBy(home, c.gone);
        c.apply();
        road.remove(ids, permanently());
        // A holder that stayed whole was not measured again: what changed there was not Nimbrel's doing.
        if (c.failed.empty()) {
            EXPECT_EQ(test::freshScanDifference(*road.state->result()), "");
        }

        expectOnDisk(home, c.stay, c.gone);
        EXPECT_EQ(road.state->sessionFreed(), freed);
        ASSERT_EQ(road.failures().size(), c.failed.empty() ? 0u : 1u);
        if (!c.failed.empty()) {
            EXPECT_EQ(road.failures()[0].path, home + "/" + c.failed);
        }
        // What was left out stays selected; so does a ticked holder that stayed whole.
        EXPECT_TRUE(road.queued().count(ticked.back().id));
        EXPECT_EQ(road.queued().count(ticked.front().id),
                  ticked.front().kind != CleanItem::Kind::junk && !c.failed.empty() ? 1u : 0u);
    }
    plant(home, {});
}

// Opening what holds a left-out entry never enters another file system: a holder that is a mount
// point, or a mount point inside it, is refused exactly as when ticked whole, and nothing of the
// mounted folder goes.
TEST_P(RemovalRoadTest, OpeningAHolderNeverEntersAMount) {
    const std::string home = HostLayout::current().home;
    const std::string outside = base() + "/" + name("mounted-cache");
    struct Case {
        const char* name;
        std::string mountAt;             // under the home
        std::optional<std::string> out;  // left out in the review, under the home
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {"the holder ticked whole", ".cache/app", std::nullopt, {".cache/cacheB"}},
        {"the holder opened", ".cache/app", ".cache/app/keep.bin", {".cache/cacheB"}},
        {"a mount inside the holder", ".cache/cacheB/mnt", ".cache/cacheB/keep.bin", {".cache/cacheB/b.bin"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home + "/.cache");
        std::filesystem::remove_all(outside);
        writeFile(outside + "/keep.bin", 12288);
        writeFile(outside + "/other.bin", 8192);
        writeFile(home + "/.cache/cacheB/b.bin", 40960);
        writeFile(home + "/.cache/cacheB/keep.bin", 4096);
        std::filesystem::create_directories(home + "/" + c.mountAt);
        test::ScopedMount mounted = test::ScopedMount::bind(outside, home + "/" + c.mountAt);
        if (!mounted.ok()) GTEST_SKIP() << "needs root for a bind mount: " << mounted.error();
        Road road(name("left-out-mount-" + std::to_string(round++)));
        const std::vector<CleanItem> ticked =
            scanAndTick(road, home,
                        c.out ? std::vector<std::string>{"junk:caches", *c.out}
                              : std::vector<std::string>{"junk:caches"});
        road.review();
        std::unordered_set<std::string> ids = road.queued();
        if (c.out) ids.erase(ticked.back().id);
        road.remove(ids, permanently());
        EXPECT_EQ(test::freshScanDifference(*road.state->result()), "");

        EXPECT_TRUE(onDisk(outside + "/keep.bin"));
        EXPECT_TRUE(onDisk(outside + "/other.bin"));
        expectOnDisk(home, {}, c.gone);
        bool told = false;
        for (const DeletionFailure& failure : road.failures())
            told = told || (failure.path == home + "/" + c.mountAt &&
                            failure.detail.find("mounted file system") != std::string::npos);
        EXPECT_TRUE(told);
    }
    std::filesystem::remove_all(home + "/.cache");
}

// Which entries hold which is judged by where their paths lead: with ~/.cache a link to a folder
// on another disk, or that folder mounted there a second time, a file ticked in a scan of that disk
// and the caches location ticked in Deep Clean overlap, and the file left out stays; through the link
// they count once. What went is measured again where the tree has it.
TEST_P(RemovalRoadTest, EntriesNamingOnePlaceByTwoPathsOverlap) {
    const std::string home = HostLayout::current().home;
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "a second mount" : "a link");
        // To the Trash, a second mount has a Trash of its own, where this test's scratch cannot be.
        if (bound && !permanently()) continue;
        std::filesystem::remove_all(home + "/.cache");
        Road road(name(bound ? "left-out-bound" : "left-out-linked"));
        writeFile(road.path("cache/app/keep.bin"), 12288);
        writeFile(road.path("cache/app/other.bin"), 8192);
        writeFile(road.path("cache/cacheB/b.bin"), 40960);
        std::optional<test::ScopedMount> mounted;
        if (bound) {
            std::filesystem::create_directory(home + "/.cache");
            mounted.emplace(test::ScopedMount::bind(road.path("cache"), home + "/.cache"));
            if (!mounted->ok()) GTEST_SKIP() << "needs root for a bind mount: " << mounted->error();
        } else {
            std::filesystem::create_directory_symlink(road.path("cache"), home + "/.cache");
        }
        scanAndMeasure(road, road.root);
        const CleanItem caches = road.tickJunk("caches", allocatedInside(road.path("cache")));
        road.tick("cache/app/keep.bin");
        // Through a link the bar counts them once too.
        if (!bound) {
            EXPECT_EQ(road.state->selection().total(), caches.size);
        }
        road.review();
        std::unordered_set<std::string> ids = road.queued();
        ids.erase(road.path("cache/app/keep.bin"));
        road.remove(ids, permanently());
        EXPECT_EQ(test::freshScanDifference(*road.state->result()), "");
        EXPECT_TRUE(road.failures().empty());
        EXPECT_TRUE(onDisk(road.path("cache/app/keep.bin")));
        EXPECT_FALSE(onDisk(road.path("cache/app/other.bin")));
        EXPECT_FALSE(onDisk(road.path("cache/cacheB")));
        mounted.reset();
        std::filesystem::remove_all(home + "/.cache");
    }
}

// What the review left out stays ticked at what the tree now holds of it, as one ticked afresh
// would: a folder that lost what a location inside it took weighs what is left, a folder whose file
// lost its other name weighs that file too (and frees it, unless that name went to the Trash).
TEST_P(RemovalRoadTest, WhatStaysTickedWeighsWhatTheTreeNowHolds) {
    const std::string home = HostLayout::current().home;
    plant(home, {{".npm/_cacache/c.bin", 16384},
                 {".npm/top.bin", 4096},
                 {".cache/cacheA/x.bin", 40960},
                 {".cache/cacheB/b.bin", 4096}});
    std::filesystem::create_hard_link(home + "/.cache/cacheA/x.bin", home + "/.cache/cacheB/y.bin");
    Road road(name("reweighed"));
    scanAndTick(road, home, {".npm", "junk:pkgcaches", ".cache/cacheA", ".cache/cacheB"});
    ASSERT_EQ(road.queued().size(), 4u);
    road.review();
    const std::unordered_set<std::string> stay = {home + "/.npm", home + "/.cache/cacheB"};
    std::unordered_set<std::string> ids = road.queued();
    for (const std::string& id : stay)
        ids.erase(id);
    road.remove(ids, permanently());
    settle();
    EXPECT_TRUE(road.failures().empty());
    expectOnDisk(home, {".npm/top.bin", ".cache/cacheB/y.bin"}, {".npm/_cacache/c.bin", ".cache/cacheA"});
    ASSERT_EQ(road.queued(), stay);
    std::unordered_map<std::string, int64_t> weighs;
    for (const CleanItem& item : road.state->queue().items())
        weighs[item.id] = item.size;
    EXPECT_EQ(weighs[home + "/.npm"], allocated(home + "/.npm/top.bin"));
    const int64_t y = allocated(home + "/.cache/cacheB/y.bin"), b = allocated(home + "/.cache/cacheB/b.bin");
    EXPECT_EQ(weighs[home + "/.cache/cacheB"], y + b);
    // In the Trash the file keeps its other name: there it frees nothing.
    EXPECT_EQ(road.state->selection().total(), weighs[home + "/.npm"] + b + (permanently() ? y : 0));
    plant(home, {});
}

}  // namespace
}  // namespace nimbrel
