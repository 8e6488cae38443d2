#include "engine/scan_prune.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "engine/node_finder.h"
#include "engine/path_rules.h"
#include "engine/risk_catalog.h"

namespace nimbrel {

namespace {

void charge(std::map<FileCategory, CategoryTotal>& lost, FileCategory category, std::int64_t size) {
    CategoryTotal& total = lost[category];
    total.size += size;
    total.count += 1;
}

}  // namespace

// The plan's working state, phase by phase.
struct ScanPrune::Planning {
    Planning(ScanPrune& prune, ScanResult& result, const std::unordered_set<std::string>& paths)
        : prune(prune), result(result), paths(paths) {}

    ScanPrune& prune;
    ScanResult& result;
    const std::unordered_set<std::string>& paths;
    NodeFinder<ScanResult> finder{result};
    std::unordered_set<std::int64_t> removedIDs;
    std::unordered_set<std::string_view> handled;
    std::vector<DirNode*> filesTouched;
    std::unordered_set<DirNode*> filesTouchedSet;

    // Listed files named by a path.
    void dropNamedFiles() {
        for (const FileItem& item : result.files()) {
            if (!paths.count(item.path)) continue;
            removedIDs.insert(item.id);
            handled.insert(item.path);
            if (DirNode* parent = item.parent) {
                if (filesTouchedSet.insert(parent).second) filesTouched.push_back(parent);
                prune.lowerings_.push_back({parent, item.size, std::max<std::int64_t>(1, item.fileCount)});
            }
            charge(prune.categories_, item.category, item.size);
        }
    }

    // Folders of the tree.
    void takeOutFolders() {
        for (const std::string& path : paths) {
            if (handled.count(path)) continue;
            DirNode* folder = finder.find(path);
            if (folder && folder->parent_) {
                finder.takeOut(folder);
                prune.detached_.push_back(folder);
                prune.lowerings_.push_back(
                    {folder->parent_, folder->size(), folder->fileCount(), folder->unreadable()});
            }
        }
    }

    // Everything inside removed folders leaves with them: their listed files, and each kind by
    // what the folders held of it below the listing threshold.
    void dropFilesInsideFolders() {
        for (const DirNode* top : prune.detached_)
            forEachFolder(*top, [&](const DirNode& node) {
                for (const FileItem& item : node.files())
                    if (removedIDs.insert(item.id).second)
                        charge(prune.categories_, item.category, item.size);
                for (const SmallShares::Share& share : node.smallShares()) {
                    CategoryTotal& lost = prune.categories_[share.category];
                    lost.size += share.size;
                    lost.count += share.count;
                }
            });
    }

    // Each folder that loses files and stays gets its files as they will be, in a block of its own.
    void cutFolderFiles() {
        for (DirNode* parent : filesTouched) {
            const FolderFiles& files = parent->files();
            FolderCut cut{parent, {}, {}};
            for (std::size_t i = 0; i < files.size(); ++i)
                if (removedIDs.count(files[i].id)) cut.drop.push_back(i);
            if (cut.drop.empty()) continue;
            cut.kept.reserve(files.size() - cut.drop.size());
            for (std::size_t i = 0, d = 0; i < files.size(); ++i) {
                if (d < cut.drop.size() && cut.drop[d] == i)
                    ++d;
                else
                    cut.kept.push_back(files[i]);
            }
            prune.folderCuts_.push_back(std::move(cut));
        }
    }

    // Positions in the flat list and in the build products.
    void dropPositions() {
        for (std::size_t i = 0; i < result.files().size(); ++i)
            if (removedIDs.count(result.files()[i].id)) prune.files_.push_back(i);
        for (std::size_t i = 0; i < result.artifacts().size(); ++i) {
            const std::string& path = result.artifacts()[i].path;
            bool gone = paths.count(path) > 0;
            for (std::size_t slash = path.find('/', 1); !gone && slash != std::string::npos;
                 slash = path.find('/', slash + 1))
                gone = paths.count(path.substr(0, slash)) > 0;
            if (gone) prune.artifacts_.push_back(i);
        }
    }

    // The flat list as it will be, worked out here rather than on the thread that applies the plan:
    // the kept blocks are made, so the items' new addresses are known now.
    void planFlatList() {
        prune.listed_ = result.files().references();
        ScanPrune::dropAt(prune.listed_, prune.files_);
        prune.closeUp(prune.listed_);
    }

    // Every folder is lowered once by what went below it, not once per file that went: the same
    // figures, since lowering stops at zero and nothing is lowered by less than nothing.
    void sumLowerings() {
        const bool nonNegative = std::all_of(prune.lowerings_.begin(), prune.lowerings_.end(),
                                             [](const Lowering& l) { return l.size >= 0 && l.files >= 0; });
        if (!nonNegative) return;
        std::unordered_map<DirNode*, std::size_t> at;
        for (const Lowering& l : prune.lowerings_)
            for (DirNode* n = l.from; n; n = n->parent_) {
                auto [it, fresh] = at.try_emplace(n, prune.summed_.size());
                if (fresh) prune.summed_.push_back({n, 0, 0, 0});
                prune.summed_[it->second].size += l.size;
                prune.summed_[it->second].files += l.files;
                prune.summed_[it->second].unreadable += l.unreadable;
            }
        prune.lowerings_.clear();
    }
};

ScanPrune ScanPrune::plan(ScanResult& result, const std::unordered_set<std::string>& paths) {
    ScanPrune prune;
    prune.serial_ = result.serial_;
    prune.changes_ = result.changes_;
    if (paths.empty()) return prune;
    Planning planning(prune, result, paths);
    planning.dropNamedFiles();
    planning.takeOutFolders();
    planning.dropFilesInsideFolders();
    planning.cutFolderFiles();
    planning.dropPositions();
    planning.planFlatList();
    planning.sumLowerings();
    return prune;
}

void ScanPrune::closeUp(std::vector<const FileItem*>& listed) const {
    if (folderCuts_.empty()) return;
    // The folders' lists close up over what left them: what the flat list refers to there moves
    // down by the number of items dropped before it.
    std::unordered_map<const DirNode*, const FolderCut*> closing;
    for (const FolderCut& cut : folderCuts_)
        closing.emplace(cut.folder, &cut);
    for (const FileItem*& ref : listed) {
        auto it = closing.find(ref->parent);
        if (it == closing.end()) continue;
        const FolderFiles& files = it->first->files();
        const std::less<const FileItem*> before;
        if (before(ref, files.begin()) || !before(ref, files.end()))
            continue;  // an item the list keeps itself
        const auto at = static_cast<std::size_t>(ref - files.begin());
        const std::vector<std::size_t>& drop = it->second->drop;
        const auto dropped = std::lower_bound(drop.begin(), drop.end(), at) - drop.begin();
        ref = it->second->kept.data() + (at - static_cast<std::size_t>(dropped));
    }
}

}  // namespace nimbrel
