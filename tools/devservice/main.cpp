// The stand-in local service: listens on a loopback port and writes that port to the port file
// under its data folder, the way the real service announces itself.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zent-devservice"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in local service for the Zent client"));
    parser.addHelpOption();
    QCommandLineOption dataOption(QStringLiteral("data"),
                                  QStringLiteral("The service's data folder (ZENT_SERVICE_DATA)."),
                                  QStringLiteral("dir"));
    parser.addOption(dataOption);
    parser.process(app);

    QString dataDir = parser.value(dataOption);
    if (dataDir.isEmpty()) {
        dataDir = qEnvironmentVariable("ZENT_SERVICE_DATA", QStringLiteral("/var/lib/zent/data"));
    }

    int port = 0;
    // Until the API is served, every call is answered UNIMPLEMENTED.
    class Unimplemented final : public grpc::CallbackGenericService {
        grpc::ServerGenericBidiReactor* CreateReactor(
            grpc::GenericCallbackServerContext*) override {
            class Reactor final : public grpc::ServerGenericBidiReactor {
            public:
                Reactor() { Finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "not served")); }
                void OnDone() override { delete this; }
            };
            return new Reactor;
        }
    } generic;
    grpc::ServerBuilder builder;
    builder.RegisterCallbackGenericService(&generic);
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || port == 0) {
        std::fprintf(stderr, "zent-devservice: cannot listen on a loopback port\n");
        return 1;
    }

    const QString portFile = QDir(dataDir).filePath(QStringLiteral("assets/rt/socks/f"));
    QDir().mkpath(QFileInfo(portFile).absolutePath());
    QSaveFile file(portFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(port)) < 0 ||
        !file.commit()) {
        std::fprintf(stderr, "zent-devservice: cannot write %s\n", qPrintable(portFile));
        return 1;
    }
    std::printf("zent-devservice listening on 127.0.0.1:%d (port file %s)\n", port,
                qPrintable(portFile));
    std::fflush(stdout);
    server->Wait();
    return 0;
}
