/*
 * Turns calls on the local service into coroutines, each a thin binding of a generated
 * PrepareAsync stub method to one of two helpers. api_call::unary sends a request and completes
 * with its single response, while api_call::serverStream yields messages until the call ends. The
 * request and a share of the channel travel into the helper's coroutine frame, so a running call
 * depends on neither the caller's request object nor this client. Completions pass from the
 * queue's thread to the GUI thread, where the awaiting code resumes; the hook functions at the top
 * let a test pause the completing thread just after such a hand-over.
 */
#include "app/pages/model/api_client.h"

#include "app/pages/model/api_call.h"

#include <atomic>

using api_call::Stub;
using google::protobuf::Empty;
using namespace vuraze::services::app_local;
using namespace vuraze::services::app_local::config;
using namespace vuraze::types;

namespace api_call {
namespace {
// Atomic because a test sets it on its own thread while the queue's thread reads it. Null means no
// hook.
std::atomic<void (*)()> g_handOverHook{nullptr};
}  // namespace

// The release store pairs with the acquire load in handedOver, so whatever the test wrote before
// setting the hook is visible inside it. Storing null does not wait for a hook that is already
// running.
void setHandOverHook(void (*hook)()) {
    g_handOverHook.store(hook, std::memory_order_release);
}

// Runs on the queue's thread after the call object's own reference has moved to the GUI thread, so
// the call may already be gone and nothing of it may be touched here. A stream gets here from
// operationDone, once its status is in, and not for the wakes of single messages.
void handedOver() {
    // Loaded once into a local: a second load for the call could see null if the hook were cleared
    // in between.
    if (void (*hook)() = g_handOverHook.load(std::memory_order_acquire)) {
        hook();
    }
}
}  // namespace api_call

// The channel need not know its port yet, since the helpers ask it for the stub at the start of
// each call.
ApiClient::ApiClient(std::shared_ptr<FileClientChannel> channel) : channel_(std::move(channel)) {}

// The reference only has to live until this returns, because unary takes its request by value. A
// failure, including a missing stub, is thrown where the task is awaited, not from this call.
QCoro::Task<Empty> ApiClient::startTunnel(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &Stub::PrepareAsyncStartTunnel, request);
}

QCoro::Task<Empty> ApiClient::stopTunnel(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &Stub::PrepareAsyncStopTunnel, request);
}

// The generator is lazy: nothing is sent until the consumer begins to iterate, which may be long
// after this returns. It works from its own copy of the request, so a temporary will do.
ApiClient::Stream<TunnelStatus> ApiClient::watchTunnelStatus(const Empty& request) {
    return api_call::serverStream<Empty, TunnelStatus>(
        channel_, &Stub::PrepareAsyncWatchTunnelStatus, request);
}

QCoro::Task<Empty> ApiClient::checkAppInit(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &Stub::PrepareAsyncCheckAppInit, request);
}

// No deadline is set and unary has no cancel path, so the task stays suspended until the service
// answers or the call fails.
QCoro::Task<Empty> ApiClient::waitAppInit(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &Stub::PrepareAsyncWaitAppInit, request);
}

ApiClient::Stream<NodeConf> ApiClient::watchNodeConf(const Empty& request) {
    return api_call::serverStream<Empty, NodeConf>(channel_, &Stub::PrepareAsyncWatchNodeConf,
                                                   request);
}

QCoro::Task<GetVipZones_Response> ApiClient::getVipZones(const Empty& request) {
    return api_call::unary<Empty, GetVipZones_Response>(channel_, &Stub::PrepareAsyncGetVipZones,
                                                        request);
}

QCoro::Task<Empty> ApiClient::refreshNode(const RefreshNode_Request& request) {
    return api_call::unary<RefreshNode_Request, Empty>(channel_, &Stub::PrepareAsyncRefreshNode,
                                                       request);
}

QCoro::Task<NodeQuality> ApiClient::getNodeQuality(const GetNodeQuality_Request& request) {
    return api_call::unary<GetNodeQuality_Request, NodeQuality>(
        channel_, &Stub::PrepareAsyncGetNodeQuality, request);
}

ApiClient::Stream<WatchAssetsVersion_Response> ApiClient::watchAssetsVersion(const Empty& request) {
    return api_call::serverStream<Empty, WatchAssetsVersion_Response>(
        channel_, &Stub::PrepareAsyncWatchAssetsVersion, request);
}

