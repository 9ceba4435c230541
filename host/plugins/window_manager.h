#pragma once

#include "engine/plugins.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace host {

// The main window as the application drives it. While closing is intercepted, every request to
// close the window (the application's, the frame kit's, the window system's) is refused and
// told to the listeners' onWindowClose instead.
class QtWindowManager final : public QObject, public engine::WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QWidget* window, QObject* parent = nullptr);
    ~QtWindowManager() override;

    void ensureInitialized() override {}
    void waitUntilReadyToShow(const engine::WindowOptions& options,
                              std::function<void()> then) override;
    void setAsFrameless() override;
    // Shows the window, restored from minimised.
    void show() override;
    void hide() override;
    void focus() override;
    void close() override;
    void minimize() override;
    bool isVisible() const override;
    bool isFocused() const override;
    QSizeF size() const override;
    void setSize(const QSizeF& size) override;
    void center() override;
    void setMaximizable(bool on) override;
    void setMinimizable(bool on) override;
    void setResizable(bool on) override;
    void setPreventClose(bool on) override;
    bool isPreventClose() const override { return preventClose_; }
    void addListener(engine::WindowListener* listener) override;
    void removeListener(engine::WindowListener* listener) override;

    bool isResizable() const { return resizable_; }
    bool isMaximizable() const { return maximizable_; }
    bool isMinimizable() const { return minimizable_; }
    bool isFrameless() const { return frameless_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Replaces the window flags under mask; the window system hides a window whose flags
    // change, so a visible one is shown again.
    void replaceFlags(Qt::WindowFlags mask, Qt::WindowFlags value);
    // Sets the frame's hints from what was asked for so far, in whatever order the requests came.
    void applyFrameHints();
    template <class Call>
    void tell(Call call);

    QPointer<QWidget> window_;
    bool preventClose_ = false;
    bool resizable_ = true;
    bool frameless_ = false;
    bool maximizable_ = true;
    bool minimizable_ = true;
    std::vector<engine::WindowListener*> listeners_;
};

}  // namespace host
