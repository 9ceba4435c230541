#pragma once

#include "app/shared/notice.h"
#include "app/shared/qiv_toast.h"
#include "app/shared/service_slot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

// Short messages over the root of the user interface.
namespace toast {

inline constexpr std::chrono::milliseconds kDefaultDuration = notice::kDefaultDuration;

// The overlay installed over the root widget of the user interface. It shows at most one text
// toast and one notification at a time (a new one replaces the one on screen); custom toasts are
// shown beside whatever is there. Each toast is a child of the root, kept above its siblings and
// removed when its time is up. The overlay installed last is the notice sink: the texts and
// diagnostics of models and controllers (notice::showToast) show on it.
class ToastOverlay : public QObject, public notice::Sink {
    Q_OBJECT
public:
    // Installs the overlay over root (once; a second call answers the first overlay) and makes it
    // the current one and the notice sink of the current app context. It lives as long as root.
    static ToastOverlay* install(QWidget* root);
    // The overlay installed last that still exists, or nullptr.
    static ToastOverlay* current();
    ~ToastOverlay() override;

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

    // notice::Sink
    void showNotice(const QString& text, std::chrono::milliseconds duration) override;
    void showDiagnostic(const QString& data, const QString& name) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ToastOverlay(QWidget* root);
    QWidget* place(QWidget* toast, std::chrono::milliseconds duration);
    void layoutToasts();
    int maxToastWidth() const;
    void raiseToasts();

    QWidget* root_;
    ServiceSlot<notice::Sink>::Installed sink_;
    QPointer<QWidget> text_;
    QPointer<QWidget> notification_;
    QList<QPointer<QWidget>> custom_;
};

// Through the current overlay; each answers the toast shown, or nullptr when no overlay is
// installed yet (the root of the user interface is not built).
QWidget* showToast(const QString& text, std::chrono::milliseconds duration = kDefaultDuration);
QWidget* showToastWidget(QWidget* content, std::chrono::milliseconds duration);
QWidget* showNotification(QWidget* content, std::chrono::milliseconds duration);

// The diagnostic notification of a service answer for 8 s: a box 400 wide, bold 12-pixel text
// "接口名称:<name>\n 返回数据: <data>" (QivToast shows it outside release builds).
QWidget* showLongToast(const QString& data, const QString& name);

}  // namespace toast
