#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedLayout;

// A named route: its builder makes the screen each time the route is opened; a child's full
// name is its parent's full name followed by its own ("/home" + "/login").
struct RouteEntry {
    QString name;
    std::function<QWidget*(QWidget* parent)> builder;
    std::vector<RouteEntry> children;
};

// The navigator: one page per history entry, the last one on top. A name that matches no
// entry opens nothing.
class Router : public QWidget {
    Q_OBJECT
public:
    Router(const std::vector<RouteEntry>& routes, QWidget* parent = nullptr);

    // The router whose pages hold widget, or nullptr.
    static Router* of(const QWidget* widget);

    // The entry the full name opens, matched segment by segment; the first of equal names.
    static const RouteEntry* match(const std::vector<RouteEntry>& routes, const QString& name);

    // Open a page on top; false (and nothing changes) when the name is not in the table.
    bool pushNamed(const QString& name);
    // Close the current page and open the named one in its place.
    bool pushReplacementNamed(const QString& name);
    // Close the current page; the previous entry shows again. The first page stays.
    void pop();

    QStringList history() const;
    QWidget* currentPage() const;

signals:
    void historyChanged();

private:
    struct Entry {
        QString name;
        QPointer<QWidget> page;
    };
    QWidget* build(const QString& name);
    void closeTop();

    const std::vector<RouteEntry>& routes_;
    QStackedLayout* stack_;
    QList<Entry> history_;
};
