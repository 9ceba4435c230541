// The main window with the real application library: what the window looks like once the whole
// start-up has run, not after any single request of it.
#include "host/qiv_window.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QTest>

class AppWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The application asks for a frameless window and then for its minimise and maximise
    // flags; the desktop's window manager must get no frame, or the window shows two title
    // bars (the window manager's and the application's own).
    void windowIsFramelessAfterTheWholeStartUp() {
        const engine::EngineProject project =
            engine::EngineProject::fromProgramDir(QCoreApplication::applicationDirPath(), {});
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
    }
};

ZENT_TEST_MAIN(AppWindowTest)
#include "test_app_window.moc"
