#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/file_item.h"
#include "engine/scan_result.h"

namespace nimbrel {

// A file with several names (hard links) gives its bytes back with its last name only: removing a
// name while another stays, in the scanned tree or outside it, frees nothing. A scan counts such a
// file under its first name only (ScanResult::links()); an entry of its own at another name (a
// dropped file) is sized by itself and counts it too. This is the one rule every figure of what a
// removal takes follows for those files.
struct LinkedBytes {
    // Whether removing the names of a file for which `goes(i)` holds (i from 0 to `names`, the names
    // the scan met) frees it: every name goes, and none lies where the scan did not look.
    template <typename Goes>
    static bool frees(std::size_t names, std::uint32_t unmet, const Goes& goes) {
        if (unmet > 0) return false;
        for (std::size_t i = 0; i < names; ++i)
            if (!goes(i)) return false;
        return true;
    }

    // What the figures of a removal count of one file beyond what the removal frees, by the name
    // whose entry counted it: `off(i, bytes)` for the first name (i = 0) when it goes and the file
    // stays, and for each other name that goes as an entry of its own (`alone(i)`).
    template <typename Goes, typename Alone, typename Off>
    static void overcount(std::size_t names, std::uint32_t unmet, std::int64_t bytes, const Goes& goes,
                          const Alone& alone, const Off& off) {
        for (std::size_t i = 1; i < names; ++i)
            if (alone(i)) off(i, bytes);
        if (goes(0) && !frees(names, unmet, goes)) off(0, bytes);
    }

    // The same over every file `result` links, for a removal of the paths `goes` names, `alone`
    // those of them that go as entries of their own.
    using Names = std::function<bool(const std::string&)>;
    static std::int64_t overcount(const ScanResult& result, const Names& goes, const Names& alone);
    // The same over the files with a name at or inside one of `taken` (every path the removal takes
    // is at or inside one of them); with many such files, only those are looked at (LinkIndex).
    static std::int64_t overcount(const ScanResult& result, const std::vector<std::string_view>& taken,
                                  const Names& goes, const Names& alone);
    // From this many files with several names on, an index of their names is worth its making.
    static constexpr std::size_t kIndexedFrom = 4096;
    // The files `result` links with a name at or inside one of `taken`, and maybe others: with many
    // such files, those its index finds; else every one.
    static std::vector<const LinkNames::value_type*> near(const ScanResult& result,
                                                          const std::vector<std::string_view>& taken);

    // What the disk holds now of each file `result` links with a name at or inside `taken` (paths a
    // change took): its bytes and how many names it has, read through a name still there. Reads the
    // disk: for the worker that measures the change, before the result takes it (restate()).
    static LinkCounts recount(const ScanResult& result, const std::unordered_set<std::string>& taken);

    // Those of `files` (by id) whose removal alone frees nothing: their file keeps another name.
    static std::unordered_set<std::int64_t> namedElsewhere(const ScanResult& result,
                                                           const std::vector<const FileItem*>& files);
};

// The names of the files a result links, in path order, for the result as it is: finds the files
// with a name at or inside a path in time that grows with what it finds, not with every file.
class LinkIndex {
  public:
    using File = LinkNames::value_type;
    explicit LinkIndex(const ScanResult& result);
    bool isFor(const ScanResult& result) const {
        return result.serial() == serial_ && result.changeCount() == changes_;
    }
    // Calls `fn` with each file with a name at or inside `path`, once per such name.
    template <typename Fn>
    void forEachAtOrInside(std::string_view path, const Fn& fn) const {
        const auto from = [&](std::string_view p) {
            return std::lower_bound(names_.begin(), names_.end(), p,
                                    [](const Name& n, std::string_view q) { return n.first < q; });
        };
        for (auto it = from(path); it != names_.end() && it->first == path; ++it)
            fn(*it->second);
        const std::string inside = path == "/" ? std::string(path) : std::string(path) + '/';
        for (auto it = from(inside); it != names_.end() && it->first.starts_with(inside); ++it)
            fn(*it->second);
    }

  private:
    using Name = std::pair<std::string_view, const File*>;
    std::vector<Name> names_;
    std::uint64_t serial_ = 0;
    std::uint64_t changes_ = 0;
};

}  // namespace nimbrel
