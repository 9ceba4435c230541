#include "app/shared/misc.h"

#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/consts.h"
#include "app/shared/picture_file.h"
#include "app/shared/plugin_access.h"
#include "engine/plugins.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace misc {

namespace {

// Waits for the launcher's answer, which it gives on a later turn of the GUI thread's loop. The
// answer is kept beside the handle, so one that came while the frame was being suspended is
// taken at once.
class LaunchAwaiter {
public:
    LaunchAwaiter(engine::UrlLauncher* launcher, QUrl url)
        : launcher_(launcher), url_(std::move(url)), state_(std::make_shared<State>()) {}
    bool await_ready() const { return false; }
    bool await_suspend(std::coroutine_handle<> handle) {
        std::shared_ptr<State> state = state_;
        launcher_->launch(url_, [state](bool opened) {
            state->opened = opened;
            if (state->waiting) {
                std::exchange(state->waiting, nullptr).resume();
            }
        });
        if (state->opened) {
            return false;  // answered already: go on without suspending
        }
        state->waiting = handle;
        return true;
    }
    bool await_resume() const { return state_->opened.value_or(false); }

private:
    struct State {
        std::optional<bool> opened;
        std::coroutine_handle<> waiting;
    };
    engine::UrlLauncher* launcher_;
    QUrl url_;
    std::shared_ptr<State> state_;
};

}  // namespace

bool launchUrl(const QString& url) {
    engine::UrlLauncher* launcher = findPlugin<engine::UrlLauncher>();
    const QUrl target(url);
    if (launcher == nullptr || !launcher->canLaunch(target)) {
        return false;
    }
    launcher->launch(target, {});
    return true;
}

QCoro::Task<bool> openUrl(const QString& url) {
    engine::UrlLauncher* launcher = findPlugin<engine::UrlLauncher>();
    const QUrl target(url);
    if (launcher == nullptr || !launcher->canLaunch(target)) {
        co_return false;
    }
    co_return co_await LaunchAwaiter(launcher, target);
}

QString assetPath(const QString& name) {
    if (QFileInfo(name).isAbsolute()) {
        return name;
    }
    QString packaged = QStringLiteral("data/") + name;
    // The app names its pictures ".webp"; they are packaged as PNG, which Qt reads itself, where
    // one WebP picture would load the image plug-in and its libraries (about 0.45 MB resident).
    static const QLatin1String kNamed(".webp");
    if (packaged.endsWith(kNamed)) {
        packaged.replace(packaged.size() - kNamed.size(), kNamed.size(), QStringLiteral(".png"));
    }
    return QDir(settings::programDir()).filePath(packaged);
}

qint64 getCurrentTime() {
    return appClock().wallMs() * 1000;
}

}  // namespace misc

QImage Base::getFlag(const QString& path) const {
    console::printLine(QStringLiteral("flag addr: ") + path);
    return picture_file::read(path);
}

const QString GlobalStaticVariable::region = QStringLiteral("CHINA");
bool GlobalStaticVariable::latestVersion = true;
