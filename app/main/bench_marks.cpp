#include "app/main/bench_marks.h"

#include "app/main/bench_mark_line.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/home.h"
#include "app/shared/app_context.h"
#include "app/shared/consts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <unistd.h>

namespace bench_marks {
namespace {

bool homeHoldsData() {
    const ControllerRegistry& r = registry();
    const auto* home = r.tryFind<HomeController>();
    const auto* users = r.tryFind<UserController>();
    const auto* nodes = r.tryFind<NodeController>();
    return home != nullptr && users != nullptr && nodes != nullptr && home->statusCount() > 0 &&
           users->hasUser.get() && nodes->nodeModel.nodeConf.get().zones_size() > 0;
}

bool insideHome(QObject* object) {
    for (QObject* o = object; o != nullptr; o = o->parent()) {
        if (qobject_cast<HomeView*>(o) != nullptr) {
            return true;
        }
    }
    return false;
}

class MarkFilter final : public QObject {
public:
    explicit MarkFilter(QString endAt) : QObject(QCoreApplication::instance()), endAt_(endAt) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (!firstFrame_) {
                firstFrame_ = true;
                mark("first-frame");
            }
            if (!homeData_ && insideHome(watched) && homeHoldsData()) {
                homeData_ = true;
                mark("home-data");
            }
        }
        return false;
    }

private:
    void mark(const char* name) {
        printMark(name);
        if (endAt_ == QLatin1String(name)) {
            _exit(0);  // the moment is taken: nothing after it is measured
        }
    }

    QString endAt_;
    bool firstFrame_ = false;
    bool homeData_ = false;
};

}  // namespace

void installIfAsked() {
    const QString asked = settings::benchMarks();
    if (asked.isEmpty() || QCoreApplication::instance() == nullptr) {
        return;
    }
    QCoreApplication::instance()->installEventFilter(new MarkFilter(asked));
}

}  // namespace bench_marks
