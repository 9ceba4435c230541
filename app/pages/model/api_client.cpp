#include "app/pages/model/api_client.h"

#include "app/pages/model/api_call.h"

#include <atomic>

using api_call::AsyncStub;
using google::protobuf::Empty;
using namespace vuraze::services::app_local;
using namespace vuraze::services::app_local::config;
using namespace vuraze::types;

namespace api_call {
namespace {
std::atomic<void (*)()> g_handOverHook{nullptr};
}  // namespace

void setHandOverHook(void (*hook)()) {
    g_handOverHook.store(hook, std::memory_order_release);
}

void handedOver() {
    if (void (*hook)() = g_handOverHook.load(std::memory_order_acquire)) {
        hook();
    }
}
}  // namespace api_call

ApiClient::ApiClient(std::shared_ptr<FileClientChannel> channel) : channel_(std::move(channel)) {}

QCoro::Task<Empty> ApiClient::startTunnel(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &AsyncStub::StartTunnel, request);
}

QCoro::Task<Empty> ApiClient::stopTunnel(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &AsyncStub::StopTunnel, request);
}

ApiClient::Stream<TunnelStatus> ApiClient::watchTunnelStatus(const Empty& request) {
    return api_call::serverStream<Empty, TunnelStatus>(channel_, &AsyncStub::WatchTunnelStatus,
                                                       request);
}

QCoro::Task<Empty> ApiClient::checkAppInit(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &AsyncStub::CheckAppInit, request);
}

QCoro::Task<Empty> ApiClient::waitAppInit(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &AsyncStub::WaitAppInit, request);
}

ApiClient::Stream<NodeConf> ApiClient::watchNodeConf(const Empty& request) {
    return api_call::serverStream<Empty, NodeConf>(channel_, &AsyncStub::WatchNodeConf, request);
}

QCoro::Task<GetVipZones_Response> ApiClient::getVipZones(const Empty& request) {
    return api_call::unary<Empty, GetVipZones_Response>(channel_, &AsyncStub::GetVipZones, request);
}

QCoro::Task<Empty> ApiClient::refreshNode(const RefreshNode_Request& request) {
    return api_call::unary<RefreshNode_Request, Empty>(channel_, &AsyncStub::RefreshNode, request);
}

QCoro::Task<NodeQuality> ApiClient::getNodeQuality(const GetNodeQuality_Request& request) {
    return api_call::unary<GetNodeQuality_Request, NodeQuality>(
        channel_, &AsyncStub::GetNodeQuality, request);
}

ApiClient::Stream<WatchAssetsVersion_Response> ApiClient::watchAssetsVersion(const Empty& request) {
    return api_call::serverStream<Empty, WatchAssetsVersion_Response>(
        channel_, &AsyncStub::WatchAssetsVersion, request);
}

QCoro::Task<GetAssetsFile_Response> ApiClient::getAssetsFile(const GetAssetsFile_Request& request) {
    return api_call::unary<GetAssetsFile_Request, GetAssetsFile_Response>(
        channel_, &AsyncStub::GetAssetsFile, request);
}

QCoro::Task<Prefs> ApiClient::getPrefs(const Empty& request) {
    return api_call::unary<Empty, Prefs>(channel_, &AsyncStub::GetPrefs, request);
}

QCoro::Task<Empty> ApiClient::setPrefs(const SetPrefs_Request& request) {
    return api_call::unary<SetPrefs_Request, Empty>(channel_, &AsyncStub::SetPrefs, request);
}

ApiClient::Stream<Prefs> ApiClient::watchPrefs(const Empty& request) {
    return api_call::serverStream<Empty, Prefs>(channel_, &AsyncStub::WatchPrefs, request);
}

QCoro::Task<AppInfo> ApiClient::getAppInfo(const Empty& request) {
    return api_call::unary<Empty, AppInfo>(channel_, &AsyncStub::GetAppInfo, request);
}

QCoro::Task<AppState> ApiClient::getAppState(const Empty& request) {
    return api_call::unary<Empty, AppState>(channel_, &AsyncStub::GetAppState, request);
}

QCoro::Task<GetDebugInfo_Response> ApiClient::getDebugInfo(const Empty& request) {
    return api_call::unary<Empty, GetDebugInfo_Response>(channel_, &AsyncStub::GetDebugInfo,
                                                         request);
}

QCoro::Task<GetUrl_Response> ApiClient::getUrl(const GetUrl_Request& request) {
    return api_call::unary<GetUrl_Request, GetUrl_Response>(channel_, &AsyncStub::GetUrl, request);
}

ApiClient::Stream<AppVersion> ApiClient::watchAppVersion(const Empty& request) {
    return api_call::serverStream<Empty, AppVersion>(channel_, &AsyncStub::WatchAppVersion,
                                                     request);
}

ApiClient::Stream<DownloadApp_Response> ApiClient::downloadApp(const AppVersion_Package& request) {
    return api_call::serverStream<AppVersion_Package, DownloadApp_Response>(
        channel_, &AsyncStub::DownloadApp, request);
}

