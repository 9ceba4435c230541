#pragma once

#include "app/shared/observable.h"

#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/types/zone.pb.h"

#include <QList>
#include <QString>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Whether the local service is ready, its node configuration, and the VIP zone list: first the
// packaged default list, then the service's own once it answers with zones.
class NodeModel {
public:
    using NodeConf = vuraze::services::app_local::NodeConf;
    using Zone = vuraze::types::Zone;

    // packagedZoneList: the default zone list, "assets/vipzone.json" of the packaged assets.
    explicit NodeModel(QString packagedZoneList = defaultZoneListPath());

    static QString defaultZoneListPath();

    // Resolves a zone's flag to a local picture file (nullopt: keep the flag as it is). The
    // assets controller above implements it and fills the context's ServiceSlot<FlagSource>
    // while it stands; without one the flags stay as the service names them.
    class FlagSource {
    public:
        virtual ~FlagSource() = default;
        virtual QCoro::Task<std::optional<QString>> getFlagPath(QString flag) = 0;
    };

    Observable<NodeConf> nodeConf;
    Observable<QList<Zone>> vipZones;
    QList<Zone> fetchedVipZones;
    QList<Zone> defaultVipZones;

    // True when CheckAppInit succeeds, false on any error.
    QCoro::Task<bool> CheckAppInit();
    // 0 when WaitAppInit succeeds; 1 when it fails with status 9 (the service has no network);
    // 2 for any other failure.
    QCoro::Task<int> WaitAppInit();

    // A new WatchNodeConf subscription.
    QCoro::AsyncGenerator<NodeConf> watchNodeConf();
    // Stores the first item of a new subscription in nodeConf, then waits 1 s.
    QCoro::Task<> getWatchNodeConf();
    // The endless configuration watch (for as long as this model lives).
    QCoro::Task<> startWatchNodeConf();
    NodeConf getNodeConf() const { return nodeConf.get(); }

    // Fills vipZones: the default list at once, then at most two attempts at the service's.
    QCoro::Task<> initVipZone();
    // Reads the packaged list into defaultVipZones with its flags resolved. A missing or
    // malformed list is reported and leaves defaultVipZones empty.
    QCoro::Task<> loadDefaultVipZone();

private:
    QString packagedZoneList_;
};
