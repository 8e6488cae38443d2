#include "views/kit/focus_order.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "views/kit/list_keys.h"
#include "views/kit/selection_bar.h"

namespace nimbrel {

namespace {

bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && !w->focusProxy();
}

// Siblings in reading order. A line is led by its topmost widget; a widget whose middle lies above
// the leader's bottom stands on that line (a tall widget beside a column of short ones takes the
// column into its line), and a line reads left to right.
std::vector<QWidget*> readingOrder(std::vector<QWidget*> widgets) {
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    std::vector<QWidget*> ordered;
    ordered.reserve(widgets.size());
    for (size_t first = 0; first < widgets.size();) {
        const int bottom = widgets[first]->geometry().bottom();
        size_t end = first + 1;
        while (end < widgets.size() && widgets[end]->geometry().center().y() <= bottom)
            ++end;
        std::stable_sort(widgets.begin() + long(first), widgets.begin() + long(end),
                         [](const QWidget* a, const QWidget* b) {
                             return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
                         });
        ordered.insert(ordered.end(), widgets.begin() + long(first), widgets.begin() + long(end));
        first = end;
    }
    return ordered;
}

// The stops under `w` in reading order; `from` is listed at its place too, even hidden, so the
// focus can leave a widget that is going away. With `unbuilt`, a list that holds no stop now (its
// rows are built only in view) stands at its place itself.
void collect(QWidget* w, const QWidget* from, bool unbuilt, std::vector<QWidget*>& out) {
    std::vector<QWidget*> children;
    for (QObject* o : w->children()) {
        if (!o->isWidgetType()) continue;
        auto* c = static_cast<QWidget*>(o);
        if (c->isWindow()) continue;
        if (c->isHidden() && c != from && !(from && c->isAncestorOf(from))) continue;
        children.push_back(c);
    }
    for (QWidget* c : readingOrder(std::move(children))) {
        if (c == from || (takesTab(c) && !c->isHidden())) out.push_back(c);
        const size_t before = out.size();
        collect(c, from, unbuilt, out);
        if (unbuilt && out.size() == before && ListKeys::isList(c) && !c->isHidden() && c->height() > 0 &&
            !ListKeys::listAround(c))
            out.push_back(c);
    }
}

std::vector<QWidget*> ordered(QWidget* scope, const QWidget* from, bool unbuilt = false) {
    std::vector<QWidget*> out;
    collect(scope, from, unbuilt, out);
    return out;
}

// The scroll views whose content holds `w`, innermost first.
std::vector<QScrollArea*> scrollsAround(const QWidget* w) {
    std::vector<QScrollArea*> areas;
    for (QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up);
            area && area->widget() && area->widget()->isAncestorOf(w))
            areas.push_back(area);
    return areas;
}

// What the scroll views `areas` around `w` show of it, in its own coordinates.
QRect shownPartIn(const QWidget* w, const std::vector<QScrollArea*>& areas) {
    QRect part = w->rect();
    for (const QScrollArea* area : areas) {
        const QWidget* view = area->viewport();
        part &= QRect(w->mapFrom(view, QPoint(0, 0)), view->size());
    }
    return part;
}

// Scrolls the views around `list` to its top (or bottom) and has it build the rows that show there.
void bringIn(QWidget* list, bool top) {
    for (QScrollArea* area : scrollsAround(list)) {
        const QPoint at = list->mapTo(area->widget(), QPoint(0, top ? 0 : list->height() - 1));
        area->ensureVisible(at.x(), at.y());
    }
    ListKeys::buildShown(list);
}

// Whether the scroll views around a stop show it: whole, or (a long list painted as one) over half
// of its view.
bool shows(const QWidget* w) {
    const std::vector<QScrollArea*> areas = scrollsAround(w);
    const QRect part = shownPartIn(w, areas);
    if (part.isEmpty() || part.size() == w->size()) return !part.isEmpty();
    return !areas.empty() && 2 * part.height() >= areas.front()->viewport()->height();
}

// The stops of `order` inside `within`, in the way Tab goes (forward, or back).
std::vector<QWidget*> stopsIn(const QWidget* within, const std::vector<QWidget*>& order, bool next,
                              const std::function<bool(QWidget*)>& isStop) {
    std::vector<QWidget*> inside;
    for (QWidget* w : order)
        if (within->isAncestorOf(w) && isStop(w)) inside.push_back(w);
    if (!next) std::reverse(inside.begin(), inside.end());
    return inside;
}

QWidget* firstShown(const std::vector<QWidget*>& stops) {
    const auto shown = std::find_if(stops.begin(), stops.end(), shows);
    return shown == stops.end() ? nullptr : *shown;
}

