#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/deletion.h"
#include "engine/junk_location.h"
#include "engine/scan_result.h"
#include "engine/tree_remeasure.h"
#include "model/duplicates_model.h"
#include "model/files_model.h"
#include "model/removal.h"
#include "platform/removal_fs.h"

namespace nimbrel {

class AppState;
struct MeasuredTree;
struct RemovalOutcome;

// The removal road: opening the review (the folders it pins and the targets it lists), the
// reviewed removal and its worker, the hold that keeps it on screen, stopping it for a quit, the
// records of the last removal, and how the tree, the Files shelves and the twins lose what went,
// a result scanned meanwhile included. One per application state, which delegates to it and whose
// observed properties it sets; it lives and is called on the main thread.
//
// One removal runs at a time: its worker reads the tree it started from without the readers' lock
// (see ScanResult). Every way in refuses a second one while one is being built or runs.
class RemovalRoad : public QObject {
    Q_OBJECT

  public:
    explicit RemovalRoad(AppState& state);
    ~RemovalRoad() override;

    // Opens the review of the whole selection: at once, or once what the ticked junk locations hold
    // is listed and sized on a worker. Stopping it (or any change of the selection) leaves that
    // answer unused.
    void openReview();
    bool isPreparingReview() const { return openingSelection_.has_value(); }
    void stopPreparingReview();
    // Removes the reviewed entries `ids` to the Trash or for good.
    void remove(std::unordered_set<std::string>&& ids, bool permanently);
    // Asks the running removal to stop at its next item: it ends as usual then, with what went
    // counted and the rest left as it is; a hold it plays ends at once.
    void stop();
    // The items of the running removal not dealt with yet, the one in hand included: 0 once its
    // worker is back.
    size_t itemsLeft() const;
    // The removal's worker is back and its hold plays (holdStarted); endHold() ends it now, with
    // everything the removal's end does.
    bool isHolding() const { return holdFinish_ != nullptr; }
    void endHold();

    // The records: bytes freed per path by the last removal, the paths its guard kept, and the
    // targets of each ticked junk location ("junk:<id>") as the open review listed them, which the
    // removal takes and nothing that arrived since.
    const std::unordered_map<std::string, std::int64_t>& lastRemoval() const { return lastRemoval_; }
    void setLastRemoval(std::unordered_map<std::string, std::int64_t> freed);
    const std::unordered_set<std::string>& lastGuardRefused() const { return lastGuardRefused_; }
    const std::unordered_map<std::string, std::vector<JunkEntry>>& reviewTargets() const {
        return reviewTargets_;
    }
    // What the review pins and lists as it opens: a removal goes through a linked folder of a
    // ticked location only while it still leads where it did then. `leads`: where those folders
    // lead, by which the review and the removal tell which entries name one place.
    void pinReview(std::unordered_map<std::string, PinnedFolder> pins,
                   std::unordered_map<std::string, std::vector<JunkEntry>> targets, PathLeads leads = {});
    const PathLeads& reviewLeads() const { return reviewLeads_; }

    // Demo mode's sources: the sample's listings and tree stand for the disk, which is never read.
    RemovalSources sampleSources() const;

    // Every change Nimbrel makes on disk ends here with what it touched: the tree is measured
    // there again (on a worker) and brought to what the disk holds, once no removal runs; a scan
    // running meanwhile may have read the disk half changed, so its result is measured there too
    // before it is installed (measureScanned).
    void remeasure(Touched touched);
    // A scan starts: what changes touched before it is on the disk it reads.
    void scanStarted() { touchedDuringScan_ = {}; }
    bool touchedDuringScan() const { return !touchedDuringScan_.empty(); }
    // Brings a finished scan's result (not installed yet) to what the disk holds where changes
    // touched it while the scan ran, on a worker, then hands it to `install`.
    void measureScanned(std::shared_ptr<ScanResult> result,
                        std::function<void(std::shared_ptr<ScanResult>)> install);
    // The user's Trash folders (home and the volumes mounted at `mountTops`, this machine's when
    // unset) as touched places: whole ones (emptied), or those whose own entries change (filled by
    // a move to the Trash). Reads the disk.
    static Touched trashFolders(const std::optional<std::vector<std::string>>& mountTops, bool whole);

