#include "host/plugins/url_launcher.h"

#include <QDesktopServices>

namespace host {

QtUrlLauncher::QtUrlLauncher(Opener opener)
    : opener_(opener ? std::move(opener) : Opener(&QDesktopServices::openUrl)) {}

bool QtUrlLauncher::canLaunch(const QUrl& url) const {
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return !url.host().isEmpty();
    }
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

bool QtUrlLauncher::launch(const QUrl& url) {
    if (!canLaunch(url)) {
        qWarning("url_launcher: refused to open a link of scheme \"%s\"", qPrintable(url.scheme()));
        return false;
    }
    return opener_(url);
}

}  // namespace host
