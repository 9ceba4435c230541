#include "host/system_theme.h"

#include <QtGui/qguiapplication_platform.h>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace host {
namespace {
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kReadTimeoutMs = 1000;

// The portal wraps the value in one variant or, in older versions, two.
QVariant unwrap(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t result = XCB_ATOM_NONE;
    if (reply != nullptr) {
        result = reply->atom;
    }
    std::free(reply);
    return result;
}
}  // namespace

SystemTheme::SystemTheme(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // The slot's argument type must be known by name before the bus can call it.
    qRegisterMetaType<QDBusVariant>();
    if (bus_.isConnected()) {
        bus_.connect(kPortal, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

std::optional<bool> SystemTheme::prefersDark() const {
    if (!bus_.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortal, kPortalPath, kSettings, QStringLiteral("Read"));
    read.setArguments({kNamespace, kKey});
    const QDBusMessage reply = bus_.call(read, QDBus::Block, kReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const uint scheme = unwrap(reply.arguments().constFirst()).toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return scheme == 1;  // 1 prefers dark, 2 prefers light, 0 has no preference
}

void SystemTheme::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant&) {
    if (ns == kNamespace && key == kKey) {
        emit changed();
    }
}

void SystemTheme::setDarkTitleBar(QWidget* window, bool dark) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || window == nullptr) {
        return;
    }
    // X11 window managers take the title bar's variant from this property of the window.
    xcb_connection_t* connection = x11->connection();
    if (connection == nullptr) {
        return;  // the offscreen platform answers as X11 without a display
    }
    const xcb_atom_t variant = atom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return;
    }
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), variant, utf8, 8,
                        static_cast<uint32_t>(value.size()), value.constData());
    xcb_flush(connection);
}

}  // namespace host
