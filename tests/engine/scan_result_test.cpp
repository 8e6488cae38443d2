#include "engine/scan_result.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/disk_scanner.h"
#include "engine/linked_bytes.h"
#include "engine/path_rules.h"
#include "engine/scan_prune.h"
#include "engine/tree_build.h"
#include "scan_tree.h"

namespace nimbrel {
namespace {

// A listed file in `parent`, not yet added.
FileItem listed(DirNode& parent, std::int64_t id, const std::string& name, std::int64_t size,
                FileCategory kind) {
    FileItem item;
    item.id = id;
    item.path = parent.path() + "/" + name;
    item.name = name;
    item.size = item.logicalSize = size;
    item.category = kind;
    item.parent = &parent;
    return item;
}

// Adds `item` (which holds `files` files) to its folder, counted up the tree and in its kind.
void add(ScanResult& r, const FileItem& item, std::int64_t files = 1) {
    DirNode& parent = *item.parent;
    TreeBuild::addFile(parent, item);
    TreeBuild::countUpwards(parent, item.size, files);
    TreeBuild::categoryTotals(r)[item.category].size += item.size;
    TreeBuild::categoryTotals(r)[item.category].count += 1;
}

// `files` unlisted files of `size` bytes together in `parent`, counted the same way.
void addUnlisted(ScanResult& r, DirNode& parent, std::int64_t size, std::int64_t files, FileCategory kind) {
    TreeBuild::addSmallFiles(parent, size);
    if (size > 0) TreeBuild::shareSmallFiles(parent, kind, size, files);
    TreeBuild::countUpwards(parent, size, files);
    TreeBuild::categoryTotals(r)[kind].size += size;
    TreeBuild::categoryTotals(r)[kind].count += files;
}

// A hand-built result:
//   /r                       small 100
//   /r/a      (artifact a/c/node_modules below)   small 50
//   /r/a/big.mov  1000 (video)
//   /r/a/c/node_modules       small 400  (3 files)
//   /r/ab     doc.pdf 2000 (document)
class ResultFixture : public testing::Test {
  protected:
    void SetUp() override {
        TreeBuild::setRoot(result, std::make_shared<DirNode>("/r", nullptr));
        root = result.root().get();
        a = TreeBuild::addFolder(*root, "a").get();
        c = TreeBuild::addFolder(*a, "c").get();
        modules = TreeBuild::addFolder(*c, "node_modules").get();
        ab = TreeBuild::addFolder(*root, "ab").get();
        add(result, listed(*a, nextID++, "big.mov", 1000, FileCategory::video));
        add(result, listed(*ab, nextID++, "doc.pdf", 2000, FileCategory::document));
        addUnlisted(result, *root, 100, 1, FileCategory::other);
        addUnlisted(result, *a, 50, 1, FileCategory::code);
        addUnlisted(result, *modules, 400, 3, FileCategory::code);
        TreeBuild::artifacts(result) = {{"/r/a/c/node_modules", "Node.js dependencies", 400, 3}};
        TreeBuild::listTree(result);
    }

