#pragma once

#include "app/pages/global/packaged_pages.h"

#include <QString>
#include <QWidget>

class HomeController;
class PackagedWebPage;
class PageBar;
class SystemController;
class UserController;

// What the privacy policy and terms of service pages share: the packaged document of the
// catalogue's language and the theme at the time the page opens, in the web view (with the
// permission alert) under a bar whose back arrow leads where the user came from.
class PolicyPage : public QWidget {
    Q_OBJECT
public:
    const packaged_pages::Policy policy;

    // The page the back arrow leads to: the account page for a guest or nobody signed in,
    // else the about page.
    int backTarget() const;
    PackagedWebPage* webPage() const { return web_; }
    PageBar* bar() const { return bar_; }

protected:
    PolicyPage(packaged_pages::Policy policy, const QString& name, QWidget* parent);

private:
    void build();

    SystemController& system_;
    HomeController& home_;
    UserController& user_;
    PageBar* bar_ = nullptr;
    PackagedWebPage* web_ = nullptr;
};
