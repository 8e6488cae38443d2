#include "engine/tree_remeasure.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <tuple>

#include "engine/dev_artifact.h"
#include "engine/disk_scanner.h"
#include "engine/host_layout.h"
#include "engine/node_finder.h"
#include "engine/path_rules.h"
#include "engine/trash_contents.h"

namespace nimbrel {

void Touched::add(const Touched& other) {
    paths.insert(paths.end(), other.paths.begin(), other.paths.end());
    folders.insert(folders.end(), other.folders.begin(), other.folders.end());
}

namespace {

using Kinds = std::map<FileCategory, CategoryTotal>;

void addKind(Kinds& kinds, FileCategory category, std::int64_t size, std::int64_t count, int sign) {
    CategoryTotal& total = kinds[category];
    total.size += sign * size;
    total.count += sign * count;
}

// What a folder itself counts per kind: its listed files and packages, and its unlisted ones.
void addOwnKinds(const DirNode& folder, Kinds& kinds, int sign) {
    for (const FileItem& f : folder.files())
        addKind(kinds, f.category, f.size, 1, sign);
    for (const SmallShares::Share& share : folder.smallShares())
        addKind(kinds, share.category, share.size, share.count, sign);
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::string_view firstComponent(std::string_view rest) {
    return rest.substr(0, rest.find('/'));
}

// The same file found again: a listed file keeps its id only when nothing the shelves show of it
// changed.
bool sameFile(const FileItem& a, const FileItem& b) {
    return a.size == b.size && a.logicalSize == b.logicalSize && a.modified == b.modified &&
           a.accessed == b.accessed && a.changedNs == b.changedNs && a.inode == b.inode &&
           a.category == b.category && a.isPackage == b.isPackage && a.fileCount == b.fileCount &&
           a.deviceNumber == b.deviceNumber;
}

// Whether `path` names that very file now.
bool isFile(const std::string& path, const InodeKey& file) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == file.device &&
           st.st_ino == file.inode;
}

// Tells which of two paths below one root a walk meets first: each folder's entries come in the
// order the file system lists them, a folder's contents right after the folder. Reads the listings
// of the folders where paths part, once each.
class WalkOrder {
  public:
    bool before(const std::string& a, const std::string& b) {
        if (a == b) return false;
        if (isBelow(b, a)) return true;
        if (isBelow(a, b)) return false;
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        const std::size_t slash = a.rfind('/', at == 0 ? 0 : at - 1);
        const std::string folder = slash == 0 ? std::string("/") : a.substr(0, slash);
        return indexIn(folder, firstComponent(std::string_view(a).substr(slash + 1))) <
               indexIn(folder, firstComponent(std::string_view(b).substr(slash + 1)));
    }

  private:
    static bool isBelow(const std::string& path, const std::string& folder) {
        return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
               (folder.back() == '/' || path[folder.size()] == '/');
    }

    std::size_t indexIn(const std::string& folder, std::string_view name) {
        auto [listing, fresh] = listings_.try_emplace(folder);
        if (fresh) {
            if (DIR* dir = ::opendir(folder.c_str())) {
                std::size_t index = 0;
                while (const dirent* entry = ::readdir(dir))
                    listing->second.emplace(entry->d_name, index++);
                ::closedir(dir);
            }
        }
        const auto found = listing->second.find(std::string(name));
        return found == listing->second.end() ? SIZE_MAX : found->second;
    }

    std::unordered_map<std::string, std::unordered_map<std::string, std::size_t>> listings_;
};

}  // namespace

struct TreeRemeasure::Plan {
    // A folder of the tree as it will be.
    struct Update {
        DirNode* node = nullptr;
        FileBlock files;
        std::int64_t smallFilesSize = 0;
        SmallShares shares;
        KindLabel artifactKind;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::vector<std::shared_ptr<DirNode>> children;
        // Inside a folder walked whole its figures are the walk's; the top of what was walked, and
        // every folder above it, are lifted by what changed instead.
        bool setsFigures = false;
        std::int64_t size = 0;
        std::int64_t fileCount = 0;
    };
    struct Lift {
        DirNode* from = nullptr;
        std::int64_t size = 0;
        std::int64_t files = 0;
    };

