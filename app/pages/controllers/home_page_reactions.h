#pragma once

#include "app/shared/clock_timer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AppModel;
class AssetsController;
class HomeController;
class MsgController;
class NodeController;
class ProductController;
class SystemController;
class UpgradeController;
class UserController;
class VoucherController;
class CoalescedRefresh;

// What the home page sets off besides drawing itself: the work of its opening (products, the
// user refresh, notifications, the version watch, attribution, the set-password reminder), the
// restart for a pending zone change with the connect watchdog after it, the "connected"
// notification, the no-network handling, the VIP countdown and the voucher button's pulse.
// Connected once to the observables it follows and run at most once per event-loop turn after
// they change, never from a paint or a widget update. Its work belongs to one opening of the
// page: close() ends the timers and the delayed steps of that opening.
class HomePageReactions : public QObject {
    Q_OBJECT
public:
    // `page` is the context of the cards these reactions show; the controllers are looked up
    // here, once.
    explicit HomePageReactions(QWidget* page);
    ~HomePageReactions() override;

    // The page opens (it is created, or shown again in the other place of the frame): the
    // opening's work runs, and the reactions follow the observables until close().
    void open();
    void close();
    bool isOpen() const { return !life_.isNull(); }

    // The tap on the start button: refresh the user, then startButtonConnect.
    QCoro::Task<> tapStart();
    QCoro::Task<> startButtonConnect();
    // The two restarts for a pending zone change.
    QCoro::Task<> updateConnect();
    QCoro::Task<> updateConnectFromSelector();
    // Fetches and shows the notifications of a trigger 1 s later, when there is a user.
    void getNotify(const QString& trigger);
    void setPauseTime();
    void clearPauseTime();

    // Whether the page shows the remaining days (else the lock banner): a user who is no guest
    // and whose paid time has not ended.
    bool showsRemainingDays() const;
    // The voucher button shows while a voucher is unclaimed or usable.
    bool showsVoucherButton() const;
    // Openings so far.
    int openings() const { return openings_; }

signals:
    // Something the page shows depends on changed outside its observables (the flavour answer,
    // the product list): the page redraws all of it.
    void pageOutdated();

private:
    void followTunnel();
    void followUser();
    void followVouchers();
    void connectedNotification();
    void networkIssue(bool inIssue);
    QCoro::Task<> startNotifyWatch();
    QCoro::Task<> loadProducts();
    QCoro::Task<> askFlavor();
    void checkShowSetPwd();
    void onApplicationStateChanged(Qt::ApplicationState state);

    QWidget* page_;
    HomeController& home_;
    AssetsController& assets_;
    UpgradeController& upgrade_;
    MsgController& msg_;
    UserController& users_;
    ProductController& products_;
    NodeController& nodes_;
    SystemController& system_;
    AppModel& appModel_;
    VoucherController& vouchers_;

    // Lives for one opening: the parent of its timers and the guard of its delayed steps.
    QPointer<QObject> life_;
    ClockTimer* voucherSizeTimer_ = nullptr;
    bool buildRestartAllowed_ = false;
    int openings_ = 0;
};
