#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/dev_artifact.h"
#include "engine/dir_node.h"
#include "engine/file_category.h"
#include "engine/file_item.h"
#include "engine/inode_key.h"
#include "engine/listed_files.h"
#include "engine/scan_options.h"

namespace nimbrel {

// Size and count of one category in a scan.
struct CategoryTotal {
    std::int64_t size = 0;
    std::int64_t count = 0;

    friend bool operator==(const CategoryTotal&, const CategoryTotal&) = default;
};

class LinkIndex;
class ScanPrune;
class ScanResult;
class TreeRemeasure;

// The names of each file with more than one link that a walk met, in walk order: the first one
// counts the file, the others nothing.
using LinkNames = std::unordered_map<InodeKey, std::vector<std::string>>;
// What the scan knew of each of those files besides its names: the bytes its first name counts, and
// how many of its names the walk did not meet (outside the scanned tree, hidden or excluded).
// Removing names inside the tree leaves `unmet` as it is.
struct LinkedFile {
    std::int64_t bytes = 0;
    std::uint32_t unmet = 0;
};
using LinkedFiles = std::unordered_map<InodeKey, LinkedFile>;
// What the disk said of a file with several links: its bytes and how many names it has.
struct LinkCount {
    std::int64_t bytes = 0;
    std::uint64_t links = 0;
};
using LinkCounts = std::unordered_map<InodeKey, LinkCount>;

// What one change of a result did. Whoever keeps something made from the result (an index of its
// listed files) follows it from here; the caller frees what the change let go of, aside when it is
// large.
struct TreeChange {
    // Positions in the flat list before the change that it dropped, ascending.
    std::vector<std::size_t> droppedListed;
    // Folders taken out of the tree (their parent link cleared): the last owners of their subtrees.
    std::vector<std::shared_ptr<DirNode>> detached;
    // The folders' file blocks and the flat list that were replaced.
    std::vector<FileBlock> replaced;
    std::vector<const FileItem*> oldListed;
    // Files now listed that were not before: positions of the list no longer follow from
    // `droppedListed` alone.
    bool addedListed = false;
    // What measuring part of the tree again left over: the walks, with what the tree did not take
    // of them, and the measure's own lists.
    std::shared_ptr<const void> spent;
};

// What a scan counted besides the tree.
struct ScanCounts {
    std::int64_t totalFiles = 0;
    std::int64_t totalDirs = 0;  // the root and package folders included
    std::int64_t unreadableCount = 0;
    std::vector<std::string> unreadableSamples;  // the first 200, in walk order
    std::vector<std::string> unreadablePaths;    // all of them, in walk order
    double duration = 0;                         // seconds
    std::chrono::system_clock::time_point date;
    std::int64_t lastID = 0;  // the next free FileItem id
};

// One finished scan: the folder tree, the files listed one by one, totals and counters. Built once,
// whole (TreeBuild), then owned by one thread. It is the one owner of changes to its tree after
// that: each goes through refresh(), prune(), remove() or unlist() and comes back as a TreeChange.
// Everyone else holds it const, and reads it safely across a change in one of three ways:
// - a worker reading the tree holds the owner's shared lock of the result; the owner changes the
//   tree only once it can take that lock whole;
// - a worker reading listed items holds them (holdItems()): a change puts new blocks in place of
//   the ones it holds, which stay as they were;
// - the removal, which measures what it touched against the tree on a worker without the lock,
//   relies on one removal at a time: nothing else changes the tree while its worker runs.
class ScanResult {
  public:
    const std::shared_ptr<DirNode>& root() const { return root_; }
    const ListedFiles& files() const { return files_; }  // the tree's items, largest first
    // A category that never occurred has no entry.
    const std::map<FileCategory, CategoryTotal>& categoryTotals() const { return categoryTotals_; }
    const std::vector<DevArtifact>& artifacts() const { return artifacts_; }  // largest first
    std::int64_t totalFiles() const { return counts_.totalFiles; }
    std::int64_t totalDirs() const { return counts_.totalDirs; }
    std::int64_t unreadableCount() const { return counts_.unreadableCount; }
    const std::vector<std::string>& unreadableSamples() const { return counts_.unreadableSamples; }
    double duration() const { return counts_.duration; }
    std::chrono::system_clock::time_point date() const { return counts_.date; }
    std::int64_t lastID() const { return counts_.lastID; }
    // Every entry the walk could not read (unreadableSamples are the first of them).
    const std::vector<std::string>& unreadablePaths() const { return counts_.unreadablePaths; }
    const LinkNames& links() const { return links_; }
    // Facts of the files links() names, by the same keys; a file met with several names only when
    // the tree was measured again has none.
    const LinkedFiles& linkedFiles() const { return linkedFiles_; }
    // The names links() holds in path order, made when first asked for after a change (see
    // LinkedBytes); by whoever may read the result, on any thread.
    std::shared_ptr<const LinkIndex> linkIndex() const;
    // Each file that links() names takes what the disk says of it (the scan's own stat, or after a
    // change LinkedBytes::recount), its names in the tree counted against those on disk. Only those
    // facts change; after a change, call it once refresh() took the change's measure, while nobody
    // reads the result.
    void restate(const LinkCounts& counts);
    // What the tree was scanned with, which measuring part of it again follows.
    const ScanOptions& options() const { return options_; }

