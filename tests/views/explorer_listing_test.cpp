#include "views/space/explorer_listing.h"

#include <gtest/gtest.h>

#include "engine/risk_catalog.h"
#include "engine/tree_build.h"
#include "model/clean_queue.h"
#include "space_test_support.h"
#include "test_items.h"

namespace nimbrel {
namespace {

using C = ExplorerTile::Condition;
using spacetest::addFolder;

void file(const std::shared_ptr<DirNode>& parent, const std::string& name, std::int64_t size) {
    FileItem f = testFile(0, parent->path() + "/" + name, size);
    f.category = FileCategory::classify(asciiLower(pathExtension(name)));
    TreeBuild::addFile(*parent, f);
}

// A folder with what makes listing hard: grime by build product and by disk image, a folder named
// like a cache whose verdict waits on its git probe (neither grime nor heavy until then), heavy
// entries, equal sizes across folders and files, an empty folder and an empty file, names in mixed
// case, accented and not valid UTF-8, and a Kelvin sign that folds to an ASCII "k".
std::shared_ptr<DirNode> awkwardFolder() {
    auto root = std::make_shared<DirNode>("/r", nullptr);
    TreeBuild::setSize(*root, 20'000'000'000);
    addFolder(root, "Archive 2019", 6'000'000'000);
    addFolder(root, "Caches", 5'000'000'000);
    TreeBuild::markArtifact(*addFolder(root, "node_modules", 4'000'000'000), "npm");
    addFolder(root, "Ärchiv Übersicht", 3'500'000'000);
    addFolder(root, "empty", 0);
    addFolder(root, "photos", 700);
    addFolder(root, "Tied", 500);
    file(root, "big movie.MOV", 3'200'000'000);
    file(root, "disk.dmg", 3'100'000'000);
    file(root, "tied.txt", 500);
    file(root, "Report ARCHIVE.pdf", 900);
    file(root, "stra\303\237e.txt", 40);
    file(root, "\342\204\252elvin notes", 30);
    file(root, "bad\377name.bin", 20);
    file(root, "file10", 10);
    file(root, "file2", 10);
    file(root, "zero", 0);  // an empty file is listed, an empty folder is not
    return root;
}

const std::vector<ExplorerEntry>& awkwardSmallFiles() {
    static const std::vector<ExplorerEntry> small = {ExplorerEntry::smallFile("/r/zz small.bin", 600),
                                                     ExplorerEntry::smallFile("/r/\xc3\x84pfel.txt", 30),
                                                     ExplorerEntry::smallFile("/r/huge.bin", 9'000'000'000)};
    return small;
}

// The names shown, in order, each with its condition when it is not clean ("Caches:grime").
std::vector<std::string> shown(const ExplorerListing& listing) {
    std::vector<std::string> out;
    for (ExplorerListing::Row row : listing.shown()) {
        const ExplorerTile& t = listing.tile(row);
        EXPECT_EQ(t.id(), listing.id(row));
        EXPECT_EQ(t.condition, listing.condition(row));
        EXPECT_EQ(t.entry->size, listing.size(row));
        std::string name(listing.name(row));
        if (t.condition == C::stained) name += ":grime";
        if (t.condition == C::bloated) name += ":heavy";
        out.push_back(name);
    }
    return out;
}

void fillAwkwardQueue(CleanQueue& queue) {
    // The last one inside a shown folder, which is not selected itself.
    queue.add({testItem("/r/Caches", 0), testItem("/r/disk.dmg", 0), testItem("/r/Tied/inner", 0)});
}

TEST(ExplorerListing, SearchFilterAndSortPickAndOrderTheEntries) {
    const auto root = awkwardFolder();
    // The build product's git probe is made (on a worker, in the window): it is no repository.
    RiskCatalog::isGitRepository("/r/node_modules");
    CleanQueue queue;
    fillAwkwardQueue(queue);
    using F = ExplorerFilter;
    using S = ExplorerSort;
    struct Case {
        const char* search;
        F filter;
        S sort;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // Largest first, folders before files of the same size; small files join by size and are
        // never heavy.
        {"",
         F::all,
         S::size,
         {"huge.bin", "Archive 2019:heavy", "Caches", "node_modules:grime", "Ärchiv Übersicht:heavy",
          "big movie.MOV:heavy", "disk.dmg:grime", "Report ARCHIVE.pdf", "photos", "zz small.bin", "Tied",
          "tied.txt", "straße.txt", "\342\204\252elvin notes", "Äpfel.txt", "bad\377name.bin", "file10",
          "file2", "zero"}},
        // Case-insensitive, accents second, digits by value.
        {"",
         F::all,
         S::name,
         {"Äpfel.txt", "Ärchiv Übersicht:heavy", "Archive 2019:heavy", "bad\377name.bin",
          "big movie.MOV:heavy", "Caches", "disk.dmg:grime", "file2", "file10", "huge.bin",
          "\342\204\252elvin notes", "node_modules:grime", "photos", "Report ARCHIVE.pdf", "straße.txt",
          "Tied", "tied.txt", "zero", "zz small.bin"}},
        // Folders first, then files by their kind's title, larger first within a kind.
        {"",
         F::all,
         S::kind,
         {"Archive 2019:heavy", "Caches", "node_modules:grime", "Ärchiv Übersicht:heavy", "photos", "Tied",
          "disk.dmg:grime", "Report ARCHIVE.pdf", "tied.txt", "straße.txt", "Äpfel.txt", "huge.bin",
          "zz small.bin", "\342\204\252elvin notes", "bad\377name.bin", "file10", "file2", "zero",
          "big movie.MOV:heavy"}},
        {"arc", F::all, S::size, {"Archive 2019:heavy", "Report ARCHIVE.pdf"}},
        {"ä", F::all, S::size, {"Ärchiv Übersicht:heavy", "Äpfel.txt"}},
        {"K", F::all, S::size, {"disk.dmg:grime", "\342\204\252elvin notes"}},
        {"SS", F::all, S::size, {}},
        {"ß", F::all, S::size, {"straße.txt"}},
        {"\uFFFD", F::all, S::size, {"bad\377name.bin"}},
        {"tied ", F::all, S::size, {}},  // the search is used as typed
        {"",
         F::folders,
         S::size,
         {"Archive 2019:heavy", "Caches", "node_modules:grime", "Ärchiv Übersicht:heavy", "photos", "Tied"}},
        {"tied", F::files, S::size, {"tied.txt"}},
        {"", F::stained, S::size, {"node_modules:grime", "disk.dmg:grime"}},
        {"", F::bloated, S::name, {"Ärchiv Übersicht:heavy", "Archive 2019:heavy", "big movie.MOV:heavy"}},
        // Only what is selected itself: not a folder that holds a selected entry.
        {"", F::selected, S::size, {"Caches", "disk.dmg:grime"}},
    };
    for (const Case& c : cases) {
        ExplorerListing listing(root, awkwardSmallFiles());
        listing.show(QString::fromUtf8(c.search), c.filter, c.sort, queue);
        EXPECT_EQ(shown(listing), c.names)
            << rawValue(c.sort) << " " << rawValue(c.filter) << " \"" << c.search << "\"";
    }
}

// Typing narrows what the last search kept, and taking letters back or changing the filter or the
// sort starts over: whatever the way there, the list is what a fresh listing shows.
TEST(ExplorerListing, TypingAndSwitchingShowWhatAFreshListingShows) {
    const auto root = awkwardFolder();
    CleanQueue queue;
    fillAwkwardQueue(queue);
    const std::vector<QString> keystrokes = {"",  "a", "ar", "arc",  "ARCH", "arc",    "",     "k", "K", "ke",
                                             "ß", "ä", "Ä",  "file", "e",    "\uFFFD", "TIED", "",  "x", ""};
    const auto fresh = [&](const QString& search, ExplorerFilter filter, ExplorerSort sort) {
        ExplorerListing listing(root, awkwardSmallFiles());
        listing.show(search, filter, sort, queue);
        return shown(listing);
    };
    for (ExplorerSort sort : allSorts()) {
        for (ExplorerFilter filter : allFilters()) {
            ExplorerListing listing(root, awkwardSmallFiles());
            for (const QString& search : keystrokes) {
                listing.show(search, filter, sort, queue);
                EXPECT_EQ(shown(listing), fresh(search, filter, sort))
                    << rawValue(sort) << " " << rawValue(filter) << " \"" << search.toStdString() << "\"";
            }
        }
    }
    ExplorerListing listing(root, {});
    const struct {
        QString search;
        ExplorerFilter filter;
        ExplorerSort sort;
    } steps[] = {
        {"e", ExplorerFilter::files, ExplorerSort::name},
        {"e", ExplorerFilter::all, ExplorerSort::name},
        {"ti", ExplorerFilter::all, ExplorerSort::kind},
        {"ti", ExplorerFilter::folders, ExplorerSort::kind},
        {"tie", ExplorerFilter::files, ExplorerSort::size},
        {"", ExplorerFilter::stained, ExplorerSort::size},
        {"", ExplorerFilter::bloated, ExplorerSort::name},
        {"", ExplorerFilter::all, ExplorerSort::size},
    };
    for (const auto& s : steps) {
        listing.show(s.search, s.filter, s.sort, queue);
        ExplorerListing once(root, {});
        once.show(s.search, s.filter, s.sort, queue);
        EXPECT_EQ(shown(listing), shown(once))
            << rawValue(s.sort) << " " << rawValue(s.filter) << " \"" << s.search.toStdString() << "\"";
    }
    // The selected filter follows the queue on every call, even with the same search.
    listing.show("", ExplorerFilter::selected, ExplorerSort::size, queue);
    ASSERT_EQ(listing.shown().size(), 2u);
    queue.add(testItem("/r/Tied", 0, CleanItem::Kind::folder));
    listing.show("", ExplorerFilter::selected, ExplorerSort::size, queue);
    ASSERT_EQ(listing.shown().size(), 3u);
    EXPECT_EQ(listing.id(listing.shown()[2]), "/r/Tied");
}

// Heavy: the three largest entries that are not grime, each at least 1,000,000,000 bytes and 15% of
// the folder, as the explorer shows them.
TEST(ExplorerListing, HeavyNeedsAGigabyteAndFifteenPercentAndIsAtMostThree) {
    struct Case {
        const char* what;
        std::int64_t total;
        std::vector<std::pair<const char*, std::int64_t>> entries;  // in size order
        std::vector<C> expected;
    };
    const Case cases[] = {
        {"below 15% of the folder",
         10'000'000'000,
         {{"a", 5'000'000'000}, {"b", 1'400'000'000}, {"c", 1'200'000'000}},
         {C::bloated, C::clean, C::clean}},
        {"at most three",
         8'000'000'000,
         {{"a", 2'000'000'000}, {"b", 2'000'000'000}, {"c", 1'500'000'000}, {"d", 1'300'000'000}},
         {C::bloated, C::bloated, C::bloated, C::clean}},
        {"exactly 15% and one byte less",
         10'000'000'000,
         {{"a", 1'500'000'000}, {"b", 1'499'999'999}},
         {C::bloated, C::clean}},
        {"a gigabyte at 15%", 6'666'666'666, {{"a", 1'000'000'000}}, {C::bloated}},
        {"a gigabyte just under 15%", 6'666'666'667, {{"a", 1'000'000'000}}, {C::clean}},
        {"one byte under a gigabyte", 1'000'000'000, {{"a", 999'999'999}}, {C::clean}},
        {"a gigabyte", 1'000'000'000, {{"a", 1'000'000'000}}, {C::bloated}},
        {"equal sizes keep their order",
         4'000'000'000,
         {{"a", 1'000'000'000}, {"b", 1'000'000'000}, {"c", 1'000'000'000}, {"d", 1'000'000'000}},
         {C::bloated, C::bloated, C::bloated, C::clean}},
        // Grime however large is never heavy and leaves the mark to the next three; so does a folder
        // named like a cache while its git probe is out (the build product's is made below).
        {"grime is never heavy",
         10'000'000'000,
         {{"node_modules", 5'000'000'000},
          {"Caches", 3'000'000'000},
          {"disk.dmg", 2'000'000'000},
          {"a", 1'500'000'000},
          {"b", 1'500'000'000},
          {"c", 1'500'000'000}},
         {C::stained, C::clean, C::stained, C::bloated, C::bloated, C::bloated}},
    };
    RiskCatalog::isGitRepository("/r/node_modules");  // no repository
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = std::make_shared<DirNode>("/r", nullptr);
        TreeBuild::setSize(*root, c.total);
        for (const auto& [name, size] : c.entries) {
            if (std::string_view(name).ends_with(".dmg"))
                file(root, name, size);
            else if (std::string_view(name) == "node_modules")
                TreeBuild::markArtifact(*addFolder(root, name, size), "npm");
            else
                addFolder(root, name, size);
        }
        ExplorerListing listing(root, {});
        const CleanQueue queue;
        listing.show("", ExplorerFilter::all, ExplorerSort::size, queue);
        std::vector<C> conditions;
        for (ExplorerListing::Row row : listing.shown())
            conditions.push_back(listing.tile(row).condition);
        EXPECT_EQ(conditions, c.expected);
    }
}

}  // namespace
}  // namespace nimbrel
