/*
 * Keeps a stack of pages, showing the newest. A push looks the name up in the route table, has the
 * entry's builder make the page, then records it in both the history and the stacked layout.
 * Closing undoes both and leaves the deletion to the event loop. The table is held by reference
 * and must outlive the router.
 */
#include "app/routes/router.h"

#include <QStackedLayout>

Router::Router(const std::vector<RouteEntry>& routes, QWidget* parent)
    : QWidget(parent), routes_(routes), stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("router"));
    stack_->setContentsMargins(0, 0, 0, 0);
    if (!routes_.empty()) {
        pushNamed(routes_.front().name);
    }
}

Router* Router::of(const QWidget* widget) {
    for (const QObject* o = widget; o != nullptr; o = o->parent()) {
        if (auto* r = qobject_cast<Router*>(const_cast<QObject*>(o))) {
            return r;
        }
    }
    return nullptr;
}

const RouteEntry* Router::match(const std::vector<RouteEntry>& routes, const QString& name) {
    for (const RouteEntry& entry : routes) {
        if (!name.startsWith(entry.name)) {
            continue;
        }
        // With "/home/login", entry "/home" leaves "/login", which is looked up among its
        // children. With "/help_centre", entry "/help" leaves "_centre", which has no leading
        // slash, so the search moves on to the next entry.
        const QString rest = name.mid(entry.name.size());
        if (rest.isEmpty()) {
            return &entry;
        }
        if (rest.startsWith(QLatin1Char('/'))) {
            if (const RouteEntry* child = match(entry.children, rest)) {
                return child;
            }
        }
    }
    return nullptr;
}

QWidget* Router::build(const QString& name) {
    const RouteEntry* entry = match(routes_, name);
    if (entry == nullptr || !entry->builder) {
        return nullptr;
    }
    QWidget* page = entry->builder(this);
    page->setProperty("routeName", name);
    return page;
}

bool Router::pushNamed(const QString& name) {
    QWidget* page = build(name);
    if (page == nullptr) {
        return false;
    }
    history_.append(Entry{name, page});
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    emit historyChanged();
    return true;
}

bool Router::pushReplacementNamed(const QString& name) {
    // Checked before anything closes, so an unknown name leaves the current page in place.
    if (match(routes_, name) == nullptr) {
        return false;
    }
    closeTop();
    return pushNamed(name);
}

void Router::pop() {
    if (history_.size() <= 1) {
        return;
    }
    closeTop();
    if (!history_.isEmpty() && history_.last().page) {
        stack_->setCurrentWidget(history_.last().page);
    }
    emit historyChanged();
}

void Router::closeTop() {
    if (history_.isEmpty()) {
        return;
    }
    Entry top = history_.takeLast();
    if (top.page) {
        // The layout lets go of the page but it remains the router's child, hence the hide.
        // deleteLater lets a page close itself from its own handler.
        stack_->removeWidget(top.page);
        top.page->hide();
        top.page->deleteLater();
    }
}

QStringList Router::history() const {
    QStringList names;
    for (const Entry& e : history_) {
        names << e.name;
    }
    return names;
}

QWidget* Router::currentPage() const {
    return history_.isEmpty() ? nullptr : history_.last().page.data();
}
