#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

#include "engine/scan_options.h"
#include "engine/scan_result.h"
#include "engine/walk_listing.h"
#include "support/temp_tree.h"

// Real folder trees for the scanner's tests, in a temporary folder removed afterwards.
namespace nimbrel::test {

// `options` for a scan that knows of no mounted volume: it never reads this machine's mount table
// nor the Trash folders of its volumes.
inline ScanOptions withoutVolumes(ScanOptions options = {}) {
    options.mountTops.emplace();
    return options;
}

// A TempTree the unprivileged runs can read.
class ScanTree : public TempTree {
  public:
    ScanTree() { chmod(root().c_str(), 0755); }
    void hardLink(const std::string& existing, const std::string& relative) const {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        ::link(path(existing).c_str(), path(relative).c_str());
    }
    void symLink(const std::string& target, const std::string& relative) const { link(relative, target); }
};

// A tree with something of every kind the walk treats on its own.
inline void buildMixedTree(const ScanTree& t) {
    t.file("a/b/c/deep.txt", 10);
    t.file("a/one", 5000);
    t.file("skip/inside/not-seen", 10);
    t.file("a/skip/inside/not-seen", 10);
    t.folder("empty");
    t.file("\xff\xfe name with\nnewline", 3);
    t.file("\xc3(bad utf-8)/\x80\x81", 3);
    t.hardLink("a/one", "z-second-name");
    t.hardLink("a/one", "a/b/third-name");
    t.symLink("a", "link-to-a");
    t.symLink("missing", "dangling");
    t.symLink("..", "a/up");
    t.symLink(".", "a/b/self");
    mkfifo(t.path("fifo").c_str(), 0600);
    t.file(std::string(255, 'n'), 1);
    t.file("Thing.app/Contents/bin", 4000);
    t.file("Thing.app/Contents/.hidden", 4000);
    t.file(".dot/x", 4000);
    t.file("project/node_modules/left-pad/index.js", 100);
    t.file("project/package.json", 100);
    // More entries than one worker states alone, with sub-folders among them.
    for (int i = 0; i < 5000; ++i)
        t.file("huge/f" + std::to_string(i), static_cast<std::size_t>(i % 7) * 1000);
    for (int i = 0; i < 40; ++i)
        t.file("huge/sub" + std::to_string(i) + "/x", 10);
    for (int i = 0; i < 60; ++i)
        t.file("wide/w" + std::to_string(i % 12) + "/v" + std::to_string(i) + "/leaf", 2000);
}

// Every folder's size is what its children, files and small files add up to, and each knows its
// parent.
inline void expectConsistent(const DirNode& node) {
    std::int64_t size = node.smallFilesSize();
    for (const auto& child : node.children()) {
        size += child->size();
        EXPECT_EQ(child->parent(), &node);
        expectConsistent(*child);
    }
    for (const FileItem& f : node.files()) {
        size += f.size;
        EXPECT_EQ(f.parent, &node);
    }
    EXPECT_EQ(node.size(), size) << node.path();
}

// The result's kinds together: a scan's add up to its root's figures.
inline CategoryTotal kindsTogether(const ScanResult& r) {
    CategoryTotal sum;
    for (const auto& [kind, total] : r.categoryTotals()) {
        sum.size += total.size;
        sum.count += total.count;
    }
    return sum;
}

// Every entry of the flat list is an item its folder still holds, in a folder still in the tree (a
// reference left behind would read another item, or freed memory); else what is wrong.
inline std::string listedFromTheTree(const ScanResult& r) {
    for (const FileItem& f : r.files()) {
        const DirNode* folder = f.parent;
        if (!folder) return f.path.str() + " has no folder";
        const auto& held = folder->files();
        if (std::none_of(held.begin(), held.end(), [&](const FileItem& g) { return &g == &f; }))
            return f.path.str() + " is not in its folder's list";
        while (folder->parent())
            folder = folder->parent();
        if (folder != r.root().get()) return f.path.str() + " lies outside the tree";
    }
    return {};
}

// Folders an unprivileged walk cannot fully read: "closed" (no access), "exec-only" (entered but not
// listed), "list-only" (listed, but no entry's status), and `lockedFolder`, closed deeper down.
inline void addUnreadableCorners(const ScanTree& t, const std::string& lockedFolder) {
    t.file("closed/secret", 10);
    chmod(t.path("closed").c_str(), 0000);
    t.file("exec-only/x", 10);
    chmod(t.path("exec-only").c_str(), 0311);
    t.file("list-only/y", 10);
    chmod(t.path("list-only").c_str(), 0644);
    t.file(lockedFolder + "/z", 10);
    chmod(t.path(lockedFolder).c_str(), 0000);
}

// A chain of folders far deeper than PATH_MAX, made relative to descriptors. With `sides`, every
// folder has two sub-folders of `nameLength`-byte names: the chain goes on in the one listed first,
// and the walk comes back for the other (a file "s" in every 40th) only after the chain below, so at
// every depth a folder waits for a sub-folder. A file "f" of 5,000 bytes lies in every 25th folder
// and the last.
struct LongChain {
    std::string root;
    std::vector<std::string> names;  // the chain's, from the top
    std::int64_t bytes = -1;         // what its files allocate; -1 when it could not be built
    int files = 0;

