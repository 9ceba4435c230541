#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class AccountTile;
class EmailController;
class HomeController;
class PasswordController;
class PlainLabel;
class QPushButton;
class QVBoxLayout;
class S;
class SystemController;
class UpgradeController;
class UserController;
class VoucherController;
namespace connection_widgets {
class Picture;
}
namespace theme_default {
struct ThemeColors;
}

// The account page of a signed-in user (desktop page 3 while a user who is not a guest is signed
// in): the header with the account's badge, ID and level or e-mail address, the Account, Setting
// and About tiles, the voucher overview with Claim Voucher, the version with the update state and
// Sign Out. Keeps no account data of its own: it is drawn anew from the controllers' values.
class PreAccountView : public QWidget {
    Q_OBJECT
public:
    explicit PreAccountView(QWidget* parent = nullptr);

    // The ID alone to the clipboard, then the "copied" toast.
    void copyId();
    // Where a tile with this title leads: the account settings (after starting a renewal of the
    // account data), the app settings, or the about page.
    void goNextPage(const QString& title);
    // The update check on request; ignored while one runs.
    QCoro::Task<> callUpdateDialog();
    bool updateBusy() const { return updateBusy_; }

    // One pass of the version watch with `context` as the update dialog's parent (the account
    // pages start it on entry); a pass that saw no version at all prints so.
    static QCoro::Task<> checkAppIsLatest(UpgradeController& upgrade, QWidget* context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page's sections, made once.
    void makeHeader(QVBoxLayout* column);
    void makeTiles(QVBoxLayout* column);
    void makeVoucherSegment(QVBoxLayout* column);
    void makeFooter(QVBoxLayout* column);
    // Drawn anew from the controllers' values, section by section.
    void build();
    void showHeader(const S& s, const theme_default::ThemeColors& c);
    void showTiles(const S& s, const theme_default::ThemeColors& c);
    void showVoucherSegment(const S& s, const theme_default::ThemeColors& c, bool dark);
    void showFooter(const S& s, const theme_default::ThemeColors& c, bool dark);
    void setUpdateBusy(bool busy);

    EmailController& email_;
    SystemController& system_;
    PasswordController& password_;
    UserController& users_;
    UpgradeController& upgrade_;
    HomeController& home_;
    VoucherController& vouchers_;

    bool updateLoading_ = false;
    bool updateBusy_ = false;

    connection_widgets::Picture* badge_;
    PlainLabel* idLine_;
    QPushButton* copy_;
    PlainLabel* secondLine_;
    AccountTile* accountTile_;
    AccountTile* settingTile_;
    AccountTile* aboutTile_;
    QWidget* voucherPanel_;
    PlainLabel* voucherTitle_;
    PlainLabel* overviewTitle_;
    PlainLabel* overviewContent_;
    QPushButton* claim_;
    QWidget* claimDot_;
    connection_widgets::Picture* voucherPicture_;
    PlainLabel* version_;
    PlainLabel* upToDate_;
    QPushButton* updateNow_;
    QPushButton* signOut_;
};
