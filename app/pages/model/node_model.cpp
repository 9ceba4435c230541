/*
 * Starts up against the service and feeds the model's observables with the node configuration and
 * the zone list. The zone list can come from two places: the packaged file, shown first, and the
 * service's answer, which replaces it. The coroutines can outlive the model, so those that write
 * to it hold a QPointer to one of its observables and test it after a suspension before touching
 * members. Errors are caught and logged here, except in the plain configuration stream, whose
 * reader gets them.
 */
#include "app/pages/model/node_model.h"

#include "app/pages/model/call_failure.h"
#include "app/pages/model/model_streams.h"
#include "app/pages/model/proto_decoding.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "app/shared/qiv_toast.h"
#include "app/shared/service_slot.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include "vuraze/services/nodes/api.pb.h"

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;
using google::protobuf::Empty;

namespace {
// Wall-clock milliseconds, for log lines only; durations are measured with the monotonic clock.
QString now() {
    return QString::number(appClock().wallMs());
}

// Resolves each zone's flag to a local file, one zone after the other; a flag that cannot be
// resolved keeps its value.
QCoro::Task<QList<vuraze::types::Zone>> withResolvedFlags(QList<vuraze::types::Zone> zones) {
    // The list is a by-value parameter and lives in the coroutine frame, so this reference stays
    // valid across the co_await below.
    for (vuraze::types::Zone& zone : zones) {
        // The source is looked up again for each zone, since it may disappear while a lookup is
        // awaited. Once it is missing, the remaining zones keep the flags they came with.
        NodeModel::FlagSource* source = ServiceSlot<NodeModel::FlagSource>::get();
        if (source == nullptr) {
            break;
        }
        auto lookup = source->getFlagPath(QString::fromStdString(zone.flag()));
        const std::optional<QString> path = co_await std::move(lookup);
        if (path) {
            zone.set_flag(path->toStdString());
        }
    }
    co_return zones;
}
}  // namespace

NodeModel::NodeModel(QString packagedZoneList) : packagedZoneList_(std::move(packagedZoneList)) {}

QString NodeModel::defaultZoneListPath() {
    return QDir(settings::programDir()).filePath(QStringLiteral("data/assets/vipzone.json"));
}

QCoro::Task<bool> NodeModel::CheckAppInit() {
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        console::printLine(QStringLiteral("CheckAppInit call"));
        const Empty response = co_await client->checkAppInit(Empty());
        console::printLine(QStringLiteral("CheckAppInit call success response is ") +
                           ProtobufUtils::toText(response));
        co_return true;
    } catch (...) {
        reportCallFailure(QStringLiteral("CheckAppInit error. "), QStringLiteral("check app init"));
        co_return false;
    }
}

// Answers 0 when the service reports that initialisation finished, 1 when the call fails with
// failedPrecondition, and 2 for any other failure, including one while getting the client.
QCoro::Task<int> NodeModel::WaitAppInit() {
    console::printLine(QStringLiteral("WaitAppInit call"));
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        const Empty response = co_await client->waitAppInit(Empty());
        console::printLine(QStringLiteral("WaitAppInit call success response is ") +
                           ProtobufUtils::toText(response));
        co_return 0;
    } catch (const GrpcError& e) {
        reportCallFailure(QStringLiteral("WaitAppInit call grpc error. "),
                          QStringLiteral("Wait App Init"));
        co_return e.code() == GrpcError::failedPrecondition ? 1 : 2;
    } catch (...) {
        reportCallFailure(QStringLiteral("WaitAppInit call error. "),
                          QStringLiteral("Wait app init"));
        co_return 2;
    }
}

QCoro::AsyncGenerator<NodeModel::NodeConf> NodeModel::watchNodeConf() {
    return subscribe(&ApiClient::watchNodeConf);
}