    // Takes `paths` whole out of a tree that stands for no disk (the sample data, a hand-made
    // tree), and out of the twins, as a removal that took them does; never while a removal runs.
    void prune(std::unordered_set<std::string> paths);

  signals:
    void isPreparingReviewChanged();
    void holdStarted();

  private:
    // Runs `fn` once no worker reads the result: at once, or a little later on the main thread.
    void whenResultUnread(std::function<void()> fn);
    void startReviewedRemoval(std::optional<ReviewedRemoval> removal, bool permanently);
    // `refused`: what the review's guard kept, reported with what the removal's guard keeps;
    // `failed`: what stayed whole as the request was built, reported before what the worker left.
    void performDeletion(DeletionRequest request, bool permanently, std::vector<DeletionFailure> refused = {},
                         std::vector<DeletionFailure> failed = {});
    void completeRemoval(RemovalOutcome outcome);
    // The removal's toast, failures and completion, a turn after the tree was pruned.
    void reportRemoval(RemovalOutcome& outcome,
                       std::shared_ptr<const std::unordered_set<std::string>> removedSet);
    void pretendDeletion(DeletionRequest request);
    // On the worker, once the removal ran: the tree measured again where it touched the disk, the
    // figures, and the Files shelves and twins as they will be.
    static void measureAfterRemoval(RemovalOutcome& outcome);
    // Takes paths out of a tree that stands for no disk, and out of the twins.
    void applyRemoval(const std::unordered_set<std::string>& paths);
    // Brings the current result to what `measured` found, with the Files shelves and the twins
    // (`files` and `twins` worked out aside for it, when they were); false when it was measured
    // for the result as it no longer is.
    bool applyMeasured(MeasuredTree& measured, FilesModel::Pruning* files = nullptr,
                       DuplicatesModel::Pruning* twins = nullptr);
    // Measures what is waiting to be measured again, unless a removal runs or a measure is under way.
    void measurePending();
    // Gives what stays ticked what the tree now holds of it, read aside: a change elsewhere can
    // change that (a folder that lost what the review took out of it, a file whose other name went).
    void reweighQueue();
    // Gives a ticked junk location what Deep Clean measures of it now, as one ticked afresh would
    // weigh: when a measure ends, and when a removal does.
    void reweighJunk();
    // Makes the file operations of a removal; called on the worker that runs it.
    std::function<std::shared_ptr<RemovalFileOps>()> fileOps(std::vector<PinnedFolder> pinned = {}) const;
    RemovalSources diskSources() const;
    std::vector<JunkEntry> sampleTargets(const JunkLocation& location) const;
    void setOpeningSelection(std::optional<uint64_t> selection);

    AppState& state_;

    std::unordered_map<std::string, std::int64_t> lastRemoval_;
    std::unordered_set<std::string> lastGuardRefused_;
    // While a removal's completion callback runs: the removed paths as a set, made on the worker.
    std::shared_ptr<const std::unordered_set<std::string>> completingRemoved_;
    std::unordered_map<std::string, PinnedFolder> reviewPins_;
    std::unordered_map<std::string, std::vector<JunkEntry>> reviewTargets_;
    PathLeads reviewLeads_;
    // A long reviewed selection is being turned into its request on a worker: no review opens and
    // no other removal starts meanwhile.
    bool buildingRemoval_ = false;
    // The selection (its queue generation) of the review whose junk locations are being listed on a
    // worker: it opens when they are back, and a press on that selection meanwhile does nothing. One
    // stuck on a share that stopped answering blocks no review of another selection.
    std::optional<uint64_t> openingSelection_;
    uint64_t reviewGeneration_ = 0;
    std::shared_ptr<std::atomic<bool>> stop_;  // the running removal's, or the last one's
    // What changes that ended while the running scan ran touched.
    Touched touchedDuringScan_;
    // What waits to be measured again in the current result, and whether a measure is under way.
    Touched pending_;
    bool measuring_ = false;
    uint64_t reweighing_ = 0;  // the newest reweighQueue pass; an older one's answer is dropped
    // The running removal's items, and how many its worker dealt with; unset once it is back.
    struct Count {
        std::atomic<size_t> items{0};
        std::atomic<size_t> done{0};
    };
    std::shared_ptr<Count> count_;
    // The end of the removal whose hold plays.
    std::shared_ptr<std::function<void()>> holdFinish_;
};

}  // namespace nimbrel
