#pragma once

#include <QString>
#include <QWidget>

class HomeController;
class PackagedWebPage;
class PageBar;
class SystemController;

// The help article (desktop page 10): the packaged FAQ file of the catalogue's language, the
// topic and the theme at the time the page opens, in the web view under a bar whose back arrow
// leads to the help centre.
class HelpView : public QWidget {
    Q_OBJECT
public:
    // topic: "" the general article, "_ios", "_android"; any other value shows the Windows
    // title (and reaches the file name only when it is plain, see packaged_pages::fileTopic).
    explicit HelpView(const QString& topic = QString(), QWidget* parent = nullptr);

    const QString topic;
    // The bar's title for the topic in the catalogue's language.
    QString title() const;
    PackagedWebPage* webPage() const { return web_; }
    PageBar* bar() const { return bar_; }

private:
    void build();

    SystemController& system_;
    HomeController& home_;
    PageBar* bar_ = nullptr;
    PackagedWebPage* web_ = nullptr;
};
