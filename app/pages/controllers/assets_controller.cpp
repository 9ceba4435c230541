/*
 * Mirrors the routing rule, the selected zone and the asset version from two service streams, and
 * answers flag, zone, node and quality lookups. init() comes first: it takes one value from each
 * stream and then detaches the watches that carry on from there. Selections travel the other way:
 * they show at once and are undone from the delivered copies if the service refuses them.
 * Coroutines that use members after a co_await hold a QPointer and test it first, since the
 * controller can be destroyed while they are suspended. Zone and node lookups scan the attached
 * node model's configuration on each call.
 */
#include "app/pages/controllers/assets_controller.h"

#include "app/lang/translation_service.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/model/node_model.h"
#include "app/shared/app_context.h"
#include "app/shared/backoff.h"
#include "app/shared/detach.h"
#include "app/shared/qiv_toast.h"

#include <QPointer>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;
namespace api = vuraze::services::app_local;

namespace {
// The first pause of the 20 ms retries and where their pauses stop growing.
constexpr auto kQuickRetry = 20ms;
constexpr auto kRetryCeiling = 2000ms;
}  // namespace

AssetsController::AssetsController() : prefsModel(PrefsModel::instance()), flagSource_(this) {}

// Runs in two phases, each looping until its stream yields a value, and starts the watches only
// after both. A caller that awaits it finds assetsVersion, routingRule and zoneSelected filled
// from the service, unless the controller was destroyed meanwhile, in which case it returns early.
QCoro::Task<> AssetsController::init() {
    QPointer<AssetsController> self(this);
    for (;;) {
        try {
            logger_.info(QStringLiteral("==========start state first get======"));
            auto stream = assetsModel.getStateStream();
            auto it = co_await stream.begin();
            // An ended stream has no element to read, so this case is turned into an exception and
            // takes the same retry path as a failed call.
            if (it == stream.end()) {
                throw std::runtime_error("the asset version stream ended before its first version");
            }
            if (!self) {
                co_return;
            }
            assetsVersion = (*it).version();
            logger_.info(QStringLiteral("==========start state first get end======"));
            logger_.info(QStringLiteral("==========start state initAdd end======"));
            break;
        } catch (...) {
            if (!self) {
                co_return;  // the stream ended with its owner
            }
            const std::exception_ptr error = std::current_exception();
            logger_.info(QStringLiteral("get asset version is error ") + describeError(error));
            // Detached, so the next attempt does not wait for the toast to finish.
            detach(QivToast::showDebugNetWorkError(error, QStringLiteral("state stream")),
                   QStringLiteral("QivToast.showDebugNetWorkError"));
        }
        // The pause stands after the handler because C++ does not allow co_await inside a catch
        // block. A success has already left the loop through break.
        co_await appPause(1s);
        if (!self) {
            co_return;
        }
    }

    Backoff backoff(kQuickRetry, kRetryCeiling);
    for (;;) {
        try {
            auto stream = prefsModel.getPrefsStream();
            auto it = co_await stream.begin();
            if (it == stream.end()) {
                throw std::runtime_error("the preferences stream ended before its first value");
            }
            if (!self) {
                co_return;
            }
            const PrefsModel::Prefs& prefs = *it;
            // The captcha value logged is the local flag before this delivery is applied, while
            // disconnect comes from the delivery itself.
            logger_.info(
                QStringLiteral("captcha chanegd: ") +
                (prefsModel.captcha.get() ? QStringLiteral("true") : QStringLiteral("false")) +
                QStringLiteral(", disconnect: ") +
                (prefs.internal().disconnect() ? QStringLiteral("true") : QStringLiteral("false")));
            // Only true is copied: the first delivery can raise the local flag, but a false one
            // leaves it as it was.
            if (prefs.internal().captcha()) {
                prefsModel.captcha.set(true);
            }
            routingRule.set(prefs.user().routing_rule());
            zoneSelected.set(QString::fromStdString(prefs.user().zone_selected().value()));
            // Must follow both set() calls, because it copies from the observables; earlier it
            // would record the old values as delivered.
            noteDelivered();
            break;
        } catch (...) {
        }
        co_await appPause(backoff.failed());
        if (!self) {
            co_return;
        }
    }

    detach(startAssetWatch(), QStringLiteral("AssetsController.startAssetWatch"));
    // The callback is held outside this controller, so it goes through the QPointer instead of a
    // bare this.
    detach(prefsModel.startWatch(routingRule, zoneSelected,
                                 [self] {
                                     if (self) {
                                         self->noteDelivered();
                                     }
                                 }),
           QStringLiteral("PrefsModel.startWatch"));
    logger_.info(QStringLiteral("==========start prefs watch======"));
}

