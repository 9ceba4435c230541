#pragma once

#include "app/shared/logger.h"
#include "app/shared/misc_util.h"

#include "vuraze/types/user.pb.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class SystemController;
class UserAccount;
class UserPeers;

// The account's mirror of the service's user: the endless user stream and what each delivered
// user sets off (the preferences "user.userid" and "showopenappad", the device list of another
// account dropped, vouchers, notifications and nodes), and the refreshes that make the service
// push the user again.
class UserMirror : public QObject {
    Q_OBJECT
public:
    UserMirror(UserAccount& account, UserPeers& peers, SystemController& system,
               ClientSource clients);

    // Follows the user stream for the whole run; never completes.
    QCoro::Task<> init();
    // The handling of one user delivered by the stream; waits for nothing.
    void onStreamUser(const vuraze::types::User& delivered);
    // Refreshes the nodes when the given expiry (Unix seconds) has passed.
    void shouldRefreshNodes(qint64 expireTime);
    // Asks the service to push the user again on the stream. Never fails.
    QCoro::Task<> getUser(bool noCache = false);
    // Refreshes nodes and user, waits for the stream, reloads the theme and sets isPaid.
    QCoro::Task<bool> refreshInfo();
    // As refreshInfo, waiting for the node refresh and without the theme reload.
    QCoro::Task<bool> refreshInfoWithoutCTA();
    // Replaces the user at once and sets hasUser and isPaid as the stream and the refresh after
    // it would.
    void setUser(const vuraze::types::User& value);
    // Takes isPaid afresh from the user held now.
    void refreshPaidFlag();

private:
    QCoro::Task<bool> refresh(bool withTheme);
    void copyAllFields(const vuraze::types::User& from);
    void copyChangedFields(const vuraze::types::User& from);

    Logger logger{QStringLiteral("UserController")};
    UserAccount& account_;
    UserPeers& peers_;
    SystemController& system_;
    ClientSource clients_;
};
