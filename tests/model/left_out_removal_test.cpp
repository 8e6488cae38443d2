// What the review leaves out stays on disk, whichever ticked entry holds it and in either order of
// ticking: a junk location that lists it gives way to the rest of what it lists, a folder around it
// to the rest of what it holds. Overlapping entries count their bytes once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/disk_scanner.h"
#include "engine/host_layout.h"
#include "model/app_state_test_support.h"
#include "model/road_harness.h"

namespace nimbrel {
namespace {

using namespace road;

struct Holding {
    const char* name;
    std::vector<std::string> ticks;  // in order: paths under the home, or junk locations
    std::string leftOut;             // unticked in the review
    size_t holder;                   // the tick whose removal takes the one left out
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
    };
    int round = 0;
    for (const Holding& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"/.cache", "/.npm"})
            std::filesystem::remove_all(home + folder);
        writeFile(home + "/.cache/cacheA/a.bin", 20480);
        writeFile(home + "/.cache/cacheA/keep/k.bin", 12288);
        writeFile(home + "/.cache/cacheB/b.bin", 40960);
        writeFile(home + "/.cache/loose.bin", 8192);
        writeFile(home + "/.npm/_cacache/c.bin", 16384);
        writeFile(home + "/.npm/_logs/l.bin", 4096);
        writeFile(home + "/.npm/top.bin", 4096);
        Road road(name("left-out-" + std::to_string(round++)));
        road.root = home;
        road.scan();
        // Deep Clean knows which of a location's folders are there.
        road.state->cleanup().measure();
        settle();

        std::vector<CleanItem> ticked;
        for (const std::string& tick : c.ticks) {
            if (tick.rfind("junk:", 0) == 0) {
                const std::string folder = tick == "junk:caches" ? "/.cache" : "/.npm/_cacache";
                ticked.push_back(testing::cleanItem(tick, DiskScanner::usage(home + folder).size,
                                                    CleanItem::Kind::junk, CleanItem::Source::deepClean));
            } else {
                auto item = road.item(tick);
                ASSERT_TRUE(item) << tick;
                ticked.push_back(*item);
            }
            road.state->toggleSelection(ticked.back());
        }
        ASSERT_EQ(road.queued().size(), 2u);
        // The bar's figure: what the holder takes, the entry inside it counted once.
        EXPECT_EQ(road.state->selection().total(), ticked[c.holder].size);

        road.review();
        const std::string leftOut = c.leftOut.rfind("junk:", 0) == 0 ? c.leftOut : home + "/" + c.leftOut;
        std::unordered_set<std::string> ids = road.queued();
        ASSERT_EQ(ids.erase(leftOut), 1u);
        int64_t freed = 0;
        for (const std::string& gone : c.gone) {
            const std::string path = home + "/" + gone;
            freed += std::filesystem::is_directory(path) ? allocatedInside(path) : allocated(path);
        }
        road.state->nimbrelise(ids, permanently());
        road.finish();

        EXPECT_TRUE(road.failures().empty());
        for (const std::string& path : c.stay)
            EXPECT_TRUE(onDisk(home + "/" + path)) << path;
        for (const std::string& path : c.gone)
            EXPECT_FALSE(onDisk(home + "/" + path)) << path;
        EXPECT_EQ(road.state->sessionFreed(), freed);
        // What was left out stays selected; the holder is done with.
        EXPECT_EQ(road.queued(), std::unordered_set<std::string>{leftOut});
    }
    for (const char* folder : {"/.cache", "/.npm"})
        std::filesystem::remove_all(home + folder);
}

}  // namespace
}  // namespace nimbrel
