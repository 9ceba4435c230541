#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

// The first screen: an empty page that waits for the start-up sequence, then opens the desktop
// frame (the service finished its set-up) or the init page, and releases the first frame.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;

    explicit SplashPage(QWidget* parent = nullptr);

    QString trackingStatus() const { return trackingStatus_; }

private:
    QCoro::Task<> initPlugin();
    QCoro::Task<> startWatch();
    void navigatorToNext();

    QString trackingStatus_;
};
