// The second yardstick of the start-up benchmark (bench/startup.sh): the bare window of
// bare_window.h, which before showing itself does what every client of the local service must
// to have the home page's data: reads the port file, opens both PKCS#12 bundles, makes one TLS
// channel to 127.0.0.1:<port> trusting only the service's root, and makes the client's first
// calls (the application information and the init check, unary; the first tunnel status, user
// and node configuration, each the first message of its stream). Its first-frame mark is the
// floor that the service's transport sets under zent's home page; it fails (no mark, exit 1)
// when a call fails.

#include "app/shared/certificates.h"
#include "app/shared/consts.h"
#include "app/shared/outside_file.h"
#include "app/shared/port_text.h"
#include "bench/bare_window.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "vuraze/services/app-local/api.grpc.pb.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

namespace api = vuraze::services::app_local;
using google::protobuf::Empty;

// The port of the port file, read as the client reads it; 0 when it holds none.
int readPort() {
    const misc::OutsideFile file =
        misc::readOutsideFile(settings::portFilePath(), kMaxPortFileBytes);
    if (file.status != misc::OutsideFile::Status::read) {
        return 0;
    }
    return parsePortText(file.bytes).value_or(0);
}

std::shared_ptr<grpc::Channel> serviceChannel(int port) {
    const cert::PemBundle root = cert::pkcs12ToPem(cert::getRootCACert());
    const cert::PemBundle client = cert::pkcs12ToPem(cert::getUICert());
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = root.certificates.toStdString();
    tls.pem_cert_chain = client.certificates.toStdString();
    tls.pem_private_key = client.privateKey.toStdString();
    grpc::ChannelArguments args;
    args.SetSslTargetNameOverride("localhost");
    args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, "localhost");
    return grpc::CreateCustomChannel("ipv4:127.0.0.1:" + std::to_string(port),
                                     grpc::SslCredentials(tls), args);
}

void deadline(grpc::ClientContext& context) {
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
}

bool check(const grpc::Status& status, const char* call) {
    if (!status.ok()) {
        std::fprintf(stderr, "bench_bare_grpc_window: %s failed: %s\n", call,
                     status.error_message().c_str());
    }
    return status.ok();
}

template <class Response>
bool unary(api::Api::Stub& stub,
           grpc::Status (api::Api::Stub::*method)(grpc::ClientContext*, const Empty&, Response*),
           const char* name) {
    grpc::ClientContext context;
    deadline(context);
    Response response;
    return check((stub.*method)(&context, Empty(), &response), name);
}

// The first message of a watch, then the watch is left.
template <class Message>
bool firstOfStream(api::Api::Stub& stub,
                   std::unique_ptr<grpc::ClientReader<Message>> (api::Api::Stub::*method)(
                       grpc::ClientContext*, const Empty&),
                   const char* name) {
    grpc::ClientContext context;
    deadline(context);
    const std::unique_ptr<grpc::ClientReader<Message>> reader = (stub.*method)(&context, Empty());
    Message message;
    if (!reader->Read(&message)) {
        const grpc::Status status = reader->Finish();
        return check(status.ok() ? grpc::Status(grpc::StatusCode::UNKNOWN,
                                                "the stream ended before its first message")
                                 : status,
                     name);
    }
    context.TryCancel();
    reader->Finish();
    return true;
}

bool homePageData() {
    const int port = readPort();
    if (port == 0) {
        std::fprintf(stderr, "bench_bare_grpc_window: no port in %s\n",
                     qPrintable(settings::portFilePath()));
        return false;
    }
    std::shared_ptr<grpc::Channel> channel;
    try {
        channel = serviceChannel(port);
    } catch (const cert::CertificateError& e) {
        std::fprintf(stderr, "bench_bare_grpc_window: %s\n", e.what());
        return false;
    }
    const std::unique_ptr<api::Api::Stub> stub = api::Api::NewStub(channel);
    return unary(*stub, &api::Api::Stub::GetAppInfo, "GetAppInfo") &&
           unary(*stub, &api::Api::Stub::CheckAppInit, "CheckAppInit") &&
           firstOfStream(*stub, &api::Api::Stub::WatchTunnelStatus, "WatchTunnelStatus") &&
           firstOfStream(*stub, &api::Api::Stub::WatchUser, "WatchUser") &&
           firstOfStream(*stub, &api::Api::Stub::WatchNodeConf, "WatchNodeConf");
}

}  // namespace

int main(int argc, char** argv) {
    const int stay = bare_window::staySeconds(argc, argv);
    QApplication app(argc, argv);
    if (!homePageData()) {
        return 1;
    }
    bare_window::Window window(QStringLiteral("bare+transport"), stay);
    window.show();
    return QApplication::exec();
}
