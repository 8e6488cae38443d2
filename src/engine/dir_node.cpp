#include "engine/dir_node.h"

#include <algorithm>

#include "engine/tree_build.h"

namespace nimbrel {

SmallShares& SmallShares::operator=(const SmallShares& other) {
    if (this == &other) return *this;
    shares_.reset();
    size_ = other.size_;
    if (size_ > 0) {
        shares_ = std::make_unique<Share[]>(size_);
        std::copy(other.begin(), other.end(), shares_.get());
    }
    return *this;
}

void SmallShares::add(FileCategory category, std::int64_t size, std::int64_t count) {
    for (Share* s = shares_.get(); s != shares_.get() + size_; ++s) {
        if (s->category != category) continue;
        s->size += size;
        s->count += static_cast<std::int32_t>(count);
        return;
    }
    auto grown = std::make_unique<Share[]>(size_ + 1);
    std::copy(begin(), end(), grown.get());
    grown[size_] = Share{size, static_cast<std::int32_t>(count), category};
    shares_ = std::move(grown);
    ++size_;
}

void SmallShares::assign(const Share* shares, std::size_t count) {
    shares_.reset();
    size_ = static_cast<std::uint8_t>(count);
    if (count == 0) return;
    shares_ = std::make_unique<Share[]>(count);
    std::copy(shares, shares + count, shares_.get());
}

void SmallShares::lower(FileCategory category, std::int64_t size, std::int64_t count) {
    for (Share* s = shares_.get(); s != shares_.get() + size_; ++s) {
        if (s->category != category) continue;
        s->size = std::max<std::int64_t>(0, s->size - size);
        s->count = static_cast<std::int32_t>(std::max<std::int64_t>(0, s->count - count));
        return;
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
