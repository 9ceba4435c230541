#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace google::protobuf {
class Message;
}

// Short messages over the root of the user interface.
namespace toast {

inline constexpr std::chrono::milliseconds kDefaultDuration{2000};

// The overlay installed over the root widget of the user interface. It shows at most one text
// toast and one notification at a time (a new one replaces the one on screen); custom toasts are
// shown beside whatever is there. Each toast is a child of the root, kept above its siblings and
// removed when its time is up.
class ToastOverlay : public QObject {
    Q_OBJECT
public:
    // Installs the overlay over root (once; a second call answers the first overlay) and makes it
    // the current one. It lives as long as root.
    static ToastOverlay* install(QWidget* root);
    // The overlay installed last that still exists, or nullptr.
    static ToastOverlay* current();

    QWidget* root() const { return root_; }

    // A text in the overlay's own style; taps on it are ignored.
    QWidget* showText(const QString& text, std::chrono::milliseconds duration = kDefaultDuration);
    // Content built by the caller, centred; taps reach it. The overlay takes ownership.
    QWidget* showWidget(QWidget* content, std::chrono::milliseconds duration);
    // Content built by the caller, shown as a panel at the top of the window. The overlay takes
    // ownership.
    QWidget* showNotification(QWidget* content, std::chrono::milliseconds duration);

    // What is on screen now (nullptr or empty when nothing).
    QWidget* textToast() const { return text_.data(); }
    QWidget* notification() const { return notification_.data(); }
    QList<QWidget*> customToasts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ToastOverlay(QWidget* root);
    QWidget* place(QWidget* toast, std::chrono::milliseconds duration);
    void layoutToasts();
    int maxToastWidth() const;
    void raiseToasts();

    QWidget* root_;
    QPointer<QWidget> text_;
    QPointer<QWidget> notification_;
    QList<QPointer<QWidget>> custom_;
};

// Through the current overlay; each answers the toast shown, or nullptr when no overlay is
// installed yet (the root of the user interface is not built).
QWidget* showToast(const QString& text, std::chrono::milliseconds duration = kDefaultDuration);
QWidget* showToastWidget(QWidget* content, std::chrono::milliseconds duration);
QWidget* showNotification(QWidget* content, std::chrono::milliseconds duration);

}  // namespace toast

// The diagnostic toasts: a developer aid that a release build never shows. The failure toast is
// not shown on the desktop in any build.
class QivToast {
public:
    // Fixed when the program is built: true for every build type but Debug. The delivered build
    // is a release build.
    static const bool isRelease;

    // After a failed service call. Does nothing on the desktop; never fails.
    static QCoro::Task<> showDebugNetWorkError(std::exception_ptr error, QString tag = {});

    // The diagnostic text of a failed call: for a gRPC error the tag followed by its code, the
    // code's name and the message part; otherwise the tag followed by the network error text.
    static QString smartTips(const std::optional<QString>& tag, std::exception_ptr error);

    // The trimmed words between the first "message:" and the first comma after it; the empty
    // text when either is missing, and for no text.
    static QString extractValueBetween(const std::optional<QString>& text);

    // A successful answer, outside release builds: a debug line "<name>: <data>" and a long
    // toast. Nothing at all in a release build.
    static QCoro::Task<> showDebugNetWorkSucess(const google::protobuf::Message& data,
                                                QString name);
    static QCoro::Task<> showDebugNetWorkSucStr(QString data, QString name);

    // A notification for 8 s: a box 400 wide, bold 12-pixel text "接口名称:<name>\n 返回数据:
    // <data>".
    static QWidget* showLongToast(const QString& data, const QString& name);

    // How a message reads in the success toast; by default its protocol-buffers JSON form.
    static void setMessageJson(std::function<QString(const google::protobuf::Message&)> source);
};
