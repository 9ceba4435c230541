#pragma once

#include "app/pages/views/vip_wigget.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <optional>

class ActivatableTile;
class LazyColumn;
class PartRefresh;
class DevelopController;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ScrollsController;

namespace connection_widgets {
class SelectionMark;
}

// The subscription page (desktop page 1): privileges, the limited-offer banner with its
// countdown, the product cards, the payment tiles with the order summary of the selected one,
// the voucher bar, the total and Pay. Each part follows only the observables it shows and is
// redrawn at most once per event-loop turn after they change: a new selection recolours the
// cards and tiles in place, a voucher or a user changes the summary's lines and nothing else,
// the countdown's clock its digits. The cards are made anew only for a new list, promotion or
// card currency, the tiles only for new gathers; the theme and the page's shape (loading, no
// connection, the offer) draw it all anew. What the page sets off besides drawing is its state's
// VIPPageReactions'.
class VIPView : public QWidget {
    Q_OBJECT
public:
    explicit VIPView(QWidget* parent = nullptr);
    ~VIPView() override;

    VIPWigget& state() { return *state_; }
    // How often each part was redrawn: `all` counts the drawings of the whole page.
    struct Redraws {
        int all = 0;
        int banner = 0;
        int cards = 0;
        int cardSelection = 0;
        int tiles = 0;
        int tileSelection = 0;
        int summary = 0;
    };
    const Redraws& redraws() const { return redraws_; }

private:
    // The parts of the page, each redrawn on its own.
    enum Part : unsigned {
        kShape = 1,  // loading, no connection or the offer: a new shape draws it all
        kBanner = 2,
        kCards = 4,
        kCardSelection = 8,
        kTiles = 16,
        kTileSelection = 32,
        kSummary = 64,
        kAllParts = 127,
    };
    enum class Shape { loading, noConnection, offer };
    // The parts redrawn when one of the sources changes.
    void redrawDirty(unsigned parts);
    void redrawParts(unsigned parts);
    Shape shape() const;

    void build();
    void buildContent(QVBoxLayout* column);
    QWidget* privileges(QWidget* parent);
    QWidget* limitedCountDown(QWidget* parent);
    QWidget* stepTitle(const QString& number, const QString& text, QWidget* parent);
    // The card of a product, counted from 1 in the order shown, and its sections.
    ActivatableTile* productCard(int position, const vuraze::types::Product& product,
                                 QWidget* parent);
    QVBoxLayout* cardPlan(const vuraze::types::Product& product,
                          const std::optional<money::Decimal>& discount, QWidget* card);
    QVBoxLayout* cardPrices(const vuraze::types::Product& product,
                            const std::optional<money::Decimal>& discount, QWidget* card);
    QWidget* cornerBadge(int position, const vuraze::types::Product& product, QWidget* card);
    // The selected product's card has the highlighted border.
    void colourCard(ActivatableTile* card) const;
    QWidget* paymentTile(int index, QWidget* parent);
    QWidget* orderSummary(QWidget* parent);
    void updateBanner();
    void updateCards();
    void updateCardSelection();
    void updateTiles();
    void updateTileSelection();
    void updateSummary();
    void updateCountdown();
    void scrollToEnd();

    ScrollsController& scrolls_;
    DevelopController& develop_;
    VIPWigget* state_;
    // The controllers the page shares with its state.
    const VIPWigget::Controllers& c_;

    Redraws redraws_;
    PartRefresh* redraw_ = nullptr;
    std::optional<Shape> shown_;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QList<QPointer<QLabel>> countdownDigits_;
    // The parts of the offer; none while the page shows another shape.
    QPointer<QWidget> bannerSlot_;
    QPointer<QWidget> cardsBox_;
    QPointer<LazyColumn> cards_;
    QPointer<QWidget> tilesBox_;
    struct PaymentTile {
        QWidget* box = nullptr;
        ActivatableTile* header = nullptr;
        connection_widgets::SelectionMark* mark = nullptr;
        std::optional<vuraze::types::PayMethod> first;
    };
    QList<PaymentTile> tiles_;
    // Whether the tile's first method is the one chosen now.
    bool tileChosen(int index) const;
    // The order summary in the selected, expanded tile, and its lines that change.
    QPointer<QWidget> summary_;
    int summaryTile_ = -1;
    QLabel* summaryPlan_ = nullptr;
    QLabel* summaryPrice_ = nullptr;
    QWidget* discountSlot_ = nullptr;
    QWidget* voucherSlot_ = nullptr;
    QLabel* voucherText_ = nullptr;
    QLabel* total_ = nullptr;
};
