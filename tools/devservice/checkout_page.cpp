/*
 * Serves a tiny HTTP checkout from a QTcpServer that lives on a thread of its own. Each socket
 * gathers its bytes until one full request is present, answer() turns that into a page by asking
 * the state to open or pay an order, and the connection is then closed. start() must succeed
 * before base() is useful, since the port is known only after listening. The destructor stops the
 * thread before its members go away.
 */
#include "tools/devservice/checkout_page.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace devservice {

namespace {

constexpr qsizetype kMaxRequest = 16 * 1024;  // a request larger than this is refused

// Text from an order or a query must pass through here before it enters a page, because page()
// inserts its arguments as they are.
QByteArray escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toUtf8();
}

QByteArray page(const QByteArray& title, const QByteArray& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{font-family:sans-serif;margin:4em auto;max-width:28em;"
           "text-align:center}button{font-size:1.2em;padding:.5em 2em}</style></head><body><h1>" +
           title + "</h1>" + body + "</body></html>";
}

QByteArray response(int status, const QByteArray& reason, const QByteArray& html) {
    // The length counts UTF-8 bytes, since html is a QByteArray and not a QString. "Connection:
    // close" matches serve(), which handles one request per connection.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store"
           "\r\nContent-Length: " +
           QByteArray::number(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
}

}  // namespace

// Its slots and its sockets run on the thread it was moved to, so the request handling needs no
// lock of its own; the state is called from that thread as well.
class CheckoutPage::Server : public QTcpServer {
public:
    explicit Server(std::shared_ptr<DevServiceState> state) : state_(std::move(state)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = nextPendingConnection()) {
                serve(socket);
            }
        });
    }

private:
    void serve(QTcpSocket* socket) {
        // The socket is the context of the timer and of the read handler, so deleting it also
        // cancels both.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never finishes its request is dropped.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // A request can arrive in pieces, so the bytes so far are kept in a property of the
            // socket and each read starts again from the whole buffer.
            QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
            // The limit covers headers and body together and is checked before parsing, so an
            // endless header cannot grow the buffer past it by more than one read.
            if (buffer.size() > kMaxRequest) {
                socket->write(response(413, "Too Large", page("Too large", {})));
                socket->disconnectFromHost();
                return;
            }
            socket->setProperty("request", buffer);
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            // The blank line that ends the headers has not come yet; the next readyRead tries
            // again.
            if (headerEnd < 0) {
                return;
            }
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            qsizetype length = 0;
            for (const QByteArray& line : lines) {
                if (line.toLower().startsWith("content-length:")) {
                    // "content-length:" is 15 characters long. A missing header or a value that is
                    // not a number leaves 0, which means no body is awaited.
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
            const QByteArray body = buffer.mid(headerEnd + 4);
            if (body.size() < length) {
                return;
            }
            // "GET /pay HTTP/1.1" gives the method at 0 and the target at 1; value() returns an
            // empty array where a part is missing, and that ends in a 404.
            const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
            socket->write(answer(request.value(0), request.value(1), body.left(length)));
            // Qt sends the bytes still waiting to be written before it closes the connection.
            socket->disconnectFromHost();
        });
    }

    QByteArray answer(const QByteArray& method, const QByteArray& target, const QByteArray& body) {
        const QUrl url(QString::fromLatin1(target));
        if (method == "GET" && url.path() == QLatin1String("/vipcheckout.html")) {
            const std::string secret =
                QUrlQuery(url)
                    .queryItemValue(QStringLiteral("clientsecret"), QUrl::FullyDecoded)
                    .toStdString();
            // Loading the page has an effect: the state marks this checkout as opened, which a
            // later payment depends on.
            const std::optional<types::Order> order = state_->openCheckout(secret);
            if (!order) {
                return response(404, "Not Found", page("No such order", {}));
            }
            // A paid or otherwise closed order still gets a 200 page, but without the button.
            if (order->state() != types::PAYING) {
                return response(200, "OK",
                                page("Zent checkout", "<p>This order is no longer open.</p>"));
            }
            // Two decimals are always shown, so an amount of 28 in RMB reads "28.00 RMB".
            const QByteArray amount =
                escaped(QString::number(order->price().amount(), 'f', 2).toStdString() + ' ' +
                        order->price().currency());
            return response(
                200, "OK",
                page("Zent checkout",
                     "<p>Order " + QByteArray::number(qint64(order->id())) + ": " + amount +
                         "</p><p>The stand-in service's demo checkout: no money moves.</p>"
                         "<form method=\"post\" action=\"/pay\"><input type=\"hidden\" "
                         "name=\"clientsecret\" value=\"" +
                         escaped(secret) + "\"><button type=\"submit\">Pay " + amount +
                         "</button></form>"));
        }
        if (method == "POST" && url.path() == QLatin1String("/pay")) {
            // Forms encode a space as '+', which QUrlQuery leaves alone. The replacement comes
            // before decoding, so a real plus, sent as %2B, survives.
            const QUrlQuery form(QString::fromUtf8(body).replace(u'+', u' '));
            const std::string secret =
                form.queryItemValue(QStringLiteral("clientsecret"), QUrl::FullyDecoded)
                    .toStdString();
            // The state has the last word, so an order that it refuses to pay gives a 409.
            if (!state_->payCheckout(secret)) {
                return response(409, "Conflict",
                                page("Not paid", "<p>This order cannot be paid here.</p>"));
            }
            return response(200, "OK",
                            page("Paid", "<p>Thank you. Go back to Zent to see your plan.</p>"));
        }
        return response(404, "Not Found", page("Not found", {}));
    }

    std::shared_ptr<DevServiceState> state_;
};

CheckoutPage::CheckoutPage(std::shared_ptr<DevServiceState> state) : state_(std::move(state)) {}

CheckoutPage::~CheckoutPage() {
    if (server_ != nullptr) {
        server_->deleteLater();  // on its own thread, at the latest when the thread finishes
    }
    // quit() ends the event loop and wait() blocks until the thread is done; destroying a running
    // QThread would abort the program. Both do nothing if start() was never called.
    thread_.quit();
    thread_.wait();
}

bool CheckoutPage::start(quint16 port, QString* error) {
    server_ = new Server(state_);
    // The server has no parent, which moveToThread() requires, and it is moved before the thread
    // runs.
    server_->moveToThread(&thread_);
    thread_.start();
    bool listening = false;
    // listen() has to run on the server's thread. Blocking makes the captured references valid and
    // lets port_ be written without a lock, but calling start() from that same thread would
    // deadlock.
    QMetaObject::invokeMethod(
        server_,
        [&] {
            listening = server_->listen(QHostAddress::LocalHost, port);
            if (listening) {
                port_ = server_->serverPort();
            } else if (error != nullptr) {
                *error = QStringLiteral("checkout page: ") + server_->errorString();
            }
        },
        Qt::BlockingQueuedConnection);
    // The state learns the address only now because port 0 is replaced by the port the system
    // chose.
    if (listening) {
        state_->setCheckoutBase(base().toStdString());
    }
    return listening;
}

QString CheckoutPage::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

}  // namespace devservice
