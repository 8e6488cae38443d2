#include "engine/tree_remeasure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "engine/disk_scanner.h"
#include "scan_tree.h"
#include "support/fresh_scan.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

ScanOptions listingFrom(std::int64_t bytes) {
    ScanOptions options = test::withoutVolumes();
    options.minTrackedSize = bytes;
    return options;
}

std::shared_ptr<ScanResult> scan(const std::string& root, const ScanOptions& options) {
    CancelToken token;
    return DiskScanner::scan(root, options, 1, token, nullptr);
}

// Brings `result` to the disk where `touched` says, as the app does after a change.
void remeasure(ScanResult& result, const Touched& touched) {
    auto measured = TreeRemeasure::measure(result, touched);
    ASSERT_TRUE(measured);
    result.refresh(std::move(*measured));
}

void everyday(const test::ScanTree& t) {
    t.file("docs/a.txt", 5000);
    t.file("docs/b.txt", 9000);
    t.file("docs/big.mov", 40'000);
    t.file("docs/song.mp3", 3000);
    t.file("docs/sub/one.txt", 9000);
    t.file("docs/sub/deeper/two.pdf", 30'000);
    t.file("docs/sub/deeper/three.png", 2000);
    t.file("other/x.zip", 100);
    t.file("other/y.jpg", 70'000);
    t.file("Thing.app/Contents/bin", 20'000);
    t.file("Thing.app/Contents/lib", 4000);
    t.file("project/Cargo.toml", 100);
    t.file("project/src/main.rs", 3000);
    t.file("project/target/debug/app", 50'000);
    t.file("project/target/node_modules/x/index.js", 100);
    t.file("py/.venv/pyvenv.cfg", 10);
    t.file("py/.venv/lib/site.py", 8000);
    t.file(".hidden/notes.txt", 6000);
    t.hardLink("docs/a.txt", "other/a-again.txt");
    t.hardLink("docs/big.mov", "Thing.app/Contents/big.mov");
}

Touched paths(std::initializer_list<std::string> list) {
    Touched touched;
    touched.paths.assign(list.begin(), list.end());
    return touched;
}

// A change of the everyday tree: what it takes from the disk, what it says it touched (what it took
// when none is given), and anything else it does.
struct Change {
    const char* name;
    std::vector<const char*> removed;
    std::vector<const char*> touched = {};
    std::function<void(const test::ScanTree&, Touched&)> more = nullptr;
    std::int64_t listingFrom = 16'384;
    bool skipHidden = false;
};

TEST(TreeRemeasure, EachChangeEndsEqualToAFreshScan) {
    const Change changes[] = {
        {"a folder gone whole", {"docs/sub"}},
        {"a folder gone in part", {"docs/b.txt", "docs/big.mov", "docs/sub/deeper"}, {"docs"}},
        {"listed and unlisted files of one folder", {"other/y.jpg", "other/x.zip"}},
        {"what the change was asked but did not take", {}, {"docs", "docs/song.mp3", "nowhere/x"}},
        {"part of a package", {"Thing.app/Contents/lib"}},
        {"the name a file is counted under, while its other name stays", {"docs/a.txt"}},
        {"the other name of a file, while the counted one stays", {"other/a-again.txt"}},
        {"a name inside a package whose file is counted elsewhere too", {"docs/big.mov"}},
        {"moved into a folder of the tree (a Trash)",
         {},
         {"docs/sub", "docs/a.txt"},
         [](const test::ScanTree& t, Touched& touched) {
             fs::create_directories(t.path("bin/files"));
             fs::rename(t.path("docs/sub"), t.path("bin/files/sub"));
             fs::rename(t.path("docs/a.txt"), t.path("bin/files/a.txt"));
             touched.folders = {t.path("bin/files")};
         }},
        {"the marker beside a build product", {"project/Cargo.toml"}},
        {"the marker inside a build product", {"py/.venv/pyvenv.cfg"}},
        {"files that arrived in a folder read again",
         {"other/x.zip"},
         {},
         [](const test::ScanTree& t, Touched&) {
             t.file("other/new.mkv", 80'000);
             t.file("other/newer/inside.txt", 300);
         }},
        {"a hidden folder the scan skipped", {".hidden"}, {".hidden/notes.txt"}, nullptr, 16'384, true},
        {"the whole scanned folder's content",
         {},
         {},
         [](const test::ScanTree& t, Touched& touched) {
             for (const auto& entry : fs::directory_iterator(t.root()))
                 fs::remove_all(entry.path());
             touched.paths = {t.root()};
         }},
        {"every file listed", {"docs/b.txt"}, {}, nullptr, 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        test::ScanTree tree;
        everyday(tree);
        ScanOptions options = listingFrom(c.listingFrom);
        options.skipHidden = c.skipHidden;
        auto result = scan(tree.root(), options);
        ASSERT_TRUE(result);
        Touched touched;
        for (const char* path : c.removed)
            fs::remove_all(tree.path(path));
        for (const char* path : c.touched.empty() ? c.removed : c.touched)
            touched.paths.push_back(tree.path(path));
        if (c.more) c.more(tree, touched);
        remeasure(*result, touched);
        EXPECT_EQ(test::freshScanDifference(*result), "");
        EXPECT_EQ(test::listedFromTheTree(*result), "");
        // Measuring again with nothing changed changes nothing.
        const auto before = scan(tree.root(), options);
        remeasure(*result, touched);
        EXPECT_EQ(test::figureDifference(*result, *before), "");
    }
}

// What the tree counted at each touched path before and counts now; a listed file found again
// unchanged keeps its id, and a folder found again is the same object.
TEST(TreeRemeasure, WeightsIdsAndFoldersFoundAgain) {
    test::ScanTree tree;
    everyday(tree);
    auto result = scan(tree.root(), listingFrom(16'384));
    const std::shared_ptr<DirNode> sub = result->node(tree.path("docs/sub"));
    const std::int64_t docsBefore = result->node(tree.path("docs"))->size();
    std::int64_t yID = 0;
    for (const FileItem& f : result->files())
        if (f.name == "y.jpg") yID = f.id;
    const std::int64_t gone =
        test::allocated(tree.path("docs/b.txt")) + test::allocated(tree.path("docs/sub/one.txt"));
    fs::remove(tree.path("docs/b.txt"));
    fs::remove(tree.path("docs/sub/one.txt"));

    auto measured = TreeRemeasure::measure(*result, paths({tree.path("docs"), tree.path("other/y.jpg")}),
                                           {tree.path("docs"), tree.path("other/y.jpg")});
    ASSERT_TRUE(measured);
    const TreeRemeasure::Weight docs = measured->weights().at(tree.path("docs"));
    EXPECT_EQ(docs.before, docsBefore);
    EXPECT_EQ(docs.before - docs.after, gone);
    EXPECT_EQ(docs.filesBefore - docs.filesAfter, 2);
    EXPECT_EQ(measured->weights().at(tree.path("other/y.jpg")).after,
              measured->weights().at(tree.path("other/y.jpg")).before);
    result->refresh(std::move(*measured));
    EXPECT_EQ(result->node(tree.path("docs/sub")), sub);
    EXPECT_EQ(sub->parent(), result->node(tree.path("docs")).get());
    EXPECT_TRUE(std::any_of(result->files().begin(), result->files().end(),
                            [&](const FileItem& f) { return f.id == yID && f.name == "y.jpg"; }));
    EXPECT_EQ(test::freshScanDifference(*result), "");
}

// A folder renamed away outside Nimbrel and another made under its name, beside a removal in the
// folder that holds it: the measure takes the new folder for what it is, whether it differs from
// the old one by its inode (on the same device) or by its device alone (the roots of two memory
// file systems have one inode number). The tree then equals a fresh scan, and the old folder has
// left it, so a view that shows it lets it go.
TEST(TreeRemeasure, AFolderReplacedUnderItsNameIsMeasuredAsTheNewOne) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a memory file system needs root";
    struct Case {
        const char* name;
        bool otherDevice;
        bool whole;  // its folder walked whole, else read for its own entries
        bool package;
    };
    const Case cases[] = {
        {"another inode, its folder read for its own entries", false, false, false},
        {"another inode, its folder walked whole", false, true, false},
        {"another device, its folder read for its own entries", true, false, false},
        {"another device, its folder walked whole", true, true, false},
        {"a package on another device, its folder read for its own entries", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScanTree tree;
        const std::string folder = std::string("R/D/") + (c.package ? "S.app" : "S");
        tree.file("R/D/gone.txt", 5000);
        tree.file("R/D/stays.txt", 5000);
        tree.folder(folder);
        tree.folder("away");
        std::optional<test::ScopedMount> old, replacement;
        if (c.otherDevice) {
            old.emplace(test::ScopedMount::tmpfs(tree.path(folder)));
            if (!old->ok()) GTEST_SKIP() << "no memory file system here: " << old->error();
        }
        tree.file(folder + "/old.txt", 30'000);  // a listed package
        struct stat before {};
        ::lstat(tree.path(folder).c_str(), &before);
        ScanOptions options = listingFrom(16'384);
        options.treatPackagesAsFiles = c.package;
        auto result = scan(tree.path("R"), options);
        ASSERT_TRUE(result);
        const std::shared_ptr<DirNode> was = result->node(tree.path(folder));

        if (c.otherDevice) {
            ASSERT_TRUE(old->moveTo(tree.path("away")));
            replacement.emplace(test::ScopedMount::tmpfs(tree.path(folder)));
            ASSERT_TRUE(replacement->ok());
        } else {
            fs::rename(tree.path(folder), tree.path("away/S"));
            fs::create_directory(tree.path(folder));
        }
        tree.file(folder + "/new.txt", 20'000);
        tree.file(folder + "/more/x", 3000);
        struct stat after {};
        ::lstat(tree.path(folder).c_str(), &after);
        ASSERT_NE(std::pair(before.st_dev, before.st_ino), std::pair(after.st_dev, after.st_ino));
        if (c.otherDevice && after.st_ino != before.st_ino)
            GTEST_SKIP() << "this system numbers a memory file system's folders across mounts";
        fs::remove(tree.path("R/D/gone.txt"));
        remeasure(*result, paths({tree.path(c.whole ? "R/D" : "R/D/gone.txt")}));

        EXPECT_EQ(test::freshScanDifference(*result), "");
        if (!c.package) {
            EXPECT_EQ(was->parent(), nullptr);
            EXPECT_NE(result->node(tree.path(folder)), was);
        }
    }
}

// A measure made for a result that changed since (or for another one) changes nothing.
TEST(TreeRemeasure, AppliesOnlyToTheResultAsItWasMeasured) {
    test::ScanTree tree;
    everyday(tree);
    auto result = scan(tree.root(), listingFrom(16'384));
    auto other = scan(tree.root(), listingFrom(16'384));
    fs::remove_all(tree.path("docs"));
    auto first = TreeRemeasure::measure(*result, paths({tree.path("docs")}));
    auto second = TreeRemeasure::measure(*result, paths({tree.path("docs")}));
    auto forOther = TreeRemeasure::measure(*result, paths({tree.path("docs")}));
    ASSERT_TRUE(first && second && forOther);
    EXPECT_TRUE(other->refresh(std::move(*forOther)).detached.empty());
    EXPECT_TRUE(other->node(tree.path("docs")));
    EXPECT_EQ(result->refresh(std::move(*first)).detached.size(), 1u);
    EXPECT_TRUE(result->refresh(std::move(*second)).detached.empty());
    EXPECT_EQ(test::freshScanDifference(*result), "");
}

// What cannot be read counts once in every folder above it, before and after a change and when the
// change is measured again, as in a fresh scan, and the measure tells whether it read the touched
// place whole after the change. Run as an unprivileged user who owns the tree and locks folders of
// it: some before the scan, one inside a package, one after the scan.
TEST(TreeRemeasure, UnreadablePlacesFollowTheDisk) {
    struct Case {
        const char* name;
        const char* lockedAfter;  // a folder locked after the scan
        const char* removed;      // then taken by its owner
        const char* touched;      // what the change touched, weighed
        bool readAfter;
    };
    const Case cases[] = {
        {"a locked folder goes", nullptr, "docs/locked", "docs/locked", true},
        {"a folder locked after the scan stays", "docs/sub", nullptr, "docs/sub", false},
        {"a build product goes but for a folder locked inside it", "project/target/node_modules",
         "project/target/debug", "project/target", false},
        {"a file stays in a folder locked after the scan", "other", nullptr, "other/y.jpg", false},
        {"a folder stays in a folder locked after the scan", "docs/sub", nullptr, "docs/sub/deeper", false},
        {"a file goes beside a locked folder", nullptr, "docs/clip.mov", "docs/clip.mov", true},
        {"a file goes beside a package locked in part", nullptr, "top.bin", "top.bin", true},
    };
    const auto lock = [](const test::ScanTree& t, const char* folder) { chmod(t.path(folder).c_str(), 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScanTree tree;
        everyday(tree);
        tree.file("docs/clip.mov", 50'000);
        tree.file("top.bin", 20'000);
        tree.folder("docs/locked");
        tree.file("docs/locked-too/x", 10);
        tree.file("Thing.app/Contents/locked/x", 10);
        test::giveToNobody(tree.root());
        for (const char* folder : {"docs/locked", "docs/locked-too", "Thing.app/Contents/locked"})
            lock(tree, folder);
        const int code = test::runUnprivileged([&] {
            auto result = scan(tree.root(), listingFrom(16'384));
            if (!result || result->root()->unreadable() != 3 ||
                result->node(tree.path("docs"))->unreadable() != 2)
                return 1;
            if (c.lockedAfter) lock(tree, c.lockedAfter);
            if (c.removed) {
                chmod(tree.path(c.removed).c_str(), 0700);  // its owner may take a locked folder too
                std::error_code failed;
                fs::remove_all(tree.path(c.removed), failed);
                if (failed) return 2;
            }
            const std::string touched = tree.path(c.touched);
            auto measured = TreeRemeasure::measure(*result, paths({touched}), {touched});
            if (!measured) return 3;
            const auto weight = measured->weights().find(touched);
            if (weight == measured->weights().end() || weight->second.readAfter != c.readAfter) return 4;
            result->refresh(std::move(*measured));
            if (!test::freshScanDifference(*result).empty()) return 5;
            auto again = TreeRemeasure::measure(*result, paths({touched}));
            if (!again) return 6;
            result->refresh(std::move(*again));
            return test::freshScanDifference(*result).empty() ? 0 : 7;
        });
        ASSERT_NE(code, 120) << "cannot switch to an unprivileged user";
        EXPECT_EQ(code, 0);
    }
}

// A generated tree changed at random, step after step: removals whole and in part, moves into a
// folder of the tree, files that arrive, names of linked files, fresh scans in between. After each
// step the tree equals a fresh scan.
class RandomDisk {
  public:
    explicit RandomDisk(unsigned seed) : random_(seed) {
        const char* kinds[] = {".txt", ".mov", ".mp3", ".jpg", ".zip", ".rs", ".pdf", "", ".dmg", ".json"};
        for (int i = 0; i < 18; ++i) {
            std::string folder = pick(folders_) + "/d" + std::to_string(i);
            if (i % 7 == 3) folder = pick(folders_) + "/node_modules";
            if (i % 9 == 5) folder = pick(folders_) + "/Pack" + std::to_string(i) + ".app";
            fs::create_directories(tree_.path(folder.substr(1)));
            folders_.push_back(folder);
        }
        for (int i = 0; i < 70; ++i) {
            const std::string file = pick(folders_) + "/f" + std::to_string(i) + kinds[i % 10];
            tree_.file(file.substr(1), size());
            files_.push_back(file);
        }
        for (int i = 0; i < 6; ++i) {
            const std::string name = pick(folders_) + "/link" + std::to_string(i) + ".txt";
            tree_.hardLink(pick(files_).substr(1), name.substr(1));
        }
    }

    const test::ScanTree& tree() const { return tree_; }

    // One random change of the disk, and what it touched.
    Touched step(std::string& what) {
        Touched touched;
        const std::vector<std::string> entries = existing();
        if (entries.empty()) return touched;
        switch (random_() % 5) {
            case 0: {
                what = "gone whole";
                for (int n = 1 + int(random_() % 3); n > 0; --n) {
                    const std::string p = tree_.path(pick(entries).substr(1));
                    fs::remove_all(p);
                    touched.paths.push_back(p);
                }
                break;
            }
            case 1: {
                what = "gone in part";
                const std::string folder = tree_.path(pick(entries).substr(1));
                touched.paths.push_back(folder);
                if (!fs::is_directory(folder)) break;
                std::vector<fs::path> inside;
                for (const auto& entry : fs::recursive_directory_iterator(folder))
                    inside.push_back(entry.path());
                for (const fs::path& entry : inside)
                    if (random_() % 2 == 0 && fs::exists(fs::symlink_status(entry))) fs::remove_all(entry);
                break;
            }
            case 2: {
                what = "moved into a bin";
                const std::string from = tree_.path(pick(entries).substr(1));
                if (from.starts_with(tree_.path("bin"))) break;
                fs::create_directories(tree_.path("bin"));
                const std::string to = tree_.path("bin/m" + std::to_string(moved_++));
                fs::rename(from, to);
                touched.paths.push_back(from);
                touched.folders.push_back(tree_.path("bin"));
                break;
            }
            case 3: {
                what = "files arrived";
                const std::string folder = pick(entries);
                if (!fs::is_directory(tree_.path(folder.substr(1)))) break;
                tree_.file(folder.substr(1) + "/new" + std::to_string(moved_++) + ".mkv", size());
                touched.folders.push_back(tree_.path(folder.substr(1)));
                break;
            }
            default: {
                what = "a linked name";
                for (const std::string& e : entries) {
                    struct stat st {};
                    const std::string p = tree_.path(e.substr(1));
                    if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
                        fs::remove(p);
                        touched.paths.push_back(p);
                        break;
                    }
                }
            }
        }
        return touched;
    }

  private:
    std::int64_t size() { return std::int64_t(random_() % 6) * 7000 + std::int64_t(random_() % 900); }
    const std::string& pick(const std::vector<std::string>& from) { return from[random_() % from.size()]; }
    // Everything below the root, as "/relative" paths, in a stable order.
    std::vector<std::string> existing() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(tree_.root()))
            out.push_back(entry.path().string().substr(tree_.root().size()));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::mt19937 random_;
    test::ScanTree tree_;
    std::vector<std::string> folders_{""};
    std::vector<std::string> files_;
    int moved_ = 0;
};

TEST(TreeRemeasure, RandomChangesEndEqualToAFreshScan) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomDisk disk(seed);
        ScanOptions options = listingFrom(seed % 2 ? 14'000 : 1);
        auto result = scan(disk.tree().root(), options);
        ASSERT_TRUE(result);
        std::mt19937 rescans(seed);
        for (int step = 0; step < 12; ++step) {
            std::string what;
            const Touched touched = disk.step(what);
            if (rescans() % 6 == 0) {
                result = scan(disk.tree().root(), options);
                what += ", then a fresh scan";
            }
            remeasure(*result, touched);
            ASSERT_EQ(test::freshScanDifference(*result), "")
                << "seed " << seed << " step " << step << ": " << what;
            ASSERT_EQ(test::listedFromTheTree(*result), "") << "seed " << seed << " step " << step;
        }
    }
}

}  // namespace
}  // namespace nimbrel
