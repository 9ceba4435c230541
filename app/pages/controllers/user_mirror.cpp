/*
 * Keeps the account's user in step with the one the service streams. init() reads the stream and
 * passes each user to onStreamUser(), which copies the mirrored fields into the account and
 * informs the peers. getUser() and the two refreshes only ask the service to push again; the new
 * data comes back through that stream. The stream handling leaves isPaid alone: refreshPaidFlag()
 * and setUser() set it. Coroutines that use members after a wait hold a QPointer to the mirror and
 * stop once it is gone.
 */
#include "app/pages/controllers/user_mirror.h"

#include "app/pages/controllers/account_prefs.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/user_peers.h"
#include "app/pages/model/api_client.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/qiv_toast.h"

#include <QPointer>

#include <qcoro/qcoroasyncgenerator.h>

#include <chrono>

using namespace std::chrono_literals;
using vuraze::types::User;

namespace {

// The fields of the service's user that the mirror follows, in the order they are compared.
constexpr const char* kMirroredFields[] = {
    "user_id", "email",         "begin_time", "expire_time",    "product_level",
    "state",   "emailverified", "vip_type",   "vip_begin_time", "vip_expire_time"};

// The name must be a field of User: the lookup returns null for an unknown one, and both helpers
// below use the result directly.
const google::protobuf::FieldDescriptor* userField(const char* name) {
    return User::descriptor()->FindFieldByName(name);
}

bool sameField(const User& a, const User& b, const char* name) {
    const auto* field = userField(name);
    const auto* r = User::GetReflection();
    switch (field->cpp_type()) {
        case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
            return r->GetString(a, field) == r->GetString(b, field);
        case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
            return r->GetInt64(a, field) == r->GetInt64(b, field);
        case google::protobuf::FieldDescriptor::CPPTYPE_ENUM:
            return r->GetEnumValue(a, field) == r->GetEnumValue(b, field);
        case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
            return r->GetBool(a, field) == r->GetBool(b, field);
        default:
            // A field of another type counts as equal, so copyChangedFields() passes over it.
            // Mirroring such a field needs a new case here and in copyField().
            return true;
    }
}

void copyField(const User& from, User& to, const char* name) {
    const auto* field = userField(name);
    const auto* r = User::GetReflection();
    switch (field->cpp_type()) {
        case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
            r->SetString(&to, field, r->GetString(from, field));
            break;
        case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
            r->SetInt64(&to, field, r->GetInt64(from, field));
            break;
        case google::protobuf::FieldDescriptor::CPPTYPE_ENUM:
            r->SetEnumValue(&to, field, r->GetEnumValue(from, field));
            break;
        case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
            r->SetBool(&to, field, r->GetBool(from, field));
            break;
        default:
            break;
    }
}

}  // namespace

UserMirror::UserMirror(UserAccount& account, UserPeers& peers, SystemController& system,
                       ClientSource clients)
    : account_(account), peers_(peers), system_(system), clients_(std::move(clients)) {}

// Replaces the whole message, not just the mirrored fields, and writes neither lastUserId nor the
// preferences. The user is set first, so listeners of hasUser and isPaid already find the new one.
void UserMirror::setUser(const User& value) {
    account_.user.set(value);
    account_.hasUser.set(user_level::hasRealId(value));
    account_.isPaid.set(user_level::isPaid(value));
}

QCoro::Task<> UserMirror::init() {
    QPointer<UserMirror> self(this);
    logger.info(QStringLiteral("init"));
    // Not waited for, so a slow answer does not hold up opening the stream.
    detach(getUser(), QStringLiteral("getUser"));
    account_prefs::store();
    for (;;) {
        // The error is carried out of the handler in these two variables because C++ allows no
        // co_await inside a catch block, and the retry has to pause.
        bool failed = false;
        QString failure;
        try {
            auto client = co_await clients_();
            if (!self) {
                co_return;
            }
            auto stream = client->watchUser(google::protobuf::Empty());
            auto it = co_await stream.begin();
            // The mirror may have been destroyed while the coroutine waited for the next user, so
            // self is tested before each delivery is handled.
            while (self && it != stream.end()) {
                onStreamUser(*it);
                co_await ++it;
            }
            // A normal end: the generator goes out of scope (cancelling the call) and the
            // stream is opened again at once.
        } catch (...) {
            failed = true;
            failure = describeError(std::current_exception());
        }
        if (!self) {
            co_return;
        }
        if (failed) {
            console::printLine(QStringLiteral("watchUser is error ") + failure);
            // Only a failure waits, which keeps an unreachable service from being called in a
            // tight loop.
            co_await appPause(2s);
            if (!self) {
                co_return;
            }
        }
    }
}

void UserMirror::copyAllFields(const User& from) {
    // All fields change within one update, so listeners do not meet a user mixed from two
    // accounts.
    account_.user.update([&from](User& u) {
        for (const char* name : kMirroredFields) {
            copyField(from, u, name);
        }
    });
}

void UserMirror::copyChangedFields(const User& from) {
    // One notification per field that differs, in this order.
    for (const char* name : kMirroredFields) {
        // A delivery equal to the held user causes no update at all; if only expire_time differs,
        // there is exactly one.
        if (!sameField(from, account_.user.get(), name)) {
            account_.user.update([&from, name](User& u) { copyField(from, u, name); });
        }
    }
}

