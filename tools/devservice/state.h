#pragma once

// The in-memory world of the stand-in local service: accounts, the tunnel, zones and nodes,
// preferences, products, orders, promotions, notifications and versions. Every method is
// thread-safe; changes that a server stream carries are pushed to the open streams in the order
// they were made.

#include "tools/devservice/stream_hub.h"

#include "vuraze/services/app-local/api.pb.h"
#include "vuraze/services/app-local/config/prefs.pb.h"
#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/types/app.pb.h"
#include "vuraze/types/notify.pb.h"
#include "vuraze/types/order.pb.h"
#include "vuraze/types/product.pb.h"
#include "vuraze/types/promotion.pb.h"
#include "vuraze/types/user.pb.h"
#include "vuraze/types/zone.pb.h"

#include <QString>

#include <grpcpp/support/status.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace devservice {

namespace api = vuraze::services::app_local;
namespace config = vuraze::services::app_local::config;
namespace types = vuraze::types;

class Scheduler;

// The names of the server streams, as the API spells its calls.
namespace streams {
inline constexpr const char* kTunnelStatus = "WatchTunnelStatus";
inline constexpr const char* kNodeConf = "WatchNodeConf";
inline constexpr const char* kAssetsVersion = "WatchAssetsVersion";
inline constexpr const char* kPrefs = "WatchPrefs";
inline constexpr const char* kAppVersion = "WatchAppVersion";
inline constexpr const char* kDownload = "DownloadApp";
inline constexpr const char* kUser = "WatchUser";
}  // namespace streams

// How long the simulated steps take, in milliseconds.
struct Timing {
    int tunnelStartMs = 1000;  // STARTING -> RUNNING
    int tunnelStopMs = 300;    // STOPPING -> STOPPED
    // A created order is paid after this long; a negative value leaves it PAYING until
    // completeOrder() (a test's own moment of payment).
    int orderCompleteMs = 3000;
    int emailVerifyMs = 2000;  // a verification link is followed
    int downloadStepMs = 200;  // between two progress items of a download
};

class DevServiceState {
public:
    struct Options {
        // Where the asset bundle's files and the mail outbox are written; empty: no files.
        QString dataDir;
        Timing timing;
        // The first start's account is a paid one (30 days of VIP) instead of a guest: for demos
        // and pictures of what a subscriber sees.
        bool paidUser = false;
        // The published version is newer than the installed one (1.1.0 over 1.0.0), so the
        // client offers an update; else the installed version is the newest.
        bool offerUpdate = false;
        // A finished download leaves the package at <dataDir>/update/<hash>.deb, where the
        // client's installer library takes it from (only for packages the service knows).
        bool keepPackages = false;
        // How many zones the node configuration lists: the demo's own when not more than those,
        // else the demo's followed by made-up ones (for large lists in demos and benchmarks).
        int zones = 0;
        // Likewise for the plans the service sells, the devices bound to the first start's
        // account (this computer first) and the notifications: 0 or a count up to the demo's own
        // keeps the demo's; a larger count adds made-up ones.
        int products = 0;
        int devices = 0;
        int notifications = 0;
        // Made-up vouchers and completed orders of the first start's account (none by default).
        int vouchers = 0;
        int orders = 0;
        // With paidUser: the paid account has no password yet (a device account, state INITED),
        // so the client reminds it to set one.
        bool paidWithoutPassword = false;
        // Orders are paid on the stand-in's checkout page (checkout_page.h), not after
        // Timing::orderCompleteMs: an order whose checkout was never opened stays PAYING.
        bool payOnCheckout = false;
    };

    explicit DevServiceState(const Options& options);
    ~DevServiceState();
    DevServiceState(const DevServiceState&) = delete;
    DevServiceState& operator=(const DevServiceState&) = delete;

    StreamHub& streams() { return *hub_; }
    std::shared_ptr<StreamHub> sharedStreams() const { return hub_; }

    Timing timing() const;
    void setTiming(const Timing& timing);

    // Opens a server stream: registers it and, unless quiet, sends what the stream carries now
    // (the current tunnel status, preferences, user, ...) or, for a download, starts the progress.
    // A refused opening (an unknown download package) answers its status; the stream is not
    // registered then.
    grpc::Status openStream(const std::shared_ptr<StreamHub::Stream>& stream,
                            const google::protobuf::Message& request, bool quiet);
    // Pushes a message to every open stream of the method, in order with the state's own pushes.
    void publish(const std::string& method, const google::protobuf::Message& message);

