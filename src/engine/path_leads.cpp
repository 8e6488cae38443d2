#include "engine/path_leads.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "engine/path_rules.h"

namespace nimbrel {

namespace {

// `path` moved from below `from` to below `to`; `path` lies at or inside `from`.
std::string moved(std::string_view path, std::string_view from, const std::string& to) {
    std::string_view rest = path.substr(from == "/" ? 0 : from.size());
    if (to == "/") return rest.empty() ? to : std::string(rest);
    return to + std::string(rest);
}

}  // namespace

void PathLeads::read(const std::string& folder) {
    if (!PathRules::isNormalAbsolute(folder)) return;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (real) add(folder, real.get());
}

void PathLeads::add(std::string folder, std::string leadsTo) {
    if (folder == leadsTo || !PathRules::isNormalAbsolute(folder) || !PathRules::isNormalAbsolute(leadsTo))
        return;
    for (const auto& known : folders_)
        if (known.first == folder) return;
    folders_.emplace_back(std::move(folder), std::move(leadsTo));
}

void PathLeads::add(const PathLeads& other) {
    for (const auto& [folder, leadsTo] : other.folders_)
        add(folder, leadsTo);
}

std::string PathLeads::lead(std::string_view path) const {
    const std::pair<std::string, std::string>* deepest = nullptr;
    for (const auto& known : folders_)
        if (PathRules::isAtOrInside(path, known.first) &&
            (!deepest || known.first.size() > deepest->first.size()))
            deepest = &known;
    return deepest ? moved(path, deepest->first, deepest->second) : std::string(path);
}

std::vector<std::string> PathLeads::spellings(const std::string& led) const {
    std::vector<std::string> all{led};
    for (const auto& [folder, leadsTo] : folders_) {
        if (!PathRules::isAtOrInside(led, leadsTo)) continue;
        std::string spelled = moved(led, leadsTo, folder);
        // Spelled below a deeper known folder, it would lead elsewhere.
        if (lead(spelled) == led && std::find(all.begin(), all.end(), spelled) == all.end())
            all.push_back(std::move(spelled));
    }
    return all;
}

}  // namespace nimbrel