// Subscribes again whenever the stream ends or fails. The version it stores is the one that
// getImagePath() and getFlagPath() send with their next request.
QCoro::Task<> AssetsController::startAssetWatch() {
    QPointer<AssetsController> self(this);
    Backoff backoff(kQuickRetry, kRetryCeiling);
    while (self) {
        bool received = false;
        try {
            auto stream = assetsModel.getStateStream();
            // Each increment suspends until the next version or the end of the stream, so the
            // controller is tested at the top of the body, before any member is written.
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                if (!self) {
                    co_return;
                }
                received = true;
                // Resets the growth of the pauses, so a later run of failures starts again from
                // the short pause.
                backoff.succeeded();
                assetsVersion = (*it).version();
            }
        } catch (...) {
            // The logger is a member too, so a failure that arrives after the controller has gone
            // is dropped silently.
            if (self) {
                logger_.info(QStringLiteral("watch asset error ") +
                             describeError(std::current_exception()));
            }
        }
        // A subscription that brought nothing counts as failed: the pauses grow until one does.
        const auto pause = received ? kQuickRetry : backoff.failed();
        // Also reached when a stream ends normally, so a service that closes its streams at once
        // does not make this a busy loop. The while condition then tests the controller again.
        co_await appPause(pause);
    }
}

// Takes its values from the observables, so it has to run right after the service's values were
// written to them and before a local selection changes them.
void AssetsController::noteDelivered() {
    deliveredZone_ = zoneSelected.get();
    deliveredRule_ = routingRule.get();
}

void AssetsController::setSelecedZone(const QString& zoneId) {
    logger_.info(QStringLiteral("setSelectedZone zid: ") + zoneId);
    zoneSelected.set(zoneId);
    api::SetPrefs_Request request;
    auto* user = request.mutable_prefs()->mutable_user();
    user->mutable_zone_selected()->set_value(zoneId.toStdString());
    // The rule is filled in, but the update mask below names only the zone, so by the field mask
    // convention the rule is not part of the update.
    user->set_routing_rule(routingRule.get());
    request.mutable_update_mask()->add_paths("user.zone_selected");
    // Each write gets its own number. If selections 1 and 2 follow quickly and write 1 is refused,
    // 1 no longer equals zoneWrites_ and the newer selection stays; a refusal of write 2 restores
    // the delivered zone.
    detach(storeZone(std::move(request), ++zoneWrites_),
           QStringLiteral("AssetsController.setSelecedZone"));
}

QCoro::Task<> AssetsController::storeZone(api::SetPrefs_Request request, quint64 writeNumber) {
    QPointer<AssetsController> self(this);
    auto write = prefsModel.setPrefs(std::move(request));
    const bool stored = co_await std::move(write);
    // A refused write must not stay on screen as if it had been taken; a later selection that
    // is still on its way is left alone.
    if (stored || !self || writeNumber != zoneWrites_) {
        co_return;
    }
    zoneSelected.set(deliveredZone_);
    // An empty zone stands for Smart Connect, so the flag must be put back together with the zone:
    // a delivered "" gives true, any other zone gives false.
    if (smartSelected_ != nullptr) {
        smartSelected_->set(deliveredZone_.isEmpty());
    }
}

// Stores plain pointers and owns neither object. They are tested only for null, so whoever
// attached them has to pass null here before destroying them.
void AssetsController::attachNodes(const NodeModel* nodeModel, Observable<bool>* smartSelected) {
    nodeModel_ = nodeModel;
    smartSelected_ = smartSelected;
}

// Leaves routingRule alone, so a refusal needs no rollback here, unlike in setSelecedZone().
QCoro::Task<bool> AssetsController::setRoutingMode(RoutingRule rule) {
    api::SetPrefs_Request request;
    request.mutable_prefs()->mutable_user()->set_routing_rule(rule);
    request.mutable_update_mask()->add_paths("user.routing_rule");
    auto write = prefsModel.setPrefs(std::move(request));
    co_return co_await std::move(write);
}

// Completes without waiting for the service: the write is detached, and the local flag is lowered
// whatever its outcome.
QCoro::Task<> AssetsController::setCaptcha() {
    api::SetPrefs_Request request;
    request.mutable_prefs()->mutable_internal()->set_captcha(true);
    request.mutable_update_mask()->add_paths("internal.captcha");
    detach(prefsModel.setPrefs(std::move(request)), QStringLiteral("PrefsModel.setPrefs"));
    prefsModel.captcha.set(false);
    co_return;
}

