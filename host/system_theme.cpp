#include "host/system_theme.h"

#include <QtGui/qguiapplication_platform.h>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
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

// The portal wraps the value in one variant or, in older versions, two.
QVariant unwrap(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

std::optional<bool> prefersDarkIn(const QDBusMessage& reply) {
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

SystemTheme::SystemTheme(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(QString()) {
    // The slot's argument type must be known by name before the bus can call it.
    qRegisterMetaType<QDBusVariant>();
    setBus(std::move(bus));
}

SystemTheme* SystemTheme::onSessionBus(QObject* parent) {
    auto* theme = new SystemTheme(QDBusConnection(QString()), parent);
    auto promise = std::make_shared<QPromise<QDBusConnection>>();
    auto* connected = new QFutureWatcher<QDBusConnection>(theme);
    connect(connected, &QFutureWatcherBase::finished, theme, [theme, connected] {
        connected->deleteLater();
        theme->setBus(connected->result());
        emit theme->changed();
    });
    connected->setFuture(promise->future());
    promise->start();
    // On a pool of its own: the program keeps Qt's global pool at one thread for Qt's painting,
    // and a bus slow to answer must not hold up a paint. Like the global pool, it waits for the
    // connection as the application ends: its own destructor would run among the process's
    // statics, after D-Bus's own had gone under the connection being made (a copy that refuses
    // to run ends within its first milliseconds).
    static QThreadPool busPool;
    static const bool waitedForAtTheEnd = [] {
        qAddPostRoutine([] { busPool.waitForDone(); });
        return true;
    }();
    Q_UNUSED(waitedForAtTheEnd);
    busPool.start([promise] {
        promise->addResult(QDBusConnection::sessionBus());
        promise->finish();
    });
    return theme;
}

void SystemTheme::setBus(QDBusConnection bus) {
    bus_ = std::move(bus);
    if (bus_.isConnected()) {
        bus_.connect(kPortal, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

void SystemTheme::readPrefersDark(std::function<void(std::optional<bool>)> done) {
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortal, kPortalPath, kSettings, QStringLiteral("Read"));
    read.setArguments({kNamespace, kKey});
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(read, kReadTimeoutMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [answer, done = std::move(done)] {
        answer->deleteLater();
        done(prefersDarkIn(answer->reply()));
    });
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
