#include "model/cleanup_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

#include "engine/demo.h"
#include "engine/disk_scanner.h"
#include "engine/host_layout.h"
#include "engine/inode_key.h"
#include "engine/path_rules.h"
#include "engine/risk_catalog.h"
#include "model/background.h"

namespace nimbrel {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

struct Measured {
    std::unordered_map<std::string, DiskUsage> measurements;
    std::unordered_map<std::string, std::vector<std::string>> folders;
    PathLeads leads;
    TrashUsage trash;
    std::optional<bool> hasSimulators;
};

}  // namespace

CleanupModel::Disk CleanupModel::Disk::real() {
    return real(std::nullopt, ::getuid());
}

CleanupModel::Disk CleanupModel::Disk::real(std::optional<std::string> mountInfo, unsigned uid) {
    Disk d;
    d.measure = [](const JunkLocation& location) { return location.measure(); };
    d.trash = [mountInfo = std::move(mountInfo), uid](const std::string& homeTrash) {
        return mountInfo ? measureUserTrash(homeTrash, *mountInfo, uid) : measureUserTrash(homeTrash);
    };
    d.folders = [](const JunkLocation& location) { return location.existingPaths(); };
    d.list = [](const JunkLocation& location) { return sizedTargets(location); };
    d.hasSimulators = [home = HostLayout::current().home] {
        return exists(home + "/Library/Developer/CoreSimulator/Devices");
    };
    return d;
}

std::vector<JunkEntry> CleanupModel::sizedTargets(const JunkLocation& location) {
    std::vector<JunkEntry> entries = JunkLocation::identified(location.targets());
    // A file with names in two targets counts once, with the first that holds it: the targets add up
    // to what the location holds.
    std::unordered_set<InodeKey> counted;
    for (JunkEntry& entry : entries) {
        DiskUsage usage = DiskScanner::usage(entry.path, nullptr, &counted);
        entry.size = usage.exists ? usage.size : 0;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const JunkEntry& a, const JunkEntry& b) { return a.size > b.size; });
    return entries;
}

CleanupModel::CleanupModel(QObject* parent, QThreadPool* userPool, QThreadPool* utilityPool, Disk disk)
    : CleanupModel(JunkLocation::all(), HostLayout::current().trashFolder, false, std::move(disk), parent,
                   userPool, utilityPool) {}

CleanupModel::CleanupModel(std::vector<JunkLocation> locations, std::string trashFolder, bool hasSimulators,
                           Disk disk, QObject* parent, QThreadPool* userPool, QThreadPool* utilityPool)
    : QObject(parent),
      locations_(std::move(locations)),
      trashFolder_(std::move(trashFolder)),
      disk_(std::move(disk)),
      userPool_(userPool ? userPool : &Background::userInitiated()),
      utilityPool_(utilityPool ? utilityPool : &Background::utility()),
      hasSimulators_(hasSimulators) {}

void CleanupModel::setMeasurements(
    std::unordered_map<std::string, DiskUsage> value,
    std::optional<std::unordered_map<std::string, std::vector<std::string>>> folders) {
    if (measurements_ == value && (!folders || folders_ == *folders)) return;
    measurements_ = std::move(value);
    if (folders) folders_ = std::move(*folders);
    emit measurementsChanged();
}

void CleanupModel::setTrash(std::optional<TrashUsage> value) {
    if (trash_ == value) return;
    trash_ = value;
    emit trashChanged();
}

void CleanupModel::setSelected(std::unordered_set<std::string> ids) {
    selected_ = std::move(ids);
}

void CleanupModel::setIsMeasuring(bool value) {
    if (isMeasuring_ == value) return;
    isMeasuring_ = value;
    emit isMeasuringChanged();
}

void CleanupModel::setHasMeasured(bool value) {
    if (hasMeasured_ == value) return;
    hasMeasured_ = value;
    emit hasMeasuredChanged();
}

void CleanupModel::setHasSimulators(bool value) {
    if (hasSimulators_ == value) return;
    hasSimulators_ = value;
    emit hasSimulatorsChanged();
}

void CleanupModel::setIsEmptyingTrash(bool value) {
    if (isEmptyingTrash_ == value) return;
    isEmptyingTrash_ = value;
    emit isEmptyingTrashChanged();
}

void CleanupModel::setContents(std::unordered_map<std::string, std::vector<JunkEntry>> value) {
    if (contents_ == value) return;
    contents_ = std::move(value);
    emit contentsChanged();
}

void CleanupModel::setLoadingContents(std::unordered_set<std::string> value) {
    if (loadingContents_ == value) return;
    loadingContents_ = std::move(value);
    emit loadingContentsChanged();
}

bool CleanupModel::isSample() const {
    return sample_ || Demo::isOn();
}

