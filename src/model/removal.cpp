#include "model/removal.h"

#include <QCoreApplication>
#include <algorithm>

#include "engine/disk_scanner.h"
#include "engine/file_category.h"
#include "engine/path_rules.h"
#include "engine/safety_guard.h"
#include "model/selection.h"
#include "util/fmt.h"
#include "util/plural.h"

namespace nimbrel {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("nimbrel::AppState", text);
}

bool isContentsOnly(const CleanItem& item, const RemovalSources& sources) {
    if (sources.contentsOnly.empty()) return false;
    // A well-formed id is already normal; only another spelling needs the work.
    if (PathRules::isNormalAbsolute(item.id)) return sources.contentsOnly.count(item.id) > 0;
    return sources.contentsOnly.count(sources.normalize(item.id)) > 0;
}

// Gives each extra copy of twins its proof. Every copy the request takes counts as leaving, however
// it was chosen (an entry of its own, a folder above it, a junk location's target), so only the
// others can be the one that stays. The extras then go last: a copy the request takes under a path
// no proof can match (a junk folder behind a link) is gone by the time they are judged.
void proveExtras(std::vector<DeletionItem>& items,
                 const std::vector<std::pair<size_t, const TwinCopies*>>& extras) {
    std::unordered_set<std::string> leaving;
    leaving.reserve(items.size());
    for (const DeletionItem& item : items)
        leaving.insert(item.path);
    for (const auto& [at, twins] : extras) {
        auto proof = twins->proofFor(items[at].path, [&](const std::string& copy) {
            return PathRules::isAtOrInsideAny(copy, leaving);
        });
        if (proof) items[at].twin = std::make_shared<const TwinProof>(std::move(*proof));
    }
    std::stable_partition(items.begin(), items.end(), [](const DeletionItem& item) { return !item.twin; });
}

// Turns the chosen entries into request items, leaving on disk what the review left out.
class RequestBuilder {
  public:
    RequestBuilder(const std::vector<CleanItem>& queueItems, const std::unordered_set<std::string>& ids,
                   const RemovalSources& sources)
        : queue_(queueItems), ids_(ids), sources_(sources) {}

    std::optional<ReviewedRemoval> build();

  private:
    // One chosen entry: its paths join the request, `extras` its place there when it is an extra
    // copy of twins.
    void takeEntry(size_t e, std::vector<std::pair<size_t, const TwinCopies*>>& extras);
    bool chosen(size_t e) const { return ids_.count(queue_[e].id) && queue_[e].isWellFormed(); }
    const std::vector<JunkEntry>& targets(size_t e);
    // What every entry reaches, which entries hold which, and what stays because of that.
    void judgeOverlaps();
    // Where a folder on the way to something left out is, by what it is, a folder a chosen entry
    // takes under another name (a bind mount of it), it leads to that one.
    void learnLeadsByIdentity();
    // A path an entry takes: in the request, left out, or opened to leave out what lies in it.
    void take(std::string path, std::optional<int64_t> size, bool clearInside, bool reviewedAsFile,
              std::optional<EntryIdentity> identity, bool asEntry);
    // Puts a path in the request, once.
    void add(std::string path, std::optional<int64_t> size, bool clearInside, bool reviewedAsFile,
             std::optional<EntryIdentity> identity, bool asEntry);
    // A folder that holds what stays is never opened when the guard keeps it: it is refused here.
    bool keptByGuard(const std::string& path);
    // Some of what stays lies inside the place `led`.
    bool holdsStaying(const std::string& led) const;
    // `folder` (leading to `led`) gives way to what stays inside it: the rest of what it holds goes
    // instead, from the folder that was reviewed. The error when it cannot be opened as such, or
    // when something that stays can no longer be found in it as it was reviewed: then nothing of it
    // may go.
    std::optional<RemovalError> giveWay(const std::string& folder, const std::string& led, bool clearInside,
                                        const std::optional<EntryIdentity>& identity);
    // Finds in `listing` of the folder at `led` everything left out in it (marked in `kept`); the
    // error naming the first that is no longer there as it was reviewed.
    std::optional<RemovalError> findStaying(const std::string& folder, const std::string& led,
                                            const RemovalFileOps::Listing& listing,
                                            std::vector<bool>& kept) const;
    // What is taken from inside `folder` goes only while it is this folder: the one `seen` describes,
    // or unseen, the one it leads to now.
    void pin(const std::string& folder, const std::optional<EntryIdentity>& seen);
    // `path` stays whole for `error`; reported once.
    void stays(const std::string& path, const RemovalError& error);

