#pragma once

#include "host/service_control.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantList>

namespace host {

// The local service as a systemd unit, reached over the system bus. The unit runs when it is
// active; a unit systemd cannot find is a service that does not exist; creating the service
// writes the unit file for the program, reloads systemd and enables the unit.
class SystemdServiceControl final : public ServiceControl {
public:
    static constexpr char kUnitName[] = "zent-service.service";
    static constexpr char kDescription[] = "zent service";

    explicit SystemdServiceControl(QString programPath,
                                   QDBusConnection bus = QDBusConnection::systemBus(),
                                   QString unitDir = QStringLiteral("/etc/systemd/system"));

    int openManager(ManagerAccess access) override;
    int openService() override;
    Status queryStatus() override;
    bool start() override;
    int create(const QString& programPath) override;

    // The unit file that runs the program; empty when the path is not absolute or holds a
    // character a unit file line cannot carry.
    static QString unitFileText(const QString& programPath);

    // A D-Bus error as a system error code.
    static int errorCode(const QDBusMessage& reply);

private:
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args = {});
    QDBusMessage callManager(const QString& method, const QVariantList& args = {});
    // A property of the unit at unitPath_; an error reply or the value.
    QDBusMessage unitProperty(const QString& name);

    QString programPath_;
    QDBusConnection bus_;
    QString unitDir_;
    QString unitPath_;  // the unit's object path, once found
};

}  // namespace host
