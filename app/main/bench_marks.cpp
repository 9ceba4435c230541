/*
 * Times start-up moments by filtering the application's events until a callback accepts a paint.
 * watchPaints installs the filter, and the callback normally calls mark, which prints and may end
 * the process.
 */
#include "app/main/bench_marks.h"

#include "app/main/bench_mark_line.h"
#include "app/shared/consts.h"

#include <QCoreApplication>
#include <QEvent>

#include <unistd.h>

namespace bench_marks {
namespace {

class PaintWatch final : public QObject {
public:
    // Owned by the application object, so a watch that never fires goes with it.
    explicit PaintWatch(bool (*paint)(QObject*))
        : QObject(QCoreApplication::instance()), paint_(paint) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_ && paint_(watched)) {
            done_ = true;
            QCoreApplication::instance()->removeEventFilter(this);
            // Deferred, since the object is still inside its own event filter.
            deleteLater();
        }
        return false;
    }

private:
    bool (*paint_)(QObject*);
    bool done_ = false;
};

}  // namespace

bool asked() {
    return !settings::benchMarks().isEmpty();
}

void mark(const char* name) {
    printMark(name);
    if (settings::benchMarks() == QLatin1String(name)) {
        // Skips destructors and exit handlers; printMark has already flushed its line.
        _exit(0);  // the moment is taken: nothing after it is measured
    }
}

void watchPaints(bool (*paint)(QObject* watched)) {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    QCoreApplication::instance()->installEventFilter(new PaintWatch(paint));
}

void installIfAsked() {
    if (!asked()) {
        return;
    }
    // Accepts whichever object paints first, so the mark is printed once.
    watchPaints([](QObject*) {
        mark("first-frame");
        return true;
    });
}

}  // namespace bench_marks