    std::vector<Update> updates;
    std::vector<DirNode*> gone;  // folders no longer there
    // Each folder a change below it lifts, once, with all it gains, and the folders whose sub-folders
    // may be out of order afterwards (by address): worked out aside, so that applying only adds.
    std::vector<Lift> raised;
    std::vector<DirNode*> resort;
    Kinds kinds;  // what each category gains; negative where it loses
    std::vector<const FileItem*> listed;
    std::vector<std::size_t> dropped;
    std::unordered_set<std::int64_t> droppedIDs;
    bool added = false;
    std::vector<DevArtifact> artifacts;
    std::vector<std::size_t> resized;  // positions in `artifacts` whose folder changed below it
    std::vector<std::string> unreadable;
    std::vector<std::pair<InodeKey, std::vector<std::string>>> links;  // an empty list drops the file
    std::int64_t lastID = 0;
    // The walks the fresh folders and files came from.
    std::vector<std::shared_ptr<ScanResult>> walks;
};

TreeRemeasure::TreeRemeasure(TreeRemeasure&&) noexcept = default;
TreeRemeasure& TreeRemeasure::operator=(TreeRemeasure&&) noexcept = default;
TreeRemeasure::~TreeRemeasure() = default;

const std::vector<std::size_t>& TreeRemeasure::droppedListed() const {
    static const std::vector<std::size_t> none;
    return plan_ ? plan_->dropped : none;
}

const std::unordered_set<std::int64_t>& TreeRemeasure::droppedIDs() const {
    static const std::unordered_set<std::int64_t> none;
    return plan_ ? plan_->droppedIDs : none;
}

bool TreeRemeasure::addsListed() const {
    return plan_ && plan_->added;
}

// One attempt at measuring: the places to walk, their walks, and what the walks decided of files
// with several links. An attempt that finds more to walk (a build-product mark that changed, a
// file whose counting name moved out of what was walked) asks for another with more places.
struct TreeRemeasure::Measuring {
    struct Region {
        DirNode* node = nullptr;
        std::string path;
        bool deep = false;  // everything below it; otherwise its own entries only
        // Entries directly inside a folder read for its own entries that are read again whatever
        // they are (what the change took there).
        std::unordered_set<std::string> touchedNames;
        DiskScanner::RegionWalk walk;
        std::unordered_set<std::string> kept;  // of the walk

        // The folder's sub-folders, listed packages and listed files by name, made before it is
        // walked: a folder may hold a hundred thousand entries.
        mutable std::unordered_map<std::string_view, const DirNode*> children;
        mutable std::unordered_map<std::string_view, const FileItem*> packages;
        mutable std::unordered_map<std::string_view, const FileItem*> files;
        mutable bool indexed = false;
        void index() const {
            if (indexed) return;
            indexed = true;
            for (const auto& child : node->children())
                children.emplace(child->name, child.get());
            for (const FileItem& f : node->files())
                (f.isPackage ? packages : files).emplace(f.name, &f);
        }

        // The listed file the tree holds at `at`, if it lies directly in this folder read for its own
        // entries (a folder walked whole is read anew: what it holds is what is left of it).
        const FileItem* known(std::string_view at) const {
            const std::size_t slash = at.rfind('/');
            if (deep || slash == std::string_view::npos || at.substr(0, slash == 0 ? 1 : slash) != path)
                return nullptr;
            auto found = files.find(at.substr(slash + 1));
            return found == files.end() ? nullptr : found->second;
        }
    };

    ScanResult& result;
    const CancelToken& token;
    NodeFinder<ScanResult> finder{result};
    std::unordered_set<InodeKey> trashIDs;
    // Which name counts each file with several links, once decided; kept from attempt to attempt.
    std::unordered_map<InodeKey, std::string> winners;
    WalkOrder order;

    std::map<std::string, Region> regions;            // by path: a folder comes before what lies below it
    std::unordered_map<std::string, bool> decisions;  // each link name met, and whether it counted
    std::unordered_set<InodeKey> counted;             // first names met, where nothing decided
    std::mutex linking;                               // for the two, which every walk's thread asks
    std::int64_t nextID = 0;

    Measuring(ScanResult& result, const CancelToken& token) : result(result), token(token) {
        const std::optional<std::vector<std::string>>& mounts = result.options().mountTops;
        trashIDs =
            mounts ? trashIdentities(HostLayout::current(), *mounts) : trashIdentities(HostLayout::current());
    }

    // Sets out the regions of `touched`; false when nothing of it lies in the tree.
    void placeRegions(const Touched& touched) {
        regions.clear();
        auto place = [&](const std::string& path, bool wholeFolder) {
            std::string_view rest;
            DirNode* folder = finder.deepest(path, rest);
            if (!folder) return;
            Region& region = regionAt(folder);
            if (rest.empty())
                region.deep = region.deep || wholeFolder;
            else
                region.touchedNames.emplace(firstComponent(rest));
        };
        for (const std::string& path : touched.paths)
            place(path, true);
        for (const std::string& path : touched.folders)
            place(path, false);
        // What lies inside a folder walked whole is walked with it.
        for (auto it = regions.begin(); it != regions.end();) {
            if (insideDeep(it->first))
                it = regions.erase(it);
            else
                ++it;
        }
    }

    Region& regionAt(DirNode* folder) {
        std::string path = folder->path();
        auto [it, fresh] = regions.try_emplace(path);
        if (fresh) {
            it->second.node = folder;
            it->second.path = std::move(path);
        }
        return it->second;
    }

    // Whether a folder above `path` is walked whole.
    bool insideDeep(const std::string& path) const {
        for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            auto it = regions.find(path.substr(0, slash));
            if (it != regions.end() && it->second.deep) return true;
        }
        if (path.size() > 1 && path.front() == '/') {
            auto root = regions.find("/");
            if (root != regions.end() && root->second.deep) return true;
        }
        return false;
    }

    // Whether the walk of the folder `region` (its own entries) leaves the entry `name` as the
    // tree has it: a sub-folder the tree holds, still that folder, or walked whole on its own; a
    // listed package unchanged. Anything the change took there is read again.
    bool keeps(const Region& region, std::string_view name, std::uint64_t device, std::uint64_t inode) const {
        if (region.touchedNames.count(std::string(name))) return false;
        region.index();
        if (auto child = region.children.find(name); child != region.children.end()) {
            if (regions.count(joined(region.path, name))) return true;
            return child->second->device() == device && child->second->inode() == inode;
        }
        auto package = region.packages.find(name);
        return package != region.packages.end() && package->second->inode == inode;
    }

