#include "engine/dir_node.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/tree_build.h"

namespace nimbrel {

KindLabel::KindLabel(const std::optional<std::string>& label) {
    if (!label) return;
    // Never destroyed: folders of results still held at exit point into it.
    static std::mutex* mutex = new std::mutex;
    static std::set<std::string>* labels = new std::set<std::string>;
    std::lock_guard lock(*mutex);
    label_ = &*labels->insert(*label).first;
}

SmallShares& SmallShares::operator=(const SmallShares& other) {
    if (this != &other) assign(other.begin(), other.size());
    return *this;
}

void SmallShares::assign(const Share* shares, std::size_t count) {
    shares_.reset();
    if (count == 0) return;
    shares_ = std::make_unique<Share[]>(count + 1);
    shares_[0].count = static_cast<std::int32_t>(count);
    std::copy(shares, shares + count, shares_.get() + 1);
}

SmallShares::Share* SmallShares::find(FileCategory category) {
    for (Share* s = shares_ ? shares_.get() + 1 : nullptr; s && s != shares_.get() + 1 + size(); ++s)
        if (s->category == category) return s;
    return nullptr;
}

void SmallShares::add(FileCategory category, std::int64_t size, std::int64_t count) {
    if (Share* s = find(category)) {
        s->size += size;
        s->count += static_cast<std::int32_t>(count);
        return;
    }
    std::vector<Share> grown(begin(), end());
    grown.push_back(Share{size, static_cast<std::int32_t>(count), category});
    assign(grown.data(), grown.size());
}

void SmallShares::lower(FileCategory category, std::int64_t size, std::int64_t count) {
    if (Share* s = find(category)) {
        s->size = std::max<std::int64_t>(0, s->size - size);
        s->count = static_cast<std::int32_t>(std::max<std::int64_t>(0, s->count - count));
    }
}

DirNode::~DirNode() {
    // Take over every descendant that nobody else holds, so destroying the tree never recurses.
    std::vector<std::shared_ptr<DirNode>> pending = std::move(children_);
    while (!pending.empty()) {
        std::shared_ptr<DirNode> node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1) {
            for (auto& child : node->children_)
                pending.push_back(std::move(child));
            node->children_.clear();
        }
    }
}

std::string DirNode::path() const {
    std::vector<const DirNode*> chain;
    for (const DirNode* n = this; n; n = n->parent_)
        chain.push_back(n);
    std::string p = chain.back()->name;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        if (p.empty() || p.back() != '/') p += '/';
        p += (*it)->name;
    }
    return p;
}

void TreeBuild::sortRecursively(DirNode& top) {
    std::vector<DirNode*> stack{&top};
    while (!stack.empty()) {
        DirNode* node = stack.back();
        stack.pop_back();
        std::stable_sort(node->children_.begin(), node->children_.end(),
                         [](const auto& a, const auto& b) { return a->size_ > b->size_; });
        if (!node->files_.empty()) {
            FileItem* files = node->files_.block_.edit();
            std::stable_sort(files, files + node->files_.size(),
                             [](const FileItem& a, const FileItem& b) { return a.size > b.size; });
        }
        for (const auto& child : node->children_)
            stack.push_back(child.get());
    }
}

}  // namespace nimbrel
