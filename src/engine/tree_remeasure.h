#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/cancel_token.h"
#include "engine/scan_result.h"

namespace nimbrel {

// What a change Nimbrel made on disk touched (a removal, whole or in part, a Trash emptied): the
// places where the tree is to be measured again. Paths are normalised and absolute.
struct Touched {
    // What the change was asked to take: what is left of each is measured again, a folder of the
    // tree with everything below it, anything else with the other entries of its folder.
    std::vector<std::string> paths;
    // Folders whose own entries changed (a Trash that received what went): their entries are read
    // again; their sub-folders that the tree holds already stay as they are.
    std::vector<std::string> folders;

    bool empty() const { return paths.empty() && folders.empty(); }
    void add(const Touched& other);
};

// A tree brought to what the disk holds where a change touched it, measured on a worker (measure)
// and made on the thread that owns the result (ScanResult::refresh), in time proportional to what
// changed. Each touched place is walked again as the scan walked it, with the scan's options: what
// is left of a folder the change took, the entries of the folders that held what it took. Figures
// are what the walk finds, never worked out from what went, so the tree agrees with a fresh scan of
// the same target: folder sizes and counts, unlisted bytes, the listed files, build products, each
// category's total, the unreadable entries, and which name of a file with several links counts it.
// A listed file found again unchanged keeps its id.
class TreeRemeasure {
  public:
    TreeRemeasure() = default;
    TreeRemeasure(TreeRemeasure&&) noexcept;
    TreeRemeasure& operator=(TreeRemeasure&&) noexcept;
    ~TreeRemeasure();

    // Measures the places `touched` names in `result` (the rest of the disk is taken as the tree
    // has it). Reads the tree and the disk, and changes neither: run it off the main thread, while
    // nothing changes the result. Nothing when `token` fired.
    static std::optional<TreeRemeasure> measure(ScanResult& result, const Touched& touched,
                                                const std::vector<std::string>& weighed = {},
                                                const CancelToken* token = nullptr);

    // Whether this was measured for `result` as it is now: no change went through it since.
    bool isFor(const ScanResult& result) const {
        return result.serial_ == serial_ && result.changes_ == changes_;
    }

    // What the tree counted at each path of `weighed` (a folder of the tree or a listed file)
    // before the change and what it counts now; paths the tree counted nothing for one by one are
    // absent.
    struct Weight {
        std::int64_t before = 0;
        std::int64_t after = 0;
        std::int64_t filesBefore = 0;  // regular files counted there
        std::int64_t filesAfter = 0;
        // The walk read the place whole after the change: what it holds now is all of `after`.
        // Otherwise part of it could not be read (nor, when it is not there, the folder above it),
        // and it may hold more.
        bool readAfter = true;
    };
    const std::unordered_map<std::string, Weight>& weights() const { return weights_; }

    // Positions in the result's listed files that leave the list (ascending), the ids of those
    // files, and whether files join the list.
    const std::vector<std::size_t>& droppedListed() const;
    const std::unordered_set<std::int64_t>& droppedIDs() const;
    bool addsListed() const;

  private:
    friend class ScanResult;
    // Everything refresh() sets, the walks that find it, and how one becomes the other
    // (tree_remeasure_steps.h).
    struct Plan;
    struct Measuring;
    class Planner;

    // Sets out what applying the finished walks of `m` sets (tree_remeasure_plan.cpp), and what
    // the tree counted at each path of `weighed` before and after.
    static std::unique_ptr<Plan> plan(Measuring& m, const std::vector<std::string>& weighed,
                                      std::unordered_map<std::string, Weight>& weights);

    // Gives the folders of the tree what the plan found: their files, sub-folders and figures; what
    // they held before goes with `change` or stays in the plan, to be freed aside.
    static void reshape(Plan& plan, TreeChange& change);

    std::uint64_t serial_ = 0;  // the result's; no result's serial is 0
    std::uint64_t changes_ = 0;
    std::unordered_map<std::string, Weight> weights_;
    std::unique_ptr<Plan> plan_;
};

}  // namespace nimbrel