    // The folder at an absolute path, or null. Files are not found.
    std::shared_ptr<DirNode> node(const std::string& path) const;

    // Prunes paths taken whole (normalised, absolute, not inside one another) out of a tree that
    // stands for no disk (the sample data): what the tree counted for each leaves every figure,
    // each category by what it held there. A path that is neither a folder of the tree nor a listed
    // file changes nothing. A tree of a disk is measured again instead (refresh).
    TreeChange remove(const std::unordered_set<std::string>& paths);
    // The same, worked out beforehand (see ScanPrune); a plan made for another result, or for this
    // one before some other change, changes nothing.
    TreeChange prune(ScanPrune plan);
    // Drops the listed files for which `leaveOut` holds from the flat list; their folders keep them.
    TreeChange unlist(const std::function<bool(const FileItem&)>& leaveOut);

    // What a reader keeps to go on reading the listed items after the result changed or went: the
    // folders' file blocks as they are now and the result itself. Take it while nothing changes the
    // result.
    static std::shared_ptr<const void> holdItems(std::shared_ptr<const ScanResult> result);

    // Brings the tree to what the disk holds where a change touched it, as TreeRemeasure measured
    // it (on a worker); a measure made for another result, or for this one before some other
    // change, changes nothing.
    TreeChange refresh(TreeRemeasure measured);

    // Tells whether a change went through the result since this count was read.
    std::uint64_t changeCount() const { return changes_; }
    // Tells one result from another, whatever addresses they were given.
    std::uint64_t serial() const { return serial_; }

  private:
    friend class ScanPrune;
    friend class TreeRemeasure;
    friend struct TreeBuild;
    // Moves the folder's own figures by these amounts, none below zero.
    static void shiftFigures(DirNode& folder, std::int64_t size, std::int64_t files, std::int64_t unreadable);
    // Takes the folders out of their parents' children. Returns them: the last owners of their
    // subtrees.
    static std::vector<std::shared_ptr<DirNode>> detach(const std::vector<DirNode*>& folders);

    std::shared_ptr<DirNode> root_;
    ListedFiles files_;
    std::map<FileCategory, CategoryTotal> categoryTotals_;
    std::vector<DevArtifact> artifacts_;
    ScanCounts counts_;
    LinkNames links_;
    LinkedFiles linkedFiles_;
    mutable std::mutex linkIndexMutex_;
    mutable std::shared_ptr<const LinkIndex> linkIndex_;
    ScanOptions options_;
    // Tells one result from another for a plan, whatever addresses they were given.
    static std::uint64_t nextSerial();
    std::uint64_t serial_ = nextSerial();
    std::uint64_t changes_ = 0;  // how many changes went through it
};

}  // namespace nimbrel
