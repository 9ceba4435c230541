#include "host/plugins/url_launcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace host {

namespace {

// What one opener may have printed: enough to tell why it failed, never a flood.
constexpr int kMaxLines = 20;
constexpr qsizetype kMaxLineLength = 500;
// Query values shorter than this are words like "en" or "USD"; longer ones may be secrets.
constexpr qsizetype kShortestHiddenValue = 6;

// Calls `done` on a later turn of the event loop, so that no caller is answered before launch()
// has returned.
void answerLater(const engine::UrlLauncher::Done& done, bool opened) {
    if (done) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, opened] { done(opened); }, Qt::QueuedConnection);
    }
}

// One run of the opener: answers once, prints what it says line by line, masked.
struct Run {
    QUrl url;
    engine::UrlLauncher::Done done;
    bool answered = false;
    QByteArray pending;
    int printed = 0;

    void answer(bool opened) {
        if (!answered) {
            answered = true;
            if (done) {
                done(opened);
            }
        }
    }
    void print(const QByteArray& line) {
        if (line.trimmed().isEmpty() || printed > kMaxLines) {
            return;
        }
        if (++printed > kMaxLines) {
            qWarning("url_launcher: the link's opener said more; the rest is left out");
            return;
        }
        const QString text = QtUrlLauncher::masked(QString::fromUtf8(line), url);
        qWarning("url_launcher: the link's opener said: %s", qPrintable(text.left(kMaxLineLength)));
    }
    void take(const QByteArray& output) {
        pending += output;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            print(pending.left(end));
            pending.remove(0, end + 1);
        }
        // A line without end is printed in parts rather than kept without bound.
        if (pending.size() > kMaxLineLength * 4) {
            print(pending);
            pending.clear();
        }
    }
};

}  // namespace

QtUrlLauncher::QtUrlLauncher(QString opener, std::chrono::milliseconds grace)
    : opener_(std::move(opener)), grace_(grace) {}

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

QString QtUrlLauncher::masked(const QString& text, const QUrl& url) {
    QStringList hidden = {url.toString(), url.toString(QUrl::FullyEncoded),
                          url.toString(QUrl::FullyDecoded), QString::fromUtf8(url.toEncoded())};
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyEncoded)) {
        hidden << value << QUrl::fromPercentEncoding(value.toUtf8());
    }
    // The longest first, so that a value inside a whole link does not leave the rest behind.
    std::sort(hidden.begin(), hidden.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString out = text;
    for (const QString& form : hidden) {
        if (form.size() >= kShortestHiddenValue) {
            out.replace(form, QStringLiteral("<link>"));
        }
    }
    return out;
}

void QtUrlLauncher::launch(const QUrl& url, Done done) {
    if (!canLaunch(url)) {
        qWarning("url_launcher: refused to open a link of scheme \"%s\"", qPrintable(url.scheme()));
        answerLater(done, false);
        return;
    }
    const QString program = QStandardPaths::findExecutable(opener_);
    if (program.isEmpty()) {
        qWarning("url_launcher: no %s to open links with", qPrintable(opener_));
        answerLater(done, false);
        return;
    }
    auto run = std::make_shared<Run>();
    run->url = url;
    run->done = std::move(done);
    // Not a child of the launcher: an opener that keeps a browser in the foreground is not
    // ended with the launcher; it frees itself when it exits.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [run, process] { run->take(process->readAllStandardOutput()); });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [run, process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             qWarning("url_launcher: the link's opener did not start");
                             run->answer(false);
                             process->deleteLater();
                         }
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [run, process](int code, QProcess::ExitStatus status) {
                         run->take(process->readAllStandardOutput());
                         run->print(run->pending);
                         const bool opened = status == QProcess::NormalExit && code == 0;
                         if (!opened && !run->answered) {
                             qWarning("url_launcher: the link's opener failed (exit %d)", code);
                         }
                         run->answer(opened);
                         process->deleteLater();
                     });
    QTimer::singleShot(grace_, process, [run] { run->answer(true); });
    process->start(program, {QString::fromUtf8(url.toEncoded())});
}

}  // namespace host