QCoro::Task<std::optional<QString>> AssetsController::getImagePath(QString path) {
    // Only one slash goes: "/img/a.png" becomes "img/a.png", while "//a.png" keeps its second
    // slash.
    if (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    auto file = assetsModel.getAssetsFileByPath(path, assetsVersion);
    co_return co_await std::move(file);
}

// The ".." test matches anywhere in the name, so "us..png" is refused as well. An empty name
// passes.
bool AssetsController::isPlainFlagName(const QString& flag) {
    return !flag.contains(QLatin1Char('/')) && !flag.contains(QLatin1Char('\\')) &&
           !flag.contains(QLatin1String(".."));
}

// Has three outcomes: "us.png" gives "assets/flag/us.png", "../us.png" gives an empty string, and
// "us" gives none. The match is case-sensitive, so "us.PNG" also gives none.
std::optional<QString> AssetsController::packagedFlagAsset(const QString& flag) {
    if (!flag.contains(QLatin1String(".png"))) {
        return std::nullopt;
    }
    return isPlainFlagName(flag) ? QStringLiteral("assets/flag/") + flag : QString();
}

QCoro::Task<std::optional<QString>> AssetsController::getFlagPath(QString flag) {
    QPointer<AssetsController> self(this);
    std::optional<QString> answer;
    if (isPlainFlagName(flag)) {
        // The service's asset paths use the Windows separator.
        auto file =
            assetsModel.getAssetsFileByPath(QStringLiteral("img\\flag\\") + flag, assetsVersion);
        answer = co_await std::move(file);
    }
    // The answer is still valid for the caller when the controller has gone; it just cannot be
    // recorded or logged.
    if (!self) {
        co_return answer;
    }
    // Lets knownFlagFile() recognise this path later, when a zone carries the file itself in place
    // of a flag name.
    if (answer) {
        serviceFiles_.insert(*answer);
    }
    logger_.info(QStringLiteral("getFlagPath: ") + answer.value_or(QStringLiteral("null")));
    co_return answer;
}

std::optional<QString> AssetsController::knownFlagFile(const QString& flag) const {
    // A zone whose flag was resolved already carries the service's file; any other path that a
    // zone names is not read.
    if (serviceFiles_.contains(flag)) {
        return flag;
    }
    if (auto it = flagFiles_.constFind(flag); it != flagFiles_.constEnd()) {
        return *it;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> AssetsController::localFlagFile(QString flag) {
    if (std::optional<QString> known = knownFlagFile(flag)) {
        co_return known;
    }
    QPointer<AssetsController> self(this);
    auto lookup = getFlagPath(flag);
    std::optional<QString> file = co_await std::move(lookup);
    // Only a found file is remembered, so a flag without one is asked for again on the next call.
    if (file && self) {
        flagFiles_.insert(flag, *file);
    }
    co_return file;
}

// Returns a reference, so the unattached case needs an object that outlives the call. The static
// empty configuration makes the lookup loops run zero times.
const AssetsController::NodeConf& AssetsController::getNodeConf() const {
    if (nodeModel_ != nullptr) {
        return nodeModel_->nodeConf.get();
    }
    static const NodeConf none;
    return none;
}

// Returns a copy. Both an empty and an unknown id give a default Zone, whose own id is empty.
AssetsController::Zone AssetsController::getZoneById(const QString& id) const {
    if (id.isEmpty()) {
        return {};
    }
    const NodeConf& conf = getNodeConf();
    const std::string key = id.toStdString();
    for (const Zone& zone : conf.zones()) {
        if (zone.id() == key) {
            return zone;
        }
    }
    return {};
}

// An unknown node gives an empty string, which as a selected zone would mean Smart Connect.
QString AssetsController::getZidByNodeId(const QString& nodeId) const {
    const NodeConf& conf = getNodeConf();
    const std::string key = nodeId.toStdString();
    for (const Node& node : conf.nodes()) {
        if (node.id() == key) {
            return QString::fromStdString(node.zone());
        }
    }
    return {};
}

QList<AssetsController::Node> AssetsController::getCities(const QString& zoneId) const {
    QList<Node> out;
    if (zoneId.isEmpty()) {
        return out;
    }
    const NodeConf& conf = getNodeConf();
    // The id "-1" matches no single zone but selects the nodes of all zones; an empty id has
    // already returned an empty list.
    const bool all = zoneId == QLatin1String("-1");
    const std::string key = zoneId.toStdString();
    for (const Node& node : conf.nodes()) {
        if (all || node.zone() == key) {
            out.append(node);
        }
    }
    return out;
}

// An empty id gets the default group's name instead of a lookup, while an unknown id gives an
// empty string.
QString AssetsController::getZoneNameById(const QString& id) const {
    if (id.isEmpty()) {
        return getLocalName(AssetsModel::getDefaultGroup().name());
    }
    const NodeConf& conf = getNodeConf();
    const std::string key = id.toStdString();
    for (const Zone& zone : conf.zones()) {
        if (zone.id() == key) {
            return getLocalName(zone.name());
        }
    }
    return {};
}

// Cities are nested in the zones, so this searches zone by zone and the first match in
// configuration order wins.
QString AssetsController::getCityNameById(const QString& id) const {
    const NodeConf& conf = getNodeConf();
    const std::string key = id.toStdString();
    for (const Zone& zone : conf.zones()) {
        for (const Zone::City& city : zone.cities()) {
            if (city.id() == key) {
                return getLocalName(city.name());
            }
        }
    }
    return {};
}

QString AssetsController::getTagNameById(const QString& id) const {
    const NodeConf& conf = getNodeConf();
    const std::string key = id.toStdString();
    for (const vuraze::types::Tag& tag : conf.tags()) {
        if (tag.id() == key) {
            return getLocalName(tag.name());
        }
    }
    return {};
}

QString AssetsController::getLocalName(const vuraze::types::LocaleName& name) const {
    return translation_service::getLocalName(name);
}

AssetsController::Quality AssetsController::getQuality(const QString& nodeId) {
    // Both maps need an entry. A node whose first query is still running has only a query time, so
    // it is rated from -1.
    const qint64 cachedDelay = nodeDelays.contains(nodeId) && delayQueryTimes.contains(nodeId)
                                   ? nodeDelays.value(nodeId)
                                   : -1;
    return Quality{connection_rules::nodeQuality(cachedDelay), freshQuality(nodeId, cachedDelay)};
}

// Takes nodeId by value so that the coroutine frame owns it across the suspension; zoneSpeed()
// passes a temporary that would be gone by then.
QCoro::Task<double> AssetsController::freshQuality(QString nodeId, qint64 cachedDelay) {
    QPointer<AssetsController> self(this);
    qint64 delay = cachedDelay;
    const qint64 now = appClock().monotonicMs();
    const auto last = delayQueryTimes.constFind(nodeId);
    // A query started at 1000 ms is reused up to 601000 ms and repeated from 601001 ms. The insert
    // below may rehash and invalidate the iterator, so last is not used after it.
    if (last == delayQueryTimes.constEnd() || now - *last > delayCacheMs) {
        // Recorded before the query is sent: a second request meanwhile makes no query.
        delayQueryTimes.insert(nodeId, now);
        auto query = assetsModel.getNewDelay(nodeId);
        delay = co_await std::move(query);
        if (!self) {
            co_return connection_rules::nodeQuality(delay);
        }
    }
    // Without a new query this writes the cached delay back. During a node's first query that
    // stores -1, which the answer replaces when it arrives.
    nodeDelays.insert(nodeId, delay);
    co_return connection_rules::nodeQuality(delay);
}

// Any product level other than COMBO_A counts as paid; without a current account the user counts
// as unpaid.
bool AssetsController::currentUserPaid() {
    if (UserAccount* users = UserAccount::currentOrNull()) {
        return users->user.get().product_level() != vuraze::types::COMBO_A;
    }
    return false;
}

// Grades from the cached delays only. The detached queries store their results in nodeDelays,
// where a later call picks them up.
connection_rules::SpeedGrade AssetsController::zoneSpeed(const QList<Node>& nodes) {
    QList<double> qualities;
    qualities.reserve(nodes.size());
    for (const Node& node : nodes) {
        Quality quality = getQuality(QString::fromStdString(node.id()));
        qualities.append(quality.cached);
        detach(std::move(quality.fresh), QStringLiteral("AssetsController.getQuality"));
    }
    return connection_rules::zoneGrade(qualities, currentUserPaid());
}

QString AssetsController::tagLine(const Zone& zone, const QList<Node>& nodes) const {
    QStringList ids;
    if (currentUserPaid()) {
        for (const Node& node : nodes) {
            for (const std::string& tag : node.tags()) {
                ids.append(QString::fromStdString(tag));
            }
        }
    } else {
        for (const std::string& tag : zone.tags()) {
            ids.append(QString::fromStdString(tag));
        }
    }
    QStringList names;
    // The tags are put in order by id before they are translated, so the order does not depend on
    // the language.
    for (const QString& id : connection_rules::orderTags(ids)) {
        names.append(getTagNameById(id));
    }
    return names.join(QStringLiteral("  "));
}
