#pragma once

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <google/protobuf/empty.pb.h>

#include "vuraze/services/app-local/api.pb.h"
#include "vuraze/services/app-local/config/prefs.pb.h"
#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/types/app.pb.h"
#include "vuraze/types/order.pb.h"
#include "vuraze/types/user.pb.h"

#include <memory>

class FileClientChannel;

// The client of the local service: one method per call of vuraze.services.app_local.Api.
//
// Unary calls are tasks that complete with the decoded response on the GUI thread, or throw
// GrpcError with the call's status code and message. Server streams are async generators: the
// call starts when the consumer begins to iterate, each decoded message is yielded on the GUI
// thread, the generator ends with the call or throws GrpcError, and a consumer that stops early
// (breaks out, or drops the generator) cancels the call. Calls made before the channel knows its
// port fail at once with UNAVAILABLE ("... Channel is not initialized").
//
// Every decoded message has its unknown enumeration numbers normalised (see proto_decoding.h).
// No metadata, deadlines or compression; nothing is retried. One client serves any number of
// overlapping calls; a call keeps its channel alive until it ends.
class ApiClient {
public:
    using Empty = google::protobuf::Empty;
    template <class T>
    using Stream = QCoro::AsyncGenerator<T>;

    explicit ApiClient(std::shared_ptr<FileClientChannel> channel);

    const std::shared_ptr<FileClientChannel>& channel() const { return channel_; }

    // Tunnel
    QCoro::Task<Empty> startTunnel(const Empty& request);
    QCoro::Task<Empty> stopTunnel(const Empty& request);
    Stream<vuraze::services::app_local::TunnelStatus> watchTunnelStatus(const Empty& request);

    // Service readiness, nodes and zones
    QCoro::Task<Empty> checkAppInit(const Empty& request);
    QCoro::Task<Empty> waitAppInit(const Empty& request);
    Stream<vuraze::services::app_local::NodeConf> watchNodeConf(const Empty& request);
    QCoro::Task<vuraze::services::app_local::GetVipZones_Response> getVipZones(
        const Empty& request);
    QCoro::Task<Empty> refreshNode(const vuraze::services::app_local::RefreshNode_Request& request);
    QCoro::Task<vuraze::services::app_local::NodeQuality> getNodeQuality(
        const vuraze::services::app_local::GetNodeQuality_Request& request);

    // The service's asset bundle
    Stream<vuraze::services::app_local::WatchAssetsVersion_Response> watchAssetsVersion(
        const Empty& request);
    QCoro::Task<vuraze::services::app_local::GetAssetsFile_Response> getAssetsFile(
        const vuraze::services::app_local::GetAssetsFile_Request& request);

    // The service's preferences
    QCoro::Task<vuraze::services::app_local::config::Prefs> getPrefs(const Empty& request);
    QCoro::Task<Empty> setPrefs(const vuraze::services::app_local::SetPrefs_Request& request);
    Stream<vuraze::services::app_local::config::Prefs> watchPrefs(const Empty& request);

    // The application
    QCoro::Task<vuraze::types::AppInfo> getAppInfo(const Empty& request);
    QCoro::Task<vuraze::types::AppState> getAppState(const Empty& request);
    QCoro::Task<vuraze::services::app_local::GetDebugInfo_Response> getDebugInfo(
        const Empty& request);
    QCoro::Task<vuraze::services::app_local::GetUrl_Response> getUrl(
        const vuraze::services::app_local::GetUrl_Request& request);
    Stream<vuraze::types::AppVersion> watchAppVersion(const Empty& request);
    Stream<vuraze::services::app_local::DownloadApp_Response> downloadApp(
        const vuraze::types::AppVersion_Package& request);

    // Account
    Stream<vuraze::types::User> watchUser(const Empty& request);
    QCoro::Task<Empty> getUser(const vuraze::services::app_local::GetUser_Request& request);
    QCoro::Task<Empty> login(const vuraze::services::app_local::Login_Request& request);
    QCoro::Task<Empty> logout(const Empty& request);
    QCoro::Task<Empty> createUser(const vuraze::services::app_local::CreateUser_Request& request);
    QCoro::Task<Empty> userBind(const vuraze::services::app_local::UserBind_Request& request);
    QCoro::Task<Empty> createVerifylink(
        const vuraze::services::app_local::CreateVerifylink_Request& request);
    QCoro::Task<Empty> resetPassword(
        const vuraze::services::app_local::ResetPassword_Request& request);
    QCoro::Task<Empty> updatePassword(
        const vuraze::services::app_local::UpdatePassword_Request& request);
    QCoro::Task<Empty> deleteUser(const Empty& request);
    QCoro::Task<vuraze::services::app_local::GetUserDevices_Response> getUserDevices(
        const Empty& request);
    QCoro::Task<Empty> unbindDevice(
        const vuraze::services::app_local::UnbindDevice_Request& request);
    QCoro::Task<vuraze::services::app_local::GetOrders_Response> getOrders(
        const vuraze::services::app_local::GetOrders_Request& request);

    // Products, orders and promotions
    QCoro::Task<vuraze::services::app_local::GetProducts_Response> getProducts(
        const vuraze::services::app_local::GetProducts_Request& request);
    QCoro::Task<vuraze::services::app_local::GetPaymentMethods_Response> getPaymentMethods(
        const vuraze::services::app_local::GetPaymentMethods_Request& request);
    QCoro::Task<vuraze::types::Order> createOrder(
        const vuraze::services::app_local::CreateOrder_Request& request);
    QCoro::Task<vuraze::types::Order> getOrder(
        const vuraze::services::app_local::GetOrder_Request& request);
    QCoro::Task<Empty> verifyOrder(const vuraze::services::app_local::VerifyOrder_Request& request);
    QCoro::Task<vuraze::services::app_local::GetPromotions_Response> getPromotions(
        const vuraze::services::app_local::GetPromotions_Request& request);
    QCoro::Task<vuraze::services::app_local::GetUserPromotions_Response> getUserPromotions(
        const Empty& request);
    QCoro::Task<Empty> claimPromotion(
        const vuraze::services::app_local::ClaimPromotion_Request& request);
    QCoro::Task<vuraze::services::app_local::GetPromotionOverview_Response> getPromotionOverview(
        const vuraze::services::app_local::GetPromotionOverview_Request& request);

    // Notifications
    QCoro::Task<vuraze::services::app_local::GetNotify_Response> getNotify(
        const vuraze::services::app_local::GetNotify_Request& request);

private:
    std::shared_ptr<FileClientChannel> channel_;
};
