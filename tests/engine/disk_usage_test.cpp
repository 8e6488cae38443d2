#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/disk_scanner.h"
#include "engine/parallel_tree_walker.h"
#include "engine/scan_tree.h"
#include "engine/tree_walker.h"
#include "support/engine_child.h"

namespace nimbrel {
namespace {

using test::allocated;

TEST(DiskUsage, MeasuresPathsOfEveryKind) {
    test::ScanTree t;
    t.file("big/a.bin", 300000);
    t.file("big/sub/.hidden", 5000);
    t.hardLink("big/a.bin", "big/sub/a-again.bin");
    t.folder("empty");
    t.file("single.txt", 7000);
    t.symLink(t.path("big"), "link-to-big");

    const std::int64_t bigSize = allocated(t.path("big/a.bin")) + allocated(t.path("big/sub/.hidden"));
    const std::pair<std::string, DiskUsage> cases[] = {
        {t.path("big"), {bigSize, 2, true, true}},
        {t.path("big") + "//sub/../", {bigSize, 2, true, true}},
        {t.path("empty"), {0, 0, true, true}},
        {t.path("single.txt"), {allocated(t.path("single.txt")), 1, true, true}},
        {t.path("link-to-big"), {allocated(t.path("link-to-big")), 1, true, true}},  // the link alone
        {t.path("missing"), {0, 0, false, true}},
        {std::string("/a\0b", 4), {0, 0, true, true}},  // cannot be prepared
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(DiskScanner::usage(path), expected) << path;
}

// The allocated bytes of the files a walk met, or -4 when it met a folder it could not read.
template <typename Walker>
std::int64_t walkedBytes(Walker&& walker) {
    std::int64_t bytes = 0;
    while (const WalkEntry* e = walker.read()) {
        if (e->kind == WalkEntry::Kind::directoryUnreadable) return -4;
        if (e->kind == WalkEntry::Kind::file) bytes += e->blocks * 512;
    }
    return bytes;
}

// Measured, and walked by both walkers, in a child whose descriptors are few: each may hold only a
// bounded number open, the parallel walker's workers included. With one worker, the side folders
// wait while the chain below them is read.
TEST(DiskUsage, DeepTreesMeasureInFullWithFewDescriptors) {
    test::ScanTree t;
    const test::LongChain chain = test::buildLongChain(t.folder("deep"), 300);
    ASSERT_GT(chain.bytes, 0);
    const auto measured = test::outputInChild([&] {
        struct rlimit limit {
            64, 64
        };
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
        return std::to_string(DiskScanner::usage(t.path("deep")).size) + " " +
               std::to_string(walkedBytes(TreeWalker(t.path("deep"), false))) + " " +
               std::to_string(walkedBytes(ParallelTreeWalker(t.path("deep"), false, 1))) + " " +
               std::to_string(walkedBytes(ParallelTreeWalker(t.path("deep"), false, 8)));
    });
    ASSERT_TRUE(measured);
    // The measure, the sequential walk and the parallel one with 1 and with 8 workers.
    const std::string bytes = std::to_string(chain.bytes);
    EXPECT_EQ(*measured, bytes + " " + bytes + " " + bytes + " " + bytes);
    // And in this process, with the usual limit.
    EXPECT_EQ(DiskScanner::usage(t.path("deep")), (DiskUsage{chain.bytes, chain.files, true, true}));
}

// A folder far above the walk, closed for the descriptor budget, is swapped for another folder while
// the walk is below it: on the way back up nothing is read through it, and the walk goes on.
TEST(TreeWalker, FolderSwappedAboveTheWalkIsNotReadOnTheWayBack) {
    test::ScanTree t;
    constexpr int kDepth = 120, kSwapped = 60;
    const test::LongChain chain = test::buildLongChain(t.folder("deep"), kDepth);
    ASSERT_GT(chain.bytes, 0);
    for (const std::string& inside : {std::string(100, 'm'), std::string(100, 'n')})
        t.file("decoy/" + inside + "/bait", 10);
    auto swap = [&] {
        const int fd = chain.open(kSwapped - 1);
        const char* name = chain.names[kSwapped - 1].c_str();
        const bool done = fd >= 0 && renameat(fd, name, fd, "aside") == 0 &&
                          renameat(AT_FDCWD, t.path("decoy").c_str(), fd, name) == 0;
        if (fd >= 0) close(fd);
        return done;
    };

    bool swapped = false;
    int bait = 0, unreadableBelow = 0, unreadableAbove = 0, sideFilesAbove = 0;
    TreeWalker walker(t.path("deep"), false);
    while (const WalkEntry* e = walker.read()) {
        if (!swapped && e->level == kDepth) {
            swapped = swap();
            ASSERT_TRUE(swapped);
        }
        bait += e->name == "bait";
        sideFilesAbove += e->name == "s" && e->level <= kSwapped;
        if (e->kind == WalkEntry::Kind::directoryUnreadable)
            ++(e->level > kSwapped ? unreadableBelow : unreadableAbove);
    }
    EXPECT_TRUE(swapped);
    EXPECT_EQ(bait, 0);
    EXPECT_GT(unreadableBelow, 0);  // the folders waiting below the swapped one
    EXPECT_EQ(unreadableAbove, 0);
    EXPECT_EQ(sideFilesAbove, 1);
}

TEST(DiskUsage, ACancelledMeasureCarriesNoTotals) {
    test::ScanTree t;
    t.folder("many");
    for (int i = 0; i < 5000; ++i)
        close(creat(t.path("many/" + std::to_string(i)).c_str(), 0644));

    CancelToken token;
    EXPECT_EQ(DiskScanner::usage(t.root(), &token), (DiskUsage{0, 5000, true, true}));
    token.cancel();
    DiskUsage usage = DiskScanner::usage(t.root(), &token);
    EXPECT_TRUE(usage.cancelled);
    EXPECT_EQ(usage.size, 0);
    EXPECT_EQ(usage.items, 0);
    // Too small to reach a poll: finished before anyone looked at the token.
    EXPECT_FALSE(DiskScanner::usage(t.path("many/1"), &token).cancelled);
}

// As an unprivileged user: a folder that cannot be read measures as empty and not complete, one
// that holds it measures what it could read and that part could not be; a scan counts and samples
// them.
TEST(DiskScanner, UnreadableFoldersAreMeasuredEmptyCountedAndSampled) {
    test::ScanTree t;
    t.file("ok/a", 9000);
    t.file("locked/b", 9000);
    t.file("ok/deeper/locked2/c", 9000);
    chmod(t.path("locked").c_str(), 0000);
    chmod(t.path("ok/deeper/locked2").c_str(), 0000);

    int rc = test::asNobody([&] {
        if (DiskScanner::usage(t.path("locked")) != DiskUsage{0, 0, true, false}) return 8;
        // What it could not read below it, it says it could not.
        if (DiskScanner::usage(t.path("ok")) !=
            DiskUsage{allocated(t.path("ok/a")), 1, true, true, false, true})
            return 9;
        CancelToken token;
        auto r = DiskScanner::scan(t.root(), test::withoutVolumes(), 1, token, nullptr);
        if (!r) return 10;
        if (r->unreadableCount() != 2 || r->unreadableSamples().size() != 2) return 11;
        std::vector<std::string> expected{t.path("locked"), t.path("ok/deeper/locked2")};
        std::vector<std::string> samples = r->unreadableSamples();
        std::sort(samples.begin(), samples.end());
        if (samples != expected) return 12;
        if (r->totalFiles() != 1 || r->root()->size() != allocated(t.path("ok/a"))) return 13;
        // Unreadable folders are still folders of the tree, with nothing in them, and every folder
        // knows what below it could not be read.
        if (!r->node(t.path("locked")) || r->node(t.path("locked"))->size() != 0) return 14;
        for (const auto& [folder, unreadable] : {std::pair<std::string, int>{t.root(), 2},
                                                 {t.path("locked"), 1},
                                                 {t.path("ok"), 1},
                                                 {t.path("ok/deeper/locked2"), 1}})
            if (r->node(folder)->unreadable() != unreadable) return 15;
        return 0;
    });
    ASSERT_NE(rc, 120) << "cannot switch to an unprivileged user";
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace nimbrel
