#include "app/shared/host_resolver.h"

#include "app/shared/blocking_work.h"
#include "app/shared/gui_relay.h"

#include <QUrl>

#include <coroutine>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

std::unique_ptr<HostResolver>& installed() {
    static std::unique_ptr<HostResolver> resolver = std::make_unique<SystemHostResolver>();
    return resolver;
}

struct Lookup {
    QStringList addresses;
    QString error;  // empty when the lookup succeeded
};

// Blocks: runs on a blocking-work thread and touches nothing of the application.
Lookup resolve(const QString& name) {
    Lookup out;
    // International names go to the resolver in their ASCII form, as a browser would send them;
    // ASCII names (address literals among them) as they are.
    bool plain = true;
    for (const QChar c : name) {
        plain = plain && c.unicode() < 0x80;
    }
    const QByteArray ascii = plain ? name.toLatin1() : QUrl::toAce(name);
    if (ascii.isEmpty() && !name.isEmpty()) {
        out.error = QStringLiteral("not a host name");
        return out;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    const int code = getaddrinfo(ascii.constData(), nullptr, &hints, &found);
    if (code != 0) {
        out.error = QString::fromLocal8Bit(gai_strerror(code));
        return out;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = nullptr;
        if (a->ai_family == AF_INET) {
            raw = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        } else if (a->ai_family == AF_INET6) {
            raw = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
        }
        if (raw != nullptr && inet_ntop(a->ai_family, raw, text, sizeof text) != nullptr) {
            out.addresses << QString::fromLatin1(text);
        }
    }
    freeaddrinfo(found);
    return out;
}

// Waits for the blocking-work thread's answer, which comes back to the GUI thread through the
// relay. The answer is written into this awaiter, which lives in the suspended frame until it
// resumes.
class LookupAwaiter {
public:
    explicit LookupAwaiter(QString name) : name_(std::move(name)) {}
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        gui_relay::ensure();
        blocking_work::start([this, handle] {
            result_ = resolve(name_);
            gui_relay::post([handle] { handle.resume(); });
        });
    }
    Lookup await_resume() { return std::move(result_); }

private:
    QString name_;
    Lookup result_;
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

QCoro::Task<QStringList> SystemHostResolver::lookup(const QString& name) {
    Lookup found = co_await LookupAwaiter(name);
    if (!found.error.isEmpty()) {
        throw SocketError(
            QStringLiteral("Failed host lookup: '%1' (%2)").arg(name, found.error).toStdString());
    }
    co_return std::move(found.addresses);
}