QCoro::Task<GetAssetsFile_Response> ApiClient::getAssetsFile(const GetAssetsFile_Request& request) {
    return api_call::unary<GetAssetsFile_Request, GetAssetsFile_Response>(
        channel_, &Stub::PrepareAsyncGetAssetsFile, request);
}

QCoro::Task<Prefs> ApiClient::getPrefs(const Empty& request) {
    return api_call::unary<Empty, Prefs>(channel_, &Stub::PrepareAsyncGetPrefs, request);
}

// Only received messages have their enumeration numbers normalised; the request goes out as the
// caller filled it.
QCoro::Task<Empty> ApiClient::setPrefs(const SetPrefs_Request& request) {
    return api_call::unary<SetPrefs_Request, Empty>(channel_, &Stub::PrepareAsyncSetPrefs, request);
}

// Each iteration runs its own call with its own queue of messages, so two watchers do not take
// messages from one another.
ApiClient::Stream<Prefs> ApiClient::watchPrefs(const Empty& request) {
    return api_call::serverStream<Empty, Prefs>(channel_, &Stub::PrepareAsyncWatchPrefs, request);
}

QCoro::Task<AppInfo> ApiClient::getAppInfo(const Empty& request) {
    return api_call::unary<Empty, AppInfo>(channel_, &Stub::PrepareAsyncGetAppInfo, request);
}

QCoro::Task<AppState> ApiClient::getAppState(const Empty& request) {
    return api_call::unary<Empty, AppState>(channel_, &Stub::PrepareAsyncGetAppState, request);
}

QCoro::Task<GetDebugInfo_Response> ApiClient::getDebugInfo(const Empty& request) {
    return api_call::unary<Empty, GetDebugInfo_Response>(channel_, &Stub::PrepareAsyncGetDebugInfo,
                                                         request);
}

QCoro::Task<GetUrl_Response> ApiClient::getUrl(const GetUrl_Request& request) {
    return api_call::unary<GetUrl_Request, GetUrl_Response>(channel_, &Stub::PrepareAsyncGetUrl,
                                                            request);
}

ApiClient::Stream<AppVersion> ApiClient::watchAppVersion(const Empty& request) {
    return api_call::serverStream<Empty, AppVersion>(channel_, &Stub::PrepareAsyncWatchAppVersion,
                                                     request);
}

// A slow consumer holds the stream back: the 32nd unread message stops further reads, and taking
// one starts them again. If the call fails, the messages already queued are yielded before the
// error is thrown.
ApiClient::Stream<DownloadApp_Response> ApiClient::downloadApp(const AppVersion_Package& request) {
    return api_call::serverStream<AppVersion_Package, DownloadApp_Response>(
        channel_, &Stub::PrepareAsyncDownloadApp, request);
}

ApiClient::Stream<User> ApiClient::watchUser(const Empty& request) {
    return api_call::serverStream<Empty, User>(channel_, &Stub::PrepareAsyncWatchUser, request);
}

// Completes with Empty; in this class User messages come from watchUser.
QCoro::Task<Empty> ApiClient::getUser(const GetUser_Request& request) {
    return api_call::unary<GetUser_Request, Empty>(channel_, &Stub::PrepareAsyncGetUser, request);
}

// The fields are sent as given, neither trimmed nor digested here. On refusal the GrpcError
// carries the service's message, the text from which account_forms::loginFailure chooses between
// card and toast.
QCoro::Task<Empty> ApiClient::login(const Login_Request& request) {
    return api_call::unary<Login_Request, Empty>(channel_, &Stub::PrepareAsyncLogin, request);
}

// The client holds nothing but the channel, so there is no account state to clear here and the
// same object serves the next sign-in.
QCoro::Task<Empty> ApiClient::logout(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &Stub::PrepareAsyncLogout, request);
}

QCoro::Task<Empty> ApiClient::createUser(const CreateUser_Request& request) {
    return api_call::unary<CreateUser_Request, Empty>(channel_, &Stub::PrepareAsyncCreateUser,
                                                      request);
}

QCoro::Task<Empty> ApiClient::userBind(const UserBind_Request& request) {
    return api_call::unary<UserBind_Request, Empty>(channel_, &Stub::PrepareAsyncUserBind, request);
}

QCoro::Task<Empty> ApiClient::createVerifylink(const CreateVerifylink_Request& request) {
    return api_call::unary<CreateVerifylink_Request, Empty>(
        channel_, &Stub::PrepareAsyncCreateVerifylink, request);
}

