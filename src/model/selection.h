#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/junk_location.h"
#include "engine/path_leads.h"
#include "model/clean_item.h"

namespace nimbrel {

class CleanQueue;
class CleanupModel;
class ScanResult;

// What removing one selection entry takes from the disk, as far as entries overlap: the areas it
// reaches. An area is a path with everything in it, or only what lies inside a folder whose
// contents go (a junk location known by its folders, the caches folder selected as a folder).
struct Reach {
    struct Area {
        std::string path;
        bool insideOnly = false;
        // insideOnly: names right inside `path` that are left alone, and, when `matching`, the only
        // extensions taken.
        std::vector<std::string> skipped;
        bool matching = false;
        std::unordered_set<std::string> extensions;

        static Area whole(std::string path);
        static Area inside(std::string path, std::vector<std::string> skipped,
                           const std::unordered_set<std::string>* extensions = nullptr);
        bool takes(std::string_view path) const;
    };
    std::vector<Area> areas;  // by path, so an area is found by its path

    // Sorts the areas; call once they are all in.
    void finish();
    const Area* at(std::string_view path) const;
    // The first area strictly inside `folder`, those after it in order until one is not; or end.
    std::vector<Area>::const_iterator firstInside(std::string_view folder) const;
    // `path` goes with this entry.
    bool takes(std::string_view path) const;
    bool takes(const Area& area) const;
    // Everything `other` reaches goes with this entry too; an entry that reaches nothing is held
    // by none.
    bool holds(const Reach& other) const;
};

// Which entries of a selection hold which. Few entries ever overlap (a junk location and entries in
// its folders, the caches folder and its location), so only those are kept.
class Overlaps {
  public:
    using Entry = uint32_t;
    // One reach per entry, in selection order.
    static Overlaps of(const std::vector<Reach>& reaches);

    // The entries whose removal takes everything `e` takes.
    const std::vector<Entry>& holders(Entry e) const;
    // `e` holds another entry or is held by one: its tick changes what others count.
    bool involved(Entry e) const { return holders_.count(e) || holding_.count(e); }

    // A holder of `e` that `goes(h)` says is removed; nothing when none is.
    std::optional<Entry> goingHolder(Entry e, const std::function<bool(Entry)>& goes) const;
    // What `e` adds to the bytes a removal takes, each byte counted once: an entry that goes counts
    // its size unless an entry that goes holds it (of two that hold each other, the first counts);
    // an entry left out that one going holds stays on disk, so its size comes off that one's.
    int64_t share(Entry e, int64_t size, bool goesItself, bool leftOut,
                  const std::function<bool(Entry)>& goes) const;
    // Of `takers`, entries that each take one place, the one whose share counts that place: it goes
    // and no going entry holds it (of two holding each other, the first). Nothing when none goes.
    // What a place left out keeps on disk comes off that entry's figure.
    std::optional<Entry> counter(std::span<const Entry> takers, const std::function<bool(Entry)>& goes) const;

  private:
    std::unordered_map<Entry, std::vector<Entry>> holders_;
    std::unordered_set<Entry> holding_;
};

// What a tick on an entry does to the selection, and the undo of the last one; what the selection
// weighs. Every row, list and area ticks through here and draws what it answers, so the rules live in
// one place. The queue keeps the list; this decides what a toggle makes of it. Main thread only,
// but for the static rules, which any thread may use.
class Selection {
  public:
    enum class Outcome {
        added,
        removed,
        // Inside a queued folder or build product: that one gave way to what it holds but the entry.
        leftOut,
        // Inside a queued folder the tree does not list: nothing changed.
        keptWhole,
    };
    struct Toggled {
        Outcome outcome = Outcome::added;
        // leftOut and keptWhole: the queued folder or build product that held the entry.
        std::optional<CleanItem> cover;
        // leftOut: the loose small files of the folders opened on the way, which stay selected.
        int64_t looseKept = 0;
    };

