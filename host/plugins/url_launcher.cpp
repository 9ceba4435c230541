#include "host/plugins/url_launcher.h"

#include <QDesktopServices>

#include <cstdio>

namespace host {

namespace {

// While a link is being opened, the messages printed meanwhile show "<link>" in its place: Qt
// prints the whole address when no browser takes it, and a checkout link carries a payment
// secret in its query.
QtMessageHandler previousHandler = nullptr;
QStringList hiddenForms;

void hideLink(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QString text = message;
    for (const QString& form : hiddenForms) {
        text.replace(form, QStringLiteral("<link>"));
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

}  // namespace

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
    hiddenForms = {url.toString(), url.toString(QUrl::FullyEncoded),
                   QString::fromUtf8(url.toEncoded())};
    hiddenForms.removeDuplicates();
    previousHandler = qInstallMessageHandler(&hideLink);
    const bool opened = opener_(url);
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    hiddenForms.clear();
    return opened;
}

}  // namespace host
