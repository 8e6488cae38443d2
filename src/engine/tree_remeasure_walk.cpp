// Walking again the places a change touched, as the scan walked them, until the walks agree on
// which name counts each file with several links.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/dev_artifact.h"
#include "engine/entry_identity.h"
#include "engine/host_layout.h"
#include "engine/trash_contents.h"
#include "engine/tree_remeasure_steps.h"

namespace nimbrel {

using remeasure::firstComponent;
using remeasure::joined;

namespace {

// Whether `path` names that very file now.
bool isFile(const std::string& path, const InodeKey& file) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == file.device &&
           st.st_ino == file.inode;
}

}  // namespace

bool remeasure::WalkOrder::before(const std::string& a, const std::string& b) {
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

bool remeasure::WalkOrder::isBelow(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

std::size_t remeasure::WalkOrder::indexIn(const std::string& folder, std::string_view name) {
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

void TreeRemeasure::Measuring::Region::index() const {
    if (indexed) return;
    indexed = true;
    for (const auto& child : node->children())
        children.emplace(child->name, child.get());
    for (const FileItem& f : node->files())
        (f.isPackage ? packages : files).emplace(f.name, &f);
}

const FileItem* TreeRemeasure::Measuring::Region::known(std::string_view at) const {
    const std::size_t slash = at.rfind('/');
    if (deep || slash == std::string_view::npos || at.substr(0, slash == 0 ? 1 : slash) != path)
        return nullptr;
    auto found = files.find(at.substr(slash + 1));
    return found == files.end() ? nullptr : found->second;
}

TreeRemeasure::Measuring::Measuring(ScanResult& result, const CancelToken& token)
    : result(result), token(token) {
    const std::optional<std::vector<std::string>>& mounts = result.options().mountTops;
    trashIDs =
        mounts ? trashIdentities(HostLayout::current(), *mounts) : trashIdentities(HostLayout::current());
}

void TreeRemeasure::Measuring::placeRegions(const Touched& touched) {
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

TreeRemeasure::Measuring::Region& TreeRemeasure::Measuring::regionAt(DirNode* folder) {
    std::string path = folder->path();
    auto [it, fresh] = regions.try_emplace(path);
    if (fresh) {
        it->second.node = folder;
        it->second.path = std::move(path);
    }
    return it->second;
}

// Whether a folder above `path` is walked whole.
bool TreeRemeasure::Measuring::insideDeep(const std::string& path) const {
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
bool TreeRemeasure::Measuring::keeps(const Region& region, std::string_view name, std::uint64_t device,
                                     std::uint64_t inode) const {
    if (region.touchedNames.count(std::string(name))) return false;
    region.index();
    if (auto child = region.children.find(name); child != region.children.end()) {
        if (regions.count(joined(region.path, name))) return true;
        return child->second->device() == device && child->second->inode() == inode;
    }
    auto package = region.packages.find(name);
    return package != region.packages.end() && package->second->inode == inode &&
           DeviceNumbers::device(package->second->deviceNumber) == device;
}

bool TreeRemeasure::Measuring::covered(const std::string& path) const {
    return coveredBy(path, [](const Region& region, const std::string&, std::string_view name) {
        return !region.kept.count(std::string(name));
    });
}

// `covered` before the walks know what they keep: from what is on disk now.
bool TreeRemeasure::Measuring::walkedAgain(const std::string& path) const {
    return coveredBy(path, [this](const Region& region, const std::string& folder, std::string_view name) {
        struct stat st {};
        return ::lstat(joined(folder, name).c_str(), &st) != 0 || !keeps(region, name, st.st_dev, st.st_ino);
    });
}

// `readAgain(region, folder, name)` tells whether a folder read for its own entries reads the
// entry `name` again.
template <typename ReadAgain>
bool TreeRemeasure::Measuring::coveredBy(const std::string& path, ReadAgain&& readAgain) const {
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
bool TreeRemeasure::Measuring::countLink(const InodeKey& file, std::string_view name) {
    const std::string path(name);
    std::lock_guard lock(linking);
    bool counts = false;
    if (auto won = winners.find(file); won != winners.end()) {
        counts = won->second == path;
    } else {
        // Until decided: the name the scan counted still counts it where it is left as it was.
        auto old = result.links().find(file);
        const bool countedOutside = old != result.links().end() && !old->second.empty() &&
                                    !walkedAgain(old->second.front()) && isFile(old->second.front(), file);
        counts = !countedOutside && counted.insert(file).second;
    }
    decisions[path] = counts;
    return counts;
}

bool TreeRemeasure::Measuring::insideArtifact(const DirNode& folder) const {
    for (const DirNode* n = folder.parent(); n; n = n->parent())
        if (n->artifactKind()) return true;
    return false;
}

std::vector<TreeRemeasure::Measuring::Region*> TreeRemeasure::Measuring::inWalkOrder() {
    std::vector<Region*> out;
    for (auto& [path, region] : regions)
        out.push_back(&region);
    std::sort(out.begin(), out.end(),
              [this](const Region* a, const Region* b) { return order.before(a->path, b->path); });
    return out;
}

void TreeRemeasure::Measuring::restart() {
    decisions.clear();
    counted.clear();
}

bool TreeRemeasure::Measuring::walk(const std::vector<Region*>& which) {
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

void TreeRemeasure::Measuring::walkOne(Region& region) {
    DiskScanner::RegionRules rules;
    rules.insideArtifact = insideArtifact(*region.node);
    if (!region.deep) {
        rules.keep = [this, r = &region](std::string_view name, std::uint64_t device, std::uint64_t inode) {
            return keeps(*r, name, device, inode);
        };
    }
    rules.countLink = [this](const InodeKey& file, std::string_view name) { return countLink(file, name); };
    rules.known = [r = &region](std::string_view at) { return r->known(at); };
    rules.trashIDs = &trashIDs;
    rules.inTrash = inTrash(region);
    // A large folder walked whole reads ahead on threads of its own.
    constexpr std::int64_t kWalkTogetherFrom = 20'000;
    rules.threads =
        region.deep && region.node->fileCount() >= kWalkTogetherFrom ? DiskScanner::defaultWalkThreads() : 1;
    region.walk = DiskScanner::walkRegion(region.path, result.options(), kFreshIDs, rules, token);
    region.kept = {region.walk.kept.begin(), region.walk.kept.end()};
}

// A folder of the tree is a Trash folder or lies inside one when it or a folder above it is a
// Trash by identity, as the scan found them, or by where the layout puts one.
bool TreeRemeasure::Measuring::inTrash(const Region& region) const {
    if (HostLayout::current().isTrashOrInside(region.path)) return true;
    for (const DirNode* n = region.node; n; n = n->parent())
        if (trashIDs.count(InodeKey{n->device(), n->inode()})) return true;
    return false;
}

void TreeRemeasure::Measuring::number() {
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

std::vector<TreeRemeasure::Measuring::Region*> TreeRemeasure::Measuring::meeting(
    const std::unordered_set<std::string>& names) {
    std::vector<Region*> out;
    for (Region* region : inWalkOrder()) {
        if (!region->walk.result) continue;
        for (const auto& [file, met] : region->walk.result->links())
            if (std::any_of(met.begin(), met.end(), [&](const std::string& n) { return names.count(n); })) {
                out.push_back(region);
                break;
            }
    }
    return out;
}

std::vector<std::string> TreeRemeasure::Measuring::changedMarks() const {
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

std::vector<std::string> TreeRemeasure::Measuring::unsearchable() const {
    std::vector<std::string> out;
    for (const auto& [path, region] : regions)
        if (region.walk.unreadable && region.node->parent()) out.push_back(region.node->parent()->path());
    return out;
}

bool TreeRemeasure::Measuring::settleLinks(std::vector<std::string>& more,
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

}  // namespace nimbrel
