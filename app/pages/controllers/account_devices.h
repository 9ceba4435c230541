#pragma once

#include "app/shared/logger.h"
#include "app/shared/misc_util.h"

#include "vuraze/types/app.pb.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class EmailController;
class PasswordController;
class UserAccount;
class UserMirror;

// The account's devices: the list as the service keeps it, the renewal of the account data that
// several account flows run, and the unbinding of a device.
class AccountDevices : public QObject {
    Q_OBJECT
public:
    AccountDevices(UserAccount& account, UserMirror& mirror, EmailController& email,
                   PasswordController& passwords, ClientSource clients);

    // The account's devices without the one given (every entry with that id); an empty list on
    // any failure.
    QCoro::Task<QList<vuraze::types::AppInfo_Dev>> getUserDevices(
        std::optional<QString> devId = std::nullopt);
    // Renews the account data: fresh e-mail and password forms, the user asked for again and,
    // for a COMBO_A or COMBO_B account, userDevices reloaded. Returns once the loads have
    // started; a load that answers after the account changed is dropped.
    QCoro::Task<> refreshUserDeviceInfo();
    // Unbinds the device with this id; true when the service did (the account data is renewed
    // then). A failure is logged and answers false; the list stays as it was.
    QCoro::Task<bool> unbindDevice(QString id);

private:
    Logger logger{QStringLiteral("UserController")};
    UserAccount& account_;
    UserMirror& mirror_;
    EmailController& email_;
    PasswordController& passwords_;
    ClientSource clients_;
};
