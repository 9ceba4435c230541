/*
 * Fetches the user's notifications, builds the inbox from them and shows those that match a
 * trigger as popups. init() replaces the shared list notifies, from which refreshInboxlist()
 * derives the rows and the unread count and getNotify() picks popups, so a trigger finds nothing
 * until a fetch has filled it. Read and deleted marks and the popup counters come from the local
 * preference store. Errors in fetching or showing are logged and passed to a debug toast instead
 * of reaching the caller.
 */
#include "app/pages/controllers/msg_controller.h"

#include "app/lang/app_localizations.h"
#include "app/pages/controllers/card_requests.h"
#include "app/pages/model/api_client.h"
#include "app/pages/model/notify_rules.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/pages/model/records/taken_list.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/logger.h"
#include "app/shared/misc.h"
#include "app/shared/misc_util.h"
#include "app/shared/prefs_store.h"
#include "app/shared/qiv_toast.h"

#include "l10n.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>
#include <QWidget>

#include <stdexcept>

using vuraze::types::Notify;
using namespace std::chrono_literals;

namespace {

// Turns a missing store into an exception, so callers can use the reference without a null check.
// In getNotify() the catch handles it; in refreshInboxlist() it ends up in the detached task.
PrefsStore& prefsStore() {
    PrefsStore* prefs = AppContext::current().prefs();
    if (prefs == nullptr) {
        throw std::runtime_error("the local preference store is not open");
    }
    return *prefs;
}

// A bool mark of the inbox page; a value of another type reads as absent.
bool mark(const PrefsStore& prefs, const QString& key) {
    return prefs.getBool(key).value_or(false);
}

bool isAppLinkCard(const Notify& notify) {
    // Both conditions are needed, and the prefix is case-sensitive: a GOTO notification with
    // app:home qualifies, one with App:home or a web address does not.
    return notify.template_() == vuraze::types::GOTO &&
           QString::fromStdString(notify.url()).startsWith(QStringLiteral("app:"));
}

}  // namespace

const Logger MsgController::log(QStringLiteral("MsgController"));

QCoro::Task<> MsgController::init() {
    log.info(QStringLiteral("Init Get Notify"));
    QPointer<MsgController> self(this);
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and the error path has to pause.
    std::exception_ptr error;
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        vuraze::services::app_local::GetNotify_Request request;
        request.set_language(lang_codes::notifyLanguage().toStdString());
        auto response = co_await client->getNotify(request);
        // The controller may have been destroyed during the request, so this check must come
        // before notifies is touched.
        if (!self) {
            co_return;
        }
        // The answer's counts, not its entries: the service may send thousands.
        log.info(QStringLiteral("getnotify List: ") + ProtobufUtils::toLogText(response));
        if (response.notify_size() > 0) {
            notifies = takeEntries(*response.mutable_notify());
            log.info(QStringLiteral("Get Notify Successfully"));
        } else {
            // An empty answer is a valid result and clears the list; the refresh below then
            // empties the inbox and sets the unread count to 0. A failed request leaves the
            // previous list in place.
            notifies.clear();
            log.info(QStringLiteral("Get Notify Blank"));
            co_await appPause(1s);
            if (!self) {
                co_return;
            }
        }
        detach(refreshInboxlist(), QStringLiteral("MsgController::refreshInboxlist"));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // After this pause no member of the object is used, only static functions and the static
        // log, so self is not checked again.
        co_await appPause(1s);
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("get notify")),
               QStringLiteral("QivToast::showDebugNetWorkError"));
        log.info(QStringLiteral("initNotify: exception: ") + describeError(error) +
                 QStringLiteral(", stack: MsgController::init"));
    }
}

