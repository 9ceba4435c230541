#pragma once

#include <QWidget>

class AccountTile;
class EmailController;
class HomeController;
class PasswordController;
class UpgradeController;
class UserController;
class WidgetController;
class SystemController;
namespace connection_widgets {
class TopBar;
}

// The account settings page (desktop page 6): the e-mail address (verified, or the way to bind
// one), the password (set or reset), the devices with their number and, for a paid account, the
// purchase history. Each tile leads to its page; the back arrow leads to the account page.
class AccountSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AccountSettingsView(QWidget* parent = nullptr);

    void emailTap();

private:
    void build();

    EmailController& email_;
    PasswordController& password_;
    UserController& users_;
    UpgradeController& upgrade_;
    HomeController& home_;
    WidgetController& widgets_;
    SystemController& system_;

    connection_widgets::TopBar* topBar_;
    AccountTile* emailTile_;
    AccountTile* passwordTile_;
    AccountTile* devicesTile_;
    QWidget* generalHeader_;
    AccountTile* historyTile_;
    QWidget* historyDivider_;
};
