#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_block.h"
#include "engine/file_category.h"
#include "engine/file_item.h"

namespace nimbrel {

class ScanPrune;
class ScanResult;
struct TreeBuild;

// A folder's listed files, read like a const std::vector<FileItem>. Only the result that owns the
// tree changes them (ScanResult), and TreeBuild while a tree is put together: a change puts new
// items in place of the block, so whoever holds the old one (a twin search) reads it as it was.
class FolderFiles {
  public:
    using value_type = FileItem;
    using size_type = std::size_t;
    using const_iterator = FileBlock::const_iterator;
    using iterator = const_iterator;

    FolderFiles() = default;
    FolderFiles(const FolderFiles&) = delete;
    FolderFiles& operator=(const FolderFiles&) = delete;

    size_type size() const { return block_.size(); }
    bool empty() const { return block_.empty(); }
    const FileItem* data() const { return block_.data(); }
    const FileItem& operator[](size_type i) const { return block_[i]; }
    const FileItem& front() const { return block_.front(); }
    const FileItem& back() const { return block_.back(); }
    const_iterator begin() const { return block_.begin(); }
    const_iterator end() const { return block_.end(); }

    // The items as they are now, which stay as they are for as long as they are held.
    FileBlock share() const { return block_; }

  private:
    friend class ScanResult;
    friend class TreeRemeasure;
    friend struct TreeBuild;
    FileBlock block_;
};

// What a folder's unlisted files (and packages) hold per kind: the category totals are the listed
// files' kinds plus these, so changing part of a tree changes each kind by exactly what it held
// there. Few folders hold more than three kinds; the entries are kept in one small allocation.
class SmallShares {
  public:
    struct Share {
        std::int64_t size = 0;
        std::int32_t count = 0;  // what the category totals count: a file, or a package as one
        FileCategory category = FileCategory::other;
    };

    SmallShares() = default;
    SmallShares(const SmallShares& other) { *this = other; }
    SmallShares& operator=(const SmallShares& other);
    SmallShares(SmallShares&&) noexcept = default;
    SmallShares& operator=(SmallShares&&) noexcept = default;

    const Share* begin() const { return shares_ ? shares_.get() + 1 : nullptr; }
    const Share* end() const { return begin() + size(); }
    std::size_t size() const { return shares_ ? static_cast<std::size_t>(shares_[0].count) : 0; }
    bool empty() const { return size() == 0; }
    void add(FileCategory category, std::int64_t size, std::int64_t count);
    // Every kind at once (those with nothing left out), in one allocation.
    void assign(const Share* shares, std::size_t count);
    // Takes what left a kind, never below nothing.
    void lower(FileCategory category, std::int64_t size, std::int64_t count);

  private:
    Share* find(FileCategory category);
    // One allocation: the first entry holds how many follow, so a folder keeps a single pointer.
    std::unique_ptr<Share[]> shares_;
};

// The label of a build product. A folder holds a pointer to a label kept once for the whole program,
// since a million folders share a dozen labels. Reads like a std::optional<std::string>.
class KindLabel {
  public:
    KindLabel() = default;
    KindLabel(const std::optional<std::string>& label);  // NOLINT: stands in for the optional

    bool has_value() const { return label_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *label_; }
    const std::string* operator->() const { return label_; }
    operator std::optional<std::string>() const {  // NOLINT: reads as the optional it stands for
        return label_ ? std::optional<std::string>(*label_) : std::nullopt;
    }

    friend bool operator==(KindLabel a, KindLabel b) { return a.label_ == b.label_; }

  private:
    const std::string* label_ = nullptr;
};

// One folder of a scanned tree. Shared and compared by identity; a folder owns its children, the
// upward link is non-owning. Read-only to its readers: only the result that holds it (ScanResult)
// changes it, and TreeBuild while a tree is put together.
class DirNode {
  public:
    DirNode(std::string name, DirNode* parent) : name(std::move(name)), parent_(parent) {}
    ~DirNode();  // tears the subtree down without recursion, however deep it is

    DirNode(const DirNode&) = delete;
    DirNode& operator=(const DirNode&) = delete;

    const std::string name;  // the root's name is its whole normalised path

    // Null for the root, and for a folder taken out of its tree.
    const DirNode* parent() const { return parent_; }
    std::int64_t size() const { return size_; }            // allocated bytes of everything counted below it
    std::int64_t fileCount() const { return fileCount_; }  // regular files below it (packages add theirs)
    // Entries below it that could not be read, its own listing among them: its figures then leave
    // out whatever those hold.
    std::int64_t unreadable() const { return unreadable_; }
    const std::vector<std::shared_ptr<DirNode>>& children() const { return children_; }
    const FolderFiles& files() const {
        return files_;
    }  // files and packages of at least the minimum tracked size
    std::int64_t smallFilesSize() const {
        return smallFilesSize_;
    }  // the rest of the files directly inside it
    const SmallShares& smallShares() const { return smallShares_; }  // their kinds
    KindLabel artifactKind() const { return artifactKind_; }
    // The folder the scan saw: a removal takes it only while the path still leads to this folder.
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }

    // Absolute path: the parent's path, "/" unless it already ends with one, then the name.
    std::string path() const;

  private:
    friend class ScanResult;
    friend class ScanPrune;      // plans a result's change, which the result makes
    friend class TreeRemeasure;  // the same, measured on disk
    friend struct TreeBuild;
    DirNode* parent_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t fileCount_ = 0;
    std::int64_t unreadable_ = 0;
    std::vector<std::shared_ptr<DirNode>> children_;
    FolderFiles files_;
    std::int64_t smallFilesSize_ = 0;
    SmallShares smallShares_;
    KindLabel artifactKind_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

// Calls `fn` for the folder and every folder below it, deep trees included (no recursion).
template <typename Fn>
void forEachFolder(const DirNode& top, Fn&& fn) {
    std::vector<const DirNode*> pending{&top};
    while (!pending.empty()) {
        const DirNode* node = pending.back();
        pending.pop_back();
        fn(*node);
        for (const auto& child : node->children())
            pending.push_back(child.get());
    }
}

}  // namespace nimbrel
