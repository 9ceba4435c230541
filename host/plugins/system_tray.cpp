#include "host/plugins/system_tray.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>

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