// Chooses between three cases by comparing the delivered user with the one still held: no real id
// delivered, the first real user, or an update of a real user. The held user must therefore stay
// untouched until those tests are done.
void UserMirror::onStreamUser(const User& delivered) {
    account_.noteUserKnown();
    PrefsStore& store = account_prefs::store();
    if (!user_level::hasRealId(delivered)) {
        store.setBool(account_prefs::kShowOpenAppAdKey, true);
        // Without a user before and after, nothing has changed. Returning here also stops the
        // refreshInfo() below from looping, since its request makes the service push the same
        // empty user again.
        if (!user_level::hasRealId(account_.user.get())) {
            return;
        }
        // The user is gone: signed out, deleted, or the service was reset. Its devices (with
        // their unbind badges) go with it.
        account_.hasUser.set(false);
        account_.userDevices.set({});
        copyAllFields(delivered);
        detach(refreshInfo(), QStringLiteral("refreshInfo"));
        // Called after the copy, so the reloads start when the account already holds the user
        // without a real id.
        peers_.clearVouchers();
        peers_.reloadNotifications();
        return;
    }

    // The preference is true for a COMBO_A user and false for other real users. A failed write is
    // only logged, and the delivery is still handled.
    if (!store.setBool(account_prefs::kShowOpenAppAdKey,
                       delivered.product_level() == vuraze::types::COMBO_A)) {
        console::printLine(QStringLiteral("set showopenappad exception ") +
                           QStringLiteral("the preference store could not be written"));
    }
    console::printLine(QStringLiteral("watchUser get userId: ") +
                       ProtobufUtils::toProto3Json(delivered));

    const QString id = QString::fromStdString(delivered.user_id());
    // Saves the id only when it differs from the last one written: deliveries of 7, 7 and 9 write
    // twice if lastUserId starts empty.
    if (id != account_.lastUserId) {
        store.setString(account_prefs::kUserIdKey, id);
        account_.lastUserId = id;
    }

    if (delivered.user_id() != account_.user.get().user_id()) {
        // Another account: no device list of the one before may stay on screen.
        account_.userDevices.set({});
    }
    // Later deliveries go field by field, so listeners hear only of real differences. A first user
    // is copied whole, and hasUser turns true before the copy, so its listeners still see the old
    // fields at that moment.
    if (user_level::hasRealId(account_.user.get())) {
        copyChangedFields(delivered);
    } else {
        // The first user after start-up or after a sign-out.
        account_.hasUser.set(true);
        copyAllFields(delivered);
        appSingleShot(2s, this, [this] { peers_.refreshPromotions(); });
    }

    peers_.reloadNotifications();
    shouldRefreshNodes(delivered.expire_time());
}

void UserMirror::shouldRefreshNodes(qint64 expireTime) {
    // The comparison is strict: with an expiry of 1000, second 1000 does nothing and 1001
    // refreshes. An expiry of 0 counts as passed.
    if (appClock().wallSeconds() > expireTime) {
        detach(peers_.refreshNodes(), QStringLiteral("NodeController::refreshNodes"));
    }
}

// Needs no QPointer, because no member is used after the first wait. Failures end in a debug
// toast, so callers continue as if the request had succeeded.
QCoro::Task<> UserMirror::getUser(bool noCache) {
    try {
        auto client = co_await clients_();
        vuraze::services::app_local::GetUser::Request request;
        request.set_force(true);
        if (noCache) {
            request.set_no_cache(true);
        }
        co_await client->getUser(request);
        console::printLine(QStringLiteral("getUser Success"));
    } catch (...) {
        detach(
            QivToast::showDebugNetWorkError(std::current_exception(), QStringLiteral("get user")),
            QStringLiteral("QivToast"));
    }
}

// Shared body of both refreshes. With the theme, the node refresh runs alongside and the pause is
// 1000 ms; without it, the node refresh is awaited first and 250 ms is enough. The result is true
// even after an error or when the mirror has gone, so it tells only that the refresh ended.
QCoro::Task<bool> UserMirror::refresh(bool withTheme) {
    QPointer<UserMirror> self(this);
    try {
        if (withTheme) {
            detach(peers_.refreshNodes(), QStringLiteral("NodeController::refreshNodes"));
        } else {
            detach(
                QivToast::showDebugNetWorkSucStr(QString::fromStdString(vuraze::types::VipType_Name(
                                                     account_.user.get().vip_type())),
                                                 QStringLiteral("用户类型")),
                QStringLiteral("QivToast"));
            co_await peers_.refreshNodes();
            if (!self) {
                co_return true;
            }
        }
        co_await getUser();
        if (!self) {
            co_return true;
        }
        // The service pushes the refreshed user on the stream; give it the time to arrive.
        co_await appPause(withTheme ? 1000ms : 250ms);
        if (!self) {
            co_return true;
        }
        if (withTheme) {
            system_.getTheme();
        }
        // Must follow the pause: taken earlier, the flag would come from the user held before the
        // push. A push that arrives later still is not reflected in it.
        refreshPaidFlag();
    } catch (...) {
        const auto error = std::current_exception();
        // Only the log needs the mirror; the toast below uses local values and is shown either
        // way.
        if (self) {
            logger.info(QStringLiteral("refreshInfo: exception: ") + describeError(error) +
                        QStringLiteral(", stack: "));
        }
        detach(QivToast::showDebugNetWorkError(
                   error, withTheme ? QStringLiteral("refresh info")
                                    : QStringLiteral("refresh info without ctae")),
               QStringLiteral("QivToast"));
    }
    co_return true;
}

QCoro::Task<bool> UserMirror::refreshInfo() {
    return refresh(true);
}

QCoro::Task<bool> UserMirror::refreshInfoWithoutCTA() {
    return refresh(false);
}

void UserMirror::refreshPaidFlag() {
    // Reads the held user without asking the service, so the flag is only as fresh as the last
    // delivery or setUser().
    account_.isPaid.set(user_level::isPaid(account_.user.get()));
}
