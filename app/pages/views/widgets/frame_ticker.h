#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class QWindow;

namespace connection_widgets {

// The repeating tick of a widget's animation. It ticks only while the animation is wanted
// (start() until stop()) and the widget can be seen: shown, its window mapped and exposed and
// not minimised. Out of sight it sleeps, and `seenAgain` tells the animation to catch up when the
// widget comes back. (A window wholly covered by others is not told apart: X11 reports no
// visibility for a translucent window, which the server redirects, and the main window is one.)
//
// Ticks fall on the multiples of the interval on one monotonic clock of the process, so every
// animation whose interval is a multiple of another's ticks in the same turn of the event loop
// as it: their repaints reach the screen together, with one wake-up of the GUI thread.
class FrameTicker : public QObject {
    Q_OBJECT
public:
    FrameTicker(QWidget* widget, int intervalMs);

    void start();
    void stop();
    // Started and not stopped since.
    bool wanted() const { return wanted_; }
    // Wanted and the widget seen: the timer runs.
    bool ticking() const { return timer_.isActive(); }
    int interval() const { return interval_; }

    // Whether the widget can be seen now (see above).
    static bool seen(const QWidget* widget);
    // The clock the ticks are laid on (ms): an animation that reads its place on it shows the
    // same frames at every tick of every period.
    static qint64 now();

signals:
    void tick();
    // The widget came into sight again (shown, restored, mapped).
    void seenAgain();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void arm();
    void reconsider();

    QWidget* widget_;
    int interval_;
    bool wanted_ = false;
    bool wasSeen_ = false;
    QTimer timer_;
    QPointer<QWidget> top_;
    QPointer<QWindow> window_;
};

}  // namespace connection_widgets
