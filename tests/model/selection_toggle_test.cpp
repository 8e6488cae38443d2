#include <gtest/gtest.h>

#include <functional>

#include "engine/tree_build.h"
#include "model/app_state.h"
#include "util/fmt.h"

namespace nimbrel {
namespace {

using Kind = CleanItem::Kind;
using Source = CleanItem::Source;

CleanItem folderItem(const std::string& id, Source source = Source::space) {
    CleanItem item;
    item.id = id;
    item.name = id.substr(id.find_last_of('/') + 1);
    item.size = 100;
    item.kind = Kind::folder;
    item.symbolPath = id;
    item.source = source;
    return item;
}

std::shared_ptr<DirNode> addFolder(DirNode& parent, const std::string& name, std::int64_t size) {
    auto child = std::make_shared<DirNode>(name, &parent);
    TreeBuild::setSize(*child, size);
    TreeBuild::addChild(parent, child);
    return child;
}

void addFile(DirNode& parent, const std::string& name, std::int64_t size) {
    FileItem file;
    file.path = parent.path() + "/" + name;
    file.name = name;
    file.size = size;
    file.parent = &parent;
    TreeBuild::addFile(parent, file);
}

// /p holds the folders a (sub, files f and g), b, an empty one and a build product, and the files
// x and y.
std::shared_ptr<ScanResult> tree(std::int64_t pSmall, std::int64_t aSmall) {
    auto result = std::make_shared<ScanResult>();
    TreeBuild::setRoot(*result, std::make_shared<DirNode>("/p", nullptr));
    DirNode& p = *result->root();
    TreeBuild::setSmallFiles(p, pSmall);
    auto a = addFolder(p, "a", 50);
    TreeBuild::setSmallFiles(*a, aSmall);
    addFolder(*a, "sub", 4);
    addFile(*a, "f", 10);
    addFile(*a, "g", 11);
    addFolder(p, "b", 5);
    addFolder(p, "empty", 0);
    TreeBuild::markArtifact(*addFolder(p, "node_modules", 7), "Node.js dependencies");
    addFile(p, "x", 20);
    addFile(p, "y", 21);
    return result;
}

struct Picker {
    AppState state{AppStateServices::standard()};