QCoro::Task<> NodeModel::getWatchNodeConf() {
    // The observable is a member, so it is destroyed with the model and this pointer then becomes
    // null. It serves both as the target and as the sign that the model still lives.
    const QPointer<Observable<NodeConf>> cell(&nodeConf);
    try {
        auto stream = watchNodeConf();
        auto it = co_await stream.begin();
        if (it == stream.end()) {
            throw std::runtime_error("Bad state: No element");
        }
        if (cell) {
            // Refers to the stream's current item, which stays in place because the iterator is
            // not advanced.
            const NodeConf& first = *it;
            QivToast::showDebugNetWorkSucess(first, QStringLiteral("watchNodeConf First Response"));
            cell->set(first);
            console::printLine(QStringLiteral("get node conf result ") +
                               ProtobufUtils::toLogText(cell->get()));
        }
    } catch (...) {
        // The empty tag means that only the console line is written, without a toast.
        reportCallFailure(QStringLiteral("watch node conf error "), QString());
    }
    // Reached after success and failure alike, so the caller gets control back no sooner than a
    // second after the attempt. The stream was local to the try block, so its subscription has
    // already ended.
    co_await appPause(1s);
}

// Keeps one subscription open for as long as the model lives. Each round subscribes anew and
// thereby takes the client that is current at that moment.
QCoro::Task<> NodeModel::startWatchNodeConf() {
    const QPointer<Observable<NodeConf>> cell(&nodeConf);
    while (cell) {
        // One line per configuration as it comes: the subscription's earlier ones are not printed
        // again with each new one (a large node list made every line longer than the last).
        int received = 0;
        try {
            auto stream = subscribe(&ApiClient::watchNodeConf);
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                // The model may have gone while the next item was awaited. Returning destroys the
                // stream, which cancels the call.
                if (!cell) {
                    co_return;
                }
                ++received;
                console::printLine(QStringLiteral("watch one node conf result ") +
                                   ProtobufUtils::toLogText(*it));
                cell->set(*it);
            }
            // Reached only when the service ends the stream normally; an error skips the summary
            // and goes to the handler.
            const QString summary = QString::number(received) + QStringLiteral(" configurations");
            QivToast::showDebugNetWorkSucStr(summary, QStringLiteral("watchNodeConf Response"));
            console::printLine(QStringLiteral("watch all conf success result= ") + summary);
        } catch (...) {
            reportCallFailure(QStringLiteral("watch node conf error "), QString());
        }
        if (!cell) {
            co_return;  // the owner is gone: nothing to resubscribe for
        }
        // The pause follows a normal end as well as an error, so a service that closes the stream
        // at once is not asked again without a break. The loop condition then tests the model once
        // more.
        co_await appPause(2s);
    }
}

QCoro::Task<> NodeModel::loadDefaultVipZone() {
    // Watches vipZones only to learn whether the model lives; the result goes to defaultVipZones.
    const QPointer<Observable<QList<Zone>>> alive(&vipZones);
    QList<Zone> zones;
    try {
        QFile file(packagedZoneList_);
        if (!file.open(QIODevice::ReadOnly)) {
            // Thrown to the handler below, so that an unreadable file and malformed content end
            // the same way: one log line, with defaultVipZones unchanged.
            throw proto_decoding::FieldJsonError("cannot read " + packagedZoneList_.toStdString() +
                                                 ": " + file.errorString().toStdString());
        }
        vuraze::services::nodes::GetVipZones_Response list;
        proto_decoding::mergeFromFieldNumberJson(file.readAll(), &list);
        // Copied out because the parsed message ends with the try block.
        zones = QList<Zone>(list.zones().begin(), list.zones().end());
    } catch (const proto_decoding::FieldJsonError& e) {
        // Without the packaged list the service's list is still asked for.
        console::printLine(
            QStringLiteral("loadDefaultVipZone: the packaged zone list is unusable: ") +
            QString::fromStdString(e.what()));
        co_return;
    }
    auto resolving = withResolvedFlags(std::move(zones));
    zones = co_await std::move(resolving);
    // Resolving the flags may have suspended, so the member is written only if the model is still
    // there.
    if (alive) {
        defaultVipZones = zones;
    }
}

