#pragma once

#include "app/pages/model/voucher.h"
#include "app/shared/logger.h"
#include "app/theme/fixed_colours.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class ProductController;
class QVBoxLayout;
class VoucherController;

namespace voucher_card {
// Design sizes of the card's texts.
inline constexpr double titlefontSize = 13;
inline constexpr double datefontSize = 11;
inline constexpr double commentSize = 10;
// The colour of a status on the desktop, and the lighter one of phones.
const QMap<VoucherStatus, QColor>& winCardColorMap();
const QMap<VoucherStatus, QColor>& cardColorMap();
}  // namespace voucher_card

// One voucher on the voucher page: a bar in the status colour with the title and how long the
// voucher stays valid, a body outlined in that colour with the amount, the description and the
// action of its status. Tapping the body selects the voucher or clears the selection.
class VoucherCard : public QWidget {
    Q_OBJECT
public:
    VoucherCard(VoucherPtr voucher, std::function<void()> onAction, VoucherController& vouchers,
                ProductController& products, bool dark, QWidget* parent = nullptr);

    QColor statusColor = fixed_colours::kVoucherGold;
    QColor amountColor = fixed_colours::kVoucherOrange;
    const std::function<void()> onAction;
    Logger logger{QStringLiteral("VoucherController")};
    const VoucherPtr voucher;
    QString title;
    QString validity;

private:
    void build();
    QWidget* buildCardTitle();
    QWidget* buildCardBody();
    void buildCardActionContent();
    bool applies() const;

    VoucherController& vouchers_;
    ProductController& products_;
    bool dark_;
    QWidget* body_ = nullptr;  // a tile: a tap or Enter toggles the selection
    QWidget* action_ = nullptr;
    QVBoxLayout* actionBox_ = nullptr;
};