    ScanResult result;
    DirNode *root, *a, *c, *modules, *ab;
    std::int64_t nextID = 1;
};

TEST_F(ResultFixture, FindsFoldersByPathOnly) {
    const std::pair<const char*, DirNode*> cases[] = {
        {"/r", root},
        {"/r/", root},
        {"/r/a", a},
        {"/r/a/c/node_modules", modules},
        {"/r//a/", a},
        {"/r/ab", ab},
        {"/r/a/big.mov", nullptr},
        {"/rx", nullptr},
        {"/r/b", nullptr},
        {"/", nullptr},
        {"/r/a/c/x", nullptr},
    };
    for (const auto& [path, node] : cases)
        EXPECT_EQ(result.node(path).get(), node) << path;
}

TEST(ScanResult, PathsUnderTheFileSystemRoot) {
    ScanResult result;
    TreeBuild::setRoot(result, std::make_shared<DirNode>("/", nullptr));
    auto users = TreeBuild::addFolder(*result.root(), "Users");
    auto x = TreeBuild::addFolder(*users, "x");
    EXPECT_EQ(users->path(), "/Users");
    EXPECT_EQ(x->path(), "/Users/x");
    EXPECT_EQ(result.node("/Users/x"), x);
    EXPECT_EQ(result.node("/"), result.root());
}

TEST_F(ResultFixture, RemovingAListedFileLowersItsFoldersAndCategory) {
    result.remove({"/r/a/big.mov"});
    EXPECT_EQ(a->size(), 450);
    EXPECT_EQ(a->fileCount(), 4);
    EXPECT_EQ(root->size(), 2550);
    EXPECT_EQ(root->fileCount(), 6);
    EXPECT_EQ(a->smallFilesSize(), 50);
    EXPECT_TRUE(a->files().empty());
    ASSERT_EQ(result.files().size(), 1u);
    EXPECT_EQ(result.files()[0].name, "doc.pdf");
    EXPECT_EQ(result.categoryTotals().at(FileCategory::video), (CategoryTotal{0, 0}));
    test::expectConsistent(*root);
}

// A folder goes with its subtree and the build products at or below it, never one beside it.
TEST_F(ResultFixture, RemovingAFolderTakesItsWholeSubtree) {
    TreeBuild::artifacts(result).push_back({"/r/ab", "x", 1, 1});
    TreeBuild::artifacts(result).push_back({"/r/a", "y", 1, 1});
    std::shared_ptr<DirNode> held = result.node("/r/a");
    result.remove({"/r/a"});
    EXPECT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->size(), 2100);
    EXPECT_EQ(root->fileCount(), 2);
    EXPECT_EQ(held->parent(), nullptr);  // whoever holds it can tell it left the tree
    EXPECT_EQ(result.files().size(), 1u);
    EXPECT_EQ(result.categoryTotals().at(FileCategory::video), (CategoryTotal{0, 0}));
    EXPECT_EQ(result.categoryTotals().at(FileCategory::document), (CategoryTotal{2000, 1}));  // listed, stays
    // The unlisted rest (450 bytes in 4 files of code) leaves its own kind, and only that.
    EXPECT_EQ(result.categoryTotals().at(FileCategory::code), (CategoryTotal{0, 0}));
    EXPECT_EQ(result.categoryTotals().at(FileCategory::other), (CategoryTotal{100, 1}));
    EXPECT_EQ(test::kindsTogether(result), (CategoryTotal{root->size(), root->fileCount()}));
    ASSERT_EQ(result.artifacts().size(), 1u);
    EXPECT_EQ(result.artifacts()[0].path, "/r/ab");
    test::expectConsistent(*root);
}

TEST_F(ResultFixture, TheRootStaysAndTotalsNeverGoNegative) {
    const std::string before = std::to_string(root->size()) + " " + std::to_string(root->fileCount());
    // Neither a folder of the tree nor a listed file (the root itself, a loose file): nothing.
    result.remove({"/r"});
    result.remove({"/r/a/notes.SWIFT"});
    EXPECT_EQ(result.root().get(), root);
    EXPECT_EQ(root->children().size(), 2u);
    EXPECT_EQ(std::to_string(root->size()) + " " + std::to_string(root->fileCount()), before);

    result.remove({"/r/a/c"});
    result.remove({"/r/a/c"});
    for (const auto& [category, total] : result.categoryTotals()) {
        EXPECT_GE(total.size, 0) << category.rawValue();
        EXPECT_GE(total.count, 0) << category.rawValue();
    }
    test::expectConsistent(*root);
}

// Sorting reorders every folder's files; whoever held a folder's files before keeps them as they were.
TEST(DirNode, SortingIsStableAndReachesEveryLevel) {
    auto root = std::make_shared<DirNode>("/r", nullptr);
    DirNode* parent = root.get();
    std::shared_ptr<DirNode> deepest;
    for (int level = 0; level < 3; ++level) {
        for (int i = 0; i < 4; ++i) {
            TreeBuild::count(*TreeBuild::addFolder(*parent, "d" + std::to_string(i)), i % 2 ? 10 : 20, 0);
            FileItem f;
            f.id = i;
            f.size = i % 2 ? 5 : 7;
            TreeBuild::addFile(*parent, f);
        }
        parent = parent->children().back().get();
    }
    const FileBlock held = root->files().share();
    TreeBuild::sortRecursively(*root);
    FileItem added;
    added.id = 9;
    TreeBuild::addFile(*root, added);
    std::vector<std::int64_t> heldIDs;
    for (const FileItem& f : held)
        heldIDs.push_back(f.id);
    EXPECT_EQ(heldIDs, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(root->files().size(), 5u);
    for (DirNode* n = root.get(); n && !n->children().empty(); n = n->children()[1].get()) {
        std::vector<std::string> names;
        for (const auto& child : n->children())
            names.push_back(child->name);
        EXPECT_EQ(names, (std::vector<std::string>{"d0", "d2", "d1", "d3"}));
        std::vector<std::int64_t> ids;
        for (const FileItem& f : n->files())
            ids.push_back(f.id);
        EXPECT_EQ(ids, n == root.get() ? (std::vector<std::int64_t>{0, 2, 1, 3, 9})
                                       : (std::vector<std::int64_t>{0, 2, 1, 3}));
    }
    // An append with room to spare in files another holds goes into files of the folder's own.
    const FileBlock heldWithRoom = root->files().share();
    ASSERT_LT(heldWithRoom.size(), heldWithRoom.capacity());
    added.id = 10;
    TreeBuild::addFile(*root, added);
    EXPECT_EQ(heldWithRoom.size(), 5u);
    EXPECT_EQ(root->files().size(), 6u);
    EXPECT_EQ(root->files().back().id, 10);
}

TEST(DirNode, AVeryDeepTreeIsDestroyedWithoutRecursion) {
    auto root = std::make_shared<DirNode>("/r", nullptr);
    DirNode* parent = root.get();
    for (int i = 0; i < 200000; ++i) {
        parent = TreeBuild::addFolder(*parent, "d").get();
    }
    root.reset();  // would overflow the stack if each folder destroyed its children recursively
}

// A random tree built the same way twice, so one copy can be pruned by the result and the other
// by the rules written plainly (one linear pass per path).
struct RandomTree {
    ScanResult result;
    std::vector<std::string> folders;

    explicit RandomTree(unsigned seed) {
        std::srand(seed);
        TreeBuild::setRoot(result, std::make_shared<DirNode>("/r", nullptr));
        std::vector<DirNode*> nodes{result.root().get()};
        std::int64_t id = 1;
        for (int i = 0; i < 60; ++i) {
            DirNode* parent = nodes[size_t(std::rand()) % nodes.size()];
            auto child = TreeBuild::addFolder(*parent, "d" + std::to_string(i));
            nodes.push_back(child.get());
            folders.push_back(child->path());
        }
        const FileCategory categories[] = {FileCategory::video, FileCategory::code, FileCategory::other};
        for (DirNode* node : nodes) {
            for (int f = std::rand() % 4; f > 0; --f, ++id)
                add(result, listed(*node, id, "f" + std::to_string(id), 100 + std::rand() % 900,
                                   categories[std::rand() % 3]));
            const std::int64_t small = std::rand() % 3 * 40;
            addUnlisted(result, *node, small, small > 0 ? 2 : 0, FileCategory::other);
        }
        TreeBuild::listTree(result);
    }

    // Paths that do not lie inside one another: folders, listed files and unlisted small files.
    std::unordered_set<std::string> disjointPick() const {
        std::vector<std::string> candidates = folders;
        for (const FileItem& f : result.files())
            candidates.push_back(f.path);
        for (const std::string& folder : folders)
            candidates.push_back(folder + "/loose.txt");
        std::unordered_set<std::string> picked;
        for (int tries = 0; tries < 15; ++tries) {
            const std::string& p = candidates[size_t(std::rand()) % candidates.size()];
            bool overlaps = false;
            for (const std::string& q : picked)
                overlaps = overlaps || p == q || p.starts_with(q + "/") || q.starts_with(p + "/");
            if (!overlaps) picked.insert(p);
        }
        return picked;
    }
};

void plainRemove(ScanResult& r, const std::unordered_set<std::string>& paths) {
    auto lower = [](std::int64_t& v, std::int64_t by) { v = std::max<std::int64_t>(0, v - by); };
    // Lowers `from` and every folder above it, none below zero.
    auto lowerUpwards = [](DirNode* from, std::int64_t size, std::int64_t files) {
        for (DirNode* n = from; n; n = TreeBuild::parentOf(*n))
            TreeBuild::count(*n, -std::min(n->size(), size), -std::min(n->fileCount(), files));
    };
    auto lowerCategory = [&](FileCategory c, std::int64_t size, std::int64_t count = 1) {
        auto& totals = TreeBuild::categoryTotals(r);
        if (auto it = totals.find(c); it != totals.end()) {
            lower(it->second.size, size);
            lower(it->second.count, count);
        }
    };
    // Copies: the folders' lists change under the flat one's references.
    const std::vector<FileItem> flat(r.files().begin(), r.files().end());
    std::unordered_set<std::int64_t> removed;
    std::unordered_set<std::string> handled;
    for (const FileItem& item : flat) {
        if (!paths.count(item.path)) continue;
        removed.insert(item.id);
        handled.insert(item.path);
        std::vector<FileItem> kept(item.parent->files().begin(), item.parent->files().end());
        std::erase_if(kept, [&](const FileItem& f) { return f.id == item.id; });
        TreeBuild::setFiles(*item.parent, std::move(kept));
        lowerUpwards(item.parent, item.size, 1);
        lowerCategory(item.category, item.size);
    }
    for (const std::string& path : paths) {
        if (handled.count(path)) continue;
        if (auto folder = r.node(path); folder && folder->parent()) {
            DirNode* parent = TreeBuild::parentOf(*folder);
            TreeBuild::takeOut(*folder);
            lowerUpwards(parent, folder->size(), folder->fileCount());
            std::int64_t tracked = 0, trackedFiles = 0;
            for (const FileItem& item : flat) {
                if (!item.path.starts_with(path + "/") || removed.count(item.id)) continue;
                removed.insert(item.id);
                tracked += item.size;
                trackedFiles += 1;
                lowerCategory(item.category, item.size);
            }
            // These trees hold their unlisted files in "other" only.
            lowerCategory(FileCategory::other, std::max<std::int64_t>(0, folder->size() - tracked),
                          std::max<std::int64_t>(0, folder->fileCount() - trackedFiles));
        }
    }
    // What stays keeps its order, which is the order a fresh listing gives.
    TreeBuild::listTree(r);
}

// Every folder's figures and lists, in tree order, as text.
std::string describe(const ScanResult& r) {
    std::string out;
    std::vector<const DirNode*> stack{r.root().get()};
    while (!stack.empty()) {
        const DirNode* n = stack.back();
        stack.pop_back();
        out += n->path() + " " + std::to_string(n->size()) + " " + std::to_string(n->fileCount()) + " " +
               std::to_string(n->smallFilesSize()) + " [";
        for (const FileItem& f : n->files())
            out += std::to_string(f.id) + ",";
        out += "]\n";
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    for (const FileItem& f : r.files())
        out += std::to_string(f.id) + " ";
    for (const auto& [category, total] : r.categoryTotals())
        out += std::string("\n") + category.rawValue() + " " + std::to_string(total.size) + " " +
               std::to_string(total.count);
    return out;
}

TEST(ScanResultPruning, AgreesWithThePlainRulesOnRandomTrees) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        RandomTree pruned(seed), plain(seed);
        const std::unordered_set<std::string> paths = pruned.disjointPick();
        pruned.result.remove(paths);
        plainRemove(plain.result, paths);
        ASSERT_EQ(test::listedFromTheTree(pruned.result), "") << "seed " << seed;
        ASSERT_EQ(describe(pruned.result), describe(plain.result)) << "seed " << seed;
        // A second removal works from the references the first one moved.
        const std::unordered_set<std::string> more = pruned.disjointPick();
        pruned.result.remove(more);
        plainRemove(plain.result, more);
        ASSERT_EQ(test::listedFromTheTree(pruned.result), "") << "seed " << seed;
        ASSERT_EQ(describe(pruned.result), describe(plain.result)) << "seed " << seed;
    }
}

// The two-step prune (worked out on a worker, applied on the owner's thread) applies once and hands
// back exactly the folders it took out of the tree, each detached.
TEST(ScanResultPruning, APlannedPruneAppliesOnceAndHandsBackWhatItDetached) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        RandomTree planned(seed);
        std::unordered_set<std::string> paths = planned.disjointPick();
        if (seed % 10 == 0) paths.insert("/r");  // only the measured-size rule applies to the root
        std::vector<std::shared_ptr<DirNode>> gone;
        {
            ScanPrune prune = ScanPrune::plan(planned.result, paths);
            ScanPrune again = ScanPrune::plan(planned.result, paths);
            gone = planned.result.prune(std::move(prune)).detached;
            EXPECT_TRUE(planned.result.prune(std::move(again)).detached.empty())
                << "a plan made before a change does nothing after it";
        }
        EXPECT_EQ(test::listedFromTheTree(planned.result), "") << "seed " << seed;
        for (const auto& folder : gone) {
            EXPECT_EQ(folder->parent(), nullptr);
            EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
                return p.ends_with("/" + folder->name);
            })) << folder->name;
        }
    }
}