    // Whether the walks count `path` again, whatever the tree had there: inside a folder walked
    // whole, or among the own entries of a folder read again and not left as they were.
    bool covered(const std::string& path) const {
        return coveredBy(path, [](const Region& region, const std::string&, std::string_view name) {
            return !region.kept.count(std::string(name));
        });
    }

    // `covered` before the walks know what they keep: from what is on disk now.
    bool walkedAgain(const std::string& path) const {
        return coveredBy(path,
                         [this](const Region& region, const std::string& folder, std::string_view name) {
                             struct stat st {};
                             return ::lstat(joined(folder, name).c_str(), &st) != 0 ||
                                    !keeps(region, name, st.st_dev, st.st_ino);
                         });
    }

    // `readAgain(region, folder, name)` tells whether a folder read for its own entries reads the
    // entry `name` again.
    template <typename ReadAgain>
    bool coveredBy(const std::string& path, ReadAgain&& readAgain) const {
        if (regions.count(path) || insideDeep(path)) return true;
        for (std::size_t slash = path.rfind('/'); slash != std::string::npos;
             slash = path.rfind('/', slash - 1)) {
            const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
            auto it = regions.find(folder);
            if (it != regions.end() &&
                readAgain(it->second, folder, firstComponent(std::string_view(path).substr(slash + 1))))
                return true;
            if (slash == 0) break;
        }
        return false;
    }

    // Whether this name counts a file with several links, while walking (on any walk's thread).
    bool countLink(const InodeKey& file, std::string_view name) {
        const std::string path(name);
        std::lock_guard lock(linking);
        bool counts = false;
        if (auto won = winners.find(file); won != winners.end()) {
            counts = won->second == path;
        } else {
            // Until decided: the name the scan counted still counts it where it is left as it was.
            auto old = result.links().find(file);
            const bool countedOutside = old != result.links().end() && !old->second.empty() &&
                                        !walkedAgain(old->second.front()) &&
                                        isFile(old->second.front(), file);
            counts = !countedOutside && counted.insert(file).second;
        }
        decisions[path] = counts;
        return counts;
    }

    bool insideArtifact(const DirNode& folder) const {
        for (const DirNode* n = folder.parent(); n; n = n->parent())
            if (n->artifactKind()) return true;
        return false;
    }

    // The regions in the order a walk meets them, so that of the names of a linked file met in
    // several, the first one met is the one a fresh scan counts.
    std::vector<Region*> inWalkOrder() {
        std::vector<Region*> out;
        for (auto& [path, region] : regions)
            out.push_back(&region);
        std::sort(out.begin(), out.end(),
                  [this](const Region* a, const Region* b) { return order.before(a->path, b->path); });
        return out;
    }

    // Forgets what earlier walks decided, before all regions are walked anew.
    void restart() {
        decisions.clear();
        counted.clear();
    }