    // What the request held before a folder was opened, to take back all it gained if it stays whole.
    struct Mark {
        size_t items, refused, failures, pinned, expanded;
    };
    Mark mark() const;
    void takeBack(const Mark& mark);

    const std::vector<CleanItem>& queue_;
    const std::unordered_set<std::string>& ids_;
    const RemovalSources& sources_;
    ReviewedRemoval removal_;
    std::unordered_set<std::string> seen_;
    std::vector<std::string> expanded_;
    std::unordered_map<size_t, std::vector<JunkEntry>> targets_;
    Overlaps overlaps_;
    PathLeads leads_;  // where paths lead: through linked folders, and through second mounts
    // Where what the review left out lies (led paths), and what each entry of it is when known: it
    // is found by that wherever a listing meets it, renamed or not.
    Reach staying_;
    std::unordered_map<std::string, InodeKey> stayingKeys_;
    std::shared_ptr<const DiskGuard> guard_;  // made when a folder is first opened
    bool opened_ = false;                     // the entry in hand was opened to leave something out
};

const std::vector<JunkEntry>& RequestBuilder::targets(size_t e) {
    auto [it, added] = targets_.try_emplace(e);
    if (added)
        if (auto listed = sources_.junkTargets(queue_[e].id))
            for (JunkEntry& target : *listed)
                if (PathRules::isNormalAbsolute(target.path)) it->second.push_back(std::move(target));
    return it->second;
}

void RequestBuilder::learnLeadsByIdentity() {
    if (!sources_.folderKey) return;
    // The folders the chosen entries take whole, by what they are.
    std::unordered_map<InodeKey, std::string> chosenFolders;
    const auto folder = [&](const std::string& path, const std::optional<EntryIdentity>& identity) {
        if (identity && identity->type == EntryIdentity::Type::folder)
            chosenFolders.emplace(identity->key, leads_.lead(path));
    };
    for (size_t e = 0; e < queue_.size(); ++e) {
        if (!chosen(e)) continue;
        if (queue_[e].kind != CleanItem::Kind::junk)
            folder(queue_[e].id, queue_[e].identity);
        else
            for (const JunkEntry& target : targets(e))
                folder(target.path, target.identity);
    }
    if (chosenFolders.empty()) return;
    // A folder on the way to something left out, or that very thing, that one of them is by another
    // name (a second mount of the same file system) leads where that one does.
    std::unordered_map<std::string, std::optional<InodeKey>> keys;
    const auto learn = [&](std::string path) {
        for (;;) {
            auto [known, added] = keys.try_emplace(path);
            if (added) known->second = sources_.folderKey(path);
            if (known->second)
                if (auto same = chosenFolders.find(*known->second);
                    same != chosenFolders.end() && leads_.lead(path) != same->second) {
                    leads_.add(path, same->second);
                    return;
                }
            if (path == "/" || !added) return;
            path = PathRules::parent(path);
        }
    };
    for (size_t e = 0; e < queue_.size(); ++e) {
        if (ids_.count(queue_[e].id)) continue;
        if (queue_[e].kind != CleanItem::Kind::junk)
            learn(queue_[e].id);
        else
            for (const JunkEntry& target : targets(e))
                learn(target.path);
    }
}