// A plan made for another result changes nothing.
TEST(ScanResultPruning, APlanTouchesOnlyTheResultItWasMadeFor) {
    RandomTree a(3), b(3);
    const std::string before = describe(b.result);
    ScanPrune prune = ScanPrune::plan(a.result, a.disjointPick());
    EXPECT_TRUE(b.result.prune(std::move(prune)).detached.empty());
    EXPECT_EQ(describe(b.result), before);
}

TEST(ScanResultPruning, AHundredThousandFilesAndFoldersInOneFolder) {
    ScanResult result;
    TreeBuild::setRoot(result, std::make_shared<DirNode>("/r", nullptr));
    auto big = TreeBuild::addFolder(*result.root(), "big");
    std::unordered_set<std::string> paths;
    for (int i = 0; i < 100000; ++i) {
        FileItem f;
        f.id = i + 1;
        f.name = "f" + std::to_string(i);
        f.path = "/r/big/" + f.name;
        f.size = 2000;
        f.parent = big.get();
        TreeBuild::addFile(*big, f);
        auto sub = TreeBuild::addFolder(*big, "d" + std::to_string(i));
        TreeBuild::count(*sub, 3000, 2);
        TreeBuild::addSmallFiles(*sub, 3000);
        TreeBuild::shareSmallFiles(*sub, FileCategory::other, 3000, 2);
        paths.insert(f.path);
        paths.insert("/r/big/" + sub->name);
    }
    TreeBuild::count(*big, 100000 * 5000 + 7, 100000 * 3 + 1);
    TreeBuild::count(*result.root(), 100000 * 5000 + 7, 100000 * 3 + 1);
    TreeBuild::addSmallFiles(*big, 7);
    TreeBuild::shareSmallFiles(*big, FileCategory::other, 7, 1);
    TreeBuild::categoryTotals(result)[FileCategory::other] = {100000 * 5000 + 7, 100000 * 3 + 1};
    TreeBuild::listTree(result);
    // One of each stays.
    paths.erase("/r/big/f5");
    paths.erase("/r/big/d9");

    result.remove(paths);
    EXPECT_EQ(big->size(), 5007);
    EXPECT_EQ(big->fileCount(), 4);
    EXPECT_EQ(result.root()->size(), 5007);
    ASSERT_EQ(big->files().size(), 1u);
    EXPECT_EQ(big->files()[0].path, "/r/big/f5");
    ASSERT_EQ(big->children().size(), 1u);
    EXPECT_EQ(big->children()[0]->name, "d9");
    ASSERT_EQ(result.files().size(), 1u);
    EXPECT_EQ(result.categoryTotals().at(FileCategory::other).size, 5007);
}

