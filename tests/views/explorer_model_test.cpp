#include "views/space/explorer_model.h"

#include <gtest/gtest.h>

#include "engine/tree_build.h"
#include "support/collect.h"
#include "test_items.h"
#include "views/space/click.h"

namespace nimbrel {
namespace {

using C = ExplorerTile::Condition;
using L = Risk::Level;

ExplorerEntry entry(std::string id, std::int64_t size, L level = L::normal) {
    ExplorerEntry e;
    e.name = id.substr(id.rfind('/') + 1);
    e.id = std::move(id);
    e.size = size;
    e.risk.level = level;
    return e;
}

auto conditions(const std::vector<ExplorerTile>& tiles) {
    return collect(tiles, [](const ExplorerTile& t) { return t.condition; });
}

TEST(ExplorerModel, GrimeRules) {
    auto named = [](const std::string& name, L level) { return entry("/f/" + name, 10, level); };
    auto artifact = entry("/f/target", 10);
    artifact.artifactKind = "Cargo";
    auto image = [](L level) {
        ExplorerEntry e = entry("/f/disk.dmg", 10, level);
        e.category = FileCategory::diskImage;
        return e;
    };
    auto measuringSafe = entry("/f/m", 5'000'000'000, L::safe);
    measuringSafe.measuring = true;
    // Grime unless its probe, still out, finds a repository: not grime yet.
    auto unprobed = named("cache", L::normal);
    unprobed.awaitsProbe = true;
    struct Case {
        ExplorerEntry e;
        bool grime;
    };
    const std::vector<Case> cases = {
        {named("Caches", L::normal), true},
        {named("Caches", L::caution), false},
        {named("cachesX", L::normal), false},
        {named(".NPM", L::normal), true},
        {named("stuff", L::safe), true},
        {named("logs", L::danger), false},
        {artifact, true},
        {image(L::caution), true},
        {image(L::normal), true},
        {image(L::danger), false},
        {measuringSafe, true},
        {unprobed, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExplorerModel::grime(c.e) == ExplorerModel::Grime::yes, c.grime)
            << c.e.name << " " << static_cast<int>(c.e.risk.level);
}

TEST(ExplorerModel, GrimeIsNeverHeavyAndDangerCanBe) {
    auto vm = entry("/f/vm.dmg", 6'000'000'000, L::danger);
    vm.category = FileCategory::diskImage;
    auto measuring = entry("/f/m", 6'000'000'000);
    measuring.measuring = true;
    auto unprobed = entry("/f/Caches", 7'000'000'000);  // grime or a repository: neither yet
    unprobed.awaitsProbe = true;
    const auto tiles = ExplorerModel::mark({entry("/f/safe", 50'000'000'000, L::safe), unprobed, vm,
                                            entry("/f/locked", 5'000'000'000, L::locked), measuring},
                                           30'000'000'000);
    EXPECT_EQ(conditions(tiles), (std::vector<C>{C::stained, C::clean, C::bloated, C::bloated, C::clean}));
    const auto tiles2 = ExplorerModel::mark({entry("/f/locked", 5'000'000'000, L::locked)}, 10'000'000'000);
    EXPECT_EQ(tiles2[0].condition, C::bloated);
}

// A tile's seed picks its stain and its grains: the same for the same path, and within 0..996.
TEST(ExplorerModel, SeedsAreStableAndInRange) {
    for (const std::string id : {"/a", "/b/c", "", "/very/long/path/with/many/parts.txt"}) {
        const int s = ExplorerModel::seed(id);
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 996);
        EXPECT_EQ(s, ExplorerModel::seed(id));
    }
}

TEST(ExplorerModel, EntryEqualityLooksAtIdSizeAndMeasuringOnly) {
    ExplorerEntry a = entry("/a", 5);
    ExplorerEntry b = a;
    b.risk.level = L::danger;
    b.name = "other";
    EXPECT_EQ(a, b);
    b.size = 6;
    EXPECT_NE(a, b);
    b = a;
    b.measuring = true;
    EXPECT_NE(a, b);
}

TEST(ExplorerModel, CleanItems) {
    auto root = std::make_shared<DirNode>("/home/u", nullptr);
    auto build = std::make_shared<DirNode>("target", root.get());
    TreeBuild::setSize(*build, 30);
    TreeBuild::markArtifact(*build, "Cargo");
    auto docs = std::make_shared<DirNode>("Documents", root.get());
    TreeBuild::setSize(*docs, 20);
    TreeBuild::addChild(*root, build);
    TreeBuild::addChild(*root, docs);

    const CleanItem a = ExplorerEntry::fromNode(build).cleanItem();
    EXPECT_EQ(a.id, "/home/u/target");
    EXPECT_EQ(a.kind, CleanItem::Kind::artifact);
    EXPECT_EQ(a.heat, 1.0);
    const CleanItem f = ExplorerEntry::fromNode(docs).cleanItem();
    EXPECT_EQ(f.kind, CleanItem::Kind::folder);
    EXPECT_EQ(f.heat, 0.0);
    EXPECT_EQ(f.name, "Documents");
    EXPECT_EQ(f.symbolPath, "/home/u/Documents");
    EXPECT_EQ(f.source, CleanItem::Source::space);

    FileItem file;
    file.path = "/home/u/a.txt";
    file.name = "a.txt";
    file.size = 3;
    EXPECT_EQ(ExplorerEntry::fromFile(file).cleanItem().kind, CleanItem::Kind::file);

    DiscoveredEntry found{"/home/u/node_modules", "node_modules", 9, true, "npm", true};
    const CleanItem d = ExplorerEntry::fromDiscovered(found).cleanItem();
    EXPECT_EQ(d.kind, CleanItem::Kind::artifact);
    EXPECT_EQ(d.heat, 1.0);
    DiscoveredEntry plainFile{"/home/u/x.iso", "x.iso", 9, false, "odd", false};
    const CleanItem pf = ExplorerEntry::fromDiscovered(plainFile).cleanItem();
    EXPECT_EQ(pf.kind, CleanItem::Kind::file);
    EXPECT_EQ(pf.heat, 1.0);  // the kind label makes it hot, directory or not
}

TEST(ExplorerModel, DiscoveredCategoryFollowsTheExtensionRule) {
    struct Case {
        const char* name;
        FileCategory category;
    };
    for (const Case& c : {Case{".bashrc", FileCategory::other}, Case{"a.", FileCategory::other},
                          Case{"x.tar.gz", FileCategory::archive}, Case{"MOVIE.MOV", FileCategory::video}}) {
        DiscoveredEntry d{std::string("/r/") + c.name, c.name, 1, false, std::nullopt, false};
        EXPECT_EQ(ExplorerEntry::fromDiscovered(d).category, c.category) << c.name;
    }
    DiscoveredEntry folder{"/r/d.mov", "d.mov", 1, true, std::nullopt, false};
    EXPECT_FALSE(ExplorerEntry::fromDiscovered(folder).category.has_value());
}

TEST(ExplorerModel, DiscoveringListsFillWithPlaceholders) {
    struct Case {
        int found;
        int placeholders;
    };
    for (const Case& c : {Case{0, 24}, Case{3, 21}, Case{19, 5}, Case{20, 4}, Case{25, 4}}) {
        DiscoveredListBuilder builder;
        for (int i = 0; i < c.found; ++i)
            builder.append(
                {"/r/e" + std::to_string(i), "e" + std::to_string(i), 10, true, std::nullopt, false});
        const auto tiles = ExplorerModel::discoveringTiles(builder.snapshot(), 100);
        ASSERT_EQ(static_cast<int>(tiles.size()), c.found + c.placeholders) << c.found;
        for (int k = 0; k < c.placeholders; ++k) {
            const ExplorerTile& t = tiles[c.found + k];
            EXPECT_TRUE(t.isPlaceholder());
            EXPECT_EQ(t.condition, C::clean);
        }
    }

    // While the scan runs, an entry still being measured is never heavy, however large it is so far.
    DiscoveredListBuilder builder;
    builder.append({"/r/growing", "growing", 6'000'000'000, true, std::nullopt, true});
    builder.append({"/r/done", "done", 2'000'000'000, true, std::nullopt, false});
    builder.append({"/r/small", "small", 1'400'000'000, true, std::nullopt, false});
    const auto tiles = ExplorerModel::discoveringTiles(builder.snapshot(), 10'000'000'000);
    EXPECT_EQ(conditions({tiles.begin(), tiles.begin() + 3}),
              (std::vector<C>{C::clean, C::bloated, C::clean}));
}

TEST(ExplorerModel, HeaviestAndSteamIntensity) {
    // The weight bars divide by the heaviest entry: never by zero.
    EXPECT_EQ(ExplorerModel::heaviest({}), 1);
    EXPECT_EQ(ExplorerModel::heaviest(ExplorerModel::mark({entry("/a", 0)}, 1)), 1);
    EXPECT_EQ(ExplorerModel::heaviest(ExplorerModel::mark({entry("/a", 5), entry("/b", 9)}, 1)), 9);
    // The steam grows with what is selected, from its idle puff, and stops growing at 100 GB.
    EXPECT_DOUBLE_EQ(ExplorerModel::steamIntensity(-5), ExplorerModel::steamIntensity(0));
    EXPECT_LT(ExplorerModel::steamIntensity(1'000'000'000), ExplorerModel::steamIntensity(10'000'000'000));
    EXPECT_DOUBLE_EQ(ExplorerModel::steamIntensity(100'000'000'000),
                     ExplorerModel::steamIntensity(900'000'000'000));
}

// The empty state says what is true of the folder, and offers "Show Everything" only where it
// would show more: a folder whose folders hold only empty files is empty under every filter, and
// a search or filter that hides nothing is no reason for the button.
TEST(ExplorerModel, EmptyStatesSayWhatIsTrue) {
    DirNode emptied("/e", nullptr);  // 250,000 empty files in folders that take no space
    TreeBuild::setFileCount(emptied, 250'000);
    TreeBuild::addChild(emptied, std::make_shared<DirNode>("a", &emptied));
    DirNode folders("/f", nullptr);
    TreeBuild::addChild(folders, std::make_shared<DirNode>("a", &folders));
    DirNode bare("/b", nullptr);
    DirNode small("/s", nullptr);  // only files below the listed size
    TreeBuild::setSize(small, 4096);
    TreeBuild::setSmallFiles(small, 4096);
    TreeBuild::setFileCount(small, 3);
    DirNode full("/x", nullptr);
    TreeBuild::setSize(full, 1'000'000);
    TreeBuild::setFileCount(full, 2);
    struct Case {
        const DirNode* node;
        const char* search;
        ExplorerFilter filter;
        std::size_t listed;  // entries the folder lists under no search or filter
        const char* title;
        const char* message;
        bool button;
    } cases[] = {
        {&emptied, "", ExplorerFilter::all, 0, "Everything here is empty",
         "Its 250,000 files hold no data, so nothing here takes space.", false},
        {&emptied, "", ExplorerFilter::files, 0, "Everything here is empty",
         "Its 250,000 files hold no data, so nothing here takes space.", false},
        {&emptied, "zz", ExplorerFilter::all, 0, "Nothing matches", "Nothing here is named like “zz”.",
         false},
        {&folders, "", ExplorerFilter::folders, 0, "Everything here is empty",
         "Only empty folders, so nothing here takes space.", false},
        {&bare, "", ExplorerFilter::all, 0, "This folder is empty", "It holds no files and no folders.",
         false},
        {&small, "", ExplorerFilter::all, 0, "Only small files",
         "Files too small to list one by one are gathered below.", false},
        // The small files' row shows under every filter but Folders, and whatever the search.
        {&small, "", ExplorerFilter::bloated, 0, "Nothing matches", "No heavy in this folder.", false},
        {&small, "zz", ExplorerFilter::all, 0, "Nothing matches", "Nothing here is named like “zz”.", false},
        {&small, "", ExplorerFilter::folders, 0, "Nothing matches", "No folders in this folder.", true},
        {&small, "zz", ExplorerFilter::all, 3, "Nothing matches", "Nothing here is named like “zz”.", true},
        {&full, "", ExplorerFilter::stained, 2, "Nothing matches", "No grime in this folder.", true},
    };
    for (const Case& c : cases) {
        const auto text = ExplorerModel::emptyText(QString::fromUtf8(c.search), c.filter, c.node, c.listed);
        EXPECT_EQ(text.title, QString::fromUtf8(c.title)) << c.node->name << " " << c.search;
        EXPECT_EQ(text.message, QString::fromUtf8(c.message)) << c.node->name << " " << c.search;
        EXPECT_EQ(text.showEverything, c.button) << c.node->name << " " << c.search;
    }
}

TEST(ExplorerModel, RawValuesAndClicks) {
    for (ExplorerFilter f : allFilters())
        EXPECT_EQ(filterFromRaw(QString::fromLatin1(rawValue(f))), f);
    EXPECT_FALSE(filterFromRaw("grime").has_value());
    EXPECT_FALSE(sortFromRaw("Size").has_value());
    EXPECT_EQ(layoutFromRaw("list"), ExplorerLayout::list);
    EXPECT_FALSE(layoutFromRaw("grid").has_value());

    EXPECT_FALSE(Click::isRepeat(ClickInfo::none()));
    EXPECT_FALSE(Click::isRepeat(ClickInfo::left(1)));
    EXPECT_TRUE(Click::isRepeat(ClickInfo::left(2)));
    EXPECT_FALSE(Click::isRepeat(ClickInfo{false, 2, {}}));  // a key press

    ClickCounter counter;
    const auto t0 = std::chrono::steady_clock::time_point{};
    EXPECT_EQ(counter.press({10, 10}, t0, 400, 10), 1);
    EXPECT_EQ(counter.press({12, 10}, t0 + std::chrono::milliseconds(200), 400, 10), 2);
    EXPECT_EQ(counter.press({12, 10}, t0 + std::chrono::milliseconds(900), 400, 10), 1);
    EXPECT_EQ(counter.press({80, 10}, t0 + std::chrono::milliseconds(1000), 400, 10), 1);
}

}  // namespace
}  // namespace nimbrel
