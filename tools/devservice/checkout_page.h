#pragma once

#include "tools/devservice/state.h"

#include <QString>
#include <QThread>

#include <memory>

namespace devservice {

// The stand-in's checkout page for demos: plain HTTP on 127.0.0.1, served on a thread of its
// own. GET /vipcheckout.html?…&clientsecret=S (the client's card checkout, and the pay URL of
// the other vendors) marks the checkout of the order with that secret opened and shows the
// order's amount with a Pay button; the button (POST /pay) pays that order. An order whose
// checkout was never opened is never paid here. Used with Options::payOnCheckout.
class CheckoutPage {
public:
    explicit CheckoutPage(std::shared_ptr<DevServiceState> state);
    ~CheckoutPage();
    CheckoutPage(const CheckoutPage&) = delete;
    CheckoutPage& operator=(const CheckoutPage&) = delete;

    // Listens on 127.0.0.1 (any free port for 0); false with the reason in error.
    bool start(quint16 port, QString* error);
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>": the client's checkout host, and the other vendors' pay pages.
    QString base() const;

private:
    class Server;
    std::shared_ptr<DevServiceState> state_;
    QThread thread_;
    Server* server_ = nullptr;
    quint16 port_ = 0;
};

}  // namespace devservice
