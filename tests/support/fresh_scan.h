// Compares a tree kept up to date after changes with a fresh scan of the same folder, by what the
// window shows of it: every folder's size, file count, unreadable entries, unlisted bytes and their
// kinds, listed files and build-product mark; the listed files, category totals, build products and
// unreadable entries of the whole result. Ids, timing and the order of equal sizes are a fresh scan's own.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/cancel_token.h"
#include "engine/disk_scanner.h"
#include "engine/scan_result.h"

namespace nimbrel::test {

namespace fresh_detail {

template <typename T>
std::string show(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

inline std::string shares(const DirNode& n) {
    std::map<int, std::pair<std::int64_t, std::int64_t>> kinds;
    for (const SmallShares::Share& s : n.smallShares())
        if (s.size != 0 || s.count != 0) kinds[int(FileCategory::Value(s.category))] = {s.size, s.count};
    std::string out;
    for (const auto& [kind, figures] : kinds)
        out += show(kind) + ":" + show(figures.first) + "/" + show(figures.second) + " ";
    return out;
}

inline std::string files(const DirNode& n) {
    std::multiset<std::string> out;
    for (const FileItem& f : n.files())
        out.insert(f.name.str() + " " + show(f.size) + " " + show(f.logicalSize) + " " +
                   f.category.rawValue() + (f.isPackage ? " package " + show(f.fileCount) : ""));
    std::string joined;
    for (const std::string& f : out)
        joined += f + "; ";
    return joined;
}

}  // namespace fresh_detail

namespace fresh_detail {

// The difference of one folder's own figures, or empty.
inline std::string folderDifference(const DirNode& a, const DirNode& b) {
    if (a.smallFilesSize() != b.smallFilesSize())
        return "unlisted " + show(a.smallFilesSize()) + " | " + show(b.smallFilesSize());
    if (shares(a) != shares(b)) return "unlisted kinds " + shares(a) + "| " + shares(b);
    if (a.artifactKind() != b.artifactKind())
        return "build product " + std::optional<std::string>(a.artifactKind()).value_or("-") + " | " +
               std::optional<std::string>(b.artifactKind()).value_or("-");
    if (files(a) != files(b)) return "listed " + files(a) + "| " + files(b);
    if (a.size() != b.size()) return "size " + show(a.size()) + " | " + show(b.size());
    if (a.fileCount() != b.fileCount()) return "files " + show(a.fileCount()) + " | " + show(b.fileCount());
    if (a.unreadable() != b.unreadable())
        return "unreadable below " + show(a.unreadable()) + " | " + show(b.unreadable());
    if (!std::is_sorted(a.children().begin(), a.children().end(),
                        [](const auto& x, const auto& y) { return x->size() > y->size(); }))
        return "folders out of order";
    return {};
}

}  // namespace fresh_detail

// The difference, as "path: what: kept | fresh" (the deepest folder that differs first), or empty
// when they agree.
inline std::string figureDifference(const ScanResult& kept, const ScanResult& fresh) {
    using fresh_detail::show;
    std::string deepest;
    std::vector<std::pair<const DirNode*, const DirNode*>> pending{{kept.root().get(), fresh.root().get()}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        std::string at = a->path() + ": ";
        std::string differs = fresh_detail::folderDifference(*a, *b);
        std::map<std::string, const DirNode*> inB;
        for (const auto& child : b->children())
            inB.emplace(child->name, child.get());
        for (const auto& child : a->children()) {
            auto match = inB.find(child->name);
            if (child->parent() != a)
                differs = child->name + " is not held by its folder";
            else if (match == inB.end())
                differs = "folder " + child->name + " | none";
            else
                pending.emplace_back(child.get(), match->second);
            if (match != inB.end()) inB.erase(match);
        }
        if (!inB.empty()) differs = "folder none | " + inB.begin()->first;
        if (!differs.empty() && at.size() > deepest.find(": ") + 2) deepest = at + differs;
        if (!differs.empty() && deepest.empty()) deepest = at + differs;
    }
    if (!deepest.empty()) return deepest;
    if (kept.categoryTotals() != fresh.categoryTotals()) {
        std::string a, b;
        for (const auto& [c, t] : kept.categoryTotals())
            a += std::string(c.rawValue()) + " " + show(t.size) + "/" + show(t.count) + " ";
        for (const auto& [c, t] : fresh.categoryTotals())
            b += std::string(c.rawValue()) + " " + show(t.size) + "/" + show(t.count) + " ";
        return "categories: " + a + "| " + b;
    }
    const auto artifacts = [](const ScanResult& r) {
        std::set<std::tuple<std::string, std::string, std::int64_t, std::int64_t, std::int64_t>> out;
        for (const DevArtifact& x : r.artifacts())
            out.emplace(x.path, x.kind, x.size, x.fileCount, x.unreadable);
        return out;
    };
    if (artifacts(kept) != artifacts(fresh)) {
        std::string a, b;
        for (const auto& [path, kind, size, files, unreadable] : artifacts(kept))
            a += path + " " + show(size) + "/" + show(files) + "/" + show(unreadable) + " ";
        for (const auto& [path, kind, size, files, unreadable] : artifacts(fresh))
            b += path + " " + show(size) + "/" + show(files) + "/" + show(unreadable) + " ";
        return "build products: " + a + "| " + b;
    }
    if (!std::is_sorted(kept.artifacts().begin(), kept.artifacts().end(),
                        [](const DevArtifact& x, const DevArtifact& y) { return x.size > y.size; }))
        return "build products out of order";
    const auto listed = [](const ScanResult& r) {
        std::multiset<std::string> out;
        for (const FileItem& f : r.files())
            out.insert(f.path.str());
        return out;
    };
    if (listed(kept) != listed(fresh))
        return "listed files: " + show(kept.files().size()) + " | " + show(fresh.files().size());
    if (!std::is_sorted(kept.files().begin(), kept.files().end(),
                        [](const FileItem& x, const FileItem& y) { return x.size > y.size; }))
        return "listed files out of order";
    const std::multiset<std::string> unreadableA(kept.unreadablePaths().begin(),
                                                 kept.unreadablePaths().end());
    const std::multiset<std::string> unreadableB(fresh.unreadablePaths().begin(),
                                                 fresh.unreadablePaths().end());
    if (kept.unreadableCount() != fresh.unreadableCount() || unreadableA != unreadableB)
        return "unreadable: " + show(kept.unreadableCount()) + " | " + show(fresh.unreadableCount());
    return {};
}

// The same against a fresh scan of the kept tree's root, with the options it was scanned with.
inline std::string freshScanDifference(const ScanResult& kept) {
    CancelToken token;
    auto fresh = DiskScanner::scan(kept.root()->name, kept.options(), 1, token, nullptr);
    if (!fresh) return "a fresh scan found nothing";
    return figureDifference(kept, *fresh);
}

}  // namespace nimbrel::test