void RequestBuilder::judgeOverlaps() {
    bool leftOut = false, overlapping = false;
    for (size_t e = 0; e < queue_.size(); ++e) {
        leftOut = leftOut || !ids_.count(queue_[e].id);
        overlapping = overlapping || queue_[e].kind == CleanItem::Kind::junk;
    }
    // Without a junk location or an entry left out, no entry holds another (the queue never holds
    // an entry inside a queued folder) and nothing stays.
    if (!leftOut && !overlapping) return;
    leads_ = sources_.leads;
    if (leftOut) learnLeadsByIdentity();
    std::vector<Reach> reaches;
    reaches.reserve(queue_.size());
    const std::vector<JunkLocation> byTargets;  // none: a location reaches what it listed
    for (size_t e = 0; e < queue_.size(); ++e) {
        const bool junk = queue_[e].kind == CleanItem::Kind::junk;
        reaches.push_back(Selection::reach(queue_[e], byTargets, junk ? &targets(e) : nullptr,
                                           sources_.contentsOnly, &leads_));
    }
    overlaps_ = Overlaps::of(reaches);
    // An entry left out stays on disk, whichever chosen entry holds it.
    const auto goes = [this](Overlaps::Entry h) { return chosen(h); };
    for (size_t e = 0; e < queue_.size(); ++e) {
        if (ids_.count(queue_[e].id) || !overlaps_.goingHolder(Overlaps::Entry(e), goes)) continue;
        const auto know = [this](const std::string& led, const std::optional<EntryIdentity>& identity) {
            if (identity) stayingKeys_.emplace(led, identity->key);
        };
        if (queue_[e].kind == CleanItem::Kind::junk) {
            for (const JunkEntry& target : targets(e))
                know(leads_.lead(target.path), target.identity);
        } else if (!reaches[e].areas.empty() && !reaches[e].areas.front().insideOnly) {
            know(reaches[e].areas.front().path, queue_[e].identity);
        }
        for (Reach::Area& area : reaches[e].areas)
            staying_.areas.push_back(std::move(area));
    }
    staying_.finish();
}

bool RequestBuilder::holdsStaying(const std::string& led) const {
    if (staying_.firstInside(led) != staying_.areas.end()) return true;
    // A folder whose contents stay.
    const Reach::Area* here = staying_.at(led);
    return here && here->insideOnly;
}

void RequestBuilder::pin(const std::string& folder, const std::optional<EntryIdentity>& seen) {
    std::vector<PinnedFolder>& all = removal_.request.pinnedFolders;
    for (const PinnedFolder& known : all)
        if (known.path == folder) return;
    if (seen)
        all.push_back({folder, seen->key.device, seen->key.inode});
    else if (sources_.pin)
        if (std::optional<PinnedFolder> now = sources_.pin(folder)) all.push_back(std::move(*now));
}

void RequestBuilder::stays(const std::string& path, const RemovalError& error) {
    if (seen_.insert(path).second)
        removal_.failures.push_back({path, DeletionFailure::classify(error), error.description});
}

RequestBuilder::Mark RequestBuilder::mark() const {
    return {removal_.request.items.size(), removal_.refused.size(), removal_.failures.size(),
            removal_.request.pinnedFolders.size(), expanded_.size()};
}

void RequestBuilder::takeBack(const Mark& mark) {
    std::vector<DeletionItem>& items = removal_.request.items;
    for (size_t i = mark.items; i < items.size(); ++i)
        seen_.erase(items[i].path);
    for (size_t i = mark.refused; i < removal_.refused.size(); ++i)
        seen_.erase(removal_.refused[i].path);
    items.resize(mark.items);
    removal_.refused.resize(mark.refused);
    removal_.failures.resize(mark.failures);
    removal_.request.pinnedFolders.resize(mark.pinned);
    expanded_.resize(mark.expanded);
}

bool RequestBuilder::keptByGuard(const std::string& path) {
    if (!guard_) guard_ = sources_.guard ? sources_.guard() : DiskGuard::current();
    if (!guard_->isProtected(path)) return false;
    if (seen_.insert(path).second)
        removal_.refused.push_back({path, DeletionFailure::Reason::safetyGuard, guard_->reason(path)});
    return true;
}

void RequestBuilder::add(std::string path, std::optional<int64_t> size, bool clearInside, bool reviewedAsFile,
                         std::optional<EntryIdentity> identity, bool asEntry) {
    if (!asEntry) expanded_.push_back(path);
    if (!seen_.insert(path).second) return;
    removal_.request.items.push_back(
        {std::move(path), size, clearInside, reviewedAsFile, std::move(identity)});
}

