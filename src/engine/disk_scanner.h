#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/cancel_token.h"
#include "engine/disk_usage.h"
#include "engine/inode_key.h"
#include "engine/scan_options.h"
#include "engine/scan_progress.h"
#include "engine/scan_result.h"

namespace nimbrel {

// Walks folders into scan results and measures paths. Static functions only.
struct DiskScanner {
    using ProgressCallback = std::function<void(const ScanProgress&)>;

    // The one lexical path normaliser (the home folder is this machine's).
    static std::string normalize(const std::string& path);

    // Folders no scan descends into (a scan's own root is never skipped).
    static const std::unordered_set<std::string>& systemSkips();

    // Walks `root` into a complete result, or nothing when cancelled, when the root cannot be
    // walked, or when it is not a folder. `progress` is called on the scanning thread and must not
    // block. File ids start at `firstID`; the result's lastID is the next free one.
    static std::shared_ptr<ScanResult> scan(const std::string& root, const ScanOptions& options,
                                            std::int64_t firstID, const CancelToken& token,
                                            const ProgressCallback& progress);

    // The same with `threads` walking: 1 reads every folder on the calling thread, more read ahead
    // on a pool of that many workers, 0 picks defaultWalkThreads(). The result does not depend on
    // it.
    static std::shared_ptr<ScanResult> scanWith(const std::string& root, const ScanOptions& options,
                                                std::int64_t firstID, const CancelToken& token,
                                                const ProgressCallback& progress, int threads);
    static int defaultWalkThreads();

    // How a walk of one folder of a larger tree fits that tree (TreeRemeasure measures again what a
    // change touched this way).
    struct RegionRules {
        bool insideArtifact = false;  // a folder above the root is a build product: nothing is marked
        // Entries directly inside the root to leave as the tree has them: neither walked nor counted.
        std::function<bool(std::string_view name, std::uint64_t device, std::uint64_t inode)> keep;
        // The listed file the tree holds at a path, if any: one found again unchanged is kept as
        // it is (its id and its bytes) instead of made anew.
        std::function<const FileItem*(std::string_view path)> known;
        // Whether this name of a file with several links counts it; unset: the first name met does.
        std::function<bool(const InodeKey& file, std::string_view path)> countLink;
        // The Trash folders by identity (trashIdentities), as the scan knew them.
        const std::unordered_set<InodeKey>* trashIDs = nullptr;
        // Whether the folder is a Trash folder or lies inside one, when the caller knows; otherwise
        // the disk is asked.
        std::optional<bool> inTrash;
        int threads = 1;  // more only where the whole folder is to be walked
    };
    struct RegionWalk {
        // The folder walked, as a result of its own rooted at its whole path (its root may be a
        // build product); null when the path is no folder now.
        std::shared_ptr<ScanResult> result;
        std::vector<std::string> kept;  // names directly inside the root that `keep` left alone
        bool inTrash = false;           // the folder is a Trash folder or lies inside one
        // No result because the path's own status could not be read (not because nothing is
        // there): what it holds now is not known.
        bool unreadable = false;
    };
    // Walks the folder `path` of a tree scanned with `options`, as that scan walked it.
    static RegionWalk walkRegion(const std::string& path, const ScanOptions& options, std::int64_t firstID,
                                 const RegionRules& rules, const CancelToken& token);

    // Measures one path without building a tree. With a token that fires, the result is flagged
    // `cancelled` and carries no totals. A file with several names counts once; with `counted`, once
    // across every measure that shares it (the files already counted, added to as it goes).
    static DiskUsage usage(const std::string& path, const CancelToken* token = nullptr,
                           std::unordered_set<InodeKey>* counted = nullptr);
};

}  // namespace nimbrel
