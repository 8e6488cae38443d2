#include "engine/linked_bytes.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/entry_identity.h"
#include "engine/path_rules.h"

namespace nimbrel {

std::int64_t LinkedBytes::overcount(const ScanResult& result, const Names& goes, const Names& alone) {
    std::int64_t total = 0;
    for (const auto& [file, names] : result.links()) {
        const auto facts = result.linkedFiles().find(file);
        // Met with several names only by a later measure: what it weighs is not known here.
        if (facts == result.linkedFiles().end()) continue;
        overcount(
            names.size(), facts->second.unmet, facts->second.bytes,
            [&](std::size_t i) { return goes(names[i]); }, [&](std::size_t i) { return alone(names[i]); },
            [&](std::size_t, std::int64_t bytes) { total += bytes; });
    }
    return total;
}

LinkCounts LinkedBytes::recount(const ScanResult& result, const std::unordered_set<std::string>& taken) {
    LinkCounts counts;
    if (taken.empty()) return counts;
    for (const auto& [file, names] : result.links()) {
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return PathRules::isAtOrInsideAny(name, taken); }))
            continue;
        for (const std::string& name : names) {
            struct stat st {};
            if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                InodeKey{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} !=
                    file)
                continue;
            counts[file] = {static_cast<std::int64_t>(st.st_blocks) * 512,
                            static_cast<std::uint64_t>(st.st_nlink)};
            break;
        }
    }
    return counts;
}

bool LinkedBytes::namedElsewhere(const ScanResult& result, const FileItem& file) {
    if (result.links().empty() || file.isPackage) return false;
    const std::optional<std::uint64_t> device = DeviceNumbers::device(file.deviceNumber);
    if (!device) return false;
    const InodeKey key{*device, file.inode};
    const auto names = result.links().find(key);
    if (names == result.links().end()) return false;
    const auto facts = result.linkedFiles().find(key);
    const std::uint32_t unmet = facts == result.linkedFiles().end() ? 0 : facts->second.unmet;
    return !frees(names->second.size(), unmet,
                  [&](std::size_t i) { return names->second[i] == file.path.view(); });
}

std::unordered_set<std::int64_t> LinkedBytes::namedElsewhere(const ScanResult& result,
                                                             const std::vector<const FileItem*>& files) {
    std::unordered_set<std::int64_t> out;
    if (result.links().empty()) return out;
    for (const FileItem* file : files)
        if (namedElsewhere(result, *file)) out.insert(file->id);
    return out;
}

}  // namespace nimbrel