void RequestBuilder::take(std::string path, std::optional<int64_t> size, bool clearInside,
                          bool reviewedAsFile, std::optional<EntryIdentity> identity, bool asEntry) {
    // A listed name that would read as another path ("..") is no path to remove.
    if (!asEntry && !PathRules::isNormalAbsolute(path)) return;
    if (!staying_.areas.empty()) {
        const std::string led = leads_.lead(path);
        if (staying_.takes(led)) return;
        // A file or a link holds nothing (a link goes as a link): what was reviewed as one is taken
        // as it is, and the removal refuses a folder found in its place.
        const bool folder = !reviewedAsFile && (!identity || identity->type == EntryIdentity::Type::folder);
        if (folder && holdsStaying(led)) {
            // A folder the guard keeps is refused, as it would have been without the entry left
            // out, and stays whole.
            if (keptByGuard(path)) return;
            // Opened whole or not at all: a folder that cannot give way as reviewed stays, with all
            // it holds, and its entry with it.
            const Mark before = mark();
            if (auto error = giveWay(path, led, clearInside, identity)) {
                takeBack(before);
                stays(path, *error);
                return;
            }
            opened_ = true;
            return;
        }
    }
    add(std::move(path), size, clearInside, reviewedAsFile, std::move(identity), asEntry);
}

std::optional<RemovalError> RequestBuilder::giveWay(const std::string& folder, const std::string& led,
                                                    bool clearInside,
                                                    const std::optional<EntryIdentity>& identity) {
    // Listed through the folder that was reviewed: a link, a mount point or another folder in its
    // place is not opened.
    const RemovalFileOps::Listing listing = sources_.listFolder(folder, identity);
    if (listing.error) return listing.error;
    // What is listed goes only from that folder: one put in its place since keeps all it holds.
    pin(folder, listing.folder ? listing.folder : identity);
    std::vector<bool> kept(listing.entries.size(), false);
    if (auto missing = findStaying(folder, led, listing, kept)) return missing;
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        if (kept[i]) continue;
        const RemovalFileOps::Listing::Entry& entry = listing.entries[i];
        std::string path = folder + "/" + entry.name;
        if (!PathRules::isNormalAbsolute(path)) continue;
        const std::string childLed = (led == "/" ? led : led + '/') + entry.name;
        if (staying_.takes(childLed)) continue;
        // Opening never enters another file system: a mount point inside is refused as it is when
        // ticked.
        if (entry.mountPoint) {
            stays(path, RemovalError::mountPoint(path));
            continue;
        }
        if (holdsStaying(childLed)) {
            if (keptByGuard(path)) continue;
            if (auto error = giveWay(path, childLed, clearInside, entry.identity)) return error;
            continue;
        }
        add(std::move(path), std::nullopt, clearInside, false, entry.identity, false);
    }
    return std::nullopt;
}

std::optional<RemovalError> RequestBuilder::findStaying(const std::string& folder, const std::string& led,
                                                        const RemovalFileOps::Listing& listing,
                                                        std::vector<bool>& kept) const {
    // An entry by what it is (renamed, it is still the one kept), the folders on the way to deeper
    // ones by name.
    auto area = staying_.firstInside(led);
    if (area == staying_.areas.end()) return std::nullopt;
    const std::vector<RemovalFileOps::Listing::Entry>& entries = listing.entries;
    std::unordered_map<std::string_view, size_t> byName;
    std::unordered_map<InodeKey, std::vector<size_t>> byKey;
    for (size_t i = 0; i < entries.size(); ++i) {
        byName.emplace(entries[i].name, i);
        if (entries[i].identity) byKey[entries[i].identity->key].push_back(i);
    }
    for (; area != staying_.areas.end() && PathRules::isInside(area->path, led); ++area) {
        const std::string_view name = PathRules::nameInside(area->path, led);
        const bool direct = PathRules::parent(area->path) == led;
        const auto key = direct ? stayingKeys_.find(area->path) : stayingKeys_.end();
        bool found = false;
        if (key != stayingKeys_.end() && !byKey.empty()) {
            if (const auto same = byKey.find(key->second); same != byKey.end())
                for (size_t i : same->second) {
                    kept[i] = true;
                    found = true;
                }
        } else if (const auto named = byName.find(name); named != byName.end()) {
            const std::optional<EntryIdentity>& what = entries[named->second].identity;
            found = direct || !what || what->type == EntryIdentity::Type::folder;
        }
        if (!found)
            return RemovalError::changed(folder, "“" + std::string(name) +
                                                     "”, which the review left out, is no longer there as "
                                                     "it was reviewed");
    }
    return std::nullopt;
}