    // Walks these regions, several at once. Their files are numbered afterwards (number()), in the
    // order a walk meets them. False when the token fired.
    bool walk(const std::vector<Region*>& which) {
        for (Region* region : which)
            region->index();  // read by every walk from here on, changed by none
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i = next++; i < which.size() && !token.isCancelled(); i = next++)
                walkOne(*which[i]);
        };
        const std::size_t threads =
            std::min<std::size_t>(static_cast<std::size_t>(DiskScanner::defaultWalkThreads()), which.size());
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers)
            helper.join();
        return !token.isCancelled();
    }

    void walkOne(Region& region) {
        DiskScanner::RegionRules rules;
        rules.insideArtifact = insideArtifact(*region.node);
        if (!region.deep) {
            rules.keep = [this, r = &region](std::string_view name, std::uint64_t device,
                                             std::uint64_t inode) { return keeps(*r, name, device, inode); };
        }
        rules.countLink = [this](const InodeKey& file, std::string_view name) {
            return countLink(file, name);
        };
        rules.known = [r = &region](std::string_view at) { return r->known(at); };
        rules.trashIDs = &trashIDs;
        rules.inTrash = inTrash(region);
        // A large folder walked whole reads ahead on threads of its own.
        constexpr std::int64_t kWalkTogetherFrom = 20'000;
        rules.threads = region.deep && region.node->fileCount() >= kWalkTogetherFrom
                            ? DiskScanner::defaultWalkThreads()
                            : 1;
        region.walk = DiskScanner::walkRegion(region.path, result.options(), kFreshIDs, rules, token);
        region.kept = {region.walk.kept.begin(), region.walk.kept.end()};
    }

    // A folder of the tree is a Trash folder or lies inside one when it or a folder above it is a
    // Trash by identity, as the scan found them, or by where the layout puts one.
    bool inTrash(const Region& region) const {
        if (HostLayout::current().isTrashOrInside(region.path)) return true;
        for (const DirNode* n = region.node; n; n = n->parent())
            if (trashIDs.count(InodeKey{n->device(), n->inode()})) return true;
        return false;
    }

    // Files the walks made anew are numbered from here, below every real id, until number().
    static constexpr std::int64_t kFreshIDs = std::numeric_limits<std::int64_t>::min() / 2;

    // Gives the files the walks made anew their ids, in the order a walk meets the regions, after
    // the tree's own; a file found again unchanged kept its own.
    void number() {
        nextID = result.lastID();
        for (Region* region : inWalkOrder()) {
            if (!region->walk.result) continue;
            forEachFolder(*region->walk.result->root(), [&](const DirNode& folder) {
                FileItem* items = const_cast<DirNode&>(folder).files_.block_.edit();
                for (std::size_t i = 0; i < folder.files().size(); ++i)
                    if (items[i].id < 0) items[i].id = nextID++;
            });
        }
    }

    // The regions whose walks met one of these names.
    std::vector<Region*> meeting(const std::unordered_set<std::string>& names) {
        std::vector<Region*> out;
        for (Region* region : inWalkOrder()) {
            if (!region->walk.result) continue;
            for (const auto& [file, met] : region->walk.result->links())
                if (std::any_of(met.begin(), met.end(),
                                [&](const std::string& n) { return names.count(n); })) {
                    out.push_back(region);
                    break;
                }
        }
        return out;
    }

    // Folders whose build-product mark the walks see changed: each is walked whole next time, as a
    // fresh scan would mark what lies inside it.
    std::vector<std::string> changedMarks() const {
        std::vector<std::string> out;
        for (const auto& [path, region] : regions) {
            if (region.deep || !region.walk.result) continue;
            const DirNode& fresh = *region.walk.result->root();
            if (fresh.artifactKind() != region.node->artifactKind()) {
                out.push_back(path);
                continue;
            }
            if (fresh.artifactKind() || region.walk.inTrash || insideArtifact(*region.node)) continue;
            for (const auto& child : region.node->children()) {
                if (!region.kept.count(child->name) || regions.count(joined(path, child->name))) continue;
                const std::string childPath = joined(path, child->name);
                if (KindLabel(DevArtifactRule::match(child->name, childPath)) != child->artifactKind())
                    out.push_back(childPath);
            }
        }
        return out;
    }

    // Decides which name counts each file with several links that the walks met or that had a name
    // where they walked. Adds to `more` the names outside the walks whose counting changed; true
    // when every walk decided as it should have.
    bool settleLinks(std::vector<std::string>& more,
                     std::vector<std::pair<InodeKey, std::vector<std::string>>>& lists,
                     std::unordered_set<std::string>& mismatched) {
        std::unordered_map<InodeKey, std::vector<std::string>> met;
        for (const auto& [path, region] : regions)
            if (region.walk.result)
                for (const auto& [file, names] : region.walk.result->links())
                    met[file].insert(met[file].end(), names.begin(), names.end());
        std::unordered_set<InodeKey> files;
        for (const auto& [file, names] : met)
            files.insert(file);
        for (const auto& [file, names] : result.links())
            if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return covered(n); }))
                files.insert(file);
        bool settled = true;
        for (const InodeKey& file : files) {
            std::vector<std::string> names = met[file];
            const auto old = result.links().find(file);
            if (old != result.links().end())
                for (const std::string& name : old->second)
                    if (!covered(name) && isFile(name, file)) names.push_back(name);
            std::sort(names.begin(), names.end(),
                      [this](const std::string& a, const std::string& b) { return order.before(a, b); });
            names.erase(std::unique(names.begin(), names.end()), names.end());
            const std::string winner = names.empty() ? std::string() : names.front();
            const std::string oldWinner =
                old != result.links().end() && !old->second.empty() ? old->second.front() : std::string();
            for (const std::string& name : met[file]) {
                if (decisions[name] == (name == winner)) continue;
                settled = false;
                mismatched.insert(name);
            }
            if (!winner.empty() && winner != oldWinner && !covered(winner)) more.push_back(winner);
            if (!oldWinner.empty() && oldWinner != winner && !covered(oldWinner) && isFile(oldWinner, file))
                more.push_back(oldWinner);
            winners[file] = winner;
            lists.emplace_back(file, std::move(names));
        }
        return settled;
    }
};

namespace {

// What the plan gathers of the listed files while it sets out the folders: the folders whose files
// leave them (to the walks' new lists, or with the folders), and the files of those new lists with
// whether the flat list shows them. Kept in flat lists, for a change of a million files.
struct ListedChange {
    std::unordered_set<const DirNode*> left;
    struct Fresh {
        std::int64_t id = 0;
        const FileItem* item = nullptr;
        bool listed = false;
        bool placed = false;
    };
    std::vector<Fresh> fresh;  // sorted by id before the flat list is made

    Fresh* find(std::int64_t id) {
        auto at = std::lower_bound(fresh.begin(), fresh.end(), id,
                                   [](const Fresh& f, std::int64_t wanted) { return f.id < wanted; });
        return at != fresh.end() && at->id == id ? &*at : nullptr;
    }
};

}  // namespace

// Sets out the plan from a finished attempt.
class TreeRemeasure::Planner {
  public:
    using Region = TreeRemeasure::Measuring::Region;

    Planner(TreeRemeasure::Measuring& m, Plan& plan) : m_(m), plan_(plan) {}

