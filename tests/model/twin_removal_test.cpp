// Extra copies of twins on the real removal road: the search, "Select extras", the review's removal
// to the Trash or for good, and what the disk does in between.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/path_rules.h"
#include "model/duplicates_model.h"
#include "model/road_harness.h"
#include "platform/file_operations.h"

namespace nimbrel {
namespace {

using namespace road;
namespace fs = std::filesystem;

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void setModified(const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

time_t modifiedOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
}

const std::string kContents(200 * 1024, 't');

// What the disk does to the set {a (newest, kept), b, c} after the search.
enum class When { afterSelect, whileReviewing, betweenItems };
struct Change {
    const char* what;
    std::function<void(const std::string& root)> apply;
    When when;
    std::vector<const char*> stays;  // of a, b, c; the rest is gone
    bool everyExtraFails;            // b and c stay with a failure, none credited
};

// Other bytes in place, under the time the file had.
void rewriteKeepingTime(const std::string& path) {
    const time_t was = modifiedOf(path);
    std::string other = kContents;
    other[1000] = 'X';
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(0);
        f << other;
    }
    setModified(path, was);
}

// The kept copy a gives way to what `put` makes at its path (`b`: the other copy's).
std::function<void(const std::string&)> replacingKept(void (*put)(const std::string& a,
                                                                  const std::string& b)) {
    return [put](const std::string& r) {
        fs::remove(r + "/a.bin");
        put(r + "/a.bin", r + "/b.bin");
    };
}

const std::vector<const char*> kEvery = {"a.bin", "b.bin", "c.bin"};

const Change kChanges[] = {
    {"nothing", [](const std::string&) {}, When::afterSelect, {"a.bin"}, false},
    {"b rewritten in place, its time put back",
     [](const std::string& r) { rewriteKeepingTime(r + "/b.bin"); },
     When::afterSelect,
     {"a.bin", "b.bin"},
     false},
    {"b edited bigger and newer",
     [](const std::string& r) { std::ofstream(r + "/b.bin", std::ios::app) << "more"; },
     When::whileReviewing,
     {"a.bin", "b.bin"},
     false},
    {"the kept copy deleted",
     [](const std::string& r) { fs::remove(r + "/a.bin"); },
     When::afterSelect,
     {"b.bin", "c.bin"},
     true},
    {"the kept copy overwritten, its time put back",
     [](const std::string& r) { rewriteKeepingTime(r + "/a.bin"); }, When::whileReviewing, kEvery, true},
    {"the kept copy truncated", [](const std::string& r) { fs::resize_file(r + "/a.bin", 10); },
     When::afterSelect, kEvery, true},
    {"the kept copy replaced by a link to b",
     replacingKept([](const std::string& a, const std::string& b) { fs::create_symlink(b, a); }),
     When::afterSelect, kEvery, true},
    {"the kept copy replaced by a folder",
     replacingKept([](const std::string& a, const std::string&) { fs::create_directory(a); }),
     When::whileReviewing, kEvery, true},
    {"the kept copy deleted between the removal's items",
     [](const std::string& r) { fs::remove(r + "/a.bin"); },
     When::betweenItems,
     {"c.bin"},
     false},
    // Same bytes under new times or a new inode: still a copy that stays.
    {"the kept copy hard-linked elsewhere",
     [](const std::string& r) { fs::create_hard_link(r + "/a.bin", r + "/a-link"); },
     When::afterSelect,
     {"a.bin"},
     false},
    {"the kept copy replaced by an identical file",
     replacingKept([](const std::string& a, const std::string&) { write(a, kContents); }),
     When::whileReviewing,
     {"a.bin"},
     false},
};

// Runs the first item's removal, then `between`, then the rest.
class BetweenItems : public RemovalFileOps {
  public:
    BetweenItems(std::function<void()> between) : between_(std::move(between)) {}
    std::optional<RemovalError> remove(const std::string& path, bool permanently) override {
        return afterItem(real_.remove(path, permanently));
    }
    std::optional<RemovalError> removeReviewed(const std::string& path, bool permanently,
                                               const ReviewedEntry& reviewed) override {
        return afterItem(real_.removeReviewed(path, permanently, reviewed));
    }
    bool hasOtherLinks(const std::string& path) override { return real_.hasOtherLinks(path); }
    bool countsFreedBytes(bool permanently) const override { return real_.countsFreedBytes(permanently); }
    std::optional<Counted> takeCounted() override { return real_.takeCounted(); }
    bool isFolder(const std::string& path) override { return real_.isFolder(path); }
    Listing list(const std::string& folder, const std::optional<EntryIdentity>& expected) override {
        return real_.list(folder, expected);
    }
    int64_t allocatedSize(const std::string& path) override { return real_.allocatedSize(path); }

