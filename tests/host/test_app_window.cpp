// The main window with the real application library: what the window looks like once the whole
// start-up has run, not after any single request of it.
#include "host/qiv_window.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

namespace {

// The files of the given name that the process has mapped.
QSet<QString> mapped(const QString& fileName) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QSet<QString> paths;
    if (!maps.open(QIODevice::ReadOnly)) {
        return paths;
    }
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        const QString path = slash < 0 ? QString() : QString::fromLocal8Bit(line.mid(slash));
        if (!path.isEmpty() && QFileInfo(path).fileName() == fileName) {
            paths.insert(path);
        }
    }
    return paths;
}

}  // namespace

class AppWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The application asks for a frameless window and then for its minimise and maximise
    // flags; the desktop's window manager must get no frame, or the window shows two title
    // bars (the window manager's and the application's own).
    void windowIsFramelessAfterTheWholeStartUp() {
        engine::EngineProject project =
            engine::EngineProject::fromProgramDir(QCoreApplication::applicationDirPath(), {});
        project.aotLibraryPath = QStringLiteral(ZENT_LINKED_APP_LIBRARY);
        host::QivWindow window(project);
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(1280, 720)));
        // The application shows the window itself once the options are in.
        QVERIFY(testing_support::waitUntil([&] { return window.isVisible(); }));
        QTest::qWait(50);  // the rest of the start-up's queued requests

        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(window.isVisible());
        // Not resizable, so not maximisable either; its own button minimises it.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QCOMPARE(window.size(), QSize(768, 576));  // 0.6 and 0.45 of the view's width

        // The library the window started is the one this program links, with its body: one
        // copy of each, so one context.
        QVERIFY(testing_support::waitUntil(
            [] { return !mapped(QStringLiteral("app_body.so")).isEmpty(); }));
        QCOMPARE(mapped(QStringLiteral("app.so")).size(), 1);
        QCOMPARE(mapped(QStringLiteral("app_body.so")).size(), 1);
    }
};

ZENT_TEST_MAIN(AppWindowTest)
#include "test_app_window.moc"
