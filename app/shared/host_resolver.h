#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

// Name lookups (DNS) for the network tests before a tunnel start. The system resolver in
// production; tests install their own, as no test may depend on a real network.
class HostResolver {
public:
    // A lookup that failed at the socket level: the name cannot be resolved, or there is no
    // network.
    class SocketError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    virtual ~HostResolver() = default;

    // The addresses of name as text ("192.0.2.1", "2001:db8::1"), possibly none; throws
    // SocketError when the lookup fails.
    virtual QCoro::Task<QStringList> lookup(const QString& name) = 0;

    // The resolver in use.
    static HostResolver& current();

    // Replaces the resolver in use and answers the previous one; none restores the system's.
    static std::unique_ptr<HostResolver> install(std::unique_ptr<HostResolver> resolver);
};

// Looks names up with the system's resolver (getaddrinfo, on a thread of Qt's pool: the lookup
// blocks), answered on the GUI thread.
class SystemHostResolver final : public HostResolver {
public:
    QCoro::Task<QStringList> lookup(const QString& name) override;
};
