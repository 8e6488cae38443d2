#include "views/kit/list_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "views/kit/focus_order.h"

namespace nimbrel {

namespace {

constexpr const char* kListMark = "nimbrelArrowList";

QWidget* listAround(QWidget* w) {
    for (QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (up->property(kListMark).toBool()) return up;
    return nullptr;
}

// One watcher for every list: it follows the focus onto each button inside a list and takes that
// button's arrow keys before the button walks the window with them.
class ArrowKeeper : public QObject {
  public:
    ArrowKeeper() : QObject(qApp) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (qobject_cast<QAbstractButton*>(now) && listAround(now)) now->installEventFilter(this);
        });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        const bool arrow = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right;
        if (!arrow || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* from = static_cast<QWidget*>(watched);
        QWidget* list = listAround(from);
        if (!list) return false;
        if (QWidget* to = ListKeys::target(list, from, k)) {
            const bool back = k == Qt::Key_Up || k == Qt::Key_Left;
            to->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            FocusOrder::reveal(to);
        }
        return true;
    }
};

}  // namespace

void ListKeys::keepArrowsIn(QWidget* list) {
    static QPointer<ArrowKeeper> keeper;
    if (!keeper) keeper = new ArrowKeeper;
    list->setProperty(kListMark, true);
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
