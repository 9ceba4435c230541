#pragma once

#include "app/pages/controllers/connection_rules.h"
#include "app/pages/model/assets_model.h"
#include "app/pages/model/node_model.h"
#include "app/pages/model/prefs_model.h"
#include "app/shared/logger.h"
#include "app/shared/observable.h"
#include "app/shared/service_slot.h"

#include "vuraze/services/app-local/config/prefs.pb.h"
#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/types/node.pb.h"
#include "vuraze/types/zone.pb.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The two user preferences that the local service keeps (routing rule and selected zone) in step
// with the service, the service's asset bundle, lookups over the node configuration, and node
// quality with a per-node cache of the measured delays. A selected zone of "" means Smart
// Connect: the service picks the node.
class AssetsController : public QObject, public NodeModel::FlagSource {
    Q_OBJECT
public:
    using RoutingRule = vuraze::services::app_local::config::RoutingRule;
    using NodeConf = vuraze::services::app_local::NodeConf;
    using Zone = vuraze::types::Zone;
    using Node = vuraze::types::Node;

    AssetsController();

    Observable<RoutingRule> routingRule{vuraze::services::app_local::config::FULL};
    Observable<QString> zoneSelected;
    // The zone of the node in use; written by the home page.
    Observable<QString> activeZoneId;
    // Last delay of each node in ms (-1 after a failed query), and when its last query started
    // (monotonic ms). Both only grow.
    QHash<QString, qint64> nodeDelays;
    QHash<QString, qint64> delayQueryTimes;
    // A node is queried again only once its last query is older than this.
    const qint64 delayCacheMs = 600000;
    quint64 assetsVersion = 0;
    AssetsModel assetsModel;
    PrefsModel& prefsModel;

    // Waits for the first asset version and the first preferences (retrying until the service
    // answers), then starts both watches.
    QCoro::Task<> init();
    // Follows the asset version for as long as this controller lives.
    QCoro::Task<> startAssetWatch();

    // Selects a zone ("" for Smart Connect) at once and stores it with the service. When the
    // service refuses it, the selection goes back to what the service last delivered.
    void setSelecedZone(const QString& zoneId);
    // Asks the service for a routing rule; routingRule follows only when the service's
    // preferences arrive. Answers whether the service took it.
    QCoro::Task<bool> setRoutingMode(RoutingRule rule);
    // Raises the service's captcha preference and lowers the local captcha flag.
    QCoro::Task<> setCaptcha();

    // The local file of an asset of the current bundle (one leading "/" dropped), or none.
    QCoro::Task<std::optional<QString>> getImagePath(QString path);
    // The local file of a flag picture by its name, or none. A name that is not a plain file
    // name (it holds "/", "\" or "..") is refused without asking the service. The node model
    // resolves its zones' flags here.
    QCoro::Task<std::optional<QString>> getFlagPath(QString flag) override;
    // Whether a flag name can stand in a path.
    static bool isPlainFlagName(const QString& flag);
    // A flag that names a packaged picture (it holds ".png"): its asset "assets/flag/<flag>", or
    // "" when the name is not a plain file name (shown as the broken mark). None for any other
    // flag, whose picture comes from the service.
    static std::optional<QString> packagedFlagAsset(const QString& flag);
    // The local file of a zone's flag: the flag itself when it is a file the service handed out
    // for a flag (VIP zones carry those), else the file the service keeps under that flag name
    // (asked once, then remembered); none when there is none.
    QCoro::Task<std::optional<QString>> localFlagFile(QString flag);
    // The same without asking the service: none until an answer is known.
    std::optional<QString> knownFlagFile(const QString& flag) const;

    // The current node configuration (the node controller's), read afresh by every lookup.
    const NodeConf& getNodeConf() const;
    Zone getZoneById(const QString& id) const;
    QString getZidByNodeId(const QString& nodeId) const;
    QList<Node> getCities(const QString& zoneId) const;
    QString getZoneNameById(const QString& id) const;
    QString getCityNameById(const QString& id) const;
    QString getTagNameById(const QString& id) const;
    QString getLocalName(const vuraze::types::LocaleName& name) const;

    // The node's quality from the cached delay at once, and a fresh one that queries the service
    // when the cached delay is older than delayCacheMs (at most one query per node in that time).
    struct Quality {
        double cached;
        QCoro::Task<double> fresh;
    };
    Quality getQuality(const QString& nodeId);

    // The speed grade of a zone with these nodes for the current user; starts the nodes' due
    // quality queries.
    connection_rules::SpeedGrade zoneSpeed(const QList<Node>& nodes);
    // The tag line of a zone row: the nodes' tags for a paid user, else the zone's own, in tag
    // order, localized and joined by two spaces.
    QString tagLine(const Zone& zone, const QList<Node>& nodes) const;

    // The values the preferences stream delivered last.
    const QString& deliveredZone() const { return deliveredZone_; }
    RoutingRule deliveredRule() const { return deliveredRule_; }

    // The node side, which the node controller attaches while it stands (it is made after this
    // controller, which it needs at construction): the node configuration that the zone lookups
    // read, and the Smart Connect flag that a refused zone selection puts back. Unattached, the
    // lookups see no zones and nothing is put back.
    void attachNodes(const NodeModel* nodeModel, Observable<bool>* smartSelected);

private:
    QCoro::Task<double> freshQuality(QString nodeId, qint64 cachedDelay);
    QCoro::Task<> storeZone(vuraze::services::app_local::SetPrefs_Request request,
                            quint64 writeNumber);
    void noteDelivered();
    static bool currentUserPaid();

    Logger logger_{QStringLiteral("AssetsController")};
    QString deliveredZone_;
    RoutingRule deliveredRule_ = vuraze::services::app_local::config::FULL;
    quint64 zoneWrites_ = 0;
    const NodeModel* nodeModel_ = nullptr;
    Observable<bool>* smartSelected_ = nullptr;
    QHash<QString, QString> flagFiles_;
    QSet<QString> serviceFiles_;  // every flag file the service answered
    ServiceSlot<NodeModel::FlagSource>::Installed flagSource_;  // this, while it stands
};