    // What unticking an entry of a junk location's listing did.
    struct Unlisted {
        // A folder selected elsewhere held the entry: what leaving it out of that one did.
        std::optional<Toggled> fromFolder;
        // The location was selected as a whole: it gave way to the rest of its entries.
        bool fromLocation = false;
    };

    // `tree` gives the installed result (or null) that a leave-out opens folders of; `cleanup` the
    // junk locations (or null), which tell what a selected location reaches; `leads` where the
    // paths of linked folders lead, so entries naming one place by two paths overlap.
    Selection(CleanQueue& queue, std::function<const ScanResult*()> tree,
              std::function<const CleanupModel*()> cleanup = {}, std::function<PathLeads()> leads = {});

    // The names in the caches folder that stay when its contents go: the system's own.
    static constexpr const char* kSystemCaches = "com.apple.";
    // What removing `item` reaches: a junk location its `targets` when they are listed, else its
    // folders; a folder of `contentsOnly` what lies inside it; any other entry its own path. The
    // areas are where those paths lead (`leads`), so entries are compared by the places they take,
    // not by how their paths are spelled.
    static Reach reach(const CleanItem& item, const std::vector<JunkLocation>& locations,
                       const std::vector<JunkEntry>* targets,
                       const std::unordered_set<std::string>& contentsOnly, const PathLeads* leads = nullptr);

    // Queued itself or, unless junk, inside a queued folder or build product.
    static bool includes(const CleanQueue& queue, const CleanItem& item);
    // Selected only because a queued folder or build product holds it: that one. A junk location's
    // id is not a path, so it is never held.
    static std::optional<CleanItem> heldBy(const CleanQueue& queue, const CleanItem& item);
    static std::optional<CleanItem> heldBy(const CleanQueue& queue, const std::string& path);
    bool includes(const CleanItem& item) const { return includes(queue_, item); }

    // Unticks a queued entry, leaves an entry held by a queued folder out of it, ticks any other.
    Toggled toggle(const CleanItem& item);
    // Leaves `path` out of the queued folder that holds it; nothing when none does.
    std::optional<Toggled> leaveOut(const std::string& path);
    // Takes back the last toggle of `item`, which added or removed it: exactly when nothing changed
    // since, so an add that dropped the items queued inside it brings them back; else by toggling
    // the item itself back.
    void undo(const CleanItem& item);

    // The entry of a junk location's listing as it joins the selection.
    static CleanItem listed(const JunkEntry& entry);
    // What ticks an entry of `location`'s listing besides the entry itself: the location selected
    // as a whole, or a folder selected elsewhere that holds it; its name, as the tick's help says.
    std::optional<std::string> listedHolder(const JunkLocation& location, const std::string& path) const;
    // The tick of an entry of `location`'s listing (`all`: every entry, shown or not). Unticked, the
    // entry leaves the selection whichever area ticked it: a folder that holds it gives way to the
    // rest of what it holds, and a location selected as a whole to the rest of its entries.
    Unlisted toggleListed(const JunkLocation& location, const JunkEntry& entry,
                          const std::vector<JunkEntry>& all);

    // Adds entries as a list, under the queue's covering rules; one of many thousands (a drop) is
    // worked out on a worker.
    void add(const std::vector<CleanItem>& items);
    void addAside(std::vector<CleanItem> items);
    void remove(const std::string& id);
    void clear();

    // The bytes the selection takes, each counted once where entries overlap (a junk location and
    // an entry inside its folders are one place on disk).
    int64_t total() const;

  private:
    CleanQueue& queue_;
    std::function<const ScanResult*()> tree_;
    std::function<const CleanupModel*()> cleanup_;
    std::function<PathLeads()> leads_;
    // The last toggle that changed the list: its item, the list before it when an add dropped
    // items (a plain toggle back undoes any other), and the queue's generation after it.
    struct Last {
        std::string id;
        std::optional<std::vector<CleanItem>> before;
        uint64_t after = 0;
    };
    std::optional<Last> last_;
};

}  // namespace nimbrel
