/*
 * Declares the service class that gRPC calls into, with one override for each RPC and two private
 * templates that carry out the shared work. A unary override returns a reactor that is finished
 * once with a status, while a streaming one returns a write reactor that can send many messages.
 * Both kinds pass through the call control before they reach the state, and both objects are
 * shared with the answers still waiting there.
 */
#pragma once

// The 43 calls of vuraze.services.app_local.Api on gRPC's callback API. Each call is recorded and
// may be failed or held by the call control; the answers come from the state.

#include "tools/devservice/call_control.h"
#include "tools/devservice/state.h"

#include "vuraze/services/app-local/api.grpc.pb.h"

#include <memory>

namespace devservice {

// CallbackService handlers run on gRPC's own threads and should return promptly with a reactor.
// That is why a held call is stored as a function and does not block inside its handler.
class ApiService final : public api::Api::CallbackService {
public:
    // Whoever builds the service can keep the same two pointers and so steer calls or change the
    // state while it is serving.
    ApiService(std::shared_ptr<DevServiceState> state, std::shared_ptr<CallControl> control);

    using Ctx = grpc::CallbackServerContext;
    using Empty = google::protobuf::Empty;
    using Unary = grpc::ServerUnaryReactor;
    // This must name the exact return type of the generated virtuals; the concrete
    // StreamReactor<T> is converted to this base when it is returned.
    template <class T>
    using Stream = grpc::ServerWriteReactor<T>;

    // The reply is Empty, so a caller learns only whether the request was accepted; TunnelStatus
    // messages travel on WatchTunnelStatus.
    Unary* StartTunnel(Ctx*, const Empty*, Empty*) override;
    Unary* StopTunnel(Ctx*, const Empty*, Empty*) override;
    Stream<api::TunnelStatus>* WatchTunnelStatus(Ctx*, const Empty*) override;
    Unary* CheckAppInit(Ctx*, const Empty*, Empty*) override;
    Unary* WaitAppInit(Ctx*, const Empty*, Empty*) override;
    Stream<api::NodeConf>* WatchNodeConf(Ctx*, const Empty*) override;
    Unary* GetVipZones(Ctx*, const Empty*, api::GetVipZones::Response*) override;
    Unary* RefreshNode(Ctx*, const api::RefreshNode::Request*, Empty*) override;
    Unary* GetNodeQuality(Ctx*, const api::GetNodeQuality::Request*, api::NodeQuality*) override;
    Stream<api::WatchAssetsVersion::Response>* WatchAssetsVersion(Ctx*, const Empty*) override;
    Unary* GetAssetsFile(Ctx*, const api::GetAssetsFile::Request*,
                         api::GetAssetsFile::Response*) override;
    Unary* GetPrefs(Ctx*, const Empty*, config::Prefs*) override;
    // The reply does not echo the preferences. GetPrefs reads them once and WatchPrefs streams
    // them.
    Unary* SetPrefs(Ctx*, const api::SetPrefs::Request*, Empty*) override;
    Stream<config::Prefs>* WatchPrefs(Ctx*, const Empty*) override;
    Unary* GetAppInfo(Ctx*, const Empty*, types::AppInfo*) override;
    Unary* GetAppState(Ctx*, const Empty*, types::AppState*) override;
    Unary* GetDebugInfo(Ctx*, const Empty*, api::GetDebugInfo::Response*) override;
    Unary* GetUrl(Ctx*, const api::GetUrl::Request*, api::GetUrl::Response*) override;
    Stream<types::AppVersion>* WatchAppVersion(Ctx*, const Empty*) override;
    // The request is the Package message found inside an AppVersion, so a client can pass on what
    // WatchAppVersion gave it.
    Stream<api::DownloadApp::Response>* DownloadApp(Ctx*,
                                                    const types::AppVersion::Package*) override;
    Stream<types::User>* WatchUser(Ctx*, const Empty*) override;
    // Despite its name it returns no user: the reply is Empty, and User messages are carried by
    // WatchUser.
    Unary* GetUser(Ctx*, const api::GetUser::Request*, Empty*) override;
    Unary* Login(Ctx*, const api::Login::Request*, Empty*) override;
    Unary* Logout(Ctx*, const Empty*, Empty*) override;
    Unary* CreateUser(Ctx*, const api::CreateUser::Request*, Empty*) override;
    Unary* UserBind(Ctx*, const api::UserBind::Request*, Empty*) override;
    Unary* CreateVerifylink(Ctx*, const api::CreateVerifylink::Request*, Empty*) override;
    Unary* ResetPassword(Ctx*, const api::ResetPassword::Request*, Empty*) override;
    Unary* UpdatePassword(Ctx*, const api::UpdatePassword::Request*, Empty*) override;
    Unary* DeleteUser(Ctx*, const Empty*, Empty*) override;
    Unary* GetUserDevices(Ctx*, const Empty*, api::GetUserDevices::Response*) override;
    Unary* UnbindDevice(Ctx*, const api::UnbindDevice::Request*, Empty*) override;
    Unary* GetOrders(Ctx*, const api::GetOrders::Request*, api::GetOrders::Response*) override;
    Unary* GetProducts(Ctx*, const api::GetProducts::Request*,
                       api::GetProducts::Response*) override;
    Unary* GetPaymentMethods(Ctx*, const api::GetPaymentMethods::Request*,
                             api::GetPaymentMethods::Response*) override;
    Unary* CreateOrder(Ctx*, const api::CreateOrder::Request*, types::Order*) override;
    Unary* GetOrder(Ctx*, const api::GetOrder::Request*, types::Order*) override;
    Unary* VerifyOrder(Ctx*, const api::VerifyOrder::Request*, Empty*) override;
    Unary* GetPromotions(Ctx*, const api::GetPromotions::Request*,
                         api::GetPromotions::Response*) override;
    Unary* GetUserPromotions(Ctx*, const Empty*, api::GetUserPromotions::Response*) override;
    Unary* ClaimPromotion(Ctx*, const api::ClaimPromotion::Request*, Empty*) override;
    Unary* GetPromotionOverview(Ctx*, const api::GetPromotionOverview::Request*,
                                api::GetPromotionOverview::Response*) override;
    Unary* GetNotify(Ctx*, const api::GetNotify::Request*, api::GetNotify::Response*) override;

private:
    // Fn is called with the state, the request and the response, and must return something
    // convertible to grpc::Status. The definition sits in the source file, so only code there can
    // instantiate it.
    template <class Req, class Resp, class Fn>
    Unary* unary(Ctx* ctx, const char* method, const Req* request, Resp* response, Fn answer);
    // T is the streamed message and must be given explicitly, as it appears in no parameter; Req
    // is deduced from the request.
    template <class T, class Req>
    Stream<T>* stream(const char* method, const Req* request);

    // Copied into each submitted answer, which keeps the state alive until the last of them has
    // run or been dropped.
    std::shared_ptr<DevServiceState> state_;
    // Consulted twice for a stream: on submission, and again for its quiet flag when it opens.
    std::shared_ptr<CallControl> control_;
};

}  // namespace devservice
