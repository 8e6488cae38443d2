#include "model/selection.h"

#include <algorithm>
#include <utility>

#include "engine/disk_scanner.h"
#include "engine/linked_bytes.h"
#include "engine/path_rules.h"
#include "engine/risk_catalog.h"
#include "engine/safety_guard.h"
#include "engine/scan_result.h"
#include "model/clean_queue.h"
#include "model/cleanup_model.h"

namespace nimbrel {

namespace {

// `path` and each folder above it, nearest first, until `fn` returns true.
template <typename Fn>
bool upFrom(std::string_view path, Fn fn) {
    for (;;) {
        if (fn(path)) return true;
        if (path.size() <= 1) return false;
        const size_t slash = path.rfind('/');
        if (slash == std::string_view::npos) return false;
        path = slash == 0 ? std::string_view("/") : path.substr(0, slash);
    }
}

}  // namespace

Reach::Area Reach::Area::whole(std::string path) {
    Area area;
    area.path = std::move(path);
    return area;
}

Reach::Area Reach::Area::inside(std::string path, std::vector<std::string> skipped,
                                const std::unordered_set<std::string>* extensions) {
    Area area;
    area.path = std::move(path);
    area.insideOnly = true;
    area.skipped = std::move(skipped);
    area.matching = extensions != nullptr;
    if (extensions) area.extensions = *extensions;
    return area;
}

bool Reach::Area::takes(std::string_view p) const {
    if (!insideOnly) return PathRules::isAtOrInside(p, path);
    if (!PathRules::isInside(p, path)) return false;
    return JunkLocation::takesChild(PathRules::nameInside(p, path), skipped,
                                    matching ? &extensions : nullptr);
}

void Reach::finish() {
    // One area per path: everything at a path takes in what only its inside would.
    std::stable_sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) {
        return a.path != b.path ? a.path < b.path : !a.insideOnly && b.insideOnly;
    });
    areas.erase(std::unique(areas.begin(), areas.end(),
                            [](const Area& a, const Area& b) { return a.path == b.path; }),
                areas.end());
}

const Reach::Area* Reach::at(std::string_view path) const {
    const auto it = std::lower_bound(areas.begin(), areas.end(), path,
                                     [](const Area& a, std::string_view p) { return a.path < p; });
    return it != areas.end() && it->path == path ? &*it : nullptr;
}

std::vector<Reach::Area>::const_iterator Reach::firstInside(std::string_view folder) const {
    // Those inside `folder` follow "<folder>/" in path order.
    const std::string slash = folder == "/" ? std::string("/") : std::string(folder) + '/';
    const auto it = std::lower_bound(areas.begin(), areas.end(), slash,
                                     [](const Area& a, const std::string& p) { return a.path < p; });
    return it != areas.end() && PathRules::isInside(it->path, folder) ? it : areas.end();
}

bool Reach::takes(std::string_view path) const {
    if (areas.empty()) return false;
    return upFrom(path, [&](std::string_view above) {
        const Area* area = at(above);
        return area && area->takes(path);
    });
}

bool Reach::takes(const Area& other) const {
    // Whatever takes a path takes everything inside it too.
    if (takes(other.path)) return true;
    if (!other.insideOnly) return false;
    // The inside of one folder, taken here by names at least as many.
    const Area* here = at(other.path);
    if (!here || !here->insideOnly) return false;
    for (const std::string& prefix : here->skipped)
        if (std::find(other.skipped.begin(), other.skipped.end(), prefix) == other.skipped.end())
            return false;
    if (!here->matching) return true;
    if (!other.matching) return false;
    return std::all_of(other.extensions.begin(), other.extensions.end(),
                       [&](const std::string& e) { return here->extensions.count(e) > 0; });
}

bool Reach::holds(const Reach& other) const {
    return !other.areas.empty() &&
           std::all_of(other.areas.begin(), other.areas.end(), [&](const Area& a) { return takes(a); });
}

