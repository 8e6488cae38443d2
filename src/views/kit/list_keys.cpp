#include "views/kit/list_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "views/kit/focus_order.h"

namespace nimbrel {

namespace {

constexpr const char* kListMark = "nimbrelArrowList";
constexpr const char* kCurrent = "nimbrelListCurrent";

// One watcher for every list: it follows the focus into each list, keeps where in it the keyboard
// is, and takes a button's arrow keys there before the button walks the window with them.
class ArrowKeeper : public QObject {
  public:
    ArrowKeeper() : QObject(qApp) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            QWidget* list = now ? ListKeys::listAround(now) : nullptr;
            if (!list) return;
            list->setProperty(kCurrent, QVariant::fromValue(QPointer<QWidget>(now)));
            if (qobject_cast<QAbstractButton*>(now)) now->installEventFilter(this);
        });
    }

    std::unordered_map<const QWidget*, std::function<void()>> builders;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        return ListKeys::arrow(static_cast<QWidget*>(watched), key->key());
    }
};

ArrowKeeper& keeper() {
    static QPointer<ArrowKeeper> one;
    if (!one) one = new ArrowKeeper;
    return *one;
}

}  // namespace

void ListKeys::mark(QWidget* list, std::function<void()> buildShown) {
    ArrowKeeper& k = keeper();
    list->setProperty(kListMark, true);
    if (!buildShown) return;
    k.builders[list] = std::move(buildShown);
    QObject::connect(list, &QObject::destroyed, &k, [&k, list] { k.builders.erase(list); });
}

bool ListKeys::isList(const QWidget* w) {
    return w->property(kListMark).toBool();
}

void ListKeys::buildShown(QWidget* list) {
    ArrowKeeper& k = keeper();
    if (auto found = k.builders.find(list); found != k.builders.end()) found->second();
}

QWidget* ListKeys::listAround(const QWidget* w) {
    QWidget* list = nullptr;
    for (QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (isList(up)) list = up;
    return list;
}

QWidget* ListKeys::current(const QWidget* list) {
    const auto at = list->property(kCurrent).value<QPointer<QWidget>>();
    return at && list->isAncestorOf(at) ? at.data() : nullptr;
}

bool ListKeys::arrow(QWidget* from, int key) {
    const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
    if (!back && key != Qt::Key_Down && key != Qt::Key_Right) return false;
    QWidget* list = listAround(from);
    if (!list) return false;
    if (QWidget* to = target(list, from, key)) {
        to->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        FocusOrder::reveal(to);
    }
    return true;
}

QWidget* ListKeys::target(QWidget* list, QWidget* from, int key) {
    const std::vector<QWidget*> stops = FocusOrder::stops(list);
    const auto at = std::find(stops.begin(), stops.end(), from);
    if (at == stops.end()) return nullptr;
    switch (key) {
        case Qt::Key_Left:
            return at == stops.begin() ? nullptr : *(at - 1);
        case Qt::Key_Right:
            return at + 1 == stops.end() ? nullptr : *(at + 1);
        case Qt::Key_Up:
        case Qt::Key_Down:
            break;
        default:
            return nullptr;
    }
    // The next line of controls below (or above): led by the nearest control whose middle lies past
    // this one, holding those whose middle lies within the leader's height. A row's buttons are one
    // line; an opened contents list under a row is a line of its own.
    const bool down = key == Qt::Key_Down;
    const auto frame = [list](const QWidget* w) { return QRect(w->mapTo(list, QPoint(0, 0)), w->size()); };
    const QRect here = frame(from);
    const QWidget* leader = nullptr;
    for (QWidget* w : stops) {
        const QRect r = frame(w);
        const bool past = down ? r.center().y() > here.bottom() : r.center().y() < here.top();
        if (past && (!leader || (down ? r.top() < frame(leader).top() : r.bottom() > frame(leader).bottom())))
            leader = w;
    }
    if (!leader) return nullptr;
    const QRect lead = frame(leader);
    QWidget* nearest = nullptr;
    int distance = 0;
    for (QWidget* w : stops) {
        const QRect r = frame(w);
        if (r.center().y() < lead.top() || r.center().y() > lead.bottom()) continue;
        const int d = std::abs(r.center().x() - here.center().x());
        if (!nearest || d < distance) nearest = w, distance = d;
    }
    return nearest;
}

}  // namespace nimbrel
