#include "engine/linked_bytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

#include "engine/entry_identity.h"
#include "engine/path_rules.h"

namespace nimbrel {

namespace {

// LinkedBytes::overcount for one file `result` links.
std::int64_t overcountOf(const ScanResult& result, const LinkNames::value_type& file,
                         const LinkedBytes::Names& goes, const LinkedBytes::Names& alone) {
    const auto facts = result.linkedFiles().find(file.first);
    // Met with several names only by a later measure: what it weighs is not known here.
    if (facts == result.linkedFiles().end()) return 0;
    const std::vector<std::string>& names = file.second;
    std::int64_t total = 0;
    LinkedBytes::overcount(
        names.size(), facts->second.unmet, facts->second.bytes, [&](std::size_t i) { return goes(names[i]); },
        [&](std::size_t i) { return alone(names[i]); },
        [&](std::size_t, std::int64_t bytes) { total += bytes; });
    return total;
}

}  // namespace

std::int64_t LinkedBytes::overcount(const ScanResult& result, const Names& goes, const Names& alone) {
    std::int64_t total = 0;
    for (const LinkNames::value_type& file : result.links())
        total += overcountOf(result, file, goes, alone);
    return total;
}

std::vector<const LinkIndex::File*> LinkedBytes::near(const ScanResult& result,
                                                      const std::vector<std::string_view>& taken) {
    std::vector<const LinkIndex::File*> files;
    if (result.links().size() < LinkedBytes::kIndexedFrom || taken.size() >= result.links().size()) {
        files.reserve(result.links().size());
        for (const LinkIndex::File& file : result.links())
            files.push_back(&file);
        return files;
    }
    const std::shared_ptr<const LinkIndex> index = result.linkIndex();
    std::unordered_set<const LinkIndex::File*> found;
    for (std::string_view path : taken)
        index->forEachAtOrInside(path, [&](const LinkIndex::File& file) { found.insert(&file); });
    files.assign(found.begin(), found.end());
    return files;
}

std::int64_t LinkedBytes::overcount(const ScanResult& result, const std::vector<std::string_view>& taken,
                                    const Names& goes, const Names& alone) {
    std::int64_t total = 0;
    for (const LinkIndex::File* file : near(result, taken))
        total += overcountOf(result, *file, goes, alone);
    return total;
}

std::shared_ptr<const LinkIndex> ScanResult::linkIndex() const {
    std::lock_guard lock(linkIndexMutex_);
    if (!linkIndex_ || !linkIndex_->isFor(*this)) linkIndex_ = std::make_shared<const LinkIndex>(*this);
    return linkIndex_;
}

LinkIndex::LinkIndex(const ScanResult& result) : serial_(result.serial()), changes_(result.changeCount()) {
    for (const File& file : result.links())
        for (const std::string& name : file.second)
            names_.emplace_back(name, &file);
    std::sort(names_.begin(), names_.end(), [](const Name& a, const Name& b) { return a.first < b.first; });
}

LinkCounts LinkedBytes::recount(const ScanResult& result, const std::unordered_set<std::string>& taken) {
    LinkCounts counts;
    if (taken.empty()) return counts;
    for (const LinkIndex::File* linked : near(result, {taken.begin(), taken.end()})) {
        const auto& [file, names] = *linked;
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

namespace {

// Whether the file on `device` keeps another name besides the listed one.
bool keepsAnotherName(const ScanResult& result, const FileItem& file, std::uint64_t device) {
    const InodeKey key{device, file.inode};
    const auto names = result.links().find(key);
    if (names == result.links().end()) return false;
    const auto facts = result.linkedFiles().find(key);
    const std::uint32_t unmet = facts == result.linkedFiles().end() ? 0 : facts->second.unmet;
    return !LinkedBytes::frees(names->second.size(), unmet,
                               [&](std::size_t i) { return names->second[i] == file.path.view(); });
}

}  // namespace

std::unordered_set<std::int64_t> LinkedBytes::namedElsewhere(const ScanResult& result,
                                                             const std::vector<const FileItem*>& files) {
    std::unordered_set<std::int64_t> out;
    if (result.links().empty()) return out;
    // A tree lies on few devices: the last one is kept.
    std::uint16_t number = 0;
    std::optional<std::uint64_t> device;
    for (const FileItem* file : files) {
        if (file->isPackage) continue;
        if (file->deviceNumber != number) {
            number = file->deviceNumber;
            device = DeviceNumbers::device(number);
        }
        if (device && keepsAnotherName(result, *file, *device)) out.insert(file->id);
    }
    return out;
}

}  // namespace nimbrel