    std::vector<std::string> ids() const {
        std::vector<std::string> result;
        for (const CleanItem& item : state.queue().items())
            result.push_back(item.id);
        return result;
    }
    const CleanItem& item(const std::string& id) const {
        for (const CleanItem& item : state.queue().items()) {
            if (item.id == id) return item;
        }
        throw std::runtime_error(id + " is not queued");
    }
    QString toastText() const { return state.toast() ? state.toast()->message : QString(); }
};

// One click each on a selection of folders, with or without the tree of /p installed: what the
// selection holds after it and what the toast says (empty: none).
TEST(SelectionToggleTest, AClickChangesTheSelectionAsItsPlaceInTheTreeAllows) {
    using Outcome = Selection::Outcome;
    CleanItem junk = folderItem("/p/a");
    junk.kind = Kind::junk;
    // Folder a's small files: kept when it is opened, gone with it when it goes whole.
    const auto check = [&](const char* what, bool withTree, const std::vector<std::string>& queued,
                           const std::function<void(AppState&)>& click, const std::vector<std::string>& after,
                           const QString& toast) {
        SCOPED_TRACE(what);
        Picker s;
        if (withTree) s.state.setResult(tree(0, 5'000'000));
        for (const std::string& id : queued)
            s.state.queue().add(id == junk.id ? junk : folderItem(id));
        click(s.state);
        EXPECT_EQ(s.ids(), after);
        EXPECT_EQ(s.toastText(), toast);
    };
    const auto toggle = [](const CleanItem& item, Outcome outcome) {
        return [=](AppState& state) { EXPECT_EQ(state.toggleSelection(item).outcome, outcome); };
    };
    const auto deselect = [](std::string path) {
        return [=](AppState& state) { state.deselectInside(path); };
    };
    const auto leftOut = [](const char* name) {
        return QString::fromUtf8("Left out “%1” · the rest of “p” stays selected").arg(name);
    };
    const QString keptWhole =
        QString::fromUtf8("“q” is selected as a whole. Deselect it to choose inside it");

    check("a queued item goes", false, {"/one", "/two"}, toggle(folderItem("/one"), Outcome::removed),
          {"/two"}, {});
    check("an item not queued goes last", false, {"/two"}, toggle(folderItem("/one"), Outcome::added),
          {"/two", "/one"}, {});
    check("a whole folder left out", true, {"/p"}, toggle(folderItem("/p/a"), Outcome::leftOut),
          {"/p/b", "/p/node_modules", "/p/x", "/p/y"}, leftOut("a"));
    check("a path the tree does not list ends at the deepest known folder", true, {"/p"},
          deselect("/p/a/tiny.txt"),
          {"/p/b", "/p/node_modules", "/p/x", "/p/y", "/p/a/sub", "/p/a/f", "/p/a/g"},
          leftOut("tiny.txt") +
              QString::fromUtf8(" (%1 of loose small files are kept too)").arg(Fmt::bytes(5'000'000)));
    for (bool withTree : {true, false})
        check("a folder outside the tree stays whole", withTree, {"/q"},
              toggle(folderItem("/q/r"), Outcome::keptWhole), {"/q"}, keptWhole);
    check("nothing without a covering folder", true, {"/other"}, deselect("/p/a"), {"/other"}, {});
    check("junk inside a queued folder is added", true, {"/p"}, toggle(junk, Outcome::added), {"/p", "/p/a"},
          {});
    check("and taken away again", true, {"/p", "/p/a"}, toggle(junk, Outcome::removed), {"/p"}, {});
}

// A double click takes its first click back: exactly, items a folder's add dropped included, unless
// the list changed since or the last toggle was of another entry; then by toggling the entry back.
TEST(SelectionToggleTest, UndoTakesBackTheLastToggle) {
    struct Case {
        const char* what;
        std::vector<std::string> queued;
        std::string toggled;
        std::function<void(AppState&)> between;
        std::string undone;
        std::vector<std::string> after;
    };
    const auto nothing = [](AppState&) {};
    const Case cases[] = {
        {"an add that dropped items",
         {"/p/a", "/keep", "/p/b"},
         "/p",
         nothing,
         "/p",
         {"/p/a", "/keep", "/p/b"}},
        {"a removal", {"/one", "/two"}, "/one", nothing, "/one", {"/two", "/one"}},
        {"the list changed since",
         {"/p/a", "/keep"},
         "/p",
         [](AppState& state) { state.queue().add(folderItem("/other")); },
         "/p",
         {"/keep", "/other"}},
        {"another entry", {"/p/a", "/keep"}, "/p", nothing, "/keep", {"/p"}},
    };
    for (const Case& c : cases) {
        Picker s;
        for (const std::string& id : c.queued)
            s.state.queue().add(folderItem(id));
        s.state.toggleSelection(folderItem(c.toggled));
        c.between(s.state);
        s.state.selection().undo(folderItem(c.undone));
        EXPECT_EQ(s.ids(), c.after) << c.what;
    }
}

TEST(SelectionToggleTest, LeavingOutAFileInsideAQueuedFolder) {
    struct Case {
        std::int64_t pSmall, aSmall;
        std::int64_t looseKept;  // the small files of the folders opened on the way
    };
    const Case cases[] = {{0, 0, 0}, {3'000'000, 0, 3'000'000}, {1'000, 2'000, 3'000}};
    for (const Case& c : cases) {
        const QString toast =
            QString::fromUtf8("Left out “f” · the rest of “p” stays selected") +
            (c.looseKept
                 ? QString::fromUtf8(" (%1 of loose small files are kept too)").arg(Fmt::bytes(c.looseKept))
                 : QString());
        Picker s;
        s.state.setResult(tree(c.pSmall, c.aSmall));
        s.state.queue().add(folderItem("/keep", Source::files));
        s.state.queue().add(folderItem("/p", Source::space));
        CleanItem clicked = folderItem("/p/a/f", Source::files);
        clicked.kind = Kind::file;
        EXPECT_EQ(s.state.toggleSelection(clicked).outcome, Selection::Outcome::leftOut);

        EXPECT_EQ(s.ids(), (std::vector<std::string>{"/keep", "/p/b", "/p/node_modules", "/p/x", "/p/y",
                                                     "/p/a/sub", "/p/a/g"}));
        EXPECT_EQ(s.toastText(), toast);
        // The new items stand for the folder they replace.
        for (const CleanItem& item : s.state.queue().items()) {
            EXPECT_EQ(item.source, item.id == "/keep" ? Source::files : Source::space) << item.id;
        }
        const CleanItem& product = s.item("/p/node_modules");
        EXPECT_EQ(product.kind, Kind::artifact);
        EXPECT_EQ(product.heat, 1.0);
        EXPECT_EQ(s.item("/p/b").kind, Kind::folder);
        EXPECT_EQ(s.item("/p/b").heat, 0.0);
        EXPECT_EQ(s.item("/p/a/g").kind, Kind::file);
        EXPECT_EQ(s.item("/p/a/g").size, 11);
        EXPECT_EQ(s.item("/p/a/g").symbolPath, std::optional<std::string>("/p/a/g"));
    }
}

// The selection's figure counts what entries share once: a junk location and an entry it takes,
// the caches folder and the location that lists its contents (the first of the two counts). What
// a location leaves alone still counts: a name the caches keep, a file of another kind, one in a
// folder below the one it lists.
TEST(SelectionToggleTest, TheTotalCountsWhatEntriesShareOnce) {
    Picker s;
    std::string cache, downloads;
    for (const JunkLocation& location : s.state.cleanup().locations()) {
        if (location.id == "caches") cache = location.paths.front();
        if (location.id == "installers") downloads = location.paths.front();
    }
    ASSERT_FALSE(cache.empty() || downloads.empty());
    const auto sized = [](CleanItem item, Kind kind, std::int64_t size) {
        item.kind = kind;
        item.size = size;
        return item;
    };
    const CleanItem caches = sized(folderItem("junk:caches", Source::deepClean), Kind::junk, 1000);
    const CleanItem installers = sized(folderItem("junk:installers", Source::deepClean), Kind::junk, 300);
    const CleanItem cacheFolder = sized(folderItem(cache), Kind::folder, 900);
    struct Case {
        const char* what;
        std::vector<CleanItem> queued;
        std::int64_t total;
    };
    const Case cases[] = {
        {"inside the caches", {folderItem(cache + "/app"), caches}, 1000},
        {"a name the caches keep", {sized(folderItem(cache + "/com.apple.x"), Kind::file, 10), caches}, 1010},
        {"an installer and a note",
         {installers, sized(folderItem(downloads + "/disk.ISO"), Kind::file, 50),
          sized(folderItem(downloads + "/notes.txt"), Kind::file, 7),
          sized(folderItem(downloads + "/old/x.iso"), Kind::file, 5)},
         312},
        {"the caches folder first", {cacheFolder, caches}, 900},
        {"its location first", {caches, cacheFolder}, 1000},
    };
    for (const Case& c : cases) {
        s.state.queue().setItems(c.queued);
        EXPECT_EQ(s.state.selection().total(), c.total) << c.what;
    }
}

}  // namespace
}  // namespace nimbrel
