#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace host {

// The desktop's light or dark preference, read from the settings portal
// ("org.freedesktop.appearance" "color-scheme"), and the dark title bar that follows it.
class SystemTheme : public QObject {
    Q_OBJECT
public:
    explicit SystemTheme(QDBusConnection bus, QObject* parent = nullptr);

    // The portal on the session bus. Connecting to the bus can take a while (without one,
    // D-Bus first tries to launch one), so it happens on a thread of its own; changed() follows
    // once the connection is there.
    static SystemTheme* onSessionBus(QObject* parent);

    // The longest wait for the portal's answer.
    static constexpr int kReadTimeoutMs = 1000;

    // Asks the portal without waiting for it. done runs later, on this object's thread: true
    // when the desktop prefers dark windows, false when it prefers light ones or has no
    // preference; empty when there is no bus or the portal gives no answer. It never runs once
    // this object is gone.
    void readPrefersDark(std::function<void(std::optional<bool>)> done);

    // Asks the window manager for a dark (or light) title bar on the window; nothing happens
    // on platforms without such a request.
    static void setDarkTitleBar(QWidget* window, bool dark);

signals:
    // The desktop's colour scheme changed, or can be read now that the bus is there.
    void changed();

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void setBus(QDBusConnection bus);

    QDBusConnection bus_;
};

}  // namespace host
