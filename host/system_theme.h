#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

class QWidget;

namespace host {

// The desktop's light or dark preference, read from the settings portal
// ("org.freedesktop.appearance" "color-scheme"), and the dark title bar that follows it.
class SystemTheme : public QObject {
    Q_OBJECT
public:
    explicit SystemTheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                         QObject* parent = nullptr);

    // True when the desktop prefers dark windows, false when it prefers light ones or has no
    // preference; empty when the portal gives no answer.
    std::optional<bool> prefersDark() const;

    // Asks the window manager for a dark (or light) title bar on the window; nothing happens
    // on platforms without such a request.
    static void setDarkTitleBar(QWidget* window, bool dark);

signals:
    // The desktop's colour scheme changed.
    void changed();

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    QDBusConnection bus_;
};

}  // namespace host
