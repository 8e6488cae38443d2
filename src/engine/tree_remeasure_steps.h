#pragma once

// What the steps of measuring again share, for their own files only: the walks of the places a
// change touched (tree_remeasure_walk.cpp), the plan set out from them (tree_remeasure_plan.cpp),
// and applying the plan to the tree (tree_remeasure.cpp).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/cancel_token.h"
#include "engine/dev_artifact.h"
#include "engine/disk_scanner.h"
#include "engine/node_finder.h"
#include "engine/scan_result.h"
#include "engine/tree_remeasure.h"

namespace nimbrel {

namespace remeasure {

using Kinds = std::map<FileCategory, CategoryTotal>;

inline std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

inline std::string_view firstComponent(std::string_view rest) {
    return rest.substr(0, rest.find('/'));
}

// Tells which of two paths below one root a walk meets first: each folder's entries come in the
// order the file system lists them, a folder's contents right after the folder. Reads the listings
// of the folders where paths part, once each.
class WalkOrder {
  public:
    bool before(const std::string& a, const std::string& b);

  private:
    static bool isBelow(const std::string& path, const std::string& folder);
    std::size_t indexIn(const std::string& folder, std::string_view name);

    std::unordered_map<std::string, std::unordered_map<std::string, std::size_t>> listings_;
};

}  // namespace remeasure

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
        std::int64_t unreadable = 0;
    };
    struct Lift {
        DirNode* from = nullptr;
        std::int64_t size = 0;
        std::int64_t files = 0;
        std::int64_t unreadable = 0;
    };

    std::vector<Update> updates;
    std::vector<DirNode*> gone;  // folders no longer there
    // Each folder a change below it lifts, once, with all it gains, and the folders whose sub-folders
    // may be out of order afterwards (by address): worked out aside, so that applying only adds.
    std::vector<Lift> raised;
    std::vector<DirNode*> resort;
    remeasure::Kinds kinds;  // what each category gains; negative where it loses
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

// One attempt at measuring: the places to walk, their walks, and what the walks decided of files
// with several links. An attempt that finds more to walk (a build-product mark that changed, a
// folder that can no longer be searched, a file whose counting name moved out of what was walked)
// asks for another with more places.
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
        void index() const;

        // The listed file the tree holds at `at`, if it lies directly in this folder read for its own
        // entries (a folder walked whole is read anew: what it holds is what is left of it).
        const FileItem* known(std::string_view at) const;
    };

    ScanResult& result;
    const CancelToken& token;
    NodeFinder<ScanResult> finder{result};
    std::unordered_set<InodeKey> trashIDs;
    // Which name counts each file with several links, once decided; kept from attempt to attempt.
    std::unordered_map<InodeKey, std::string> winners;
    remeasure::WalkOrder order;

    std::map<std::string, Region> regions;            // by path: a folder comes before what lies below it
    std::unordered_map<std::string, bool> decisions;  // each link name met, and whether it counted
    std::unordered_set<InodeKey> counted;             // first names met, where nothing decided
    std::mutex linking;                               // for the two, which every walk's thread asks
    std::int64_t nextID = 0;

    // Files the walks made anew are numbered from here, below every real id, until number().
    static constexpr std::int64_t kFreshIDs = std::numeric_limits<std::int64_t>::min() / 2;

    Measuring(ScanResult& result, const CancelToken& token);

    // Sets out the regions of `touched`; none when nothing of it lies in the tree.
    void placeRegions(const Touched& touched);
    // The regions in the order a walk meets them, so that of the names of a linked file met in
    // several, the first one met is the one a fresh scan counts.
    std::vector<Region*> inWalkOrder();
    // Forgets what earlier walks decided, before all regions are walked anew.
    void restart();
    // Walks these regions, several at once. Their files are numbered afterwards (number()), in the
    // order a walk meets them. False when the token fired.
    bool walk(const std::vector<Region*>& which);
    // Folders whose build-product mark the walks see changed: each is walked whole next time, as a
    // fresh scan would mark what lies inside it.
    std::vector<std::string> changedMarks() const;
    // The folders holding a walked place whose own status could not be read: they can no longer be
    // searched, and each is walked whole next time, as a fresh scan meets it.
    std::vector<std::string> unsearchable() const;
    // Decides which name counts each file with several links that the walks met or that had a name
    // where they walked. Adds to `more` the names outside the walks whose counting changed; true
    // when every walk decided as it should have.
    bool settleLinks(std::vector<std::string>& more,
                     std::vector<std::pair<InodeKey, std::vector<std::string>>>& lists,
                     std::unordered_set<std::string>& mismatched);
    // The regions whose walks met one of these names.
    std::vector<Region*> meeting(const std::unordered_set<std::string>& names);
    // Gives the files the walks made anew their ids, in the order a walk meets the regions, after
    // the tree's own; a file found again unchanged kept its own.
    void number();

    // Whether the walks count `path` again, whatever the tree had there: inside a folder walked
    // whole, or among the own entries of a folder read again and not left as they were.
    bool covered(const std::string& path) const;

  private:
    Region& regionAt(DirNode* folder);
    bool insideDeep(const std::string& path) const;
    bool keeps(const Region& region, std::string_view name, std::uint64_t device, std::uint64_t inode) const;
    bool walkedAgain(const std::string& path) const;
    template <typename ReadAgain>
    bool coveredBy(const std::string& path, ReadAgain&& readAgain) const;
    bool countLink(const InodeKey& file, std::string_view name);
    bool insideArtifact(const DirNode& folder) const;
    void walkOne(Region& region);
    bool inTrash(const Region& region) const;
};

}  // namespace nimbrel
