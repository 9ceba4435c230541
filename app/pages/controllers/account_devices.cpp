/*
 * Fetches the account's device list, unbinds devices and renews the shared account data, asking
 * the client source for an ApiClient at each request. An unbinding that succeeds starts the
 * general refresh, which resets the e-mail and password forms, asks for the user again and, for
 * some product levels, stores a new list in UserAccount. The loads are detached, so callers get
 * control back before the answers arrive. A QPointer to the object tells the coroutines after an
 * await whether it still exists.
 */
#include "app/pages/controllers/account_devices.h"

#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/pages/model/api_client.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/pages/model/records/taken_list.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/qiv_toast.h"

#include <QPointer>

// The four objects are held by reference, so they must outlive this one.
AccountDevices::AccountDevices(UserAccount& account, UserMirror& mirror, EmailController& email,
                               PasswordController& passwords, ClientSource clients)
    : account_(account),
      mirror_(mirror),
      email_(email),
      passwords_(passwords),
      clients_(std::move(clients)) {}

QCoro::Task<QList<vuraze::types::AppInfo_Dev>> AccountDevices::getUserDevices(
    std::optional<QString> devId) {
    QList<vuraze::types::AppInfo_Dev> devices;
    // The controller may go (the window closes) while the call runs: nothing of it is touched
    // after an await unless it is still there.
    QPointer<AccountDevices> self(this);
    try {
        const std::shared_ptr<ApiClient> client = co_await clients_();
        if (!self) {
            co_return devices;
        }
        auto answer = co_await client->getUserDevices(google::protobuf::Empty());
        if (!self) {
            co_return devices;
        }
        // Logged before takeEntries gets mutable access to the reply, so the line shows it as
        // received.
        logger.info(QStringLiteral("getUserDevices: loop: ") + ProtobufUtils::toLogText(answer));
        devices = takeEntries(*answer.mutable_devs());
        // With ids a, b, b and devId b only a remains; without a devId the list stays whole.
        if (devId) {
            devices.removeIf([&](const vuraze::types::AppInfo_Dev& dev) {
                return QString::fromStdString(dev.id()) == *devId;
            });
        }
        logger.fine(QStringLiteral("getUserDevices: %1 devices").arg(devices.size()));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Printed through console, not logger: logger is a member, and the object may already be
        // destroyed here.
        console::printLine(QStringLiteral("getUserDevices: exception: ") + describeError(error));
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("get user devices")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        devices.clear();
    }
    co_return devices;
}

QCoro::Task<> AccountDevices::refreshUserDeviceInfo() {
    // Fresh inputs of the e-mail and password forms.
    email_.onInit();
    passwords_.resetInfo();
    detach(mirror_.getUser(), QStringLiteral("UserController.getUser"));
    // The level as held before the refresh answers decides whether the list is loaded.
    const vuraze::types::ProductLevel level = account_.user.get().product_level();
    if (level == vuraze::types::COMBO_A || level == vuraze::types::COMBO_B) {
        // The loader captures nothing and takes its state as parameters: those are copied into the
        // coroutine frame, while captures would vanish with the lambda object when this function
        // returns.
        auto load = [](QPointer<AccountDevices> self, std::string account) -> QCoro::Task<> {
            auto devices = co_await self->getUserDevices();
            // Signed out or another account meanwhile: these devices are no longer its own.
            if (self && self->account_.hasUser.get() &&
                self->account_.user.get().user_id() == account) {
                // A failed fetch arrives as an empty list and is stored like any other answer.
                self->account_.userDevices.set(devices);
            }
        };
        detach(load(QPointer<AccountDevices>(this), account_.user.get().user_id()),
               QStringLiteral("UserController.getUserDevices"));
    }
    // The e-mail form starts afresh too: no earlier outcome shown, and a link may be sent.
    email_.startFreshBinding();
    co_return;
}

QCoro::Task<bool> AccountDevices::unbindDevice(QString id) {
    QPointer<AccountDevices> self(this);
    try {
        // Between this await and the end of the try block only locals are used, so self is first
        // checked further down.
        const std::shared_ptr<ApiClient> client = co_await clients_();
        vuraze::services::app_local::UnbindDevice::Request request;
        request.set_dev_id(id.toStdString());
        auto call = client->unbindDevice(request);
        co_await std::move(call);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self) {
            logger.warning(QStringLiteral("unbindDevice, exception: ") + describeError(error) +
                           QStringLiteral(", stack: "));
        }
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("unbind device")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        co_return false;
    }
    if (self) {
        // Started only once the service has accepted the unbinding, so a reloaded list is
        // requested after the change; true is answered without waiting for it.
        detach(refreshUserDeviceInfo(), QStringLiteral("UserController.refreshUserDeviceInfo"));
    }
    co_return true;
}