    // ---- the network the service sees
    bool networkUp() const;
    void setNetworkUp(bool up);  // without network: CheckAppInit/WaitAppInit fail, sign-in refused

    // ---- accounts. Passwords are lower-case hexadecimal SHA-1 digests, never logged.
    types::User currentUser() const;  // an empty User when nobody is signed in
    std::optional<types::User> account(const QString& idOrEmail) const;
    // Adds an account (a fresh id when user.user_id is empty) bound to the given devices and
    // answers its id. An empty digest: the account has no password.
    QString addAccount(types::User user, const QString& passwordSha1 = {},
                       std::vector<types::AppInfo::Dev> devices = {});
    void updateAccount(const types::User& user);  // by user_id; pushed when it is the current one
    void setCurrentUser(const QString& userId);   // "" signs out; pushed on the user stream
    std::vector<types::AppInfo::Dev> devices(const QString& userId) const;
    QString lastResetCode(const QString& email) const;  // the code the last reset mail carried

    // ---- the tunnel
    api::TunnelStatus tunnelStatus() const;
    void setTunnelStatus(const api::TunnelStatus& status);  // pushed; cancels pending steps

    // ---- zones, nodes and their delays
    api::NodeConf nodeConf() const;
    void setNodeConf(const api::NodeConf& conf);  // pushed
    std::vector<types::Zone> vipZones() const;
    void setVipZones(std::vector<types::Zone> zones);
    void setNodeDelay(const QString& nodeId, int delayMs);

    // ---- preferences and the asset bundle
    config::Prefs prefs() const;
    void setPrefs(const config::Prefs& prefs);  // pushed
    uint64_t assetsVersion() const;
    void setAssetsVersion(uint64_t version);  // pushed

    // ---- application, versions
    types::AppInfo appInfo() const;
    void setAppInfo(const types::AppInfo& info);
    types::AppVersion appVersion() const;
    void setAppVersion(const types::AppVersion& version);  // pushed
    // The bytes a download of the package with this hash leaves behind (with keepPackages):
    // a test can make the service deliver a package that does not match its hash.
    void setPackageContent(const std::string& hash, const QByteArray& content);
    // Publishes version 1.1.0 with these bytes as its package (named by their SHA-256), so a
    // client's update downloads them: a real .deb for the update demo.
    void offerPackage(const QByteArray& content);

    // ---- purchase
    std::vector<types::Product> products() const;
    void setProducts(std::vector<types::Product> products);
    std::vector<types::PayGather> payGathers() const;
    void setPayGathers(std::vector<types::PayGather> gathers);
    std::vector<types::Order> orders() const;  // every order of every account
    // Replaces the account's orders with these (their owner becomes the account).
    void setOrders(const QString& userId, std::vector<types::Order> orders);
    bool completeOrder(int64_t orderId);  // pays an order now; false when none is paying
    // Ends a PAYING order unpaid (FAIL, TIMEOUT, CLOSE, CANCEL); false when none is paying.
    bool endOrderUnpaid(int64_t orderId, types::OrderState state);
    void setNextOrderId(int64_t id);  // the id the next created order gets
    // The pay URL that orders of vendors other than the card vendor get; empty: the service's
    // own pay page of the order.
    void setPayUrl(const std::string& url);
    // The stand-in's checkout page (with payOnCheckout): where orders of vendors other than the
    // card vendor are sent to pay ("http://127.0.0.1:<port>").
    void setCheckoutBase(const std::string& base);
    // The checkout of the order with this payment secret was opened: answers the order, or
    // nothing for a secret no order has.
    std::optional<types::Order> openCheckout(const std::string& secret);
    // The checkout page's button: pays the order of this secret, but only when its checkout was
    // opened and it is still PAYING.
    bool payCheckout(const std::string& secret);
    std::vector<types::Promotion> promotions() const;
    void setPromotions(std::vector<types::Promotion> promotions);
    std::vector<types::UserPromotion> userPromotions(const QString& userId) const;
    void setUserPromotions(const QString& userId, std::vector<types::UserPromotion> promotions);

    // ---- notifications
    std::vector<types::Notify> notifications() const;
    void setNotifications(std::vector<types::Notify> notifications);

