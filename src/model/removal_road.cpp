#include "model/removal_road.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/disk_scanner.h"
#include "engine/host_layout.h"
#include "engine/junk_location.h"
#include "engine/linked_bytes.h"
#include "engine/path_rules.h"
#include "engine/risk_catalog.h"
#include "engine/safety_guard.h"
#include "engine/scan_prune.h"
#include "engine/trash_contents.h"
#include "engine/tree_remeasure.h"
#include "model/app_state.h"
#include "model/background.h"
#include "model/cleanup_model.h"
#include "model/duplicates_model.h"
#include "model/files_model.h"
#include "platform/file_operations.h"

namespace nimbrel {

// The tree measured again, with what the twins need to follow it, worked out on the worker that
// measured it: the main thread only applies them.
struct MeasuredTree {
    TreeRemeasure measured;
    std::unordered_set<std::string> gonePaths;  // of the listed files that leave
    std::unordered_set<std::int64_t> goneIDs;
    // The files with several names that lost one: how many they have now.
    LinkCounts links;

    static std::shared_ptr<MeasuredTree> of(ScanResult& tree, const Touched& touched,
                                            const std::vector<std::string>& weighed = {}) {
        std::optional<TreeRemeasure> measured = TreeRemeasure::measure(tree, touched, weighed);
        if (!measured) return nullptr;
        auto out = std::make_shared<MeasuredTree>(MeasuredTree{std::move(*measured), {}, {}, {}});
        out->links = LinkedBytes::recount(tree, {touched.paths.begin(), touched.paths.end()});
        for (std::size_t i : out->measured.droppedListed())
            out->gonePaths.insert(tree.files()[i].path.str());
        out->goneIDs = out->measured.droppedIDs();
        return out;
    }
};

// A removal as its completion sees it: what it was asked, and what its worker worked out and hands
// back to the main thread.
struct RemovalOutcome {
    DeletionRequest request;  // without its items, which only the worker needs
    std::chrono::steady_clock::time_point started;
    bool permanently = false;
    size_t entries = 0;  // the selection entries it takes, which set how long it stays on screen
    // The result when the removal started, read on the worker while it runs: one removal runs at a
    // time and a new scan installs a new tree instead of changing this one. What was measured of
    // it applies only if no change went through the result since.
    std::shared_ptr<ScanResult> tree;
    RemovalResult result;
    std::vector<DeletionFailure> guardFailures;
    // What stayed whole because it could not be opened as it was reviewed; told before the worker's.
    std::vector<DeletionFailure> buildFailures;
    // Where linked folders lead: what the removal took through one is measured where the tree has it.
    PathLeads leads;
    // What the removal touched on disk, as the tree spells it: each item it was let take, and the
    // Trash it filled.
    Touched touched;
    std::shared_ptr<MeasuredTree> measured;
    RemovalFigures figures;
    std::unordered_set<std::string> removedSet;  // figures.removed, looked up by the completion
    // The Files shelves' index and the twin sets as they were when the removal started, worked
    // out aside as they will be once the tree is as measured.
    std::shared_ptr<FilesModel::Pruning> files;
    std::shared_ptr<DuplicatesModel::Pruning> twins;
};

namespace {

// What the folder at `path` is, links followed; nothing when it is no folder.
std::optional<InodeKey> folderKey(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return InodeKey{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// How the tree spells a path it may hold under another: one reached through a linked folder (a junk
// location behind a linked ~/.cache), or through a second mount of a folder it holds, by the path the
// tree has the place under. Reads the disk, for paths outside the tree only.
class TreeSpelling {
  public:
    TreeSpelling(const ScanResult* tree, const PathLeads& leads)
        : leads_(leads), root_(tree && tree->root() ? tree->root()->path() : std::string()), tree_(tree) {}

    std::string operator()(const std::string& path) {
        if (root_.empty() || PathRules::isAtOrInside(path, root_)) return path;
        for (const std::string& spelled : leads_.spellings(leads_.lead(path)))
            if (PathRules::isAtOrInside(spelled, root_)) return spelled;
        // The nearest folder on its way that the tree holds, by what it is.
        for (std::string above = path;; above = PathRules::parent(above)) {
            if (const DirNode* held = heldAt(above)) {
                const std::string spelled = held->path();
                return above == "/" ? spelled + path : spelled + path.substr(above.size());
            }
            if (above == "/") return path;
        }
    }

  private:
    // The tree's folder that the folder at `path` is, if any; read once per path.
    const DirNode* heldAt(const std::string& path) {
        if (!indexed_) {
            indexed_ = true;
            forEachFolder(*tree_->root(), [this](const DirNode& node) {
                folders_.emplace(InodeKey{node.device(), node.inode()}, &node);
            });
        }
        auto [known, added] = held_.try_emplace(path, nullptr);
        if (added)
            if (const std::optional<InodeKey> key = folderKey(path))
                if (auto held = folders_.find(*key); held != folders_.end()) known->second = held->second;
        return known->second;
    }

    const PathLeads& leads_;
    const std::string root_;
    const ScanResult* tree_;
    bool indexed_ = false;
    std::unordered_map<InodeKey, const DirNode*> folders_;
    std::unordered_map<std::string, const DirNode*> held_;
};

// What the review lists of the ticked junk locations, read on a worker.
struct ReviewListing {
    std::unordered_map<std::string, PinnedFolder> pins;
    PathLeads leads;
    std::unordered_map<std::string, std::vector<JunkEntry>> targets;
};

// Quitting and a running removal: however the application ends, the worker is stopped at its next
// item and waited for, so nothing is left half-removed by the process ending. A worker whose disk
// stopped answering is not waited for without end: the process then ends without it. (A quit the
// user asks for waits earlier, with the window up: QuitGuard.)
struct RemovalsInFlight {
    static constexpr std::chrono::seconds kStopWait{2};
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    std::vector<std::shared_ptr<std::atomic<bool>>> stops;

    static RemovalsInFlight& shared() {
        static RemovalsInFlight* inFlight = [] {
            auto* created = new RemovalsInFlight;
            if (auto* app = QCoreApplication::instance())
                QObject::connect(app, &QCoreApplication::aboutToQuit,
                                 [created] { created->waitUntilIdle(); });
            return created;
        }();
        return *inFlight;
    }
    void waitUntilIdle() {
        std::unique_lock lock(mutex);
        for (const auto& stop : stops)
            stop->store(true);
        idle.wait_for(lock, kStopWait, [this] { return running == 0; });
    }
    // Held by a worker for as long as it runs; `stop` is its removal's.
    struct Running {
        RemovalsInFlight& owner;
        std::shared_ptr<std::atomic<bool>> stop;
        Running(RemovalsInFlight& owner, std::shared_ptr<std::atomic<bool>> stop) : owner(owner), stop(stop) {
            std::lock_guard lock(owner.mutex);
            ++owner.running;
            owner.stops.push_back(std::move(stop));
        }
        ~Running() {
            std::lock_guard lock(owner.mutex);
            --owner.running;
            std::erase(owner.stops, stop);
            owner.idle.notify_all();
        }
    };
};

// The items the guard lets go, and the paths of those, which are what may vanish on screen; the
// rest become guard failures in `outcome`.
struct GuardedItems {
    std::vector<DeletionItem> allowed;
    std::unordered_set<std::string> vanishing;
};

// The guard a removal judges with. It judges where each path really leads too: a scan through a
// linked folder or a bind mount names guarded folders by other paths. It reads the protected
// folders' identities now, so a folder made or mounted a moment ago is known by every name (and one
// gone a moment ago lends its identity to no other).
std::shared_ptr<const DiskGuard> removalGuard(const std::optional<std::vector<std::string>>& mountTops) {
    return mountTops ? std::make_shared<const DiskGuard>(HostLayout::current(), *mountTops)
                     : std::make_shared<const DiskGuard>(HostLayout::current());
}

GuardedItems sortByGuard(const std::vector<DeletionItem>& items, RemovalOutcome& outcome,
                         const std::optional<std::vector<std::string>>& mountTops) {
    const std::shared_ptr<const DiskGuard> judging = removalGuard(mountTops);
    const DiskGuard& guard = *judging;
    GuardedItems guarded;
    for (const DeletionItem& item : items) {
        if (guard.isProtected(item.path)) {
            outcome.guardFailures.push_back(
                {item.path, DeletionFailure::Reason::safetyGuard, guard.reason(item.path)});
        } else {
            guarded.allowed.push_back(item);
            guarded.vanishing.insert(item.path);
        }
    }
    return guarded;
}

}  // namespace

RemovalRoad::RemovalRoad(AppState& state) : QObject(&state), state_(state) {
    // A review being prepared is for the selection it was asked for, not another.
    connect(&state.queue(), &CleanQueue::itemsChanged, this, [this] {
        if (openingSelection_ && *openingSelection_ != state_.queue().generation()) stopPreparingReview();
    });
    connect(&state.cleanup(), &CleanupModel::measurementsChanged, this, &RemovalRoad::reweighJunk);
    connect(&state, &AppState::isDeletingChanged, this, &RemovalRoad::reweighJunk);
}

RemovalRoad::~RemovalRoad() = default;

void RemovalRoad::setLastRemoval(std::unordered_map<std::string, std::int64_t> freed) {
    Background::dispose(std::exchange(lastRemoval_, std::move(freed)));
}

void RemovalRoad::pinReview(std::unordered_map<std::string, PinnedFolder> pins,
                            std::unordered_map<std::string, std::vector<JunkEntry>> targets,
                            PathLeads leads) {
    reviewPins_ = std::move(pins);
    reviewTargets_ = std::move(targets);
    reviewLeads_ = std::move(leads);
}

std::function<std::shared_ptr<RemovalFileOps>()> RemovalRoad::fileOps(
    std::vector<PinnedFolder> pinned) const {
    if (state_.services_.fileOps) return state_.services_.fileOps;
    // The home folder and the scan root may be reached through a link, and so may the folders
    // pinned at the review while they stay the same; nothing below them may.
    std::vector<std::string> anchors = FileOperations::defaultAnchors();
    if (state_.result() && state_.result()->root()) {
        const std::string root = state_.result()->root()->path();
        // A scan root swapped for a link after its scan began leads elsewhere: refused there.
        if (state_.resultRootPin_ && state_.resultRootPin_->path == root)
            pinned.push_back(*state_.resultRootPin_);
        else
            anchors.push_back(root);
    }
    // What the scan saw lay on the mounts there were when it started: a file system mounted over a
    // folder since then shows what nobody reviewed. The mounts now are read where the operations
    // are made, on the worker that uses them.
    std::optional<std::vector<MountEntry>> seen;
    if (state_.result() && state_.resultMounts_) seen = *state_.resultMounts_;
    return [anchors = std::move(anchors), pinned = std::move(pinned), seen = std::move(seen)] {
        return std::shared_ptr<RemovalFileOps>(std::make_shared<FileOperations>(
            anchors, pinned, seen ? std::optional(mountsUnchangedSince(*seen)) : std::nullopt));
    };
}

RemovalSources RemovalRoad::diskSources() const {
    RemovalSources sources;
    std::vector<JunkLocation> locations = state_.cleanup().locations();
    sources.junkTargets = [locations](const std::string& entryID) -> std::optional<std::vector<JunkEntry>> {
        if (const JunkLocation* location = junkLocationOf(locations, entryID))
            return JunkLocation::identified(location->targets());
        return std::nullopt;
    };
    sources.contentsOnly = SafetyGuard::contentsOnly();
    // Made on first use, by whichever thread lists.
    struct Lister {
        std::function<std::shared_ptr<RemovalFileOps>()> make;
        std::once_flag once;
        std::shared_ptr<RemovalFileOps> ops;
    };
    auto lister = std::make_shared<Lister>();
    // A folder is listed as the removal reaches it: a location's folders through the links they
    // were reviewed through, while they still lead where they did.
    std::vector<PinnedFolder> pinned;
    for (const auto& [folder, pin] : reviewPins_)
        pinned.push_back(pin);
    lister->make = fileOps(std::move(pinned));
    sources.listFolder = [lister](const std::string& folder, const std::optional<EntryIdentity>& expected) {
        std::call_once(lister->once, [&] { lister->ops = lister->make(); });
        return lister->ops->list(folder, expected);
    };
    sources.leads = state_.pathLeads();
    sources.folderKey = &folderKey;
    sources.normalize = &DiskScanner::normalize;
    sources.guard = [mountTops = state_.services_.mountTops] { return removalGuard(mountTops); };
    // A location ticked before the review opened goes through its folders only while they still
    // lead where they did then.
    sources.pin = [pins = reviewPins_](const std::string& folder) {
        if (auto it = pins.find(folder); it != pins.end()) return std::optional<PinnedFolder>(it->second);
        return PinnedFolder::pin(folder);
    };
    // The request may be built on a worker: the tree is read under the readers' lock.
    sources.linkedOvercount = [tree = std::shared_ptr<const ScanResult>(state_.result_),
                               readers = state_.resultReaders_](const auto& taken, const auto& goes,
                                                                const auto& alone) -> int64_t {
        if (!tree) return 0;
        std::shared_lock reading(*readers);
        return LinkedBytes::overcount(*tree, taken, goes, alone);
    };
    return sources;
}

std::vector<JunkEntry> RemovalRoad::sampleTargets(const JunkLocation& location) const {
    if (auto listed = state_.cleanup().contents().find(location.id);
        listed != state_.cleanup().contents().end() && !listed->second.empty())
        return listed->second;
    // Without a listing, what the sample tree holds of the location; a folder the tree does not
    // hold stands for itself (a location that matches files by kind offers only what it holds).
    std::vector<JunkEntry> targets;
    for (const std::string& folder : location.paths) {
        const std::shared_ptr<DirNode> node = state_.result() ? state_.result()->node(folder) : nullptr;
        if (!node || location.kind == JunkLocation::Kind::item) {
            if (location.kind != JunkLocation::Kind::matching) targets.push_back({folder, 0, true});
            continue;
        }
        auto take = [&](const std::string& path, bool isDirectory) {
            if (location.kind == JunkLocation::Kind::matching &&
                !location.extensions.count(asciiLower(pathExtension(PathRules::lastComponent(path)))))
                return;
            targets.push_back({path, 0, isDirectory});
        };
        for (const auto& child : node->children())
            take(child->path(), true);
        for (const FileItem& file : node->files())
            take(file.path, false);
    }
    return targets;
}

RemovalSources RemovalRoad::sampleSources() const {
    RemovalSources sources;
    std::unordered_map<std::string, std::vector<JunkEntry>> targets;
    for (const JunkLocation& location : state_.cleanup().locations())
        targets["junk:" + location.id] = sampleTargets(location);
    sources.junkTargets = [targets = std::move(targets)](const std::string& entryID) {
        auto it = targets.find(entryID);
        return it == targets.end() ? std::nullopt : std::optional<std::vector<JunkEntry>>(it->second);
    };
    // A folder whose contents go lists what the sample's listings hold directly inside it.
    sources.contentsOnly = SafetyGuard::contentsOnly();
    std::unordered_map<std::string, std::vector<std::string>> inside;
    for (const auto& [id, entries] : state_.cleanup().contents())
        for (const JunkEntry& entry : entries)
            inside[PathRules::parent(entry.path)].emplace_back(PathRules::lastComponent(entry.path));
    sources.listFolder = [inside = std::move(inside)](const std::string& folder,
                                                      const std::optional<EntryIdentity>&) {
        RemovalFileOps::Listing listing;
        if (auto it = inside.find(DiskScanner::normalize(folder)); it != inside.end())
            for (const std::string& name : it->second)
                listing.entries.push_back({name});
        return listing;
    };
    sources.normalize = &DiskScanner::normalize;
    return sources;  // nothing is pinned
}

void RemovalRoad::openReview() {
    if (state_.queue().items().empty() || state_.isDeleting() || buildingRemoval_) return;
    if (openingSelection_ == state_.queue().generation()) return;
    reviewPins_.clear();
    reviewTargets_.clear();
    reviewLeads_ = {};
    const uint64_t review = ++reviewGeneration_;
    std::vector<JunkLocation> ticked;
    for (const CleanItem& item : state_.queue().items())
        if (item.kind == CleanItem::Kind::junk)
            if (const JunkLocation* location = junkLocationOf(state_.cleanup().locations(), item.id))
                ticked.push_back(*location);
    if (state_.services_.isDemo() || ticked.empty()) {
        // The sample's figures and listing stand as they are.
        for (const JunkLocation& location : ticked)
            reviewTargets_["junk:" + location.id] = sampleTargets(location);
        state_.setIsReviewing(true);
        return;
    }
    // What the review shows of a junk location is what its folders hold now: they are pinned, with
    // the folders above them, so a link swapped while the review is open leads nowhere. That reads
    // the disk, so it is done on a worker and the review opens when it is back.
    setOpeningSelection(state_.queue().generation());
    Background::run(
        state_.userPool(), this,
        [ticked = std::move(ticked)] {
            ReviewListing listing;
            for (const JunkLocation& location : ticked) {
                for (const std::string& path : location.existingPaths())
                    for (const std::string& folder : {path, PathRules::parent(path)})
                        if (!listing.pins.count(folder))
                            if (auto pin = PinnedFolder::pin(folder)) {
                                listing.pins.emplace(folder, std::move(*pin));
                                // Where it leads: its targets and entries ticked elsewhere that
                                // name the same places overlap.
                                listing.leads.read(folder);
                            }
                // What the location holds now, each target sized, is what the review shows and the
                // removal takes: no figure of an older listing reaches the review.
                listing.targets["junk:" + location.id] = CleanupModel::sizedTargets(location);
            }
            return listing;
        },
        [this, review, selection = *openingSelection_](ReviewListing listing) {
            // The generation only grows, so no other opening of this selection can be under way.
            if (openingSelection_ == selection) setOpeningSelection(std::nullopt);
            // A selection changed meanwhile, or a removal begun, asks for the review again.
            if (review != reviewGeneration_ || selection != state_.queue().generation() ||
                state_.isDeleting())
                return;
            pinReview(std::move(listing.pins), std::move(listing.targets), std::move(listing.leads));
            // The figure the review shows for a location is what its listed targets weigh.
            std::unordered_map<std::string, int64_t> sizes;
            for (const auto& [id, entries] : reviewTargets_) {
                int64_t& total = sizes[id];
                for (const JunkEntry& entry : entries)
                    total += entry.size;
            }
            state_.queue().resize(sizes);
            state_.setIsReviewing(true);
        });
}

void RemovalRoad::setOpeningSelection(std::optional<uint64_t> selection) {
    const bool was = openingSelection_.has_value();
    openingSelection_ = selection;
    if (was != selection.has_value()) emit isPreparingReviewChanged();
}

void RemovalRoad::stopPreparingReview() {
    if (!openingSelection_) return;
    ++reviewGeneration_;  // its answer opens nothing
    setOpeningSelection(std::nullopt);
}

void RemovalRoad::remove(std::unordered_set<std::string>&& ids, bool permanently) {
    state_.setIsReviewing(false);
    // One removal at a time: the review cannot open during one, and nothing else may start one.
    if (state_.isDeleting() || buildingRemoval_) return;
    RemovalSources sources = state_.services_.isDemo() ? sampleSources() : diskSources();
    reviewPins_.clear();
    reviewLeads_ = {};
    ++reviewGeneration_;
    // A location ticked before the review opened removes the targets the review listed, and only them.
    sources.junkTargets = [listed = std::exchange(reviewTargets_, {}),
                           now = std::move(sources.junkTargets)](const std::string& entryID) {
        if (auto it = listed.find(entryID); it != listed.end())
            return std::optional<std::vector<JunkEntry>>(it->second);
        return now(entryID);
    };
    if (ids.size() < CleanQueue::kAsideFrom) {
        startReviewedRemoval(buildReviewedRemoval(state_.queue().items(), ids, sources), permanently);
        return;
    }
    // Tens of thousands of entries take longer to turn into a request than the window may stand
    // still: that is done on a worker, from the selection as it is now (a snapshot, not a copy),
    // and the removal starts when it comes back.
    buildingRemoval_ = true;
    Background::run(
        state_.userPool(), this,
        [items = state_.queue().snapshot(), ids = std::move(ids), sources = std::move(sources)]() mutable {
            auto removal = buildReviewedRemoval(*items, ids, sources);
            items.reset();  // the queue need not copy its list to change it
            return removal;
        },
        [this, permanently](std::optional<ReviewedRemoval> removal) {
            buildingRemoval_ = false;
            startReviewedRemoval(std::move(removal), permanently);
        });
}

void RemovalRoad::startReviewedRemoval(std::optional<ReviewedRemoval> removal, bool permanently) {
    if (!removal) {
        state_.setToast(Toast(AppState::tr("Nothing left to nimbrelise"), "info.circle.fill"));
        return;
    }
    QPointer<RemovalRoad> self(this);
    removal->request.onComplete =
        [self, entryPaths = std::move(removal->entryPaths),
         cleared = std::move(removal->clearedIDs)](const std::vector<std::string>& removed) mutable {
            if (!self) return;
            // Called once: the entries that leave are taken, not copied, since there may be
            // a hundred thousand of them.
            std::unordered_set<std::string> leaving = std::move(cleared);
            // The worker's guard judged every item on disk; its verdicts decide which entries leave.
            for (const std::string& id : guardRefusedIDs(entryPaths, self->lastGuardRefused_))
                leaving.insert(id);
            if (self->completingRemoved_ && self->completingRemoved_->size() == removed.size())
                self->state_.queue().removeEvaporatedAside(self->completingRemoved_, std::move(leaving));
            else
                self->state_.queue().removeEvaporatedAside(
                    std::make_shared<const std::unordered_set<std::string>>(removed.begin(), removed.end()),
                    std::move(leaving));
        };
    performDeletion(std::move(removal->request), permanently, std::move(removal->refused),
                    std::move(removal->failures));
}

void RemovalRoad::performDeletion(DeletionRequest request, bool permanently,
                                  std::vector<DeletionFailure> refused, std::vector<DeletionFailure> failed) {
    // One removal at a time: its worker reads the tree without the readers' lock (see ScanResult).
    // Every road here refuses a second one first; this is the last stop.
    Q_ASSERT(!state_.isDeleting());
    if (state_.isDeleting()) return;
    if (state_.services_.isDemo()) {
        pretendDeletion(std::move(request));
        return;
    }
    // Nothing is judged here: the guard reads the disk and costs microseconds per item, so it runs
    // on the worker, which hands back what may vanish before anything goes.
    state_.setIsDeleting(true);
    // The entries only count for the hold from here on: the set itself marks the vanishing rows.
    const size_t entries = request.queueIDs.size();
    state_.setNimbrelisingIDs(std::move(request.queueIDs));

    RemovalsInFlight& inFlight = RemovalsInFlight::shared();
    // Only the worker needs the items; the completion keeps the rest of the request.
    std::vector<DeletionItem> items = std::move(request.items);
    std::function<std::shared_ptr<RemovalFileOps>()> makeOps = fileOps(request.pinnedFolders);
    stop_ = std::make_shared<std::atomic<bool>>(false);
    count_ = std::make_shared<Count>();
    count_->items = items.size();
    RemovalOutcome outcome;
    outcome.started = state_.services_.clock->now();
    outcome.permanently = permanently;
    outcome.entries = entries;
    outcome.tree = state_.result_;
    outcome.files = state_.files().startPruning();
    outcome.twins = state_.duplicates().startPruning();
    outcome.leads = state_.pathLeads();
    outcome.guardFailures = std::move(refused);
    outcome.buildFailures = std::move(failed);
    Background::run(
        state_.userPool(), this,
        [context = QPointer<QObject>(this), self = this, makeOps = std::move(makeOps),
         items = std::move(items), permanently, &inFlight, stop = stop_, count = count_,
         mountTops = state_.services_.mountTops, outcome = std::move(outcome)]() mutable {
            RemovalsInFlight::Running running(inFlight, stop);
            const std::shared_ptr<RemovalFileOps> ops = makeOps();
            GuardedItems guarded = sortByGuard(items, outcome, mountTops);
            count->items = guarded.allowed.size();
            // Posted before the outcome, so the screens animate exactly what may go, and only that.
            Background::post(context, [self, vanishing = std::move(guarded.vanishing)]() mutable {
                if (self->state_.isDeleting()) self->state_.setVanishingPaths(std::move(vanishing));
            });
            outcome.result = RemovalWorker(*ops, permanently).run(guarded.allowed, stop.get(), &count->done);
            // What it was let take is what it touched, whatever went of it.
            for (const DeletionItem& item : guarded.allowed)
                outcome.touched.paths.push_back(DiskScanner::normalize(item.path));
            if (!permanently && (!outcome.result.freed.empty() || !outcome.result.partlyRemoved.empty()))
                outcome.touched.add(trashFolders(mountTops, /*whole=*/false));
            measureAfterRemoval(outcome);
            return std::move(outcome);
        },
        [this, request = std::move(request)](RemovalOutcome outcome) mutable {
            outcome.request = std::move(request);
            completeRemoval(std::move(outcome));
        });
}

void RemovalRoad::stop() {
    if (stop_) stop_->store(true);
    endHold();
}

size_t RemovalRoad::itemsLeft() const {
    if (!count_) return 0;
    const size_t items = count_->items, done = count_->done;
    return items > done ? items - done : 0;
}

void RemovalRoad::endHold() {
    if (!holdFinish_) return;
    std::function<void()> finish = std::move(*std::exchange(holdFinish_, nullptr));
    whenResultUnread(std::move(finish));
}

namespace {

// The outermost of the removed paths, normalised as the tree and the twins hold them.
template <typename Paths>
std::unordered_set<std::string> outermostNormalized(const Paths& removed) {
    std::unordered_set<std::string> normalized;
    for (const std::string& path : removed)
        normalized.insert(DiskScanner::normalize(path));
    return outermostPaths(normalized);
}

}  // namespace

void RemovalRoad::completeRemoval(RemovalOutcome finished) {
    count_.reset();
    auto outcome = std::make_shared<RemovalOutcome>(std::move(finished));
    // A scan running now may have read the disk half changed.
    if (state_.scanToken_) touchedDuringScan_.add(outcome->touched);
    // Deep Clean measures its locations and the Trash again, while the removal is still on screen:
    // what went to the Trash is there now, and emptying it will give it back.
    if (!outcome->touched.empty()) state_.cleanup().measure();
    setLastRemoval(std::move(outcome->figures.credited));
    const auto rest = removalHold(outcome->entries) - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          state_.services_.clock->now() - outcome->started);
    auto finish = [this, outcome]() mutable {
        auto removedSet =
            std::make_shared<const std::unordered_set<std::string>>(std::move(outcome->removedSet));
        // The report comes in the next turn of the event loop: the window shows the changed lists in
        // between, instead of standing still for both at once after a large removal. It is queued
        // first, so what others queue on the changes below (a quit waiting for the removal to end)
        // runs after it and finds the report made.
        Background::post(this, [this, outcome, removedSet]() mutable {
            reportRemoval(*outcome, removedSet);
            // A large removal's lists are freed aside, with what the request holds of every entry.
            Background::dispose(std::move(outcome));
            Background::dispose(std::move(removedSet));
        });
        state_.setIsDeleting(false);
        // Measured from the tree the removal started from: it applies as it is unless another
        // result came meanwhile; then what the removal touched is measured again in that one.
        if (!state_.result_) {
            // No tree to measure: the twins still lose what went.
            state_.duplicates().remove(outermostNormalized(*removedSet));
            state_.bumpRevision();
        } else if (!outcome->measured ||
                   !applyMeasured(*outcome->measured, outcome->files.get(), outcome->twins.get())) {
            pending_.add(outcome->touched);
        }
        // The shelves' old index and the twins' old sets go with these: freed aside.
        Background::dispose(std::move(outcome->measured));
        Background::dispose(std::move(outcome->files));
        Background::dispose(std::move(outcome->twins));
        state_.setVanishingPaths({});
        state_.setNimbrelisingIDs({});
        measurePending();
    };

    // A removal stopped for quitting has no one to play its hold to.
    if (rest > std::chrono::milliseconds(0) && !(stop_ && stop_->load())) {
        auto held = std::make_shared<std::function<void()>>(std::move(finish));
        holdFinish_ = held;
        state_.services_.clock->after(rest, this, [this, held] {
            if (holdFinish_ == held) endHold();
        });
        emit holdStarted();
    } else {
        whenResultUnread(std::move(finish));
    }
}

void RemovalRoad::reportRemoval(RemovalOutcome& outcome,
                                std::shared_ptr<const std::unordered_set<std::string>> removedSet) {
    const RemovalFigures& figures = outcome.figures;
    state_.setSessionFreed(state_.sessionFreed() + figures.total);
    if (figures.count > 0)
        state_.setToast(
            Toast(removalToastText(figures.total, figures.count, outcome.permanently), kRemovalSymbol));
    lastGuardRefused_.clear();
    for (const DeletionFailure& kept : outcome.guardFailures)
        lastGuardRefused_.insert(kept.path);
    // What the guard kept comes first, then what the removal left, each in its own order.
    std::vector<DeletionFailure> failures = std::move(outcome.guardFailures);
    failures.insert(failures.end(), outcome.buildFailures.begin(), outcome.buildFailures.end());
    failures.insert(failures.end(), outcome.result.failures.begin(), outcome.result.failures.end());
    if (!failures.empty()) state_.setDeletionFailures(std::move(failures));
    // What stayed ticked after losing part of itself weighs what is left of it on disk. Done before
    // the entries that went leave, which a large selection works out aside.
    state_.queue().resize(figures.left);
    completingRemoved_ = std::move(removedSet);
    if (outcome.request.onComplete) outcome.request.onComplete(figures.removed);
    completingRemoved_.reset();
    if (!state_.services_.isDemo()) state_.refreshVolumes();
}

void RemovalRoad::whenResultUnread(std::function<void()> fn) {
    if (state_.resultReaders_->try_lock()) {
        std::unique_lock held(*state_.resultReaders_, std::adopt_lock);
        fn();
        return;
    }
    // A reader holds it for well under a second; look again soon, never blocking the thread.
    QTimer::singleShot(5, this, [this, fn = std::move(fn)]() mutable { whenResultUnread(std::move(fn)); });
}

void RemovalRoad::prune(std::unordered_set<std::string> paths) {
    // A running removal's worker reads the tree it started from without the readers' lock.
    Q_ASSERT(!state_.isDeleting());
    if (state_.isDeleting()) return;
    whenResultUnread([this, paths = std::move(paths)] { applyRemoval(paths); });
}

void RemovalRoad::pretendDeletion(DeletionRequest request) {
    // Demo mode plays the removal on the sample data and never touches the disk.
    std::unordered_set<std::string> vanishing;
    for (const DeletionItem& item : request.items)
        vanishing.insert(item.path);
    state_.setIsDeleting(true);
    state_.setVanishingPaths(vanishing);
    state_.setNimbrelisingIDs(request.queueIDs);

    const auto hold = removalHold(request.queueIDs.size());
    state_.services_.clock->after(hold, this, [this, request = std::move(request)] {
        // A worker reading the sample result is waited for, like after a real removal.
        whenResultUnread([this, request] {
            std::vector<std::string> removed;
            std::unordered_map<std::string, int64_t> freed;
            for (const DeletionItem& item : request.items) {
                removed.push_back(item.path);
                freed[item.path] = item.size.value_or(0);
            }
            setLastRemoval(std::move(freed));
            state_.setIsDeleting(false);
            applyRemoval(std::unordered_set<std::string>(removed.begin(), removed.end()));
            state_.setVanishingPaths({});
            state_.setNimbrelisingIDs({});
            state_.setToast(Toast(demoRemovalToastText(request.estimatedSize), kRemovalSymbol));
            if (request.onComplete) request.onComplete(removed);
        });
    });
}

Touched RemovalRoad::trashFolders(const std::optional<std::vector<std::string>>& mountTops, bool whole) {
    Touched trash;
    std::vector<std::string> folders{HostLayout::current().trashFolder};
    const std::vector<std::string> volumes = volumeTrashFolders(mountTops ? *mountTops : localMountTops());
    folders.insert(folders.end(), volumes.begin(), volumes.end());
    for (const std::string& folder : folders) {
        if (whole) {
            trash.paths.push_back(DiskScanner::normalize(folder));
            continue;
        }
        for (const char* part : {"/files", "/info"})
            trash.folders.push_back(DiskScanner::normalize(folder + part));
    }
    return trash;
}

void RemovalRoad::measureAfterRemoval(RemovalOutcome& outcome) {
    const ScanResult* tree = outcome.tree.get();
    // What it took is measured again where the tree has it.
    TreeSpelling inTree(tree, outcome.leads);
    for (std::string& path : outcome.touched.paths)
        path = inTree(path);
    // The paths that stayed behind are weighed, where the tree has them: what went of them, and what
    // is left.
    const std::vector<std::string> stayed = recheckedPaths(outcome.result);
    std::vector<std::string> weighed;
    for (const std::string& path : stayed)
        weighed.push_back(inTree(path));
    if (tree) outcome.measured = MeasuredTree::of(*outcome.tree, outcome.touched, weighed);
    std::unordered_map<std::string, TreeRemeasure::Weight> weights;
    if (outcome.measured)
        for (size_t i = 0; i < stayed.size(); ++i)
            if (auto weight = outcome.measured->measured.weights().find(weighed[i]);
                weight != outcome.measured->measured.weights().end())
                weights.emplace(stayed[i], weight->second);
    // What the tree counted at a folder before the removal: it is not changed until the main thread
    // applies the measure.
    const auto scanned = [&](const std::string& path) -> int64_t {
        const std::shared_ptr<DirNode> node = tree ? tree->node(inTree(path)) : nullptr;
        return node ? node->size() : 0;
    };
    outcome.figures = removalFigures(outcome.result, weights, scanned);
    outcome.removedSet.insert(outcome.figures.removed.begin(), outcome.figures.removed.end());
    // The figures hold what the completion needs of the freed map, which is let go of here rather
    // than on the main thread.
    std::unordered_map<std::string, int64_t>().swap(outcome.result.freed);
    // The shelves and the twins as they will be, worked out here for a large tree: the main thread
    // then only takes them. Files joining the list change every position: the shelves index again.
    if (!outcome.measured) {
        outcome.files.reset();
        outcome.twins.reset();
        return;
    }
    if (outcome.twins) outcome.twins->apply(outcome.measured->goneIDs);
    if (outcome.measured->measured.addsListed())
        outcome.files.reset();
    else if (outcome.files)
        outcome.files->apply(outcome.measured->measured.droppedListed());
}

bool RemovalRoad::applyMeasured(MeasuredTree& measured, FilesModel::Pruning* files,
                                DuplicatesModel::Pruning* twins) {
    ScanResult* tree = state_.result_.get();
    if (!tree || !measured.measured.isFor(*tree)) return false;
    // Where a copy of twins that leaves under one name may be found under another, read before the
    // tree changes.
    const DuplicatesModel::Renaming renaming = state_.duplicates().renaming(*tree, measured.goneIDs);
    TreeChange change = tree->refresh(std::move(measured.measured));
    tree->restate(measured.links);
    // The index of many linked names is made again aside, before a figure asks for it.
    if (tree->links().size() >= LinkedBytes::kIndexedFrom)
        state_.utilityPool().start([tree = state_.result_, readers = state_.resultReaders_] {
            std::shared_lock reading(*readers);
            tree->linkIndex();
        });
    // In the same turn, so no view reads an index that does not match the files.
    if (files) state_.files().adopt(std::move(*files), change);
    // The twins lose the files that left the list, by path too: a set names its copies by path.
    state_.duplicates().followTree(*tree, renaming, measured.gonePaths, measured.goneIDs, twins);
    emit state_.treeChanged(change);
    state_.bumpRevision();
    if (tree->unreadableCount() != state_.unreadable().count && !state_.services_.isDemo())
        state_.reportUnreadable(*tree, /*tell=*/false);
    // What the tree let go of (removed subtrees, the old file lists, the walks, what measuring
    // left) is freed aside.
    state_.utilityPool().start([change = std::move(change)]() mutable { change = {}; });
    reweighQueue();
    return true;
}

void RemovalRoad::reweighQueue() {
    const std::shared_ptr<ScanResult> tree = state_.result_;
    if (!tree || state_.queue().items().empty()) return;
    const uint64_t pass = ++reweighing_;
    Background::run(
        state_.userPool(), this,
        [tree, readers = state_.resultReaders_, selection = state_.queue().snapshot()]() mutable {
            std::pair<uint64_t, std::unordered_map<std::string, int64_t>> weighed;
            {
                std::shared_lock reading(*readers);
                weighed.first = tree->changeCount();
                const auto seen = AppState::seenByScan(*tree, *selection);
                for (const CleanItem& item : *selection) {
                    const auto now = seen.find(item.id);
                    if (now == seen.end() || now->second.size == item.size) continue;
                    // A folder the tree cannot read whole keeps the best figure known of it (what
                    // was there less what went), not the part that could be read.
                    if (item.kind != CleanItem::Kind::file)
                        if (const auto node = tree->node(item.id); node && node->unreadable() > 0) continue;
                    weighed.second.emplace(item.id, now->second.size);
                }
            }
            selection.reset();  // the queue need not copy its list to change it
            return weighed;
        },
        [this, pass, tree](std::pair<uint64_t, std::unordered_map<std::string, int64_t>> weighed) {
            // A newer pass, another tree or a change since: that one's answer counts.
            if (pass != reweighing_ || state_.result_ != tree || tree->changeCount() != weighed.first) return;
            state_.queue().resize(weighed.second);
        });
}

void RemovalRoad::reweighJunk() {
    // An open review and a removal keep what the review listed (a removal takes that): they are
    // weighed again once the removal ends, and listed again when a review opens next.
    if (state_.isReviewing() || state_.isDeleting()) return;
    std::unordered_map<std::string, int64_t> sizes;
    for (const auto& [id, usage] : state_.cleanup().measurements())
        if (usage.exists && state_.queue().contains("junk:" + id)) sizes.emplace("junk:" + id, usage.size);
    state_.queue().resize(sizes);
}

void RemovalRoad::remeasure(Touched touched) {
    if (touched.empty()) return;
    // A scan running now may have read the disk half changed.
    if (state_.scanToken_) touchedDuringScan_.add(touched);
    pending_.add(touched);
    measurePending();
}

void RemovalRoad::measurePending() {
    // A running removal's worker reads the tree without the readers' lock: nothing changes it
    // meanwhile, and what waits is measured once it ends.
    if (measuring_ || pending_.empty() || state_.isDeleting() || !state_.result_) return;
    if (state_.services_.isDemo()) {
        pending_ = {};
        return;
    }
    measuring_ = true;
    Touched touched = std::exchange(pending_, {});
    Background::run(
        state_.userPool(), this,
        [tree = state_.result_, touched, readers = state_.resultReaders_] {
            std::shared_lock reading(*readers);
            return MeasuredTree::of(*tree, touched);
        },
        [this, touched](std::shared_ptr<MeasuredTree> measured) {
            whenResultUnread([this, touched, measured] {
                measuring_ = false;
                // Measured for a result that changed meanwhile, or that a removal now reads:
                // measured again against what is there now.
                if (state_.isDeleting() || !measured || !applyMeasured(*measured)) pending_.add(touched);
                Background::dispose(std::move(measured));
                measurePending();
            });
        });
}

void RemovalRoad::measureScanned(std::shared_ptr<ScanResult> result,
                                 std::function<void(std::shared_ptr<ScanResult>)> install) {
    // Nobody holds the new result yet: the worker changes it freely. What ends meanwhile is noted
    // again and measured in another round.
    Background::run(
        state_.scanPool(), this,
        [result = std::move(result), touched = std::exchange(touchedDuringScan_, {})] {
            if (auto measured = TreeRemeasure::measure(*result, touched))
                result->refresh(std::move(*measured));
            return result;
        },
        std::move(install));
}

void RemovalRoad::applyRemoval(const std::unordered_set<std::string>& paths) {
    if (paths.empty()) return;
    ScanResult* tree = state_.result_.get();
    std::unordered_set<std::string> outermost = outermostNormalized(paths);
    // What the tree held at each path, which the sample's Deep Clean figures lose with it.
    std::unordered_map<std::string, DiskUsage> took;
    if (state_.cleanup().isSample()) {
        for (const std::string& path : outermost) {
            DiskUsage& held = took[path];
            if (!tree) continue;
            if (const auto node = tree->node(path)) held = {node->size(), node->fileCount(), true, true};
            for (const FileItem& f : tree->files())
                if (f.path == path) held = {f.size, f.fileCount, true, true};
        }
    }
    TreeChange change;
    if (tree) change = tree->remove(outermost);
    state_.duplicates().remove(outermost);
    state_.cleanup().measureSample(took);
    if (tree) emit state_.treeChanged(change);
    state_.bumpRevision();
    if (tree) state_.utilityPool().start([change = std::move(change)]() mutable { change = {}; });
    if (outermost.size() > 1024) Background::dispose(std::move(outermost));
    reweighQueue();
}

}  // namespace nimbrel
