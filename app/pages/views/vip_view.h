#pragma once

#include "app/pages/views/vip_wigget.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class DevelopController;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ScrollsController;

// The subscription page (desktop page 1): privileges, the limited-offer banner with its
// countdown, the product cards, the payment tiles with the order summary of the selected one,
// the voucher bar, the total and Pay. Drawn anew whenever what it shows changes; what it does
// belongs to its page state.
class VIPView : public QWidget {
    Q_OBJECT
public:
    explicit VIPView(QWidget* parent = nullptr);
    ~VIPView() override;

    VIPWigget& state() { return *state_; }
    // How often the page was drawn anew.
    int builds() const { return builds_; }

private:
    void build();
    void buildContent(QVBoxLayout* column);
    QWidget* privileges(QWidget* parent);
    QWidget* limitedCountDown(QWidget* parent);
    QWidget* stepTitle(const QString& number, const QString& text, QWidget* parent);
    QWidget* productCard(int position, int productIndex, QWidget* parent);
    QWidget* paymentTile(int index, QWidget* parent);
    QWidget* orderSummary(QWidget* parent);
    void updateCountdown();
    void scrollToEnd();

    ScrollsController& scrolls_;
    DevelopController& develop_;
    VIPWigget* state_;
    // The controllers the page shares with its state.
    const VIPWigget::Controllers& c_;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QList<QPointer<QLabel>> countdownDigits_;
    int builds_ = 0;
};