    // ---- the calls, as the service answers them
    grpc::Status startTunnel();
    grpc::Status stopTunnel();
    grpc::Status checkAppInit() const;
    grpc::Status waitAppInit() const;
    grpc::Status getVipZones(api::GetVipZones::Response* out) const;
    grpc::Status refreshNode(const api::RefreshNode::Request& request);
    grpc::Status getNodeQuality(const api::GetNodeQuality::Request& request,
                                api::NodeQuality* out) const;
    grpc::Status getAssetsFile(const api::GetAssetsFile::Request& request,
                               api::GetAssetsFile::Response* out) const;
    grpc::Status getPrefs(config::Prefs* out) const;
    grpc::Status applyPrefs(const api::SetPrefs::Request& request);
    grpc::Status getAppInfo(types::AppInfo* out) const;
    grpc::Status getAppState(types::AppState* out) const;
    grpc::Status getDebugInfo(api::GetDebugInfo::Response* out) const;
    grpc::Status getUrl(const api::GetUrl::Request& request, api::GetUrl::Response* out) const;
    grpc::Status getUser(const api::GetUser::Request& request);
    grpc::Status login(const api::Login::Request& request);
    grpc::Status logout();
    grpc::Status createUser(const api::CreateUser::Request& request);
    grpc::Status userBind(const api::UserBind::Request& request);
    grpc::Status createVerifylink(const api::CreateVerifylink::Request& request);
    grpc::Status resetPassword(const api::ResetPassword::Request& request);
    grpc::Status updatePassword(const api::UpdatePassword::Request& request);
    grpc::Status deleteUser();
    grpc::Status getUserDevices(api::GetUserDevices::Response* out) const;
    grpc::Status unbindDevice(const api::UnbindDevice::Request& request);
    grpc::Status getOrders(const api::GetOrders::Request& request,
                           api::GetOrders::Response* out) const;
    grpc::Status getProducts(const api::GetProducts::Request& request,
                             api::GetProducts::Response* out) const;
    grpc::Status getPaymentMethods(const api::GetPaymentMethods::Request& request,
                                   api::GetPaymentMethods::Response* out) const;
    grpc::Status createOrder(const api::CreateOrder::Request& request, types::Order* out);
    grpc::Status getOrder(const api::GetOrder::Request& request, types::Order* out) const;
    grpc::Status verifyOrder(const api::VerifyOrder::Request& request);
    grpc::Status getPromotions(const api::GetPromotions::Request& request,
                               api::GetPromotions::Response* out) const;
    grpc::Status getUserPromotions(api::GetUserPromotions::Response* out) const;
    grpc::Status claimPromotion(const api::ClaimPromotion::Request& request);
    grpc::Status getPromotionOverview(const api::GetPromotionOverview::Request& request,
                                      api::GetPromotionOverview::Response* out) const;
    grpc::Status getNotify(const api::GetNotify::Request& request,
                           api::GetNotify::Response* out) const;

private:
    struct Account;
    struct Data;

    // Runs fn with the data locked, then pushes what it queued, all in one ordered step.
    template <class Fn>
    auto mutate(Fn&& fn);
    // Reads or replaces one value under the lock.
    template <class T>
    T read(T Data::*field) const;
    template <class T>
    void write(T Data::*field, T value);
    // Replaces a value that a stream carries and pushes it.
    template <class T>
    void replaceStreamed(T Data::*field, const char* stream, const T& value);
    void publishUser(
        std::vector<std::pair<std::string, std::shared_ptr<google::protobuf::Message>>>& out) const;
    grpc::Status beginTunnelStep(api::State passing, api::State settled);
    void scheduleTunnelStep(uint64_t generation, int delayMs);
    void scheduleOrderCompletion(int64_t orderId, int delayMs);
    void scheduleDownload(uint64_t streamId, int stepMs, int percentage, std::string hash);
    void keepPackage(const std::string& hash);
    void scheduleEmailVerified(const QString& userId, const QString& email);

    std::shared_ptr<StreamHub> hub_;
    std::unique_ptr<Data> data_;
    mutable std::mutex mutex_;       // guards data_
    mutable std::mutex orderMutex_;  // makes change + push one step, so streams see the order
    std::unique_ptr<Scheduler> scheduler_;
};

}  // namespace devservice
