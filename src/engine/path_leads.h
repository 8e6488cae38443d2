#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel {

// Where paths spelled through linked folders lead on disk. It knows a few folders (the scanned
// root, the junk locations' folders and the folders above them), each with the place it leads to,
// links followed; a path at or below one of them leads to the same place below that, any other
// path to itself. Only the folders it knows are followed, never a path's own last name: a removal
// takes a link itself, not what it points to, and nothing below those folders is reached through a
// link. Two paths name one place when they lead to the same path.
class PathLeads {
  public:
    // Learns where the folder `folder` (absolute and normal) leads now. Reads the disk; a folder
    // that leads to itself, or cannot be read, teaches nothing.
    void read(const std::string& folder);
    void add(std::string folder, std::string leadsTo);
    void add(const PathLeads& other);

    // Where `path` leads, by the deepest folder known at or above it.
    std::string lead(std::string_view path) const;
    // Every spelling of the place `led` (a led path) that the known folders give, `led` itself first.
    std::vector<std::string> spellings(const std::string& led) const;
    bool empty() const { return folders_.empty(); }

    bool operator==(const PathLeads&) const = default;

  private:
    std::vector<std::pair<std::string, std::string>> folders_;  // spelled, where it leads
};

}  // namespace nimbrel
