/*
 * Builds the asset paths of the packaged help and policy pages, turns asset paths into file
 * addresses for the web view, and sorts the links followed there. Locale, topic and brightness end
 * up in the file name; linkAction compares resolved paths to keep navigation within the packaged
 * folder.
 */
#include "app/pages/global/packaged_pages.h"

#include "app/lang/app_localizations.h"
#include "app/shared/misc.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace packaged_pages {

namespace {

QString ending(bool dark) {
    return dark ? QStringLiteral("_dark.html") : QStringLiteral(".html");
}

// The path a file really has (links followed) when it exists, else its cleaned absolute path.
QString realPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QString assetsRoot() {
    return misc::assetPath(QStringLiteral("assets"));
}

QString addressFor(const QString& assetPath) {
    return QUrl::fromLocalFile(misc::assetPath(assetPath)).toString(QUrl::FullyEncoded);
}

QString fileTopic(const QString& topic) {
    // \A and \z tie the match to the whole text; with $ a topic ending in a line break would still
    // pass.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_]*\\z"));
    return plain.match(topic).hasMatch() ? topic : QString();
}

QString helpArticlePath(const QString& localeName, const QString& topic, bool dark) {
    QString code = lang_codes::helpArticleLanguage(localeName);
    // Any code but zhs and zht becomes en: topic "login" with dark on then gives
    // assets/faq/windows_enlogin_dark.html.
    if (code != QLatin1String("zhs") && code != QLatin1String("zht")) {
        code = QStringLiteral("en");
    }
    return QStringLiteral("assets/faq/windows_") + code + fileTopic(topic) + ending(dark);
}

QString policyPath(Policy policy, const QString& localeName, bool dark) {
    const QString stem = policy == Policy::privacy
                             ? QStringLiteral("assets/privacy/windows_privacypolicy_")
                             : QStringLiteral("assets/privacy/windows_termofservice_");
    return stem + lang_codes::policyPageLanguage(localeName) + ending(dark);
}

LinkAction linkAction(const QUrl& target, const QString& root) {
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return target.host().isEmpty() ? LinkAction::drop : LinkAction::openInBrowser;
    }
    // A file address with a host names a network share, so it is dropped before any path is
    // resolved.
    if (!target.isLocalFile() || !target.host().isEmpty()) {
        return LinkAction::drop;
    }
    // The closing slash keeps a sibling such as assets_old from matching assets, and resolving
    // both sides makes links and ".." count by where they lead.
    const QString folder = realPath(root) + QLatin1Char('/');
    return realPath(target.toLocalFile()).startsWith(folder) ? LinkAction::showInPlace
                                                             : LinkAction::drop;
}

}  // namespace packaged_pages
