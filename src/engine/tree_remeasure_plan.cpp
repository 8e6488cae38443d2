// Setting out, from the finished walks, everything applying the measure to the tree sets: the
// folders' new files, sub-folders and figures, the lifts above them, each category's gain, the flat
// list of listed files, build products, unreadable entries and which names count linked files.

#include <algorithm>
#include <iterator>
#include <optional>
#include <tuple>

#include "engine/path_rules.h"
#include "engine/tree_remeasure_steps.h"

namespace nimbrel {

using remeasure::joined;
using remeasure::Kinds;

namespace {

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

// The same file found again: a listed file keeps its id only when nothing the shelves show of it
// changed.
bool sameFile(const FileItem& a, const FileItem& b) {
    return a.size == b.size && a.logicalSize == b.logicalSize && a.modified == b.modified &&
           a.accessed == b.accessed && a.changedNs == b.changedNs && a.inode == b.inode &&
           a.category == b.category && a.isPackage == b.isPackage && a.fileCount == b.fileCount &&
           a.deviceNumber == b.deviceNumber;
}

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
                                 fresh ? fresh->fileCount() : 0,
                                 fresh ? fresh->unreadable() == 0 : readWhole(path)};
                continue;
            }
            if (rest.find('/') != std::string_view::npos) continue;
            const FileItem* was = fileIn(*folder, rest);
            if (!was) continue;
            const DirNode* fresh = freshFolder(PathRules::parent(path));
            const FileItem* now = fresh ? fileIn(*fresh, rest) : nullptr;
            // A file found again was read; a package's unreadable entries count for its folder.
            const bool read = (now && !now->isPackage) || readWhole(path);
            weights[path] = {was->size, now ? now->size : 0, was->fileCount, now ? now->fileCount : 0, read};
        }
    }

  private:
    // Lifts `from` and every folder above it by what changed below.
    void lift(DirNode* from, std::int64_t size, std::int64_t files, std::int64_t unreadable) {
        for (DirNode* n = from; n; n = n->parent_) {
            const auto [at, first] = raisedAt_.emplace(n, plan_.raised.size());
            if (first) plan_.raised.push_back({n, 0, 0, 0});
            Plan::Lift& raised = plan_.raised[at->second];
            raised.size += size;
            raised.files += files;
            raised.unreadable += unreadable;
        }
    }

    // Whether the walks read whole what is at `path` now: the folder there with everything below
    // it; when no folder is there, the entries of the nearest folder above it, which tell that
    // nothing of it is left. Unknown where no walk looked.
    bool readWhole(const std::string& path) {
        const Region* region = walkedAt(path);
        if (!region) return false;
        if (!region->walk.result) return !region->walk.unreadable;
        std::string_view rest;
        const DirNode* fresh = freshFinder(*region).deepest(path, rest);
        if (!fresh) return false;
        if (rest.empty()) return fresh->unreadable() == 0;
        std::int64_t own = fresh->unreadable();
        for (const auto& child : fresh->children())
            own -= child->unreadable();
        return own == 0;
    }

    // The nearest place walked again at or above `path`, if any.
    const Region* walkedAt(const std::string& path) const {
        for (std::string at = path; !at.empty(); at = at.size() > 1 ? PathRules::parent(at) : std::string())
            if (auto region = m_.regions.find(at); region != m_.regions.end()) return &region->second;
        return nullptr;
    }

    // Finds folders of what the region's walk found, one finder per walk.
    NodeFinder<ScanResult>& freshFinder(const Region& region) {
        return freshFinders_.try_emplace(&region, *region.walk.result).first->second;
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
            lift(node->parent_, -node->size(), -node->fileCount(), -node->unreadable());
            return;
        }
        // The scanned folder itself went: what is left of it is nothing.
        Plan::Update update;
        update.node = node;
        update.device = node->device();
        update.inode = node->inode();
        plan_.updates.push_back(std::move(update));
        lift(node, -node->size(), -node->fileCount(), -node->unreadable());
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
        lift(node, fresh.size() - node->size(), fresh.fileCount() - node->fileCount(),
             fresh.unreadable() - node->unreadable());
        merge(*node, fresh, /*top=*/true);
    }

    void walkedOwn(Region& region) {
        DirNode* node = region.node;
        ScanResult& walk = *region.walk.result;
        DirNode& fresh = *walk.root();
        noteListed(walk);
        std::int64_t keptSize = 0, keptFiles = 0, keptUnreadable = 0;
        std::vector<FileItem> carried;
        for (const FileItem& f : node->files()) {
            if (region.kept.count(f.name.str()) && f.isPackage) {
                carried.push_back(f);
                keptSize += f.size;
                keptFiles += f.fileCount;
                keptUnreadable += unreadableInside(*node, f);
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
                keptUnreadable += child->unreadable();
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
             fresh.fileCount() - (node->fileCount() - keptFiles),
             fresh.unreadable() - (node->unreadable() - keptUnreadable));
        plan_.updates.push_back(std::move(update));
    }

    // The entries of a package left as it was that could not be read: they count for its folder,
    // which its walk does not read again.
    std::int64_t unreadableInside(const DirNode& folder, const FileItem& package) const {
        if (folder.unreadable() == 0) return 0;
        const std::string_view top = package.path.view();
        return std::count_if(m_.result.unreadablePaths().begin(), m_.result.unreadablePaths().end(),
                             [&](const std::string& p) { return PathRules::isAtOrInside(p, top); });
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
            update.unreadable = fresh->unreadable();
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
        const Region* region = walkedAt(path);
        return region && region->walk.result ? freshFinder(*region).find(path) : nullptr;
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

std::unique_ptr<TreeRemeasure::Plan> TreeRemeasure::plan(Measuring& m,
                                                         const std::vector<std::string>& weighed,
                                                         std::unordered_map<std::string, Weight>& weights) {
    auto plan = std::make_unique<Plan>();
    plan->lastID = std::max(m.result.lastID(), m.nextID);
    Planner planner(m, *plan);
    planner.weigh(weighed, weights);
    planner.regions();
    planner.listing();
    planner.artifacts();
    planner.unreadable();
    planner.resorting();
    return plan;
}

}  // namespace nimbrel
