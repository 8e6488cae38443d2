#include "engine/demo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/risk_catalog.h"
#include "engine/safety_guard.h"
#include "scan_tree.h"

namespace nimbrel {
namespace {

TEST(Demo, FlagIsTheExactArgumentAnywhere) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"nimbrel", "-demo"}, true},
        {{"nimbrel", "-scan", "/tmp", "-demo", "-section", "files"}, true},
        {{"-demo"}, true},
        {{"nimbrel"}, false},
        {{"nimbrel", "--demo"}, false},
        {{"nimbrel", "-demo=1"}, false},
        {{"nimbrel", "-Demo"}, false},
        {{"nimbrel", " -demo"}, false},
    };
    for (const auto& [args, on] : cases)
        EXPECT_EQ(Demo::hasDemoFlag(args), on) << testing::PrintToString(args);
    // The test runner itself is not started in demo mode.
    EXPECT_FALSE(Demo::isOn());
}

// The sample is a Mac home and is judged as one on any host: its main folders are locked as in a
// real run, its installers and caches judged by the Mac rules, and its reasons, tags and details
// in the Mac's words ("macOS's own cache", ".dmg · .pkg · .iso"), never the host's.
TEST(Demo, TheSampleIsJudgedAndNamedAsTheMacHomeItIs) {
    const std::string h = Demo::home;
    struct Case {
        std::string path;
        bool isDirectory;
        Risk::Level level;
    } cases[] = {
        {h, true, Risk::Level::locked},
        {h + "/Pictures", true, Risk::Level::locked},
        {h + "/Downloads", true, Risk::Level::locked},
        {h + "/Music", true, Risk::Level::locked},
        {h + "/Library", true, Risk::Level::locked},
        {h + "/Library/Caches/com.spotify.client", true, Risk::Level::safe},
        {h + "/Library/Caches/com.apple.Safari", true, Risk::Level::caution},
        {h + "/Library/Containers/com.example.app", true, Risk::Level::danger},
        {h + "/Downloads/Figma.dmg", false, Risk::Level::caution},
        {h + "/Pictures/Photos Library.photoslibrary", true, Risk::Level::danger},
        {h + "/Movies/Iceland Trip 4K.mov", false, Risk::Level::normal},
    };
    const HostLayout mac = HostLayout::macOS(h);
    Demo::setOnForTesting(true);
    for (const Case& c : cases) {
        const Risk risk = RiskCatalog::assess(c.path, c.isDirectory, false, 1000);
        EXPECT_EQ(risk.level, c.level) << c.path;
        EXPECT_EQ(risk.why, RiskCatalog::assess(c.path, c.isDirectory, false, 1000, mac).why) << c.path;
        EXPECT_EQ(SafetyGuard::isProtected(c.path), c.level == Risk::Level::locked) << c.path;
    }
    EXPECT_EQ(SafetyGuard::reason(h + "/Pictures"), SafetyGuard::reason(h + "/Pictures", mac));
    const auto legend = [](const std::vector<RiskSummaryRow>& rows) {
        std::vector<std::vector<std::string>> items;
        for (const RiskSummaryRow& row : rows)
            items.push_back(row.items);
        return items;
    };
    EXPECT_EQ(legend(RiskCatalog::summary()), legend(RiskCatalog::summary(mac)));
    const std::vector<JunkLocation> locations = Demo::junkLocations();
    Demo::setOnForTesting(false);
    EXPECT_EQ(locations, JunkLocation::all(mac));
    EXPECT_THAT(locations.front().detail,
                testing::EndsWith("Apple's own caches (com.apple.*) are left alone."));
    EXPECT_EQ(locations.at(7).blurb(), ".dmg \u00B7 .pkg \u00B7 .iso");
    EXPECT_FALSE(SafetyGuard::isProtected(h + "/Pictures", HostLayout::linux("/home/u")));
}

TEST(Demo, IdsContinueFromTheGivenFirstID) {
    for (int64_t first : {1, 26}) {
        auto result = Demo::scanResult(first);
        std::vector<int64_t> ids;
        for (const auto& f : result->files())
            ids.push_back(f.id);
        std::sort(ids.begin(), ids.end());
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), first);
        EXPECT_EQ(ids.back(), first + int64_t(ids.size()) - 1);
        EXPECT_EQ(result->lastID(), ids.back() + 1);
    }
}

// The sample reads as a scan would have left it: every folder's size is what it holds, its kinds add
// up to the whole, folders and files largest first, and every build product and cache entry is the
// folder of the tree it names, so taking one takes it from both.
TEST(Demo, TheSampleAddsUpAsAScanWould) {
    auto result = Demo::scanResult(1);
    const DirNode& root = *result->root();
    test::expectConsistent(root);
    EXPECT_EQ(result->totalFiles(), root.fileCount());
    EXPECT_EQ(test::kindsTogether(*result), (CategoryTotal{root.size(), root.fileCount()}));
    int64_t folders = 0;
    forEachFolder(root, [&](const DirNode& n) {
        ++folders;
        for (const auto& f : n.files())
            EXPECT_EQ(f.path, n.path() + "/" + f.name);
        EXPECT_TRUE(std::is_sorted(n.children().begin(), n.children().end(),
                                   [](const auto& a, const auto& b) { return a->size() > b->size(); }));
    });
    EXPECT_EQ(result->totalDirs(), folders);
    const auto& files = result->files();
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
                               [](const auto& a, const auto& b) { return a.size > b.size; }));

    EXPECT_TRUE(std::is_sorted(result->artifacts().begin(), result->artifacts().end(),
                               [](const auto& a, const auto& b) { return a.size > b.size; }));
    for (const DevArtifact& product : result->artifacts()) {
        const auto node = result->node(product.path);
        ASSERT_TRUE(node) << product.path;
        EXPECT_EQ(std::optional<std::string>(node->artifactKind()), product.kind) << product.path;
        EXPECT_EQ(node->size(), product.size) << product.path;
    }
    int64_t listed = 0;
    for (const auto& e : Demo::cacheContents()) {
        const auto node = result->node(e.path);
        ASSERT_TRUE(node) << e.path;
        EXPECT_EQ(node->path(), std::string(Demo::home) + "/Library/Caches/" + node->name);
        EXPECT_EQ(node->size(), e.size) << e.path;
        listed += e.size;
    }
    EXPECT_EQ(listed, Demo::measurements().at("caches").size);
}

}  // namespace
}  // namespace nimbrel
