// Measuring again where a change touched the tree: the attempts that walk the places
// (tree_remeasure_walk.cpp), the plan set out from their walks (tree_remeasure_plan.cpp), and
// applying the plan on the thread that owns the result.

#include "engine/tree_remeasure.h"

#include <algorithm>
#include <utility>

#include "engine/node_finder.h"
#include "engine/tree_remeasure_steps.h"

namespace nimbrel {

void Touched::add(const Touched& other) {
    paths.insert(paths.end(), other.paths.begin(), other.paths.end());
    folders.insert(folders.end(), other.folders.begin(), other.folders.end());
}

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
        for (std::string& folder : m.unsearchable())
            more.push_back(std::move(folder));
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
    out.plan_ = plan(m, weighed, out.weights_);
    out.plan_->links = std::move(lists);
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
            node.unreadable_ = u.unreadable;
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
    for (const Plan::Lift& r : plan.raised)
        ScanResult::shiftFigures(*r.from, r.size, r.files, r.unreadable);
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
            a.unreadable = n->unreadable_;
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