Overlaps Overlaps::of(const std::vector<Reach>& reaches) {
    Overlaps out;
    // Each entry is held only by entries reaching a folder on the way to its first area.
    std::unordered_multimap<std::string_view, Entry> byPath;
    for (Entry e = 0; e < reaches.size(); ++e)
        for (const Reach::Area& area : reaches[e].areas)
            byPath.emplace(area.path, e);
    std::vector<Entry> tried;
    for (Entry e = 0; e < reaches.size(); ++e) {
        if (reaches[e].areas.empty()) continue;
        tried.clear();
        upFrom(reaches[e].areas.front().path, [&](std::string_view above) {
            const auto [from, to] = byPath.equal_range(above);
            for (auto it = from; it != to; ++it) {
                const Entry h = it->second;
                if (h == e || std::find(tried.begin(), tried.end(), h) != tried.end()) continue;
                tried.push_back(h);
                if (!reaches[h].holds(reaches[e])) continue;
                out.holders_[e].push_back(h);
                out.holding_.insert(h);
            }
            return false;
        });
        if (auto it = out.holders_.find(e); it != out.holders_.end())
            std::sort(it->second.begin(), it->second.end());
    }
    return out;
}

const std::vector<Overlaps::Entry>& Overlaps::holders(Entry e) const {
    static const std::vector<Entry> none;
    const auto it = holders_.find(e);
    return it == holders_.end() ? none : it->second;
}

std::optional<Overlaps::Entry> Overlaps::goingHolder(Entry e, const std::function<bool(Entry)>& goes) const {
    for (Entry h : holders(e))
        if (goes(h)) return h;
    return std::nullopt;
}

int64_t Overlaps::share(Entry e, int64_t size, bool goesItself, bool leftOut,
                        const std::function<bool(Entry)>& goes) const {
    if (goesItself) {
        for (Entry h : holders(e)) {
            if (!goes(h)) continue;
            const std::vector<Entry>& theirs = holders(h);
            // Two that hold each other (the caches folder and its location) count once, as the first.
            if (h < e || std::find(theirs.begin(), theirs.end(), e) == theirs.end()) return 0;
        }
        return size;
    }
    return leftOut && goingHolder(e, goes) ? -size : 0;
}

std::optional<Overlaps::Entry> Overlaps::counter(std::span<const Entry> takers,
                                                 const std::function<bool(Entry)>& goes) const {
    std::optional<Entry> going;
    for (Entry e : takers) {
        if (!goes(e)) continue;
        if (share(e, 1, true, false, goes) == 1) return e;
        if (!going) going = e;
    }
    return going;
}

Selection::Selection(CleanQueue& queue, std::function<const ScanResult*()> tree,
                     std::function<const CleanupModel*()> cleanup, std::function<PathLeads()> leads)
    : queue_(queue), tree_(std::move(tree)), cleanup_(std::move(cleanup)), leads_(std::move(leads)) {}

Reach Selection::reach(const CleanItem& item, const std::vector<JunkLocation>& locations,
                       const std::vector<JunkEntry>* targets,
                       const std::unordered_set<std::string>& contentsOnly, const PathLeads* leads) {
    const auto led = [leads](const std::string& path) { return leads ? leads->lead(path) : path; };
    Reach reach;
    if (item.kind == CleanItem::Kind::junk) {
        if (targets) {
            for (const JunkEntry& target : *targets)
                reach.areas.push_back(Reach::Area::whole(led(target.path)));
        } else {
            for (const JunkLocation& location : locations) {
                if ("junk:" + location.id != item.id) continue;
                for (const std::string& folder : location.paths) {
                    if (location.kind == JunkLocation::Kind::item)
                        reach.areas.push_back(Reach::Area::whole(led(folder)));
                    else if (location.kind == JunkLocation::Kind::matching)
                        reach.areas.push_back(Reach::Area::inside(led(folder), {}, &location.extensions));
                    else
                        reach.areas.push_back(Reach::Area::inside(led(folder), location.skipPrefixes));
                }
                break;
            }
        }
    } else if (!contentsOnly.empty() &&
               contentsOnly.count(PathRules::isNormalAbsolute(item.id) ? item.id
                                                                       : DiskScanner::normalize(item.id))) {
        reach.areas.push_back(Reach::Area::inside(led(item.id), {kSystemCaches}));
    } else {
        reach.areas.push_back(Reach::Area::whole(led(item.id)));
    }
    reach.finish();
    return reach;
}