void RequestBuilder::takeEntry(size_t e, std::vector<std::pair<size_t, const TwinCopies*>>& extras) {
    const CleanItem& entry = queue_[e];
    DeletionRequest& request = removal_.request;
    const bool junk = entry.kind == CleanItem::Kind::junk;
    const bool contentsOnly = !junk && isContentsOnly(entry, sources_);
    const bool clearInside = junk || contentsOnly || entry.source == CleanItem::Source::deepClean;
    opened_ = false;
    if (!junk && !contentsOnly) {
        // The common case, a file or folder of its own, without a list of candidates. A package is
        // listed as a file but is a folder on disk.
        const bool reviewedAsFile = entry.kind == CleanItem::Kind::file &&
                                    !FileCategory::packageExtensions().count(
                                        asciiLower(pathExtension(PathRules::lastComponent(entry.id))));
        const size_t before = request.items.size();
        take(entry.id, entry.size, clearInside, reviewedAsFile, entry.identity, true);
        if (entry.twins && request.items.size() > before && request.items.back().path == entry.id)
            extras.emplace_back(request.items.size() - 1, entry.twins.get());
        // Opened to leave something out, it is done with once the rest of it has gone.
        if (opened_) removal_.clearedIDs.insert(entry.id);
        return;
    }
    if (junk) {
        for (const JunkEntry& target : targets(e)) {
            const size_t before = request.items.size();
            take(target.path, std::nullopt, clearInside, false, target.identity, false);
            if (request.items.size() > before)
                pin(PathRules::parent(request.items.back().path), std::nullopt);
        }
    } else {
        // The folder itself stays; the system's own entries are left alone. One that cannot be
        // listed as it was reviewed stays selected, and the report says why.
        const RemovalFileOps::Listing listing = sources_.listFolder(entry.id, entry.identity);
        if (listing.error) return stays(entry.id, *listing.error);
        for (const RemovalFileOps::Listing::Entry& inside : listing.entries)
            if (inside.name.rfind(Selection::kSystemCaches, 0) != 0)
                take(entry.id + "/" + inside.name, std::nullopt, clearInside, false, inside.identity, false);
    }
    removal_.clearedIDs.insert(entry.id);
}

std::optional<ReviewedRemoval> RequestBuilder::build() {
    DeletionRequest& request = removal_.request;
    seen_.reserve(ids_.size());
    request.items.reserve(ids_.size());
    request.queueIDs.reserve(ids_.size());
    judgeOverlaps();
    const auto goes = [this](Overlaps::Entry h) { return chosen(h); };
    std::vector<std::pair<size_t, const TwinCopies*>> extras;  // request items queued as extra copies
    for (size_t e = 0; e < queue_.size(); ++e) {
        const CleanItem& entry = queue_[e];
        // What the review left out comes off what holds it.
        if (!ids_.count(entry.id)) {
            request.estimatedSize += overlaps_.share(Overlaps::Entry(e), entry.size, false, true, goes);
            continue;
        }
        // An id the guard would read differently from the remover never reaches the disk.
        if (!entry.isWellFormed()) continue;
        request.estimatedSize += overlaps_.share(Overlaps::Entry(e), entry.size, true, false, goes);
        request.queueIDs.insert(entry.id);
        takeEntry(e, extras);
    }
    if (request.items.empty() && removal_.refused.empty() && removal_.failures.empty()) return std::nullopt;
    if (!extras.empty()) proveExtras(request.items, extras);
    // A file with several names frees its bytes with its last name only.
    if (sources_.linkedOvercount && !request.items.empty()) {
        std::unordered_set<std::string> leaving;
        std::vector<std::string_view> taken;
        for (const DeletionItem& item : request.items)
            taken.emplace_back(*leaving.insert(item.path).first);
        request.estimatedSize -= sources_.linkedOvercount(
            taken, [&](const std::string& path) { return PathRules::isAtOrInsideAny(path, leaving); },
            [&](const std::string& path) { return request.queueIDs.count(path) && leaving.count(path); });
    }
    for (std::string& path : expanded_) {
        if (request.queueIDs.count(path) && !removal_.clearedIDs.count(path))
            removal_.entryPaths.alsoChosen.insert(path);
        removal_.entryPaths.expanded.insert(std::move(path));
    }
    return std::move(removal_);
}

}  // namespace

