#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdint>

#include "engine/dev_artifact.h"
#include "engine/dir_node.h"
#include "engine/disk_usage.h"
#include "model/clean_item.h"

namespace nimbrel {

class AppState;

// What a place on disk weighs, as every view shows it: its bytes, or, when part of it could not be
// read, what could be read and that the rest could not. A place that may hold more than was read is
// never shown as a plain size, least of all as an empty one.
struct PlaceFigure {
    Q_DECLARE_TR_FUNCTIONS(nimbrel::PlaceFigure)

  public:
    std::int64_t bytes = 0;
    bool partlyUnread = false;

    static PlaceFigure of(const DirNode& folder) { return {folder.size(), folder.unreadable() > 0}; }
    static PlaceFigure of(const DevArtifact& product) { return {product.size, product.unreadable > 0}; }
    // A path measured on its own; one whose top cannot be read at all says so elsewhere.
    static PlaceFigure of(const DiskUsage& usage) { return {usage.size, usage.partlyUnreadable}; }
    // A selection entry: its own figure, but for a folder or build product part of which could not
    // be read, which the tree's figure stands for; a junk location as it was measured last.
    static PlaceFigure of(const AppState& state, const CleanItem& item);

    // "4 KB", or "4 KB readable".
    QString size() const;
    // "4 KB", or "4 KB readable · part could not be read".
    QString sizeLine() const;
    // What a line says in place of a count that leaves out what could not be read.
    static QString unreadNote();

    friend bool operator==(const PlaceFigure&, const PlaceFigure&) = default;
};

}  // namespace nimbrel
