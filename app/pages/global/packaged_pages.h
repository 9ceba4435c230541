#pragma once

#include <QString>
#include <QUrl>

// Where the packaged HTML pages (help articles, privacy policy, terms of service) lie and how
// the web view reaches them. They are installed below data/assets beside the program and are
// always found from the program's folder, never from the working folder.
namespace packaged_pages {

// The folder of the packaged assets: <program folder>/data/assets.
QString assetsRoot();

// The address the web view loads for an asset path ("assets/faq/windows_en.html"): a file URL
// built from the file's path, so spaces, "#" and "?" in the folder stay part of the path.
QString addressFor(const QString& assetPath);

// A help topic goes into a file name only when it holds nothing but [A-Za-z0-9_]; any other
// topic counts as no topic.
QString fileTopic(const QString& topic);

// The help article of a catalogue locale, topic and brightness:
// "assets/faq/windows_" + (zhs | zht | en) + topic + (".html" | "_dark.html").
QString helpArticlePath(const QString& localeName, const QString& topic, bool dark);

enum class Policy { privacy, terms };
// "assets/privacy/windows_privacypolicy_" or "..._termofservice_", the language code and the
// ending of the brightness.
QString policyPath(Policy policy, const QString& localeName, bool dark);

// What becomes of a link the user follows inside a packaged page.
enum class LinkAction {
    showInPlace,    // a file inside the packaged folder
    openInBrowser,  // http or https with a host: the URL launcher's
    drop,           // anything else: another folder, another scheme
};
LinkAction linkAction(const QUrl& target, const QString& root = assetsRoot());

}  // namespace packaged_pages