TEST_F(ResultFixture, APackageTakesTheFilesItHeldFromTheCounts) {
    FileItem package = listed(*ab, nextID++, "Tool.app", 5000, FileCategory::application);
    package.isPackage = true;
    package.fileCount = 40;
    add(result, package, 40);
    TreeBuild::listTree(result);

    result.remove({"/r/ab/Tool.app"});
    EXPECT_EQ(ab->fileCount(), 1);
    EXPECT_EQ(root->fileCount(), 7);
    EXPECT_EQ(result.categoryTotals().at(FileCategory::application), (CategoryTotal{0, 0}));
    test::expectConsistent(*root);
}

// With many files of several names, a figure looks only at those with a name at or inside what goes,
// found in an index of the names in path order. It must count what looking at every file counts,
// whatever sorts around a taken path ("a-b" and "a.c" fall between "a" and "a/").
TEST(LinkedBytes, TheIndexFindsWhatEveryFileGives) {
    ScanResult result;
    TreeBuild::setRoot(result, std::make_shared<DirNode>("/r", nullptr));
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"/r/a/", "/r/a-b/"}, {"/r/a.c/x/", "/r/z/"}, {"/r/a-b/", "/r/z/"}, {"/r/z/", "/r/a/"}};
    for (std::uint64_t i = 0; i < LinkedBytes::kIndexedFrom + 200; ++i) {
        const auto& [first, second] = pairs[i % pairs.size()];
        TreeBuild::links(result)[{1, i}] = {first + std::to_string(i), second + std::to_string(i)};
        TreeBuild::linkedFiles(result)[{1, i}] = {4096, i % 7 == 0 ? 1u : 0u};
    }
    TreeBuild::links(result)[{1, 9999}] = {"/r/a", "/r/a-b/x"};
    TreeBuild::linkedFiles(result)[{1, 9999}] = {8192, 0};
    const std::vector<std::vector<std::string>> selections = {
        {"/r/a"}, {"/r/a-b"}, {"/r/a.c"}, {"/r/a", "/r/z"}, {"/r/a/7", "/r/a-b/7"}, {"/r/z/3", "/r/a.c/x/1"},
        {"/"}};
    for (const std::vector<std::string>& selection : selections) {
        const std::unordered_set<std::string> roots(selection.begin(), selection.end());
        const std::vector<std::string_view> taken(selection.begin(), selection.end());
        const auto goes = [&](const std::string& path) { return PathRules::isAtOrInsideAny(path, roots); };
        const auto alone = [&](const std::string& path) { return roots.count(path) > 0; };
        const std::int64_t every = LinkedBytes::overcount(result, goes, alone);
        EXPECT_EQ(LinkedBytes::overcount(result, taken, goes, alone), every) << selection.front();
        EXPECT_GT(every, 0) << selection.front();
    }
}

}  // namespace
}  // namespace nimbrel
