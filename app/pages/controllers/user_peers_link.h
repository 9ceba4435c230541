#pragma once

#include "app/pages/controllers/user_peers.h"

class GoogleAnalytics;
class HomeController;
class MsgController;
class NodeController;
class VoucherController;
class WidgetController;

// The account side's peers as the start-up wires them: each controller is attached right after
// the registry holds it (in the registry's order), and a call whose peer is not attached yet
// does nothing.
class UserPeersLink : public UserPeers {
public:
    void attach(HomeController& home) { home_ = &home; }
    void attach(WidgetController& widgets) { widgets_ = &widgets; }
    void attach(NodeController& nodes) { nodes_ = &nodes; }
    void attach(MsgController& messages) { messages_ = &messages; }
    void attach(VoucherController& vouchers) { vouchers_ = &vouchers; }
    void attach(GoogleAnalytics& analytics) { analytics_ = &analytics; }

    int pageIndex() const override;
    void goToPage(int index) override;
    void stopTunnel() override;
    void openSubscription(QWidget* context) override;
    void goHome(QWidget* context) override;
    QCoro::Task<bool> refreshNodes() override;
    void reloadNotifications() override;
    void clearVouchers() override;
    void refreshPromotions() override;
    void notePayingSource(const QString& source) override;

private:
    HomeController* home_ = nullptr;
    WidgetController* widgets_ = nullptr;
    NodeController* nodes_ = nullptr;
    MsgController* messages_ = nullptr;
    VoucherController* vouchers_ = nullptr;
    GoogleAnalytics* analytics_ = nullptr;
};
