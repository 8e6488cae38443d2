#include "model/place_figure.h"

#include <algorithm>

#include "model/app_state.h"
#include "model/cleanup_model.h"
#include "util/fmt.h"

namespace nimbrel {

PlaceFigure PlaceFigure::of(const AppState& state, const CleanItem& item) {
    PlaceFigure figure{item.size, false};
    switch (item.kind) {
        case CleanItem::Kind::folder:
        case CleanItem::Kind::artifact:
            // Part of it could not be read: what the tree reads there now, not a figure the entry
            // kept from before (that may count what went, or leave out what could not be read).
            if (const std::shared_ptr<const ScanResult> tree = state.result())
                if (const std::shared_ptr<DirNode> folder = tree->node(item.id);
                    folder && folder->unreadable() > 0)
                    figure = of(*folder);
            break;
        case CleanItem::Kind::junk: {
            constexpr std::string_view kPrefix = "junk:";
            const auto& measured = state.cleanup().measurements();
            if (const auto m = measured.find(item.id.substr(std::min(item.id.size(), kPrefix.size())));
                m != measured.end())
                figure.partlyUnread = m->second.partlyUnreadable;
            break;
        }
        case CleanItem::Kind::file:
            break;
    }
    return figure;
}

QString PlaceFigure::size() const {
    const QString shown = Fmt::bytes(std::max<std::int64_t>(0, bytes));
    return partlyUnread ? tr("%1 readable").arg(shown) : shown;
}

QString PlaceFigure::sizeLine() const {
    const QString shown = Fmt::bytes(std::max<std::int64_t>(0, bytes));
    return partlyUnread ? tr("%1 readable · part could not be read").arg(shown) : shown;
}

QString PlaceFigure::unreadNote() {
    return tr("part could not be read");
}

}  // namespace nimbrel
