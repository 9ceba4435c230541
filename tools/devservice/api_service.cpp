/*
 * Wraps every RPC in an answer function and hands it to the call control under the method's name;
 * the control decides when it runs and whether a substitute status replaces the state's own. Unary
 * calls go through unary(), which finishes gRPC's default reactor with the resulting status.
 * Streaming calls go through stream(), which passes a new reactor to the state and leaves it open
 * on success. The two macros expand to the overrides, so a handler is a signature plus, for unary
 * calls, one expression on the state.
 */
#include "tools/devservice/api_service.h"

namespace devservice {

ApiService::ApiService(std::shared_ptr<DevServiceState> state, std::shared_ptr<CallControl> control)
    : state_(std::move(state)), control_(std::move(control)) {}

// The request and response stay valid until the reactor finishes, so a held call can be
// answered later from any thread.
template <class Req, class Resp, class Fn>
ApiService::Unary* ApiService::unary(Ctx* ctx, const char* method, const Req* request,
                                     Resp* response, Fn answer) {
    Unary* reactor = ctx->DefaultReactor();
    // submit() may run the lambda before it returns or keep it for another thread, so it captures
    // the state by shared_ptr and never this. A held answer can therefore outlive the service
    // object.
    control_->submit(method, *request,
                     [state = state_, reactor, request, response,
                      answer](const std::optional<grpc::Status>& instead) {
                         // A substitute status skips the answer, so neither the state nor the
                         // response is touched. gRPC allows one Finish per call, which is why both
                         // outcomes meet in a single statement.
                         reactor->Finish(instead ? *instead : answer(*state, *request, response));
                     });
    return reactor;
}

// Opening is deferred in the same way as a unary answer, but the reactor exists at once because
// gRPC needs it as the return value even while the call is held.
template <class T, class Req>
ApiService::Stream<T>* ApiService::stream(const char* method, const Req* request) {
    auto reactor = StreamReactor<T>::create(method, state_->sharedStreams());
    // The request is copied, so a held call opens its stream without relying on gRPC's message.
    // The name becomes a std::string because isQuiet() looks it up by one.
    control_->submit(method, *request,
                     [state = state_, control = control_, reactor, copy = Req(*request),
                      name = std::string(method)](const std::optional<grpc::Status>& instead) {
                         if (instead) {
                             reactor->finish(*instead);
                             return;
                         }
                         // Quietness is read when the answer runs, not when the call arrives:
                         // setQuiet() between hold() and release() still affects the held stream.
                         grpc::Status opened =
                             state->openStream(reactor, copy, control->isQuiet(name));
                         // Only a refusal ends the stream here. After an OK status the reactor
                         // stays open.
                         if (!opened.ok()) {
                             reactor->finish(opened);
                         }
                     });
    // gRPC receives a raw pointer; the shared ownership stays with this local and with copies of
    // the lambda's capture, for as long as they exist.
    return reactor.get();
}

// The expression may use s, req and out, the parameters of the captureless lambda. #Name is also
// the key for hold(), failNext() and the records, so those need the exact RPC spelling, such as
// "Login".
#define ZENT_UNARY(Name, Req, Resp, expr)                                               \
    ApiService::Unary* ApiService::Name(Ctx* ctx, const Req* request, Resp* response) { \
        return unary(ctx, #Name, request, response,                                     \
                     [](DevServiceState& s, [[maybe_unused]] const Req& req,            \
                        [[maybe_unused]] Resp* out) { return expr; });                  \
    }
#define ZENT_STREAM(Name, Req, T)                                       \
    ApiService::Stream<T>* ApiService::Name(Ctx*, const Req* request) { \
        return stream<T>(#Name, request);                               \
    }

// For example, Login submits under "Login"; if nothing replaces it, s.login(req) runs and its
// status finishes the call, with the Empty response left as it was.
ZENT_UNARY(StartTunnel, Empty, Empty, s.startTunnel())
ZENT_UNARY(StopTunnel, Empty, Empty, s.stopTunnel())
ZENT_STREAM(WatchTunnelStatus, Empty, api::TunnelStatus)
ZENT_UNARY(CheckAppInit, Empty, Empty, s.checkAppInit())
ZENT_UNARY(WaitAppInit, Empty, Empty, s.waitAppInit())
ZENT_STREAM(WatchNodeConf, Empty, api::NodeConf)
ZENT_UNARY(GetVipZones, Empty, api::GetVipZones::Response, s.getVipZones(out))
ZENT_UNARY(RefreshNode, api::RefreshNode::Request, Empty, s.refreshNode(req))
ZENT_UNARY(GetNodeQuality, api::GetNodeQuality::Request, api::NodeQuality,
           s.getNodeQuality(req, out))
ZENT_STREAM(WatchAssetsVersion, Empty, api::WatchAssetsVersion::Response)
ZENT_UNARY(GetAssetsFile, api::GetAssetsFile::Request, api::GetAssetsFile::Response,
           s.getAssetsFile(req, out))
ZENT_UNARY(GetPrefs, Empty, config::Prefs, s.getPrefs(out))
ZENT_UNARY(SetPrefs, api::SetPrefs::Request, Empty, s.applyPrefs(req))
ZENT_STREAM(WatchPrefs, Empty, config::Prefs)
ZENT_UNARY(GetAppInfo, Empty, types::AppInfo, s.getAppInfo(out))
ZENT_UNARY(GetAppState, Empty, types::AppState, s.getAppState(out))
ZENT_UNARY(GetDebugInfo, Empty, api::GetDebugInfo::Response, s.getDebugInfo(out))
ZENT_UNARY(GetUrl, api::GetUrl::Request, api::GetUrl::Response, s.getUrl(req, out))
ZENT_STREAM(WatchAppVersion, Empty, types::AppVersion)
ZENT_STREAM(DownloadApp, types::AppVersion::Package, api::DownloadApp::Response)
ZENT_STREAM(WatchUser, Empty, types::User)
ZENT_UNARY(GetUser, api::GetUser::Request, Empty, s.getUser(req))
ZENT_UNARY(Login, api::Login::Request, Empty, s.login(req))
ZENT_UNARY(Logout, Empty, Empty, s.logout())
ZENT_UNARY(CreateUser, api::CreateUser::Request, Empty, s.createUser(req))
ZENT_UNARY(UserBind, api::UserBind::Request, Empty, s.userBind(req))
ZENT_UNARY(CreateVerifylink, api::CreateVerifylink::Request, Empty, s.createVerifylink(req))
ZENT_UNARY(ResetPassword, api::ResetPassword::Request, Empty, s.resetPassword(req))
ZENT_UNARY(UpdatePassword, api::UpdatePassword::Request, Empty, s.updatePassword(req))
ZENT_UNARY(DeleteUser, Empty, Empty, s.deleteUser())
ZENT_UNARY(GetUserDevices, Empty, api::GetUserDevices::Response, s.getUserDevices(out))
ZENT_UNARY(UnbindDevice, api::UnbindDevice::Request, Empty, s.unbindDevice(req))
ZENT_UNARY(GetOrders, api::GetOrders::Request, api::GetOrders::Response, s.getOrders(req, out))
ZENT_UNARY(GetProducts, api::GetProducts::Request, api::GetProducts::Response,
           s.getProducts(req, out))
ZENT_UNARY(GetPaymentMethods, api::GetPaymentMethods::Request, api::GetPaymentMethods::Response,
           s.getPaymentMethods(req, out))
ZENT_UNARY(CreateOrder, api::CreateOrder::Request, types::Order, s.createOrder(req, out))
ZENT_UNARY(GetOrder, api::GetOrder::Request, types::Order, s.getOrder(req, out))
ZENT_UNARY(VerifyOrder, api::VerifyOrder::Request, Empty, s.verifyOrder(req))
ZENT_UNARY(GetPromotions, api::GetPromotions::Request, api::GetPromotions::Response,
           s.getPromotions(req, out))
ZENT_UNARY(GetUserPromotions, Empty, api::GetUserPromotions::Response, s.getUserPromotions(out))
ZENT_UNARY(ClaimPromotion, api::ClaimPromotion::Request, Empty, s.claimPromotion(req))
ZENT_UNARY(GetPromotionOverview, api::GetPromotionOverview::Request,
           api::GetPromotionOverview::Response, s.getPromotionOverview(req, out))
ZENT_UNARY(GetNotify, api::GetNotify::Request, api::GetNotify::Response, s.getNotify(req, out))

#undef ZENT_UNARY
#undef ZENT_STREAM

}  // namespace devservice
