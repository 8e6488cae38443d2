#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/deletion.h"
#include "engine/junk_location.h"
#include "engine/linked_bytes.h"
#include "engine/path_leads.h"
#include "engine/removal_worker.h"
#include "engine/safety_guard.h"
#include "engine/scan_result.h"
#include "engine/tree_remeasure.h"
#include "model/clean_item.h"

namespace nimbrel {

// Which request paths are chosen entries of their own: a plain file or folder is removed under its
// own id, so every path is one but those that junk locations and contents-only folders expand to,
// unless such a path is chosen as an entry too. Small, whatever the size of the selection.
struct EntryPaths {
    std::unordered_set<std::string> expanded;
    std::unordered_set<std::string> alsoChosen;
    bool isEntry(const std::string& path) const { return !expanded.count(path) || alsoChosen.count(path); }
};

// What the review's choice of selection entries turns into.
struct ReviewedRemoval {
    DeletionRequest request;  // its completion is left for the state to attach
    EntryPaths entryPaths;
    // Entries that leave the selection whatever happens to their paths: junk locations,
    // contents-only folders, and folders opened to leave out what the review left out.
    std::unordered_set<std::string> clearedIDs;
    // Folders the guard keeps that hold what the review left out: refused here and never handed to
    // the removal whole, where a guard judging again could let them go with what they hold.
    std::vector<DeletionFailure> refused;
    // What stays whole because it could not be opened as it was reviewed (a folder that cannot be
    // listed, a mount point, one where something left out is no longer found): their entries stay
    // selected, and these say why.
    std::vector<DeletionFailure> failures;
};

// Where the request's paths come from, beyond the entries themselves.
struct RemovalSources {
    // The targets of the junk location a "junk:<id>" entry names, with what each was when listed;
    // nothing for an unknown one.
    std::function<std::optional<std::vector<JunkEntry>>(const std::string& entryID)> junkTargets;
    // Folders that stay while their children go, compared after normalising.
    std::unordered_set<std::string> contentsOnly;
    // Lists a folder only while it is what `expected` describes (see RemovalFileOps::list).
    std::function<RemovalFileOps::Listing(const std::string& folder,
                                          const std::optional<EntryIdentity>& expected)>
        listFolder;
    std::function<std::string(const std::string& path)> normalize;
    // The folder a path leads to now, for the folders of junk targets: a junk location may lie
    // behind a link (~/.cache on another disk), and is removed through it only while it still leads
    // where it did at the review. Unset: nothing is pinned.
    std::function<std::optional<PinnedFolder>(const std::string& folder)> pin;
    // The guard the removal judges with, made afresh. Unset: the one the window judges with.
    std::function<std::shared_ptr<const DiskGuard>()> guard;
    // Where the paths of linked folders lead: which entries hold which is judged by the places
    // their paths name, not by their spelling.
    PathLeads leads;
    // What the folder at a path is now, links followed; nothing when it is no folder. Unset: a second
    // mount of a folder is not told from another folder.
    std::function<std::optional<InodeKey>(const std::string& folder)> folderKey;
    // What the entries' sizes count of files with several names beyond what a removal of the paths
    // `goes` names (all at or inside `taken`) frees, `alone` those that go as entries of their own
    // (LinkedBytes). Unset: nothing.
    std::function<int64_t(const std::vector<std::string_view>& taken, const LinkedBytes::Names& goes,
                          const LinkedBytes::Names& alone)>
        linkedOvercount;
};

// The symbol of the toasts that tell what went.
inline constexpr const char* kRemovalSymbol = "humidity.fill";

// The location a selected junk entry ("junk:" + id) names, if any.
const JunkLocation* junkLocationOf(const std::vector<JunkLocation>& locations, const std::string& entryID);

// Turns the entries of `queueItems` whose id is in `ids` into one flat, duplicate-free request.
// The others were left out in the review and stay on disk: a chosen entry that holds one (a junk
// location listing it, a folder around it, by any path that leads there) gives way to it, and the
// rest of what it holds goes. An entry left out is known by what it is: it stays wherever it was
// renamed inside its folder, and a holder in which it can no longer be found as it was reviewed
// stays whole. Reads the disk. Nothing when no path is left to remove and nothing failed.
std::optional<ReviewedRemoval> buildReviewedRemoval(const std::vector<CleanItem>& queueItems,
                                                    const std::unordered_set<std::string>& ids,
                                                    const RemovalSources& sources);

// The ids of chosen entries the safety guard refused (junk locations and contents-only folders
// aside), from the paths it refused: they leave the selection, since no removal will ever take them.
std::unordered_set<std::string> guardRefusedIDs(const EntryPaths& entries,
                                                const std::unordered_set<std::string>& refusedPaths);

// The paths of `paths` that no other one of them lies inside.
std::unordered_set<std::string> outermostPaths(const std::unordered_set<std::string>& paths);

// What stayed behind after a removal, normalised and outermost: each may have gone in part.
std::vector<std::string> recheckedPaths(const RemovalResult& result);

// What a removal did, as the state reports it.
struct RemovalFigures {
    std::vector<std::string> removed;  // paths that went whole; they leave the selection
    // Bytes freed per path: the worker's figures, plus, for a path that stayed behind and for which
    // the worker reported nothing, what the tree counted there before less what it counts now.
    std::unordered_map<std::string, int64_t> credited;
    // Per path that stayed behind (normalised): what is left of it on disk, as measured again.
    std::unordered_map<std::string, int64_t> left;
    int64_t total = 0;  // the sum of `credited`
    int64_t count = 0;  // paths that went whole, and the files that went of the others
};
// `weights` are what the tree, measured again where the removal touched it, counted at each path
// before and counts now; `scanned` what the tree counted at a path before the removal (for what went
// but could not be read to be counted).
RemovalFigures removalFigures(const RemovalResult& result,
                              const std::unordered_map<std::string, TreeRemeasure::Weight>& weights,
                              const std::function<int64_t(const std::string&)>& scanned = {});

// How long the removal's animation stays on screen at least, for `entries` selection entries.
std::chrono::milliseconds removalHold(size_t entries);

// The toasts of a removal, a demo removal, emptying the Trash and copying paths.
QString removalToastText(int64_t totalBytes, int64_t removedCount, bool permanently);
QString demoRemovalToastText(int64_t estimatedBytes);
QString trashEmptiedToastText(int64_t trashBytes);
QString demoTrashEmptiedToastText(int64_t trashBytes);
QString copiedPathsToastText(const std::vector<std::string>& paths, const std::string& home);

}  // namespace nimbrel
