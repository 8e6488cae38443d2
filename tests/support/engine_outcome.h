#pragma once

#include <map>
#include <string>

#include "engine/removal_worker.h"

namespace nimbrel::test {

// A removal's outcome as one text to compare whole: the paths it credited with their bytes, in path
// order, then those that failed with their reasons and details, in the order they came. `root` is
// left out of every path.
inline std::string outcome(const RemovalResult& result, const std::string& root = {}) {
    const auto shown = [&](const std::string& path) {
        return !root.empty() && path.starts_with(root) ? path.substr(root.size()) : path;
    };
    std::string out;
    for (const auto& [path, bytes] : std::map<std::string, int64_t>(result.freed.begin(), result.freed.end()))
        out += "freed " + shown(path) + "=" + std::to_string(bytes) + "; ";
    for (const DeletionFailure& failure : result.failures)
        out += "failed " + shown(failure.path) + " " + DeletionFailure::rawValue(failure.reason) + " (" +
               failure.detail + "); ";
    return out;
}

}  // namespace nimbrel::test
