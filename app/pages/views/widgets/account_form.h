#pragma once

#include "app/pages/views/widgets/input_ring.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AccountInput;
class LinkButton;
class PlainLabel;
class QVBoxLayout;
class HomeController;
class SystemController;
class UpgradeController;
namespace connection_widgets {
class Picture;
}

// What the sign-in, sign-up and reset screens share: a centred column with the logo and title,
// the agreement line, the version line, the theme's colours, and the Tab ring that moves the
// focus among the form's text inputs only (Tab forward, Shift+Tab, which arrives as Backtab,
// backward); the other controls are skipped by it.
class AccountForm : public QWidget {
    Q_OBJECT
public:
    AccountForm(HomeController& home, SystemController& system, UpgradeController& upgrade,
                QWidget* parent);

protected:
    // The inputs of the ring in order, and where Tab and Shift+Tab go when none has the focus.
    void setTabRing(QList<AccountInput*> ring, AccountInput* forwardEntry,
                    AccountInput* backwardEntry);
    bool focusNextPrevChild(bool next) override;

    QVBoxLayout* column() const { return column_; }
    // The logo's asset; "assets/icon.webp" unless a screen names another.
    void setLogo(const QString& asset);
    PlainLabel* addLine(const QString& objectName, Qt::Alignment alignment = Qt::AlignCenter);
    // The agreement line; its links open the terms and privacy pages through `openPage`.
    void addAgreementLine();
    void addVersionLine();
    // Colours and texts of the shared parts; the screens add their own in their refresh.
    void refreshShared();
    // Sets the page index through the home controller.
    void openPage(int index);

    HomeController& home_;
    SystemController& system_;
    UpgradeController& upgrade_;
    PlainLabel* title_ = nullptr;

private:
    QVBoxLayout* column_;
    connection_widgets::Picture* logo_;
    PlainLabel* agreeStart_ = nullptr;
    LinkButton* terms_ = nullptr;
    PlainLabel* and_ = nullptr;
    LinkButton* privacy_ = nullptr;
    PlainLabel* punctuation_ = nullptr;
    PlainLabel* version_ = nullptr;
    InputRing ring_;
};
