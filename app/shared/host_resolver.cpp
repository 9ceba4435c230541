#include "app/shared/host_resolver.h"

#include <QCoreApplication>
#include <QHostInfo>

#include <coroutine>

namespace {

std::unique_ptr<HostResolver>& installed() {
    static std::unique_ptr<HostResolver> resolver = std::make_unique<SystemHostResolver>();
    return resolver;
}

// Waits for QHostInfo's answer, which it delivers on the calling thread's event loop.
class LookupAwaiter {
public:
    explicit LookupAwaiter(QString name) : name_(std::move(name)) {}
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QHostInfo::lookupHost(name_, QCoreApplication::instance(),
                              [this, handle](const QHostInfo& info) {
                                  info_ = info;
                                  handle.resume();
                              });
    }
    QHostInfo await_resume() { return info_; }

private:
    QString name_;
    QHostInfo info_;
};

}  // namespace

HostResolver& HostResolver::current() {
    return *installed();
}

std::unique_ptr<HostResolver> HostResolver::install(std::unique_ptr<HostResolver> resolver) {
    if (!resolver) {
        resolver = std::make_unique<SystemHostResolver>();
    }
    std::swap(resolver, installed());
    return resolver;
}

QCoro::Task<QList<QHostAddress>> SystemHostResolver::lookup(const QString& name) {
    const QHostInfo info = co_await LookupAwaiter(name);
    if (info.error() != QHostInfo::NoError) {
        throw SocketError(QStringLiteral("Failed host lookup: '%1' (%2)")
                              .arg(name, info.errorString())
                              .toStdString());
    }
    co_return info.addresses();
}
