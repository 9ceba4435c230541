#pragma once

#include "app/pages/model/voucher.h"
#include "app/pages/views/widgets/list_page.h"

#include <QList>
#include <QWidget>

class CoalescedRefresh;
class HomeController;
class ProductController;
class QVBoxLayout;
class SystemController;
class VoucherController;

// The voucher page (desktop page 20): the new, usable and used vouchers in view mode, or the
// usable ones to choose from with Confirm in select mode (opened from the subscription page).
class VoucherView : public ListPage {
    Q_OBJECT
public:
    explicit VoucherView(QWidget* parent = nullptr);

    // The vouchers of a group, in list order: new (UNCLAIMED), usable (TOUSE), used (USED,
    // EXPIRED).
    enum class Group { fresh, usable, used };
    static QList<VoucherPtr> group(const QList<VoucherPtr>& list, Group which);

private:
    void build();
    void buildViewList(QVBoxLayout* column);
    void buildSelectList(QVBoxLayout* column);
    // An animated ring while a refresh runs.
    void buildLoading(QVBoxLayout* column);
    // One row of the list: a voucher's card, under its group's header for the first card of a
    // group; a header alone for a group without cards.
    struct Entry {
        QString header;
        VoucherPtr voucher;
    };
    // The entries as rows made when they come near the view: the service may send thousands.
    void buildEntries(const QList<Entry>& entries, QVBoxLayout* column);
    QWidget* buildVoucherGroupHeader(const QString& text, QWidget* parent);
    QWidget* buildCard(const VoucherPtr& voucher, QWidget* parent);
    QWidget* buildConfirmButton(bool anyUsable);
    void back();

    VoucherController& vouchers_;
    HomeController& home_;
    ProductController& products_;
    SystemController& system_;
    CoalescedRefresh* refresh_ = nullptr;
};
