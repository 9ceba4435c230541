#include "app/shared/misc.h"

#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/consts.h"
#include "app/shared/plugin_access.h"
#include "engine/plugins.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace misc {

bool launchUrl(const QString& url) {
    engine::UrlLauncher* launcher = findPlugin<engine::UrlLauncher>();
    if (launcher == nullptr) {
        return false;
    }
    const QUrl target(url);
    return launcher->canLaunch(target) && launcher->launch(target);
}

QString assetPath(const QString& name) {
    if (QFileInfo(name).isAbsolute()) {
        return name;
    }
    return QDir(settings::programDir()).filePath(QStringLiteral("data/") + name);
}

qint64 getCurrentTime() {
    return appClock().wallMs() * 1000;
}

}  // namespace misc

QImage Base::getFlag(const QString& path) const {
    console::printLine(QStringLiteral("flag addr: ") + path);
    return QImage(path);
}

const QString GlobalStaticVariable::region = QStringLiteral("CHINA");
bool GlobalStaticVariable::latestVersion = true;