    void regions() {
        for (auto& [path, region] : m_.regions) {
            if (region.walk.result) plan_.walks.push_back(region.walk.result);
            if (!region.walk.result)
                gone(region);
            else if (region.deep)
                walkedWhole(region);
            else
                walkedOwn(region);
        }
    }

    void listing() {
        std::sort(listed_.fresh.begin(), listed_.fresh.end(),
                  [](const ListedChange::Fresh& a, const ListedChange::Fresh& b) { return a.id < b.id; });
        const ListedFiles& old = m_.result.files();
        plan_.listed.reserve(old.size());
        for (std::size_t i = 0; i < old.size(); ++i) {
            const FileItem* item = &old[i];
            if (!listed_.left.count(item->parent)) {
                plan_.listed.push_back(item);
                continue;
            }
            ListedChange::Fresh* found = listed_.find(item->id);
            if (found && found->listed && !found->placed) {
                plan_.listed.push_back(found->item);
                found->placed = true;
                continue;
            }
            plan_.dropped.push_back(i);
            plan_.droppedIDs.insert(item->id);
        }
        std::vector<const FileItem*> added;
        for (const ListedChange::Fresh& fresh : listed_.fresh)
            if (fresh.listed && !fresh.placed) added.push_back(fresh.item);
        if (added.empty()) return;
        plan_.added = true;
        const auto heavier = [](const FileItem* a, const FileItem* b) {
            return std::tie(b->size, a->id) < std::tie(a->size, b->id);
        };
        std::sort(added.begin(), added.end(), heavier);
        std::vector<const FileItem*> merged;
        merged.reserve(plan_.listed.size() + added.size());
        std::merge(plan_.listed.begin(), plan_.listed.end(), added.begin(), added.end(),
                   std::back_inserter(merged), heavier);
        plan_.listed = std::move(merged);
    }

    void resorting() {
        for (const Plan::Update& u : plan_.updates)
            plan_.resort.push_back(u.node);
        for (const Plan::Lift& r : plan_.raised)
            plan_.resort.push_back(r.from);
        std::sort(plan_.resort.begin(), plan_.resort.end());
        plan_.resort.erase(std::unique(plan_.resort.begin(), plan_.resort.end()), plan_.resort.end());
    }

    void artifacts() {
        std::vector<std::string> tops;
        for (const auto& [path, region] : m_.regions)
            tops.push_back(path);
        std::unordered_map<std::string, std::size_t> at;
        for (const DevArtifact& a : m_.result.artifacts()) {
            if (m_.covered(a.path) && !ownTop(a.path)) continue;
            at.emplace(a.path, plan_.artifacts.size());
            plan_.artifacts.push_back(a);
        }
        for (const auto& [path, region] : m_.regions) {
            if (!region.walk.result) continue;
            for (const DevArtifact& a : region.walk.result->artifacts()) {
                if (!region.deep && a.path == path) continue;  // the folder's own: its figures follow
                at.emplace(a.path, plan_.artifacts.size());
                plan_.artifacts.push_back(a);
            }
        }
        // Build products holding a place walked again (or being it, read for its own entries)
        // take their figures from their folders once the change is made.
        std::unordered_set<std::size_t> resized;
        for (const std::string& top : tops) {
            for (std::string above = top;;) {
                if (auto found = at.find(above); found != at.end() && (above != top || ownTop(top)))
                    resized.insert(found->second);
                if (above == "/" || above.empty()) break;
                const std::size_t slash = above.rfind('/');
                if (slash == std::string::npos) break;
                above = slash == 0 ? std::string("/") : above.substr(0, slash);
            }
        }
        plan_.resized.assign(resized.begin(), resized.end());
    }

    void unreadable() {
        for (const std::string& path : m_.result.unreadablePaths())
            if (!m_.covered(path)) plan_.unreadable.push_back(path);
        for (const auto& [path, region] : m_.regions)
            if (region.walk.result)
                plan_.unreadable.insert(plan_.unreadable.end(), region.walk.result->unreadablePaths().begin(),
                                        region.walk.result->unreadablePaths().end());
    }

    // What the tree counted at each of these paths (a folder of the tree or a listed file), and
    // counts now. Made before the walks' folders go to the tree.
    void weigh(const std::vector<std::string>& paths,
               std::unordered_map<std::string, TreeRemeasure::Weight>& weights) {
        for (const std::string& path : paths) {
            std::string_view rest;
            const DirNode* folder = m_.finder.deepest(path, rest);
            if (!folder) continue;
            if (rest.empty()) {
                const DirNode* fresh = freshFolder(path);
                weights[path] = {folder->size(), fresh ? fresh->size() : 0, folder->fileCount(),
                                 fresh ? fresh->fileCount() : 0};
                continue;
            }
            if (rest.find('/') != std::string_view::npos) continue;
            const FileItem* was = fileIn(*folder, rest);
            if (!was) continue;
            const DirNode* fresh = freshFolder(PathRules::parent(path));
            const FileItem* now = fresh ? fileIn(*fresh, rest) : nullptr;
            weights[path] = {was->size, now ? now->size : 0, was->fileCount, now ? now->fileCount : 0};
        }
    }