  private:
    std::optional<RemovalError> afterItem(std::optional<RemovalError> error) {
        if (between_) std::exchange(between_, nullptr)();
        return error;
    }
    FileOperations real_;
    std::function<void()> between_;
};

// Looks for twins in what the tree holds now, and waits for the search to end.
void searchAgain(AppState& state) {
    state.duplicates().run(std::shared_ptr<const ScanResult>(state.result()), 1);
    ASSERT_TRUE(waitOn(&state.duplicates(), &DuplicatesModel::isRunningChanged,
                       [&] { return !state.duplicates().isRunning(); }));
}

void selectExtras(AppState& state) {
    const DuplicatesModel::Around around = {[&](const std::string& p) { return state.queue().includes(p); },
                                            [&](const std::string& p) {
                                                return PathRules::isAtOrInsideAny(p,
                                                                                  state.vanishingPaths()) ||
                                                       PathRules::isAtOrInsideAny(p, state.nimbrelisingIDs());
                                            }};
    for (const DuplicateGroup& g : state.duplicates().groups())
        state.queue().add(state.duplicates().extras(g.id, around));
}

// The set {a (newest, the copy that stays), b, c} in `root`.
void makeSet(const std::string& root) {
    for (const char* copy : kEvery)
        write(root + "/" + copy, kContents);
    setModified(root + "/a.bin", 3'000'000);
    setModified(root + "/b.bin", 2'000'000);
    setModified(root + "/c.bin", 1'000'000);
}

// A road whose tree `make` fills, scanned, with its twins looked for.
void searched(Road& road, const std::function<void(const std::string&)>& make = makeSet) {
    make(road.root);
    road.scan();
    searchAgain(*road.state);
}

class TwinRemovalTest : public RemovalRoadTest {};

INSTANTIATE_TEST_SUITE_P(BothModes, TwinRemovalTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ForGood" : "ToTrash"; });

TEST_P(TwinRemovalTest, AnExtraGoesOnlyWhileACopyThatStaysStillMatchesIt) {
    int n = 0;
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        const std::string set = name("set" + std::to_string(n++)), root = base() + "/" + set;
        std::function<std::shared_ptr<RemovalFileOps>()> ops;
        if (c.when == When::betweenItems)
            ops = [&c, root] { return std::make_shared<BetweenItems>([&c, root] { c.apply(root); }); };
        Road road(set, ops);
        searched(road);
        AppState& state = *road.state;
        ASSERT_EQ(state.duplicates().groups().size(), 1u);
        selectExtras(state);
        ASSERT_EQ(road.queued(), (std::unordered_set<std::string>{root + "/b.bin", root + "/c.bin"}));
        if (c.when == When::afterSelect) c.apply(root);
        state.nimbrelise();
        if (c.when == When::whileReviewing) c.apply(root);
        const int64_t freedBefore = state.sessionFreed();
        road.remove(road.queued(), permanently());
        for (const char* name : kEvery) {
            const bool stays = std::find_if(c.stays.begin(), c.stays.end(), [&](const char* s) {
                                   return std::string(s) == name;
                               }) != c.stays.end();
            EXPECT_EQ(onDisk(root + "/" + name), stays) << name;
        }
        const auto failures = road.failures();
        for (const char* name : {"b.bin", "c.bin"}) {
            const bool failed = road.failedPaths().count(root + "/" + name);
            EXPECT_EQ(failed, onDisk(root + "/" + name)) << name << " stays exactly when it failed";
            for (const DeletionFailure& f : failures)
                EXPECT_TRUE(f.path != root + "/" + name || f.reason == Reason::notTwin) << name;
        }
        if (c.everyExtraFails) {
            EXPECT_EQ(state.sessionFreed(), freedBefore) << "nothing credited";
            EXPECT_EQ(failures.size(), 2u);
        }
    }
}

// The kept copy's folder swapped for a link to the extra's after the search: the kept path names the
// extra itself now, which is no copy of itself, so the extra stays.
TEST_P(TwinRemovalTest, TheExtraUnderTheKeptCopysNameIsNoCopy) {
    Road road(name("renamed"));
    const std::string root = road.root;
    searched(road, [](const std::string& root) {
        for (const char* folder : {"/keep", "/extra"}) {
            fs::create_directories(root + folder);
            write(root + folder + "/same.bin", kContents);
        }
        setModified(root + "/extra/same.bin", 1'000'000);
    });
    selectExtras(*road.state);
    ASSERT_EQ(road.queued(), std::unordered_set<std::string>{root + "/extra/same.bin"});
    fs::remove_all(root + "/keep");
    fs::create_directory_symlink(root + "/extra", root + "/keep");
    road.remove(road.queued(), permanently());
    EXPECT_TRUE(onDisk(root + "/extra/same.bin"));
    ASSERT_EQ(road.failures().size(), 1u);
    EXPECT_EQ(road.failures()[0].reason, Reason::notTwin);
}

// An extra changed after the search (its permissions) stays, as the failure says, until the twins
// are looked for again: a search that finds its set again gives it the set and itself as read now.
TEST_P(TwinRemovalTest, LookingForTwinsAgainClearsWhatChangedSinceTheLastSearch) {
    Road road(name("again"));
    const std::string root = road.root;
    searched(road);
    selectExtras(*road.state);
    ASSERT_EQ(chmod((root + "/b.bin").c_str(), 0600), 0);
    road.remove(road.queued(), permanently());
    EXPECT_TRUE(onDisk(root + "/b.bin"));
    EXPECT_EQ(road.queued(), std::unordered_set<std::string>{root + "/b.bin"});
    searchAgain(*road.state);
    ASSERT_EQ(road.state->duplicates().groups().size(), 1u);
    road.remove(road.queued(), permanently());
    EXPECT_FALSE(onDisk(root + "/b.bin"));
    EXPECT_TRUE(onDisk(root + "/a.bin"));
}

// f/hl.bin and f/hl-link.bin are two names of one file and g/hl-copy.bin, the newest, a copy of it,
// beside a set of three plain copies. An extra whose file keeps another name frees nothing: the
// extra-copies figure and the selection count what the removal then frees, and the sets after it are
// what a new search finds (hl.bin and hl-copy.bin are still twins), with figures that again say what
// removing their extras frees.
TEST_P(TwinRemovalTest, AnExtraWhoseFileKeepsAnotherNameFreesNothing) {
    Road road(name("linked"));
    const std::string root = road.root;
    searched(road, [](const std::string& root) {
        makeSet(root);
        const std::string other(300 * 1024, 'h');
        fs::create_directories(root + "/f");
        fs::create_directories(root + "/g");
        write(root + "/f/hl.bin", other);
        fs::create_hard_link(root + "/f/hl.bin", root + "/f/hl-link.bin");
        write(root + "/g/hl-copy.bin", other);
        setModified(root + "/f/hl.bin", 1'500'000);
        setModified(root + "/g/hl-copy.bin", 2'500'000);
    });
    AppState& state = *road.state;
    const auto sets = [&] {
        std::set<std::set<std::string>> out;
        for (const DuplicateGroup& g : state.duplicates().groups()) {
            std::set<std::string> paths;
            for (const FileItem& f : g.files)
                paths.insert(f.path);
            out.insert(paths);
        }
        return out;
    };
    using Sets = std::set<std::set<std::string>>;
    ASSERT_EQ(sets(), (Sets{{root + "/a.bin", root + "/b.bin", root + "/c.bin"},
                            {root + "/f/hl-link.bin", root + "/g/hl-copy.bin"}}));
    const int64_t plain = allocated(root + "/b.bin") + allocated(root + "/c.bin");

    // Every extra removed, twice: first b, c and hl-link.bin, which frees nothing; then hl.bin, which
    // frees the file for good, and nothing to the Trash, which holds its other name now.
    for (const int64_t frees : {plain, permanently() ? allocated(root + "/f/hl.bin") : int64_t(0)}) {
        EXPECT_EQ(state.duplicates().reclaimable(), frees);
        selectExtras(state);
        EXPECT_EQ(state.selection().total(), frees);
        const int64_t before = state.sessionFreed();
        road.remove(road.queued(), permanently());
        EXPECT_EQ(state.sessionFreed() - before, frees);
        EXPECT_TRUE(onDisk(root + "/g/hl-copy.bin"));
        const Sets left = sets();
        searchAgain(state);
        EXPECT_EQ(left, sets());
        if (frees == plain) {
            EXPECT_EQ(left, (Sets{{root + "/f/hl.bin", root + "/g/hl-copy.bin"}}));
        }
    }
    EXPECT_FALSE(onDisk(root + "/f/hl.bin"));
}

// Every copy chosen, with the review's warning acknowledged: the set goes whole, as asked.
TEST_P(TwinRemovalTest, EveryCopyChosenGoesWhole) {
    Road road(name("whole"));
    const std::string root = road.root;
    searched(road);
    selectExtras(*road.state);
    road.state->queue().add(
        testing::cleanItem(root + "/a.bin", 0, CleanItem::Kind::file, CleanItem::Source::space, "a.bin"));
    road.remove(road.queued(), permanently());
    for (const char* name : kEvery)
        EXPECT_FALSE(onDisk(root + "/" + name)) << name;
}

}  // namespace
}  // namespace nimbrel
