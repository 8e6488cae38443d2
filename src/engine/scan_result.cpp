#include "engine/scan_result.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string_view>

#include "engine/scan_prune.h"

namespace nimbrel {

namespace {

void lower(std::int64_t& value, std::int64_t by) {
    value = std::max<std::int64_t>(0, value - by);
}

// Lowers each category's totals by what it lost; a category the result never had stays absent.
void lowerCategories(std::map<FileCategory, CategoryTotal>& totals,
                     const std::map<FileCategory, CategoryTotal>& lost) {
    for (const auto& [category, gone] : lost) {
        auto it = totals.find(category);
        if (it == totals.end()) continue;
        lower(it->second.size, gone.size);
        lower(it->second.count, gone.count);
    }
}

}  // namespace

void ScanResult::shiftFigures(DirNode& folder, std::int64_t size, std::int64_t files,
                              std::int64_t unreadable) {
    lower(folder.size_, -size);
    lower(folder.fileCount_, -files);
    lower(folder.unreadable_, -unreadable);
}

std::vector<std::shared_ptr<DirNode>> ScanResult::detach(const std::vector<DirNode*>& folders) {
    std::vector<std::shared_ptr<DirNode>> out;
    std::vector<DirNode*> parents;
    for (DirNode* folder : folders) {
        parents.push_back(folder->parent_);
        folder->parent_ = nullptr;  // lets holders of the folder see that it left the tree
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (DirNode* parent : parents) {
        auto& children = parent->children_;
        auto kept = std::stable_partition(children.begin(), children.end(),
                                          [](const auto& child) { return child->parent_ != nullptr; });
        std::move(kept, children.end(), std::back_inserter(out));
        children.erase(kept, children.end());
    }
    return out;
}

std::shared_ptr<DirNode> ScanResult::node(const std::string& path) const {
    if (!root_) return nullptr;
    if (path == root_->name) return root_;
    std::string prefix = root_->name;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    if (path.compare(0, prefix.size(), prefix) != 0) return nullptr;

    std::shared_ptr<DirNode> node = root_;
    std::size_t pos = prefix.size();
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        if (end > pos) {
            std::string_view part(path.data() + pos, end - pos);
            auto it = std::find_if(node->children_.begin(), node->children_.end(),
                                   [&](const auto& child) { return child->name == part; });
            if (it == node->children_.end()) return nullptr;
            node = *it;
        }
        pos = end + 1;
    }
    return node;
}

std::uint64_t ScanResult::nextSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

TreeChange ScanResult::remove(const std::unordered_set<std::string>& paths) {
    return prune(ScanPrune::plan(*this, paths));
}

TreeChange ScanResult::prune(ScanPrune plan) {
    TreeChange change;
    if (!plan.isFor(*this)) return change;
    ++changes_;
    for (const ScanPrune::Lowering& l : plan.lowerings_)
        for (DirNode* n = l.from; n; n = n->parent_)
            shiftFigures(*n, -l.size, -l.files, -l.unreadable);
    for (const ScanPrune::Lowering& l : plan.summed_)
        shiftFigures(*l.from, -l.size, -l.files, -l.unreadable);
    lowerCategories(categoryTotals_, plan.categories_);
    change.detached = detach(plan.detached_);
    if (!plan.listed_.empty() || !plan.files_.empty())
        change.oldListed = std::exchange(files_.items_, std::move(plan.listed_));
    for (ScanPrune::FolderCut& cut : plan.folderCuts_) {
        change.replaced.push_back(std::exchange(cut.folder->files_.block_, std::move(cut.kept)));
    }
    ScanPrune::dropAt(artifacts_, plan.artifacts_);
    change.droppedListed = std::move(plan.files_);
    return change;
}

TreeChange ScanResult::unlist(const std::function<bool(const FileItem&)>& leaveOut) {
    TreeChange change;
    ++changes_;
    std::vector<const FileItem*>& items = files_.items_;
    std::size_t to = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (leaveOut(*items[i]))
            change.droppedListed.push_back(i);
        else
            items[to++] = items[i];
    }
    items.resize(to);
    return change;
}

void ScanResult::restate(const LinkCounts& counts) {
    for (const auto& [file, count] : counts) {
        const auto names = links_.find(file);
        if (names == links_.end()) continue;
        const std::uint64_t met = names->second.size();
        linkedFiles_[file] = {count.bytes,
                              static_cast<std::uint32_t>(count.links > met ? count.links - met : 0)};
    }
}

std::shared_ptr<const void> ScanResult::holdItems(std::shared_ptr<const ScanResult> result) {
    struct Held {
        std::vector<FileBlock> blocks;
        std::shared_ptr<const ScanResult> result;  // with the items its flat list keeps itself
    };
    auto held = std::make_shared<Held>();
    if (result && result->root_)
        forEachFolder(*result->root_, [&](const DirNode& node) {
            if (!node.files_.empty()) held->blocks.push_back(node.files_.share());
        });
    held->result = std::move(result);
    return held;
}

}  // namespace nimbrel
