#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "engine/duplicate_engine.h"
#include "engine/file_category.h"
#include "engine/file_item.h"
#include "model/clean_item.h"
#include "model/files_model.h"
#include "util/fmt.h"

namespace nimbrel {

struct FileSorting {
    static const std::vector<FileSort>& allCases();
    static QString title(FileSort sort);
    static QString shelfTitle(FileSort sort);
    // Case-insensitive, numbers by value ("a2" before "a10").
    static bool nameBefore(const QString& a, const QString& b);
};

// How many rows of a long list are shown: 48, and 48 more per press.
struct Paging {
    static constexpr int kPage = 48;
    int shown = kPage;
    void reset() { shown = kPage; }
    void more() { shown += kPage; }
    // The "Show N more" count; 0 when nothing is left.
    int moreCount(int total) const { return std::max(0, std::min(kPage, total - shown)); }
    int visible(int total) const { return std::min(shown, total); }
};

// The Forgotten shelf's age picker (FilesModel::forgotten lists the files).
struct Forgotten {
    static const std::vector<int>& ageLimits();  // months: 3, 6, 12, 24
    static QString pickerLabel(int months);
    static QString ageText(int months);
    // `months` calendar months before `now`.
    static std::chrono::system_clock::time_point cutoff(const QDateTime& now, int months);
};

// The Twins shelf: filtered and ordered sets, the copy that stays and the extra ones.
struct Twins {
    enum class Sort { extra, copies, name };
    static constexpr int kShownSets = 120;
    static const std::vector<SizeThreshold>& thresholds();  // 10 MB, 100 MB, 1 GB
    static QString thresholdLabel(SizeThreshold t);
    static QString sortLabel(Sort sort);
    static std::optional<Sort> sortFromRaw(const QString& raw);

    // The sets to list, in order, pointing into `all`: a keystroke costs no copy of the sets.
    static std::vector<const DuplicateGroup*> shown(const std::vector<DuplicateGroup>& all,
                                                    const QString& search, Sort sort);
};

// "yesterday", "3 months ago": a moment relative to now, in words.
QString relativeDate(std::chrono::system_clock::time_point then,
                     const QDateTime& now = QDateTime::currentDateTime());

}  // namespace nimbrel
