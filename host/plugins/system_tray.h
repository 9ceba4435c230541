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
    // On X11 the platform reports every change of the tray's manager selection (a tray program
    // that starts or ends): the handler hears of it without any polling. Where the platform has
    // no such report, a tray missing when the handler is set is looked for again a few times,
    // ever more rarely (kRetryDelaysMs), and then no more.
    void setAvailabilityHandler(std::function<void(bool available)> handler) override;

    static constexpr int kRetryDelaysMs[] = {5000, 10000, 20000, 40000, 80000};
    // Whether tray changes come as events here (else the retries stand in).
    bool hearsTrayChanges() const { return hearsChanges_; }

    QSystemTrayIcon* icon() const { return icon_; }
    QMenu* menu() const { return menu_.get(); }
    QString title() const { return title_; }

private slots:
    void trayWindowChanged();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    // Tells the handler when the tray's presence differs from what it heard last.
    void checkAvailability();
    void retryLater();

    QString dataDir_;
    QSystemTrayIcon* icon_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QString title_;
    std::function<void(const QString&)> handler_;
    std::function<void(bool)> availabilityHandler_;
    bool watching_ = false;
    bool hearsChanges_ = false;
    bool lastAvailable_ = false;
    int retries_ = 0;
};

}  // namespace host
