#pragma once

#include "engine/plugins.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

namespace host {

// The tray icon with its context menu. The menu is kept apart from the icon: the application
// pops it up when it hears "right-click", so the icon does not open it a second time.
class QtSystemTray final : public QObject, public engine::SystemTray {
    Q_OBJECT
public:
    // dataDir: the folder that relative icon paths ("assets/icon.ico") are found in.
    explicit QtSystemTray(QString dataDir, QObject* parent = nullptr);
    ~QtSystemTray() override;

    bool isAvailable() const override;
    bool initSystemTray(const QString& iconPath) override;
    void setTitle(const QString& title) override;
    void setToolTip(const QString& toolTip) override;
    void setContextMenu(const QList<MenuItem>& items) override;
    void popUpContextMenu() override;
    void setEventHandler(std::function<void(const QString& eventName)> handler) override;

    QSystemTrayIcon* icon() const { return icon_; }
    QMenu* menu() const { return menu_.get(); }
    QString title() const { return title_; }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QString dataDir_;
    QSystemTrayIcon* icon_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QString title_;
    std::function<void(const QString&)> handler_;
};

}  // namespace host