// Fills vipZones in two stages: the packaged list at once, if there is one, then the service's
// list in up to two attempts. A list that is already filled ends the call without a request.
QCoro::Task<> NodeModel::initVipZone() {
    const QPointer<Observable<QList<Zone>>> alive(&vipZones);
    console::printLine(QStringLiteral("initVipZone: begin time :") + now());
    if (!vipZones.get().isEmpty()) {
        co_return;
    }
    try {
        if (defaultVipZones.isEmpty()) {
            co_await loadDefaultVipZone();
            if (!alive) {
                co_return;
            }
        }
        // Tested again because vipZones may have been filled while the packaged list was loading;
        // a list already there must not be overwritten with the packaged one.
        if (vipZones.get().isEmpty() && !defaultVipZones.isEmpty()) {
            vipZones.set(defaultVipZones);
        }
        console::printLine(QStringLiteral("initVipZone: begin"));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            std::exception_ptr error;
            bool filled = false;
            try {
                console::printLine(QStringLiteral("initVipZone: loop"));
                const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
                console::printLine(QStringLiteral("initVipZone: api client"));
                // Taken after the client is available, so the logged request time covers the call
                // and the handling of its answer, but neither the wait for the client nor the flag
                // lookups.
                const qint64 started = appClock().monotonicMs();
                console::printLine(QStringLiteral("getVipZones: start call  time :") + now());
                const vuraze::services::app_local::GetVipZones_Response answer =
                    co_await client->getVipZones(Empty());
                if (!alive) {
                    co_return;
                }
                QivToast::showDebugNetWorkSucess(answer, QStringLiteral("getVipZones Response"));
                console::printLine(QStringLiteral("getVipZones: tags :") +
                                   ProtobufUtils::toLogText(answer));
                // An empty list is not an exception, but it does not count as success either:
                // filled stays false, the list on show is kept and the shorter pause follows.
                if (answer.zones().empty()) {
                    console::printLine(QStringLiteral("initVipZone: ") +
                                       ProtobufUtils::toLogText(answer));
                } else {
                    console::printLine(QStringLiteral("getVipZone: ") +
                                       ProtobufUtils::toLogText(answer));
                    // Keeps the zones with their flags as the service sent them. The resolver
                    // works on a copy, and only that copy, with local flag paths, reaches
                    // vipZones.
                    fetchedVipZones = QList<Zone>(answer.zones().begin(), answer.zones().end());
                    console::printLine(QStringLiteral("getVipZones: request time :") +
                                       QString::number(appClock().monotonicMs() - started));
                    auto resolving = withResolvedFlags(fetchedVipZones);
                    QList<Zone> zones = co_await std::move(resolving);
                    if (!alive) {
                        co_return;
                    }
                    vipZones.set(std::move(zones));
                    filled = true;
                }
            } catch (...) {
                // Only stored here, because the pause below needs co_await, which a catch handler
                // does not allow. Two failing attempts therefore take at least 5 + 5 = 10 seconds
                // in pauses.
                error = std::current_exception();
            }
            if (filled) {
                break;
            }
            if (!alive) {
                co_return;  // the owner is gone (its call ended with it): nothing to try again for
            }
            // Every failed attempt, the last one too, is followed by its pause.
            co_await appPause(error ? 5s : 3s);
            if (!alive) {
                co_return;
            }
            if (error) {
                // C++ exceptions carry no stack trace; the line keeps its shape.
                console::printLine(QStringLiteral("getVipZone: exception: ") +
                                   describeError(error) + QStringLiteral(", stack: "));
                // The handler has been left by now, so the stored error is passed explicitly;
                // reportCallFailure would find no current exception.
                QivToast::showDebugNetWorkError(error, QStringLiteral("get vip Zone"));
            }
        }
    } catch (...) {
        // Errors of the service calls are held inside the loop, so this handler mainly serves the
        // packaged-list stage before it.
        console::printLine(QStringLiteral("initVipZone: exception: ") +
                           describeError(std::current_exception()) + QStringLiteral(", stack: "));
    }
    // Written after success, after two failed attempts and after a caught exception, but not when
    // the coroutine returned early.
    console::printLine(QStringLiteral("initVipZone: end time :") + now());
}