// Rebuilds the rows from scratch, so a changed local mark shows only after another run. There is
// no wait inside: the list cannot change during the loop.
QCoro::Task<> MsgController::refreshInboxlist() {
    const PrefsStore& prefs = prefsStore();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<Inbox> rows;
    rows.reserve(notifies.size());
    int unread = 0;
    for (const Notify& notify : notifies) {
        const QString id = QString::fromStdString(notify.id());
        // Deleted entries are skipped before counting, so they never add to the unread number.
        if (mark(prefs, notify_rules::deletedKey(id))) {
            continue;
        }
        Inbox row;
        row.id = id;
        row.title = QString::fromStdString(notify.title());
        row.content = QString::fromStdString(notify.content());
        row.time = notify_rules::inboxTime(notify.start_time(), zone);
        // Either source is enough: a click counted by the service, or the read mark on this
        // device.
        row.isRead = notify.total_click() > 0 || mark(prefs, notify_rules::readKey(id));
        row.icon = QStringLiteral("assets/icon.webp");
        if (!row.isRead) {
            ++unread;
        }
        rows.append(row);
    }
    unreadCount.set(unread);
    inboxList.set(rows);
    co_return;
}

bool MsgController::popupWouldShow(const Notify& notify) const {
    // The notification card is never dropped; the desktop card is while another card is open.
    return isAppLinkCard(notify) || !cards::guardedCardOpen();
}

// The walk does not stop at the first match, so one trigger can ask for several cards. An
// exception ends the walk, and the entries after it are not tried.
QCoro::Task<> MsgController::getNotify(QWidget* context, QString trigger) {
    const QList<Notify> walk = notifies;  // the list as it stands when the call starts
    try {
        for (const Notify& notify : walk) {
            // Only a popup can be shown; an inbox notification leaves its counters alone.
            if (QString::fromStdString(notify.display()) != trigger ||
                notify.info_type() != vuraze::types::POPUP) {
                continue;
            }
            PrefsStore& prefs = prefsStore();
            // The day is taken in China's calendar from the application's clock, not from the
            // device's time zone, so the allowance does not shift with the device's location.
            const QDate today = notify_rules::chinaDay(appClock().wallMs());
            if (notify.daily_click() != 0) {
                log.info(QStringLiteral("getnotify:  ") + QString::number(notify.daily_click()));
            }
            const notify_rules::Allowance allowance =
                notify_rules::checkAllowance(prefs, notify, today);
            // Checking, spending and asking for the card happen in one turn of the event loop,
            // so the card the counter is spent for is the one that opens.
            if (!allowance.allowed || !popupWouldShow(notify)) {
                continue;
            }
            // Spent only after both checks have passed: a popup held back by another open card
            // keeps its allowance for a later trigger.
            notify_rules::spend(prefs, allowance);
            showPopup(context, notify);
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log.info(QStringLiteral("getNotify error. ") + describeError(error));
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("get notify ") + trigger),
               QStringLiteral("QivToast::showDebugNetWorkError"));
    }
    co_return;
}

void MsgController::showPopup(QWidget* context, const Notify& notify) {
    const S& texts = S::current();
    // App links have their own card and return here, so the web link check below is not applied to
    // them.
    if (isAppLinkCard(notify)) {
        detach(cards::showNotifyCard(context, notify, texts.go()),
               QStringLiteral("QivDialog::showQivTabletVoucerDialog"));
        return;
    }
    const bool plainNotice = notify.template_() == vuraze::types::NOTIFY;
    const QString url = QString::fromStdString(notify.url());
    cards::TabletActions actions;
    // The values are captured by copy because the button is pressed after this method has
    // returned, when the notification it refers to may be gone.
    actions.onPositiveButtonPressed = [plainNotice, url] {
        if (plainNotice || url.isEmpty()) {
            return;
        }
        // Only a web page may be opened from a notification; any other kind of link (a local
        // file, a script, another program's handler) is dropped.
        if (!notify_rules::isWebLink(url)) {
            log.warning(QStringLiteral("notification link dropped: not an http(s) link"));
            return;
        }
        misc::launchUrl(url);
    };
    // A plain notice gets the "got it" label and its button opens nothing; other templates get
    // "go" and open the link if it passes the check above.
    detach(cards::showTabletCard(context, QStringLiteral("assets/alert.webp"),
                                 QString::fromStdString(notify.content()),
                                 plainNotice ? texts.gotIt() : texts.go(),
                                 QString::fromStdString(notify.title()), std::move(actions)),
           QStringLiteral("QivDialog::showQivTabletDialog"));
}