    std::string path(std::size_t level) const {
        std::string out = root;
        for (std::size_t i = 0; i < level; ++i)
            out += "/" + names[i];
        return out;
    }
    // The folder at `level` (0: the root), opened name by name; -1 when it cannot be.
    int open(std::size_t level) const {
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (std::size_t i = 0; i < level && fd >= 0; ++i) {
            const int below = ::openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(fd);
            fd = below;
        }
        return fd;
    }
};

inline LongChain buildLongChain(const std::string& root, int depth, std::size_t nameLength = 100,
                                bool sides = true) {
    LongChain chain{root, {}, 0, 0};
    const std::string names[2] = {std::string(nameLength, 'm'), std::string(nameLength, 'n')};
    const std::string data(5000, 'z');
    auto addFile = [&](int dirFd, const char* fileName) {
        const int file = openat(dirFd, fileName, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file < 0) return false;
        const bool written = write(file, data.data(), data.size()) == ssize_t(data.size());
        close(file);
        struct stat st {};
        if (!written || fstatat(dirFd, fileName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        chain.bytes += std::int64_t(st.st_blocks) * 512;
        ++chain.files;
        return true;
    };
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= depth; ++level) {
        if (fd < 0 || mkdirat(fd, names[0].c_str(), 0755) != 0 ||
            (sides && mkdirat(fd, names[1].c_str(), 0755) != 0))
            break;
        int first = -1;
        walk::listFolder(fd, [&](const char* n) {
            if (first < 0) first = names[1] == n ? 1 : names[0] == n ? 0 : -1;
        });
        const std::string& next = names[first == 1 ? 1 : 0];
        const std::string& side = names[first == 1 ? 0 : 1];
        chain.names.push_back(next);
        if (sides && level % 40 == 0) {
            const int sideFd = openat(fd, side.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool ok = sideFd >= 0 && addFile(sideFd, "s");
            if (sideFd >= 0) close(sideFd);
            if (!ok) break;
        }
        const int below = openat(fd, next.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = below;
        if (fd >= 0 && (level % 25 == 0 || level == depth) && !addFile(fd, "f")) break;
        if (level == depth) {
            close(fd);
            return chain;
        }
    }
    if (fd >= 0) close(fd);
    chain.bytes = -1;
    return chain;
}

// A random respelling of a plain path that names the same place on paper: "." parts, doubled
// slashes, a trailing slash, a detour through ".." (by a name of odd bytes at times). With
// `trashCase`, the letters of a Trash name (".Trash", ".Trash-1000") come in any case, as a
// FAT or exFAT volume reads them.
inline std::string respell(const std::string& plain, std::mt19937& random, bool trashCase = false) {
    std::string out;
    size_t start = 1;
    while (start <= plain.size()) {
        size_t end = plain.find('/', start);
        if (end == std::string::npos) end = plain.size();
        std::string part = plain.substr(start, end - start);
        out += random() % 3 == 0 ? "//" : "/";
        switch (random() % 5) {
            case 0:
                out += "./";
                break;
            case 1:
                out += "detour/../";
                break;
            case 2:
                out += "\xff\x01 .\n/../";
                break;
            default:
                break;
        }
        std::string head = part.substr(0, 6);
        for (char& c : head)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (trashCase && head == ".trash")
            for (size_t i = 1; i < 6; ++i)
                if (random() % 2) part[i] = char(part[i] ^ 0x20);
        out += part;
        start = end + 1;
    }
    if (random() % 2) out += "/";
    return out == plain ? plain + "/." : out;
}

}  // namespace nimbrel::test