int64_t Selection::total() const {
    int64_t total = queue_.totalSize();
    const CleanupModel* cleanup = cleanup_ ? cleanup_() : nullptr;
    // Only a selected junk location overlaps other entries (a queued folder never holds a queued
    // entry): it, and the entries in or above what it reaches, are all that need looking at.
    std::vector<JunkLocation> locations;  // as far as they were found on disk
    std::unordered_map<const CleanItem*, const std::vector<JunkEntry>*> listed;
    if (cleanup)
        for (JunkLocation location : cleanup->locations()) {
            const CleanItem* junk = queue_.find("junk:" + location.id);
            if (!junk) continue;
            const auto contents = cleanup->contents().find(location.id);
            listed[junk] = contents == cleanup->contents().end() ? nullptr : &contents->second;
            // A folder it did not find holds nothing: only those it measured.
            if (const auto found = cleanup->folders().find(location.id); found != cleanup->folders().end())
                location.paths = found->second;
            locations.push_back(std::move(location));
        }
    const PathLeads leads = leads_ ? leads_() : PathLeads();
    Reach reached;  // what the selected locations take, by every path that leads there
    std::unordered_set<const CleanItem*> near;
    for (const auto& [junk, targets] : listed) {
        near.insert(junk);
        // An entry may name the place by any path that leads there.
        for (const Reach::Area& area : reach(*junk, locations, targets, {}, &leads).areas)
            for (const std::string& path : leads.spellings(area.path)) {
                queue_.forEachAtOrInside(path, [&](const CleanItem& item) { near.insert(&item); });
                if (std::optional<CleanItem> cover = queue_.covering(path))
                    if (const CleanItem* queued = queue_.find(cover->id)) near.insert(queued);
                Reach::Area spelled = area;
                spelled.path = path;
                reached.areas.push_back(std::move(spelled));
            }
    }
    reached.finish();
    if (!near.empty()) {
        // In the selection's order, which decides which of two entries holding each other counts.
        std::vector<const CleanItem*> entries(near.begin(), near.end());
        std::sort(entries.begin(), entries.end());
        std::vector<Reach> reaches;
        reaches.reserve(entries.size());
        for (const CleanItem* item : entries) {
            const auto targets = listed.find(item);
            reaches.push_back(reach(*item, locations, targets == listed.end() ? nullptr : targets->second,
                                    SafetyGuard::contentsOnly(), &leads));
        }
        const Overlaps overlaps = Overlaps::of(reaches);
        const auto all = [](Overlaps::Entry) { return true; };
        for (Overlaps::Entry e = 0; e < entries.size(); ++e)
            total -= entries[e]->size - overlaps.share(e, entries[e]->size, true, false, all);
    }
    // A file with several names is counted where its first name goes, and frees its bytes only
    // with its last name.
    if (const ScanResult* tree = tree_ ? tree_() : nullptr; tree && !tree->links().empty()) {
        std::vector<std::string_view> taken;
        taken.reserve(queue_.items().size() + reached.areas.size());
        for (const CleanItem& item : queue_.items())
            if (item.kind != CleanItem::Kind::junk) taken.emplace_back(item.id);
        for (const Reach::Area& area : reached.areas)
            taken.emplace_back(area.path);
        total -= LinkedBytes::overcount(
            *tree, taken,
            [&](const std::string& path) { return queue_.includes(path) || reached.takes(path); },
            [&](const std::string& path) { return queue_.contains(path); });
    }
    return total;
}

bool Selection::includes(const CleanQueue& queue, const CleanItem& item) {
    if (item.kind == CleanItem::Kind::junk) return queue.contains(item.id);
    return queue.includes(item.id);
}

std::optional<CleanItem> Selection::heldBy(const CleanQueue& queue, const CleanItem& item) {
    if (item.kind == CleanItem::Kind::junk) return std::nullopt;
    return heldBy(queue, item.id);
}

std::optional<CleanItem> Selection::heldBy(const CleanQueue& queue, const std::string& path) {
    if (queue.contains(path)) return std::nullopt;
    return queue.covering(path);
}

Selection::Toggled Selection::toggle(const CleanItem& item) {
    if (heldBy(queue_, item)) return *leaveOut(item.id);
    Last last{item.id, std::nullopt, 0};
    Toggled toggled;
    if (queue_.contains(item.id)) {
        queue_.remove(item.id);
        toggled.outcome = Outcome::removed;
    } else {
        // Only an add that drops others on its way in needs the whole list kept for the undo; a
        // plain toggle is undone by toggling back, whatever the size of the selection.
        if (item.kind != CleanItem::Kind::junk && queue_.holdsInside(item.id)) last.before = queue_.items();
        queue_.add(item);
    }
    last.after = queue_.generation();
    last_ = std::move(last);
    return toggled;
}