void CleanupModel::measure() {
    if (isSample()) return;
    if (isMeasuring_) {
        remeasure_ = true;
        return;
    }
    setIsMeasuring(true);
    Background::run(
        *utilityPool_, this,
        [locations = locations_, trashFolder = trashFolder_, disk = disk_] {
            Measured m;
            std::unordered_set<std::string> led;  // locations share folders above theirs: read each once
            for (const JunkLocation& location : locations) {
                m.measurements[location.id] = disk.measure(location);
                // Counted here, so the rows never look at the disk.
                m.folders[location.id] = disk.folders(location);
                for (const std::string& folder : m.folders[location.id])
                    for (const std::string& path : {folder, PathRules::parent(folder)})
                        if (led.insert(path).second) m.leads.read(path);
            }
            m.trash = disk.trash(trashFolder);
            if (disk.hasSimulators) m.hasSimulators = disk.hasSimulators();
            return m;
        },
        [this](Measured m) {
            setMeasurements(std::move(m.measurements), std::move(m.folders));
            leads_ = std::move(m.leads);
            setTrash(m.trash);
            if (m.hasSimulators) setHasSimulators(*m.hasSimulators);
            setContents({});  // listings may be stale now
            setIsMeasuring(false);
            if (!hasMeasured_) {
                std::unordered_set<std::string> withData;
                for (const JunkLocation& location : locations_) {
                    auto it = measurements_.find(location.id);
                    if (location.risk == JunkLocation::Risk::safe && it != measurements_.end() &&
                        it->second.size >= 1) {
                        withData.insert(location.id);
                    }
                }
                setSelected(std::move(withData));
                setHasMeasured(true);
            }
            if (remeasure_) {
                remeasure_ = false;
                measure();
            }
        });
}

void CleanupModel::measureTrash() {
    if (isSample()) return;
    if (isMeasuring_) {
        remeasure_ = true;  // the pass under way may have read the Trash before it filled
        return;
    }
    Background::run(
        *utilityPool_, this, [trashFolder = trashFolder_, disk = disk_] { return disk.trash(trashFolder); },
        [this](TrashUsage usage) {
            if (!isMeasuring_) setTrash(usage);
        });
}

void CleanupModel::loadDemo() {
    sample_ = true;
    locations_ = Demo::junkLocations();
    // The sample's figures describe a machine where every folder of a location is there.
    std::unordered_map<std::string, std::vector<std::string>> folders;
    for (const JunkLocation& location : locations_)
        folders[location.id] = location.paths;
    setMeasurements(Demo::measurements(), std::move(folders));
    setTrash(TrashUsage{Demo::trash()});
    setContents({{"caches", Demo::cacheContents()}});
    setHasMeasured(true);
    setSelected({});
}

void CleanupModel::measureSample(const std::unordered_map<std::string, DiskUsage>& took) {
    if (!sample_ || took.empty()) return;
    for (const auto& [path, usage] : took)
        sampleTook_[path] = usage;
    // In the next turn, as a measurement of the disk comes after the removal it follows.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Demo::Measured measured = Demo::measure(locations_, sampleTook_);
            setMeasurements(std::move(measured.measurements));
            auto contents = contents_;
            contents["caches"] = std::move(measured.cacheContents);
            setContents(std::move(contents));
        },
        Qt::QueuedConnection);
}

void CleanupModel::emptySampleTrash() {
    if (!sample_) return;
    // In the next turn, as the measurement after a real empty comes after it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            setTrash(TrashUsage{DiskUsage{0, 0, true, true}});
        },
        Qt::QueuedConnection);
}

std::vector<JunkLocation> CleanupModel::visibleLocations() const {
    std::vector<JunkLocation> out;
    for (const JunkLocation& location : locations_) {
        // Only what a measurement found: the window never looks at the disk for it.
        auto m = measurements_.find(location.id);
        if (m != measurements_.end() && m->second.exists && (m->second.size >= 1 || !m->second.readable))
            out.push_back(location);
    }
    return out;
}

void CleanupModel::loadContents(const JunkLocation& location, bool force) {
    if (isSample()) {
        if (!contents_.count(location.id)) {
            auto contents = contents_;
            contents[location.id] = {};
            setContents(std::move(contents));
        }
        return;
    }
    if (!force && contents_.count(location.id)) return;
    if (loadingContents_.count(location.id)) return;
    auto loading = loadingContents_;
    loading.insert(location.id);
    setLoadingContents(std::move(loading));
    Background::run(
        *userPool_, this,
        [location, list = disk_.list] {
            std::vector<JunkEntry> entries = list(location);
            std::stable_sort(entries.begin(), entries.end(),
                             [](const JunkEntry& a, const JunkEntry& b) { return a.size > b.size; });
            return entries;
        },
        [this, id = location.id](std::vector<JunkEntry> entries) {
            auto contents = contents_;
            contents[id] = std::move(entries);
            setContents(std::move(contents));
            auto loading = loadingContents_;
            loading.erase(id);
            setLoadingContents(std::move(loading));
        });
}

}  // namespace nimbrel