// Tab into a scrolled list goes to what shows of it: its first stop on screen (going back, its
// last), not a row scrolled away above (or below) that the list keeps built. Within the list, and
// when none of it shows, the order stands.
QWidget* inView(QWidget* target, const QWidget* from, const std::vector<QWidget*>& order, bool next,
                const std::function<bool(QWidget*)>& isStop) {
    const std::vector<QScrollArea*> areas = scrollsAround(target);
    if (areas.empty() || (from && areas.front()->widget()->isAncestorOf(from)) || shows(target))
        return target;
    QWidget* shown = firstShown(stopsIn(areas.front()->widget(), order, next, isStop));
    return shown ? shown : target;
}

// A list is entered where the keyboard last was in it while that shows, else at its first stop
// that shows (going back, its last), else at its first (last) stop.
QWidget* listEntry(QWidget* list, QWidget* target, const std::vector<QWidget*>& order, bool next,
                   const std::function<bool(QWidget*)>& isStop) {
    QWidget* current = ListKeys::current(list);
    if (current && shows(current) && std::find(order.begin(), order.end(), current) != order.end())
        return current;
    const std::vector<QWidget*> inside = stopsIn(list, order, next, isStop);
    if (QWidget* shown = firstShown(inside)) return shown;
    return inside.empty() ? target : inside.front();
}

}  // namespace

// Every scroll view around the stop scrolls its focus into view (Qt does so only when the focus
// moves inside one view), with room below for the selection bar that floats over a list's end. Qt
// leaves a stop that shows whole where it is, also under the bar, so that room is made first.
void FocusOrder::reveal(QWidget* stop) {
    constexpr int kAcross = 50;
    constexpr int kDown = SelectionBar::kHeight + 32;
    // Qt's own scrolling follows the same rectangle.
    const QRect cursor = stop->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect focus =
        cursor != stop->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect() ? cursor : stop->rect();
    for (QScrollArea* area : scrollsAround(stop)) {
        const int bottom = stop->mapTo(area->viewport(), focus.bottomLeft()).y() + 1;
        if (const int under = bottom + kDown - area->viewport()->height(); under > 0)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + under);
        area->ensureWidgetVisible(stop, kAcross, kDown);
    }
}

QRect FocusOrder::shownPart(const QWidget* w) {
    return shownPartIn(w, scrollsAround(w));
}

std::vector<QWidget*> FocusOrder::stops(QWidget* scope) {
    return ordered(scope, nullptr);
}

bool FocusOrder::move(QWidget* scope, bool next) {
    QWidget* from = scope->window()->focusWidget();
    if (from && !scope->isAncestorOf(from)) from = nullptr;
    std::vector<QWidget*> order = ordered(scope, from, true);
    const auto isStop = [from](QWidget* w) { return w != from || (takesTab(w) && w->isVisible()); };
    if (std::none_of(order.begin(), order.end(), isStop)) return false;
    // A list is one stop: the focus leaves the one it is in for the stop past its end.
    QWidget* leaving = from ? ListKeys::listAround(from) : nullptr;
    const auto after = [&](QWidget* start, bool wholeLists) -> QWidget* {
        const long n = long(order.size());
        const long at = start ? long(std::find(order.begin(), order.end(), start) - order.begin()) : -1;
        long i = at < 0 || at == n ? (next ? -1 : n) : at;
        for (long step = 0; step < n; ++step) {
            i = ((next ? i + 1 : i - 1) % n + n) % n;
            QWidget* w = order[size_t(i)];
            if (isStop(w) && !(wholeLists && leaving && w != from && leaving->isAncestorOf(w))) return w;
        }
        return nullptr;
    };
    QWidget* target = after(from, true);
    if (!target) target = after(from, false);
    // A list scrolled away holds no row to enter: it is brought into view to build them; one that
    // still holds none is passed over.
    for (size_t tries = 0; target && ListKeys::isList(target) && tries < order.size(); ++tries) {
        QWidget* unbuilt = target;
        bringIn(unbuilt, next);
        order = ordered(scope, from, true);
        const auto inside =
            std::find_if(order.begin(), order.end(), [&](QWidget* w) { return unbuilt->isAncestorOf(w); });
        target = inside != order.end() ? *inside : after(unbuilt, true);
    }
    if (!target || ListKeys::isList(target)) return false;
    order = ordered(scope, from);
    QWidget* list = ListKeys::listAround(target);
    target = list && list != leaving ? listEntry(list, target, order, next, isStop)
                                     : inView(target, from, order, next, isStop);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    reveal(target);
    return true;
}

}  // namespace nimbrel