  private:
    // Lifts `from` and every folder above it by what changed below.
    void lift(DirNode* from, std::int64_t size, std::int64_t files) {
        for (DirNode* n = from; n; n = n->parent_) {
            const auto [at, first] = raisedAt_.emplace(n, plan_.raised.size());
            if (first) plan_.raised.push_back({n, 0, 0});
            plan_.raised[at->second].size += size;
            plan_.raised[at->second].files += files;
        }
    }

    // A region read for its own entries that is a build product keeps its own entry.
    bool ownTop(const std::string& path) const {
        auto it = m_.regions.find(path);
        return it != m_.regions.end() && !it->second.deep && it->second.walk.result;
    }

    void gone(Region& region) {
        DirNode* node = region.node;
        Kinds& kinds = plan_.kinds;
        forEachFolder(*node, [&](const DirNode& n) {
            addOwnKinds(n, kinds, -1);
            listed_.left.insert(&n);
        });
        if (node->parent()) {
            plan_.gone.push_back(node);
            lift(node->parent_, -node->size(), -node->fileCount());
            return;
        }
        // The scanned folder itself went: what is left of it is nothing.
        Plan::Update update;
        update.node = node;
        update.device = node->device();
        update.inode = node->inode();
        plan_.updates.push_back(std::move(update));
        lift(node, -node->size(), -node->fileCount());
    }

    void walkedWhole(Region& region) {
        DirNode* node = region.node;
        ScanResult& walk = *region.walk.result;
        forEachFolder(*node, [&](const DirNode& n) {
            addOwnKinds(n, plan_.kinds, -1);
            listed_.left.insert(&n);
        });
        for (const auto& [category, total] : walk.categoryTotals())
            addKind(plan_.kinds, category, total.size, total.count, +1);
        noteListed(walk);
        DirNode& fresh = *walk.root();
        lift(node, fresh.size() - node->size(), fresh.fileCount() - node->fileCount());
        merge(*node, fresh, /*top=*/true);
    }

    void walkedOwn(Region& region) {
        DirNode* node = region.node;
        ScanResult& walk = *region.walk.result;
        DirNode& fresh = *walk.root();
        noteListed(walk);
        std::int64_t keptSize = 0, keptFiles = 0;
        std::vector<FileItem> carried;
        for (const FileItem& f : node->files()) {
            if (region.kept.count(f.name.str()) && f.isPackage) {
                carried.push_back(f);
                keptSize += f.size;
                keptFiles += f.fileCount;
                continue;
            }
            addKind(plan_.kinds, f.category, f.size, 1, -1);
        }
        listed_.left.insert(node);
        for (const SmallShares::Share& share : node->smallShares())
            addKind(plan_.kinds, share.category, share.size, share.count, -1);
        Plan::Update update;
        update.node = node;
        for (const auto& child : node->children()) {
            // A folder measured again on its own stays, whatever this walk saw of it.
            if (region.kept.count(child->name) || m_.regions.count(joined(region.path, child->name))) {
                update.children.push_back(child);
                keptSize += child->size();
                keptFiles += child->fileCount();
                continue;
            }
            forEachFolder(*child, [&](const DirNode& n) {
                addOwnKinds(n, plan_.kinds, -1);
                listed_.left.insert(&n);
            });
        }
        for (const auto& [category, total] : walk.categoryTotals())
            addKind(plan_.kinds, category, total.size, total.count, +1);
        update.files = takeFiles(fresh, *node, std::move(carried));
        update.smallFilesSize = fresh.smallFilesSize();
        update.shares = fresh.smallShares();
        update.artifactKind = node->artifactKind();
        update.device = fresh.device();
        update.inode = fresh.inode();
        for (const auto& child : fresh.children()) {
            child->parent_ = node;
            update.children.push_back(child);
            adopt(*child);
        }
        lift(node, fresh.size() - (node->size() - keptSize),
             fresh.fileCount() - (node->fileCount() - keptFiles));
        plan_.updates.push_back(std::move(update));
    }

    // The fresh files the flat list of a walk shows: all of them, but for what lies in a Trash;
    // only a walk that leaves some out is noted.
    void noteListed(const ScanResult& walk) {
        std::size_t items = 0;
        forEachFolder(*walk.root(), [&](const DirNode& n) { items += n.files().size(); });
        if (items == walk.files().size()) return;
        forEachFolder(*walk.root(), [&](const DirNode& n) {
            for (const FileItem& f : n.files())
                leftOut_.insert(f.id);
        });
        for (const FileItem& f : walk.files())
            leftOut_.erase(f.id);
    }
    bool freshListed(const FileItem& f) const { return !leftOut_.count(f.id); }

