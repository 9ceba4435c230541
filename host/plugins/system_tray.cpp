#include "host/plugins/system_tray.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <iterator>

namespace host {

QtSystemTray::QtSystemTray(QString dataDir, QObject* parent)
    : QObject(parent), dataDir_(std::move(dataDir)), menu_(std::make_unique<QMenu>()) {}

QtSystemTray::~QtSystemTray() = default;

bool QtSystemTray::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtSystemTray::initSystemTray(const QString& iconPath) {
    const QString path = QDir(dataDir_).filePath(iconPath);  // an absolute path stays as it is
    const QIcon image(path);
    if (!QFileInfo(path).isFile() || image.availableSizes().isEmpty()) {
        return false;
    }
    if (icon_ == nullptr) {
        icon_ = new QSystemTrayIcon(this);
        connect(icon_, &QSystemTrayIcon::activated, this, &QtSystemTray::onActivated);
    }
    icon_->setIcon(image);
    if (!isAvailable()) {
        return false;
    }
    icon_->show();
    return true;
}

void QtSystemTray::setTitle(const QString& title) {
    title_ = title;  // the desktop's tray shows no title beside the icon
}

void QtSystemTray::setToolTip(const QString& toolTip) {
    if (icon_ != nullptr) {
        icon_->setToolTip(toolTip);
    }
}

void QtSystemTray::setContextMenu(const QList<MenuItem>& items) {
    menu_->clear();
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(item.label);
        if (item.onClicked) {
            connect(action, &QAction::triggered, this,
                    [onClicked = item.onClicked] { onClicked(); });
        }
    }
}

void QtSystemTray::popUpContextMenu() {
    if (!menu_->isEmpty()) {
        menu_->popup(QCursor::pos());
    }
}

void QtSystemTray::setEventHandler(std::function<void(const QString&)> handler) {
    handler_ = std::move(handler);
}

void QtSystemTray::setAvailabilityHandler(std::function<void(bool)> handler) {
    availabilityHandler_ = std::move(handler);
    if (!availabilityHandler_ || watching_) {
        return;
    }
    watching_ = true;
    // On X11 asking once also starts the platform's watch of the tray selection.
    lastAvailable_ = isAvailable();
    // The X11 platform announces each new owner of _NET_SYSTEM_TRAY_Sn, and the end of the
    // current one, through a signal of its native interface (the one Qt's own tray icon follows
    // to dock again). The interface's class is private to Qt; it is a QObject, and the signal is
    // reached by name.
    auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (native != nullptr &&
        native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0) {
        hearsChanges_ = connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this,
                                SLOT(trayWindowChanged()));
    }
    if (!hearsChanges_ && !lastAvailable_) {
        retryLater();
    }
}

void QtSystemTray::trayWindowChanged() {
    // After the platform's own handling of the change, in which Qt's icon docks again.
    QTimer::singleShot(0, this, &QtSystemTray::checkAvailability);
}

void QtSystemTray::checkAvailability() {
    const bool now = isAvailable();
    if (now == lastAvailable_) {
        return;
    }
    lastAvailable_ = now;
    if (availabilityHandler_) {
        availabilityHandler_(now);
    }
}

void QtSystemTray::retryLater() {
    if (retries_ >= static_cast<int>(std::size(kRetryDelaysMs))) {
        return;
    }
    QTimer::singleShot(kRetryDelaysMs[retries_++], this, [this] {
        checkAvailability();
        if (!lastAvailable_) {
            retryLater();
        }
    });
}

void QtSystemTray::onActivated(QSystemTrayIcon::ActivationReason reason) {
    QString name;
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            name = QStringLiteral("click");
            break;
        case QSystemTrayIcon::Context:
            name = QStringLiteral("right-click");
            break;
        case QSystemTrayIcon::DoubleClick:
            name = QStringLiteral("double-click");
            break;
        default:
            return;
    }
    if (handler_) {
        handler_(name);
    }
}

}  // namespace host