std::optional<ReviewedRemoval> buildReviewedRemoval(const std::vector<CleanItem>& queueItems,
                                                    const std::unordered_set<std::string>& ids,
                                                    const RemovalSources& sources) {
    return RequestBuilder(queueItems, ids, sources).build();
}

std::unordered_set<std::string> guardRefusedIDs(const EntryPaths& entries,
                                                const std::unordered_set<std::string>& refusedPaths) {
    std::unordered_set<std::string> refused;
    for (const std::string& path : refusedPaths)
        if (entries.isEntry(path)) refused.insert(path);
    return refused;
}

namespace {

// Calls `fn` with each folder above `path`, nearest first, until it returns true.
template <typename Fn>
bool anyAncestor(const std::string& path, Fn fn) {
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1))
        if (fn(path.substr(0, slash))) return true;
    return path.size() > 1 && path[0] == '/' && fn(std::string("/"));
}

}  // namespace

std::unordered_set<std::string> outermostPaths(const std::unordered_set<std::string>& paths) {
    std::unordered_set<std::string> outermost;
    for (const std::string& path : paths)
        if (!anyAncestor(path, [&](const std::string& above) { return paths.count(above) > 0; }))
            outermost.insert(path);
    return outermost;
}

std::vector<std::string> recheckedPaths(const RemovalResult& result) {
    std::unordered_set<std::string> failed;
    // An entry changed since the scan was left untouched: what differs there went nowhere.
    for (const DeletionFailure& failure : result.failures)
        if (failure.reason != DeletionFailure::Reason::changedSinceScan)
            failed.insert(DiskScanner::normalize(failure.path));
    for (const auto& [path, partial] : result.partlyRemoved)
        failed.insert(DiskScanner::normalize(path));
    std::unordered_set<std::string> outermost = outermostPaths(failed);
    return {outermost.begin(), outermost.end()};
}

namespace {

// What the worker itself told of the paths that stayed behind, at them or below them.
struct StayedReports {
    std::unordered_set<std::string> stayed;
    std::unordered_map<std::string, int64_t> went;  // bytes it credited there
    std::unordered_set<std::string> removedBelow;   // it removed paths whole below them

    void note(const std::string& normalized, bool whole, int64_t bytes) {
        auto mark = [&](const std::string& at) {
            if (!stayed.count(at)) return;
            went[at] += bytes;
            if (whole) removedBelow.insert(at);
        };
        mark(normalized);
        anyAncestor(normalized, [&](const std::string& above) {
            mark(above);
            return false;
        });
    }
};

// What went whole with a path but could not be read to be counted left the disk all the same: it
// counts as the scan saw it, and the path at least as what the review said it weighed.
void creditUncounted(const RemovalResult& result, const std::function<int64_t(const std::string&)>& scanned,
                     RemovalFigures& figures) {
    for (const auto& [path, unread] : result.uncounted) {
        const auto counted = figures.credited.find(path);
        if (counted == figures.credited.end()) continue;
        int64_t bytes = counted->second;
        if (scanned)
            for (const std::string& inside : unread.paths)
                bytes += std::max<int64_t>(0, scanned(DiskScanner::normalize(inside)));
        bytes = std::max(bytes, unread.reviewedSize.value_or(0));
        figures.total += bytes - counted->second;
        counted->second = bytes;
    }
}

// A path that stayed behind: what is left of it, and, where the worker told nothing, what the tree
// counted there before less what it counts now.
void weighStayed(const std::string& path, const TreeRemeasure::Weight& weight, const StayedReports& reports,
                 RemovalFigures& figures) {
    const auto went = reports.went.find(path);
    // A place the measure could not read whole may hold more than it counts: that says neither what
    // went nor what is left. What is left is then what was there less what the worker says went,
    // and nothing is credited by difference.
    if (!weight.readAfter) {
        figures.left[path] =
            std::max(weight.after, weight.before - (went == reports.went.end() ? 0 : went->second));
        return;
    }
    figures.left[path] = weight.after;
    const int64_t lost = std::max<int64_t>(0, weight.before - weight.after);
    if (went == reports.went.end() && lost > 0) {
        figures.credited[path] = lost;
        figures.total += lost;
    }
    // The files that went, unless the worker named what went there itself.
    if (!reports.removedBelow.count(path))
        figures.count += std::max<int64_t>(0, weight.filesBefore - weight.filesAfter);
}

}  // namespace

