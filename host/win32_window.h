#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

namespace host {

class SystemTheme;

// The top-level window: created hidden at a position and size given in logical pixels and
// scaled by the DPI of the screen it opens on, with one child view that fills it and takes the
// keyboard focus whenever the window is activated (or gives it back to the control that had it
// when the window was left). When the window is closed it is destroyed:
// onDestroy runs and, when asked for, the event loop ends with exit code 0.
class Win32Window : public QWidget {
    Q_OBJECT
public:
    // theme: where the desktop's colour scheme comes from; null for the session bus's portal.
    explicit Win32Window(SystemTheme* theme = nullptr);
    ~Win32Window() override;

    bool create(const QString& title, const QPoint& origin, const QSize& size);
    void destroyWindow();
    QRect clientRect() const { return rect(); }
    void attachChildView(QWidget* child);
    QWidget* childView() const { return childView_; }
    void setQuitWhenClosed(bool quit) { quitOnClose_ = quit; }
    // Shows the window in its normal state; answers whether it was visible before.
    bool showWindow();
    // Follows the desktop's colour scheme with a dark or light title bar once the desktop has
    // answered (the start does not wait for it); leaves the title bar as it is when the desktop
    // gives no answer.
    void applySystemTheme();
    // The title bar's last applied mode; empty until the desktop answered once.
    std::optional<bool> darkTitleBar() const { return darkTitleBar_; }
    bool isCreated() const { return created_; }

    // Origin and size in physical pixels for a screen of the given DPI: each logical value
    // times DPI / 96, truncated to whole pixels.
    static QRect scaledGeometry(const QPoint& origin, const QSize& size, double dpi);

protected:
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void handleDestroyed();

    bool quitOnClose_ = false;
    bool created_ = false;
    QPointer<QWidget> childView_;
    SystemTheme* theme_ = nullptr;
    std::optional<bool> darkTitleBar_;
};

}  // namespace host
