#include <string>
#include <unordered_set>

#include "engine/disk_scanner.h"
#include "engine/inode_key.h"
#include "engine/tree_walker.h"

namespace nimbrel {

namespace {

constexpr std::int64_t kPollEvery = 4096;

}  // namespace

// The scan's own walk, without its tree: any depth, bounded descriptors, no link followed below
// the path, and no folder read that is not the one listed.
DiskUsage DiskScanner::usage(const std::string& rawPath, const CancelToken* token,
                             std::unordered_set<InodeKey>* counted) {
    using Kind = WalkEntry::Kind;
    const std::string path = normalize(rawPath);
    if (path.find('\0') != std::string::npos) return {0, 0, true, true};

    TreeWalker walker(path, /*followRoot=*/false);
    DiskUsage usage{0, 0, true, true};
    std::unordered_set<InodeKey> own;
    std::unordered_set<InodeKey>& linked = counted ? *counted : own;
    const auto firstName = [&linked](const WalkEntry& e) {
        return e.links < 2 || linked.insert(InodeKey{e.device, e.inode}).second;
    };
    std::int64_t entries = 0;
    while (const WalkEntry* e = walker.read()) {
        if (e->level == 0) {
            switch (e->kind) {
                case Kind::noStat:
                    return {0, 0, false, true};
                case Kind::directory:
                case Kind::directoryPost:
                    continue;
                case Kind::directoryUnreadable:
                    return {0, 0, true, false};
                case Kind::file:  // the path alone, unless a measure before counted its file
                    return firstName(*e) ? DiskUsage{e->blocks * 512, 1, true, true}
                                         : DiskUsage{0, 1, true, true};
                default:  // a link, anything else: the path alone
                    return {e->blocks * 512, 1, true, true};
            }
        }
        if (token && ++entries % kPollEvery == 0 && token->isCancelled()) break;
        // Unreadable folders below the path leave their contents out, and say so; folders count no
        // blocks.
        if (e->kind == Kind::file && firstName(*e)) {
            usage.size += e->blocks * 512;
            usage.items += 1;
        } else if ((e->kind == Kind::directoryUnreadable || e->kind == Kind::noStat) &&
                   !walk::vanished(e->error)) {
            usage.partlyUnreadable = true;
        }
    }
    if (token && token->isCancelled()) return {0, 0, true, true, true};
    return usage;
}

}  // namespace nimbrel