    // The fresh folder's files as `old`'s new list: a file found again unchanged keeps its id, and
    // `carried` (left as they were) join them.
    FileBlock takeFiles(DirNode& fresh, const DirNode& old, std::vector<FileItem> carried) {
        std::unordered_map<std::string_view, const FileItem*> before;
        for (const FileItem& f : old.files())
            before.emplace(f.name, &f);
        std::vector<FileItem> items;
        items.reserve(fresh.files().size() + carried.size());
        std::vector<bool> listed;
        for (const FileItem& f : fresh.files()) {
            FileItem item = f;
            listed.push_back(freshListed(f));
            if (auto was = before.find(std::string_view(f.name));
                was != before.end() && sameFile(*was->second, f))
                item.id = was->second->id;
            item.parent = const_cast<DirNode*>(&old);
            items.push_back(std::move(item));
        }
        for (const FileItem& f : carried) {
            listed.push_back(isListed(f));
            items.push_back(f);
        }
        std::vector<std::size_t> order(items.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return items[a].size > items[b].size; });
        FileBlock block;
        block.reserve(items.size());
        for (std::size_t i : order)
            block.push_back(std::move(items[i]));
        for (std::size_t i = 0; i < order.size(); ++i)
            note(block[i], listed[order[i]]);
        fresh.files_.block_ = FileBlock();
        return block;
    }

    // Whether the tree's flat list shows one of its files (all but those in a Trash).
    bool isListed(const FileItem& item) {
        if (!oldListedIDs_) {
            oldListedIDs_.emplace();
            for (const FileItem& f : m_.result.files())
                oldListedIDs_->push_back(f.id);
            std::sort(oldListedIDs_->begin(), oldListedIDs_->end());
        }
        return std::binary_search(oldListedIDs_->begin(), oldListedIDs_->end(), item.id);
    }

    void note(const FileItem& item, bool listed) { listed_.fresh.push_back({item.id, &item, listed, false}); }

    // A fresh folder joins the tree as it is: its files are noted for the flat list.
    void adopt(const DirNode& top) {
        forEachFolder(top, [&](const DirNode& n) {
            for (const FileItem& f : n.files())
                note(f, freshListed(f));
        });
    }

    // Puts what the walk found of `old` (walked whole) into it: folders found again (same name and
    // identity) stay the same objects, with the walk's figures, so whoever shows one keeps it.
    void merge(DirNode& oldTop, DirNode& freshTop, bool top) {
        std::vector<std::tuple<DirNode*, DirNode*, bool>> pending{{&oldTop, &freshTop, top}};
        while (!pending.empty()) {
            auto [old, fresh, isTop] = pending.back();
            pending.pop_back();
            Plan::Update update;
            update.node = old;
            update.files = takeFiles(*fresh, *old, {});
            update.smallFilesSize = fresh->smallFilesSize();
            update.shares = fresh->smallShares();
            update.artifactKind = fresh->artifactKind();
            update.device = fresh->device();
            update.inode = fresh->inode();
            update.setsFigures = !isTop;
            update.size = fresh->size();
            update.fileCount = fresh->fileCount();
            std::unordered_map<std::string_view, const std::shared_ptr<DirNode>*> before;
            for (const auto& child : old->children())
                before.emplace(child->name, &child);
            for (const auto& child : fresh->children()) {
                auto was = before.find(child->name);
                if (was != before.end() && (*was->second)->device() == child->device() &&
                    (*was->second)->inode() == child->inode()) {
                    update.children.push_back(*was->second);
                    pending.emplace_back(was->second->get(), child.get(), false);
                    continue;
                }
                child->parent_ = old;
                update.children.push_back(child);
                adopt(*child);
            }
            plan_.updates.push_back(std::move(update));
        }
    }

    // The folder the walks found at a path: the nearest place walked again at or above it holds
    // it, or nothing holds it now.
    const DirNode* freshFolder(const std::string& path) {
        for (std::string at = path;;) {
            if (auto region = m_.regions.find(at); region != m_.regions.end()) {
                if (!region->second.walk.result) return nullptr;
                auto [finder, made] = freshFinders_.try_emplace(&region->second, *region->second.walk.result);
                return finder->second.find(path);
            }
            if (at.size() <= 1) return nullptr;
            const std::size_t slash = at.rfind('/');
            if (slash == std::string::npos) return nullptr;
            at = slash == 0 ? std::string("/") : at.substr(0, slash);
        }
    }

    // The listed file of that name in a folder.
    static const FileItem* fileIn(const DirNode& folder, std::string_view name) {
        for (const FileItem& f : folder.files())
            if (f.name == name) return &f;
        return nullptr;
    }

    TreeRemeasure::Measuring& m_;
    Plan& plan_;
    ListedChange listed_;
    std::unordered_set<std::int64_t> leftOut_;            // fresh files in a Trash, which no list shows
    std::unordered_map<DirNode*, std::size_t> raisedAt_;  // where each lifted folder is in `raised`
    std::optional<std::vector<std::int64_t>> oldListedIDs_;
    std::unordered_map<const Region*, NodeFinder<ScanResult>> freshFinders_;
};

