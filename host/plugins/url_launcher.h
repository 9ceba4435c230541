#pragma once

#include "engine/plugins.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace host {

// Opens web and mail links with the desktop's opener (xdg-open, found on PATH), the way the
// desktop's own programs do. Only http, https and mailto links are opened: a link from a page or
// from the service could otherwise start any program that claims a scheme, or open a local file.
// Other links are refused with a warning that names the scheme (never the link, which may carry
// a secret).
//
// The opener and what it starts inherit no output of ours: what they print is captured and
// printed here with the link and its query values masked, since a checkout link carries a
// payment secret. An opener that fails to start or exits with an error has not opened the link.
// One still running after `grace` has handed it on (a browser that stays in the foreground);
// what it prints later is still masked.
class QtUrlLauncher final : public engine::UrlLauncher {
public:
    explicit QtUrlLauncher(QString opener = QStringLiteral("xdg-open"),
                           std::chrono::milliseconds grace = std::chrono::seconds(10));

    bool canLaunch(const QUrl& url) const override;
    void launch(const QUrl& url, Done done) override;

    // The text with every form of the link and each of its longer query values replaced.
    static QString masked(const QString& text, const QUrl& url);

private:
    QString opener_;
    std::chrono::milliseconds grace_;
};

}  // namespace host