ApiClient::Stream<User> ApiClient::watchUser(const Empty& request) {
    return api_call::serverStream<Empty, User>(channel_, &AsyncStub::WatchUser, request);
}

QCoro::Task<Empty> ApiClient::getUser(const GetUser_Request& request) {
    return api_call::unary<GetUser_Request, Empty>(channel_, &AsyncStub::GetUser, request);
}

QCoro::Task<Empty> ApiClient::login(const Login_Request& request) {
    return api_call::unary<Login_Request, Empty>(channel_, &AsyncStub::Login, request);
}

QCoro::Task<Empty> ApiClient::logout(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &AsyncStub::Logout, request);
}

QCoro::Task<Empty> ApiClient::createUser(const CreateUser_Request& request) {
    return api_call::unary<CreateUser_Request, Empty>(channel_, &AsyncStub::CreateUser, request);
}

QCoro::Task<Empty> ApiClient::userBind(const UserBind_Request& request) {
    return api_call::unary<UserBind_Request, Empty>(channel_, &AsyncStub::UserBind, request);
}

QCoro::Task<Empty> ApiClient::createVerifylink(const CreateVerifylink_Request& request) {
    return api_call::unary<CreateVerifylink_Request, Empty>(channel_, &AsyncStub::CreateVerifylink,
                                                            request);
}

QCoro::Task<Empty> ApiClient::resetPassword(const ResetPassword_Request& request) {
    return api_call::unary<ResetPassword_Request, Empty>(channel_, &AsyncStub::ResetPassword,
                                                         request);
}

QCoro::Task<Empty> ApiClient::updatePassword(const UpdatePassword_Request& request) {
    return api_call::unary<UpdatePassword_Request, Empty>(channel_, &AsyncStub::UpdatePassword,
                                                          request);
}

QCoro::Task<Empty> ApiClient::deleteUser(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &AsyncStub::DeleteUser, request);
}

QCoro::Task<GetUserDevices_Response> ApiClient::getUserDevices(const Empty& request) {
    return api_call::unary<Empty, GetUserDevices_Response>(channel_, &AsyncStub::GetUserDevices,
                                                           request);
}

QCoro::Task<Empty> ApiClient::unbindDevice(const UnbindDevice_Request& request) {
    return api_call::unary<UnbindDevice_Request, Empty>(channel_, &AsyncStub::UnbindDevice,
                                                        request);
}

QCoro::Task<GetOrders_Response> ApiClient::getOrders(const GetOrders_Request& request) {
    return api_call::unary<GetOrders_Request, GetOrders_Response>(channel_, &AsyncStub::GetOrders,
                                                                  request);
}

QCoro::Task<GetProducts_Response> ApiClient::getProducts(const GetProducts_Request& request) {
    return api_call::unary<GetProducts_Request, GetProducts_Response>(
        channel_, &AsyncStub::GetProducts, request);
}

QCoro::Task<GetPaymentMethods_Response> ApiClient::getPaymentMethods(
    const GetPaymentMethods_Request& request) {
    return api_call::unary<GetPaymentMethods_Request, GetPaymentMethods_Response>(
        channel_, &AsyncStub::GetPaymentMethods, request);
}

QCoro::Task<Order> ApiClient::createOrder(const CreateOrder_Request& request) {
    return api_call::unary<CreateOrder_Request, Order>(channel_, &AsyncStub::CreateOrder, request);
}

QCoro::Task<Order> ApiClient::getOrder(const GetOrder_Request& request) {
    return api_call::unary<GetOrder_Request, Order>(channel_, &AsyncStub::GetOrder, request);
}

QCoro::Task<Empty> ApiClient::verifyOrder(const VerifyOrder_Request& request) {
    return api_call::unary<VerifyOrder_Request, Empty>(channel_, &AsyncStub::VerifyOrder, request);
}

QCoro::Task<GetPromotions_Response> ApiClient::getPromotions(const GetPromotions_Request& request) {
    return api_call::unary<GetPromotions_Request, GetPromotions_Response>(
        channel_, &AsyncStub::GetPromotions, request);
}

QCoro::Task<GetUserPromotions_Response> ApiClient::getUserPromotions(const Empty& request) {
    return api_call::unary<Empty, GetUserPromotions_Response>(
        channel_, &AsyncStub::GetUserPromotions, request);
}

QCoro::Task<Empty> ApiClient::claimPromotion(const ClaimPromotion_Request& request) {
    return api_call::unary<ClaimPromotion_Request, Empty>(channel_, &AsyncStub::ClaimPromotion,
                                                          request);
}

QCoro::Task<GetPromotionOverview_Response> ApiClient::getPromotionOverview(
    const GetPromotionOverview_Request& request) {
    return api_call::unary<GetPromotionOverview_Request, GetPromotionOverview_Response>(
        channel_, &AsyncStub::GetPromotionOverview, request);
}

QCoro::Task<GetNotify_Response> ApiClient::getNotify(const GetNotify_Request& request) {
    return api_call::unary<GetNotify_Request, GetNotify_Response>(channel_, &AsyncStub::GetNotify,
                                                                  request);
}
