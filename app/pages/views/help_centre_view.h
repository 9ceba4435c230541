#pragma once

#include <QWidget>

class EmailController;
class QLabel;
class QPushButton;
class SystemController;

// The help centre (desktop page 9): a heading, one line of text and two tiles, one opening the
// support messenger link (the setting ZENT_SUPPORT_URL) in the browser, one a new mail to the
// customer-service mailbox. It has no back control: the frame's collapse button and the rail
// leave it.
class HelpCentreView : public QWidget {
    Q_OBJECT
public:
    explicit HelpCentreView(QWidget* parent = nullptr);

    QPushButton* telegramTile() const { return telegram_; }
    QPushButton* emailTile() const { return email_; }

    // Hands the support link to the URL launcher; its result is not looked at.
    static void launchTelegram();

private:
    QPushButton* buildsSupportTile(const QString& name, const QString& picture);
    void build();
    void pressed(const QString& label);

    EmailController& emailController_;
    SystemController& system_;
    QWidget* topBar_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* telegram_ = nullptr;
    QPushButton* email_ = nullptr;
};