RemovalFigures removalFigures(const RemovalResult& result,
                              const std::unordered_map<std::string, TreeRemeasure::Weight>& weights,
                              const std::function<int64_t(const std::string&)>& scanned) {
    RemovalFigures figures;
    std::unordered_set<std::string> failed;
    for (const DeletionFailure& failure : result.failures)
        failed.insert(DiskScanner::normalize(failure.path));
    const std::vector<std::string> stayed = recheckedPaths(result);
    StayedReports reports{{stayed.begin(), stayed.end()}, {}, {}};
    for (const auto& [path, bytes] : result.freed) {
        figures.credited[path] = bytes;
        figures.total += bytes;
        const std::string normalized = DiskScanner::normalize(path);
        // A path that also failed went in part only.
        const bool whole = !failed.count(normalized);
        reports.note(normalized, whole, bytes);
        if (whole) figures.removed.push_back(path);
    }
    creditUncounted(result, scanned, figures);
    // What the worker counted itself of the folders that stayed.
    for (const auto& [path, partial] : result.partlyRemoved) {
        if (partial.freedBytes > 0) {
            figures.credited[path] = partial.freedBytes;
            figures.total += partial.freedBytes;
        }
        reports.note(DiskScanner::normalize(path), false, partial.freedBytes);
    }
    figures.count = int64_t(figures.removed.size());
    for (const std::string& path : stayed)
        if (const auto weight = weights.find(path); weight != weights.end())
            weighStayed(path, weight->second, reports, figures);
    return figures;
}

std::chrono::milliseconds removalHold(size_t entries) {
    // 0.55 s per entry plus 0.9 s, kept between 1 and 8 seconds.
    int64_t ms = 550 * static_cast<int64_t>(std::min<size_t>(entries, 100)) + 900;
    return std::chrono::milliseconds(std::clamp<int64_t>(ms, 1000, 8000));
}

QString removalToastText(int64_t totalBytes, int64_t removedCount, bool permanently) {
    QString size = Fmt::bytes(std::max<int64_t>(totalBytes, 0));
    QString text = permanently ? Plural::choose(removedCount, tr("Nimbrelised %1 · %2 item gone for good"),
                                                tr("Nimbrelised %1 · %2 items gone for good"))
                               : Plural::choose(removedCount, tr("Nimbrelised %1 · %2 item in the Trash"),
                                                tr("Nimbrelised %1 · %2 items in the Trash"));
    return text.arg(size, Fmt::count(removedCount));
}

QString demoRemovalToastText(int64_t estimatedBytes) {
    return tr("Nimbrelised %1 · demo mode, nothing was deleted")
        .arg(Fmt::bytes(std::max<int64_t>(estimatedBytes, 0)));
}

const JunkLocation* junkLocationOf(const std::vector<JunkLocation>& locations, const std::string& entryID) {
    for (const JunkLocation& location : locations)
        if ("junk:" + location.id == entryID) return &location;
    return nullptr;
}

QString demoTrashEmptiedToastText(int64_t trashBytes) {
    if (trashBytes < 1) return tr("Trash emptied · demo mode, nothing was deleted");
    return tr("Trash emptied · %1 · demo mode, nothing was deleted").arg(Fmt::bytes(trashBytes));
}

QString trashEmptiedToastText(int64_t trashBytes) {
    if (trashBytes < 1) return tr("Trash emptied");
    return tr("Trash emptied · %1 nimbrelised").arg(Fmt::bytes(trashBytes));
}

QString copiedPathsToastText(const std::vector<std::string>& paths, const std::string& home) {
    if (paths.size() != 1)
        return Plural::choose(int64_t(paths.size()), tr("Copied %1 path"), tr("Copied %1 paths"))
            .arg(Fmt::count(int64_t(paths.size())));
    // The home folder shown as "~", as the file manager abbreviates it.
    return tr("Copied %1").arg(Fmt::pathText(PathRules::tildeForm(paths.front(), home)));
}

}  // namespace nimbrel