std::optional<TreeRemeasure> TreeRemeasure::measure(ScanResult& result, const Touched& touched,
                                                    const std::vector<std::string>& weighed,
                                                    const CancelToken* token) {
    // Nothing to measure leaves the tree as it is: no plan.
    TreeRemeasure out;
    out.serial_ = result.serial_;
    out.changes_ = result.changes_;
    if (!result.root() || touched.empty()) return out;

    static const CancelToken never;
    Measuring m(result, token ? *token : never);
    Touched places = touched;
    std::vector<std::pair<InodeKey, std::vector<std::string>>> lists;
    // Each attempt walks more only where the last one found that a fresh scan would count
    // differently outside what it walked; a few are enough for any tree.
    constexpr int kAttempts = 6;
    // Places found to measure start the regions anew; names of linked files that counted where
    // they should not only walk again the regions that met them.
    std::vector<TreeRemeasure::Measuring::Region*> again;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (again.empty()) {
            m.placeRegions(places);
            if (m.regions.empty()) return out;
            m.restart();
            again = m.inWalkOrder();
        }
        if (!m.walk(again)) return std::nullopt;
        again.clear();
        std::vector<std::string> more = m.changedMarks();
        lists.clear();
        std::unordered_set<std::string> mismatched;
        const bool settled = !more.empty() || m.settleLinks(more, lists, mismatched);
        if (!more.empty()) {
            places.paths.insert(places.paths.end(), more.begin(), more.end());
            continue;
        }
        if (settled) break;
        again = m.meeting(mismatched);
    }

    m.number();
    out.plan_ = std::make_unique<Plan>();
    Plan& plan = *out.plan_;
    plan.lastID = std::max(result.lastID(), m.nextID);
    Planner planner(m, plan);
    planner.weigh(weighed, out.weights_);
    planner.regions();
    planner.listing();
    planner.artifacts();
    planner.unreadable();
    planner.resorting();
    plan.links = std::move(lists);
    return out;
}

void TreeRemeasure::reshape(Plan& plan, TreeChange& change) {
    // What the folders held before stays in the plan, which goes with the change to be freed aside.
    std::vector<const DirNode*> staying;
    for (Plan::Update& u : plan.updates) {
        DirNode& node = *u.node;
        change.replaced.push_back(std::exchange(node.files_.block_, std::move(u.files)));
        node.smallFilesSize_ = u.smallFilesSize;
        std::swap(node.smallShares_, u.shares);
        node.artifactKind_ = std::move(u.artifactKind);
        node.device_ = u.device;
        node.inode_ = u.inode;
        if (u.setsFigures) {
            node.size_ = u.size;
            node.fileCount_ = u.fileCount;
        }
        const bool same =
            std::equal(node.children_.begin(), node.children_.end(), u.children.begin(), u.children.end());
        if (!same) {
            staying.clear();
            for (const auto& child : u.children)
                staying.push_back(child.get());
            std::sort(staying.begin(), staying.end());
            for (auto& child : node.children_) {
                if (std::binary_search(staying.begin(), staying.end(), child.get())) continue;
                child->parent_ = nullptr;  // lets holders of the folder see that it left the tree
                change.detached.push_back(std::move(child));
            }
            for (const auto& child : u.children)
                child->parent_ = &node;
        }
        node.children_.swap(u.children);
    }
    for (auto& folder : ScanResult::detach(plan.gone))
        change.detached.push_back(std::move(folder));
    for (const Plan::Lift& r : plan.raised) {
        r.from->size_ = std::max<std::int64_t>(0, r.from->size_ + r.size);
        r.from->fileCount_ = std::max<std::int64_t>(0, r.from->fileCount_ + r.files);
    }
    const auto larger = [](const auto& a, const auto& b) { return a->size_ > b->size_; };
    for (DirNode* n : plan.resort)
        if (!std::is_sorted(n->children_.begin(), n->children_.end(), larger))
            std::stable_sort(n->children_.begin(), n->children_.end(), larger);
}

TreeChange ScanResult::refresh(TreeRemeasure measured) {
    TreeChange change;
    if (!measured.plan_ || !measured.isFor(*this)) return change;
    TreeRemeasure::Plan& plan = *measured.plan_;
    ++changes_;
    TreeRemeasure::reshape(plan, change);

    for (const auto& [category, gained] : plan.kinds) {
        CategoryTotal& total = categoryTotals_[category];
        total.size += gained.size;
        total.count += gained.count;
        // A kind no file of the tree has any more is absent, as after a scan that met none.
        if (total.count <= 0) categoryTotals_.erase(category);
    }

    change.oldListed = std::exchange(files_.items_, std::move(plan.listed));
    change.droppedListed = std::move(plan.dropped);
    change.addedListed = plan.added;

    NodeFinder<ScanResult> finder(*this);
    for (std::size_t i : plan.resized) {
        DevArtifact& a = plan.artifacts[i];
        if (const DirNode* n = finder.find(a.path)) {
            a.size = n->size_;
            a.fileCount = n->fileCount_;
        }
    }
    std::stable_sort(plan.artifacts.begin(), plan.artifacts.end(),
                     [](const DevArtifact& a, const DevArtifact& b) { return a.size > b.size; });
    artifacts_ = std::move(plan.artifacts);

    constexpr std::size_t kSamples = 200;
    counts_.unreadablePaths = std::move(plan.unreadable);
    counts_.unreadableCount = static_cast<std::int64_t>(counts_.unreadablePaths.size());
    counts_.unreadableSamples.assign(
        counts_.unreadablePaths.begin(),
        counts_.unreadablePaths.begin() + std::min(kSamples, counts_.unreadablePaths.size()));
    counts_.lastID = std::max(counts_.lastID, plan.lastID);
    for (auto& [file, names] : plan.links) {
        if (names.empty())
            links_.erase(file);
        else
            links_[file] = std::move(names);
    }
    // What the walks found besides the folders the tree took from them, and the measure's own
    // lists, go with the change, which its owner frees aside.
    change.spent = std::make_shared<TreeRemeasure>(std::move(measured));
    return change;
}

}  // namespace nimbrel