CleanItem Selection::listed(const JunkEntry& entry) {
    CleanItem item;
    item.id = entry.path;
    item.name = PathRules::lastComponent(entry.path);
    item.size = entry.size;
    item.kind = entry.isDirectory ? CleanItem::Kind::folder : CleanItem::Kind::file;
    item.heat = 1.0;
    item.symbolPath = entry.path;
    item.source = CleanItem::Source::deepClean;
    item.identity = entry.identity;
    return item;
}

std::optional<std::string> Selection::listedHolder(const JunkLocation& location,
                                                   const std::string& path) const {
    if (queue_.contains("junk:" + location.id)) return location.title;
    if (std::optional<CleanItem> cover = heldBy(queue_, path)) return cover->name;
    return std::nullopt;
}

Selection::Unlisted Selection::toggleListed(const JunkLocation& location, const JunkEntry& entry,
                                            const std::vector<JunkEntry>& all) {
    Unlisted done;
    const std::string whole = "junk:" + location.id;
    const bool wholeTicked = queue_.contains(whole);
    if (!wholeTicked && !queue_.includes(entry.path)) {
        queue_.add(listed(entry));
        return done;
    }
    // Unticked, the entry stays, whichever area selected it: a folder selected elsewhere that holds
    // it gives way to the rest of what it holds; when the tree cannot say what that is, nothing
    // changes.
    if (heldBy(queue_, entry.path)) {
        done.fromFolder = leaveOut(entry.path);
        if (queue_.includes(entry.path)) return done;
    }
    if (queue_.contains(entry.path)) queue_.remove(entry.path);
    if (!wholeTicked) return done;
    queue_.remove(whole);
    std::vector<CleanItem> rest;
    rest.reserve(all.size());
    for (const JunkEntry& other : all)
        if (other.path != entry.path) rest.push_back(listed(other));
    queue_.add(rest);
    done.fromLocation = true;
    return done;
}

void Selection::add(const std::vector<CleanItem>& items) {
    queue_.add(items);
}

void Selection::addAside(std::vector<CleanItem> items) {
    queue_.addAside(std::move(items));
}

void Selection::remove(const std::string& id) {
    queue_.remove(id);
}

void Selection::clear() {
    queue_.setItems({});
}

void Selection::undo(const CleanItem& item) {
    std::optional<Last> last = std::exchange(last_, std::nullopt);
    if (last && last->before && last->id == item.id && last->after == queue_.generation()) {
        queue_.setItems(std::move(*last->before));
    } else if (queue_.contains(item.id)) {
        queue_.remove(item.id);
    } else {
        queue_.add(item);
    }
}

std::optional<Selection::Toggled> Selection::leaveOut(const std::string& path) {
    std::optional<CleanItem> cover = queue_.covering(path);
    if (!cover) return std::nullopt;
    const ScanResult* tree = tree_();
    std::shared_ptr<DirNode> folder = tree ? tree->node(cover->id) : nullptr;
    if (!folder) return Toggled{Outcome::keptWhole, std::move(cover), 0};

    std::vector<CleanItem> kept;
    std::int64_t loose = folder->smallFilesSize();
    const DirNode* current = folder.get();
    for (;;) {
        std::string prefix = current->path();
        if (!prefix.ends_with('/')) prefix += '/';
        const DirNode* next = nullptr;
        for (const auto& child : current->children()) {
            if (PathRules::isAtOrInside(path, prefix + child->name)) {
                next = child.get();
                break;
            }
        }
        for (const auto& child : current->children())
            if (child.get() != next && child->size() > 0)
                kept.push_back(CleanItem::folder(*child, cover->source));
        for (const FileItem& file : current->files())
            if (file.path != path) kept.push_back(CleanItem::file(file, cover->source));
        if (!next || prefix + next->name == path) break;
        loose += next->smallFilesSize();
        current = next;
    }

    queue_.remove(cover->id);
    queue_.add(kept);
    last_.reset();  // the list it kept is stale now
    return Toggled{Outcome::leftOut, std::move(cover), loose};
}

}  // namespace nimbrel