QCoro::Task<Empty> ApiClient::resetPassword(const ResetPassword_Request& request) {
    return api_call::unary<ResetPassword_Request, Empty>(channel_, &Stub::PrepareAsyncResetPassword,
                                                         request);
}

// The checks of account_forms::passwordChangeFault are not run here; they belong before the call.
QCoro::Task<Empty> ApiClient::updatePassword(const UpdatePassword_Request& request) {
    return api_call::unary<UpdatePassword_Request, Empty>(
        channel_, &Stub::PrepareAsyncUpdatePassword, request);
}

QCoro::Task<Empty> ApiClient::deleteUser(const Empty& request) {
    return api_call::unary<Empty, Empty>(channel_, &Stub::PrepareAsyncDeleteUser, request);
}

QCoro::Task<GetUserDevices_Response> ApiClient::getUserDevices(const Empty& request) {
    return api_call::unary<Empty, GetUserDevices_Response>(
        channel_, &Stub::PrepareAsyncGetUserDevices, request);
}

QCoro::Task<Empty> ApiClient::unbindDevice(const UnbindDevice_Request& request) {
    return api_call::unary<UnbindDevice_Request, Empty>(channel_, &Stub::PrepareAsyncUnbindDevice,
                                                        request);
}

QCoro::Task<GetOrders_Response> ApiClient::getOrders(const GetOrders_Request& request) {
    return api_call::unary<GetOrders_Request, GetOrders_Response>(
        channel_, &Stub::PrepareAsyncGetOrders, request);
}

QCoro::Task<GetProducts_Response> ApiClient::getProducts(const GetProducts_Request& request) {
    return api_call::unary<GetProducts_Request, GetProducts_Response>(
        channel_, &Stub::PrepareAsyncGetProducts, request);
}

QCoro::Task<GetPaymentMethods_Response> ApiClient::getPaymentMethods(
    const GetPaymentMethods_Request& request) {
    return api_call::unary<GetPaymentMethods_Request, GetPaymentMethods_Response>(
        channel_, &Stub::PrepareAsyncGetPaymentMethods, request);
}

// Never retried. An error such as UNAVAILABLE does not prove that the service did not handle the
// request, so repeating the call may create a second order.
QCoro::Task<Order> ApiClient::createOrder(const CreateOrder_Request& request) {
    return api_call::unary<CreateOrder_Request, Order>(channel_, &Stub::PrepareAsyncCreateOrder,
                                                       request);
}

// Gives one snapshot. No stream here yields Order, so following an order's progress takes repeated
// calls.
QCoro::Task<Order> ApiClient::getOrder(const GetOrder_Request& request) {
    return api_call::unary<GetOrder_Request, Order>(channel_, &Stub::PrepareAsyncGetOrder, request);
}

// The reply is Empty, so the outcome shows only as normal completion or a thrown GrpcError.
QCoro::Task<Empty> ApiClient::verifyOrder(const VerifyOrder_Request& request) {
    return api_call::unary<VerifyOrder_Request, Empty>(channel_, &Stub::PrepareAsyncVerifyOrder,
                                                       request);
}

QCoro::Task<GetPromotions_Response> ApiClient::getPromotions(const GetPromotions_Request& request) {
    return api_call::unary<GetPromotions_Request, GetPromotions_Response>(
        channel_, &Stub::PrepareAsyncGetPromotions, request);
}

QCoro::Task<GetUserPromotions_Response> ApiClient::getUserPromotions(const Empty& request) {
    return api_call::unary<Empty, GetUserPromotions_Response>(
        channel_, &Stub::PrepareAsyncGetUserPromotions, request);
}

QCoro::Task<Empty> ApiClient::claimPromotion(const ClaimPromotion_Request& request) {
    return api_call::unary<ClaimPromotion_Request, Empty>(
        channel_, &Stub::PrepareAsyncClaimPromotion, request);
}

// Overlapping calls are independent and may complete in either order, so a caller that changes its
// request must be ready for the older answer to arrive last.
QCoro::Task<GetPromotionOverview_Response> ApiClient::getPromotionOverview(
    const GetPromotionOverview_Request& request) {
    return api_call::unary<GetPromotionOverview_Request, GetPromotionOverview_Response>(
        channel_, &Stub::PrepareAsyncGetPromotionOverview, request);
}

// A single answer, not a subscription: later notifications need another call.
QCoro::Task<GetNotify_Response> ApiClient::getNotify(const GetNotify_Request& request) {
    return api_call::unary<GetNotify_Request, GetNotify_Response>(
        channel_, &Stub::PrepareAsyncGetNotify, request);
}
