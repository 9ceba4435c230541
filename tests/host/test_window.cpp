// The main window with a stand-in application library: geometry by DPI, the engine view,
// showing at the first frame, the eight plug-ins, closing, and the title bar's colour scheme.
#include "engine/plugins.h"
#include "host/qiv_window.h"
#include "host/repair_prompt.h"
#include "host/system_theme.h"
#include "host/x11_images.h"
#include "tests/host/fake_dbus_peers.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace host_testing;

namespace {
using HostGetter = engine::EngineHost* (*)();

// Counts the paints that cover the whole of a widget.
class WholePaints : public QObject {
public:
    explicit WholePaints(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->rect() == widget_->rect()) {
            ++count;
        }
        return false;
    }

private:
    QWidget* widget_;
};
using Configure = void (*)(bool, bool);

// A program folder whose data/app.so is the given library.
struct ProgramFolder {
    QTemporaryDir dir;
    explicit ProgramFolder(const QString& library) {
        QDir(dir.path()).mkpath(QStringLiteral("data/assets"));
        if (!library.isEmpty()) {
            QFile::copy(library, dir.filePath(QStringLiteral("data/app.so")));
        }
    }
    engine::EngineProject project() const {
        return engine::EngineProject::fromProgramDir(dir.path(), {QStringLiteral("--word")});
    }
};
}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        app_ = std::make_unique<ProgramFolder>(QStringLiteral(TEST_APP_LIBRARY));
        library_.setFileName(app_->project().aotLibraryPath);
        QVERIFY2(library_.load(), qPrintable(library_.errorString()));
        lastHost_ = reinterpret_cast<HostGetter>(library_.resolve("test_app_host"));
        configure_ = reinterpret_cast<Configure>(library_.resolve("test_app_configure"));
        QVERIFY(lastHost_ != nullptr && configure_ != nullptr);
    }

    void init() { configure_(true, true); }

    // While the application is made, Qt's X11 plug-in is told to send images over the
    // connection; once it is made the environment is as it was, so the programs the client
    // starts inherit nothing of it, and a user's own setting is never touched.
    void x11ImagesLeaveTheEnvironmentAsItWas_data() {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::newRow("not set") << std::optional<QByteArray>();
        QTest::newRow("set by the user") << std::optional<QByteArray>("1");
        QTest::newRow("set empty by the user") << std::optional<QByteArray>("");
    }
    void x11ImagesLeaveTheEnvironmentAsItWas() {
        QFETCH(std::optional<QByteArray>, before);
        const char* name = host::X11ImagesOverConnection::kVariable;
        const auto now = [name]() -> std::optional<QByteArray> {
            return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        };
        if (before) {
            qputenv(name, *before);
        } else {
            qunsetenv(name);
        }
        {
            host::X11ImagesOverConnection images;
            QVERIFY(qEnvironmentVariableIsSet(name));
            if (before) {
                QCOMPARE(now(), before);
            }
            images.release();
            QCOMPARE(now(), before);
        }
        QCOMPARE(now(), before);
        {
            host::X11ImagesOverConnection images;  // released as it ends
        }
        QCOMPARE(now(), before);
        qunsetenv(name);
    }

    void scaledGeometry_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("96") << 96.0 << QRect(10, 10, 1280, 720);
        QTest::newRow("120") << 120.0 << QRect(12, 12, 1600, 900);
        QTest::newRow("144") << 144.0 << QRect(15, 15, 1920, 1080);
        QTest::newRow("truncated, not rounded") << 110.0 << QRect(11, 11, 1466, 825);
    }

    void scaledGeometry() {
        QFETCH(double, dpi);
        QTEST(host::Win32Window::scaledGeometry(QPoint(10, 10), QSize(1280, 720), dpi), "expected");
    }

    // The window opens hidden, holds the application's view as its only child over its whole
    // client area, and shows once, when the application releases its first frame.
    void showsAtTheFirstFrame() {
        configure_(true, false);
        host::QivWindow window(app_->project());
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(1280, 720)));
        QCOMPARE(window.windowTitle(), QStringLiteral("Zent"));
        QCOMPARE(window.geometry(), QRect(10, 10, 1280, 720));  // the offscreen screen: 96 DPI
        QVERIFY(!window.isVisible());

        engine::EngineHost* host = lastHost_();
        QVERIFY(host != nullptr);
        QCOMPARE(host->view, window.childView());
        QCOMPARE(host->view->parentWidget(), &window);
        QCOMPARE(host->view->geometry(), window.rect());
        QCOMPARE(host->project.entryArguments, QStringList{"--word"});
        QCOMPARE(
            host->plugins->names(),
            QStringList({"window_frame_kit", "analytics_core", "permission_handler", "screen_info",
                         "system_tray", "url_launcher", "web_view", "window_manager"}));
        for (QObject* child : window.children()) {
            if (child->isWidgetType()) {
                QCOMPARE(child, host->view);
            }
        }

        host->firstFrameRendered();
        QVERIFY(window.isVisible());
        window.resize(900, 500);
        QCOMPARE(host->view->geometry(), QRect(0, 0, 900, 500));
        // The callback shows the window once: a window the application hid stays hidden.
        window.hide();
        host->firstFrameRendered();
        QVERIFY(!window.isVisible());
    }

    void activationFocusesTheView() {
        host::QivWindow window(app_->project());
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(640, 480)));
        QVERIFY(window.isVisible());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(testing_support::waitUntil([&] { return window.childView()->hasFocus(); }));
    }

    // Activated again, the window gives the keyboard back where it was: to a control inside the
    // view or laid over it (as a card is), else to the view. Nothing is repainted for it: the
    // view draws no sign of the focus, and a repaint of it is one of the whole window.
    void reactivationKeepsTheFocusAndThePicture_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("nothing had the focus") << "none";
        QTest::newRow("a control inside the view had it") << "inside";
        QTest::newRow("a control over the view had it") << "over";
    }
    void reactivationKeepsTheFocusAndThePicture() {
        QFETCH(QString, control);
        host::QivWindow window(app_->project());
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(640, 480)));
        QWidget* view = window.childView();
        QLineEdit* field = nullptr;
        if (control != QLatin1String("none")) {
            field = new QLineEdit(control == QLatin1String("inside") ? view : &window);
            field->show();
        }
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(testing_support::waitUntil([&] { return view->hasFocus(); }));
        QWidget* focused = view;
        if (field != nullptr) {
            field->setFocus(Qt::TabFocusReason);
            focused = field;
        }
        QTest::qWait(50);  // the paints of the first activation are done
        WholePaints paints(view);

        QWidget other;
        other.setGeometry(700, 10, 100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(testing_support::waitUntil([&] { return focused->hasFocus(); }));
        QTest::qWait(50);
        QCOMPARE(paints.count, 0);
    }

    void creationFails_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("entryResult");
        QTest::newRow("no library") << QString() << true;
        QTest::newRow("library without the entry") << QStringLiteral(TEST_NO_ENTRY_LIBRARY) << true;
        QTest::newRow("application does not start") << QStringLiteral(TEST_APP_LIBRARY) << false;
    }

    void creationFails() {
        QFETCH(QString, library);
        QFETCH(bool, entryResult);
        const ProgramFolder folder(library);
        // The stand-in app of a fresh folder is a library of its own: configure it there.
        QLibrary own(folder.project().aotLibraryPath);
        if (!entryResult) {
            auto configure = reinterpret_cast<Configure>(own.resolve("test_app_configure"));
            QVERIFY(configure != nullptr);
            configure(false, true);
        }
        if (entryResult) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*app\\.so.*"));
        }
        host::QivWindow window(folder.project());
        QVERIFY(!window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(1280, 720)));
        QVERIFY(!window.isVisible());
    }

    // Closing destroys the window: the application's view goes, and the window is no more.
    void closingDestroysTheWindow() {
        host::QivWindow window(app_->project());
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(640, 480)));
        QPointer<QWidget> view = window.childView();
        QVERIFY(window.close());
        QVERIFY(testing_support::waitUntil([&] { return view.isNull(); }));
        QVERIFY(!window.isCreated());
        QVERIFY(!window.isVisible());
    }

    // While the application intercepts closing, a close request reaches its listener instead.
    void closeIntercepted() {
        host::QivWindow window(app_->project());
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(640, 480)));
        struct Listener : engine::WindowListener {
            int closes = 0;
            void onWindowClose() override { ++closes; }
        } listener;
        auto* manager = lastHost_()->plugins->get<engine::WindowManager>();
        manager->addListener(&listener);
        manager->setPreventClose(true);
        lastHost_()->plugins->get<engine::WindowFrameKit>()->close();
        QVERIFY(!window.close());
        QCOMPARE(listener.closes, 2);
        QTest::qWait(20);
        QVERIFY(window.isCreated());
        QVERIFY(window.isVisible());
        manager->setPreventClose(false);
        manager->close();
        QVERIFY(testing_support::waitUntil([&] { return !window.isCreated(); }));
        QCOMPARE(listener.closes, 2);
    }

    // The title bar follows the desktop's colour scheme, read again when it changes; without
    // an answer it keeps what it had.
    void titleBarFollowsTheColourScheme() {
        PrivateBus bus;
        if (!bus.isUp()) {
            QSKIP("dbus-daemon is not installed");
        }
        auto peers = std::make_unique<DBusPeers>(bus, false, true);
        peers->portal.colorScheme = 1;
        host::SystemTheme theme(bus.connection());
        host::QivWindow window(app_->project(), &theme);
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(640, 480)));
        QVERIFY(testing_support::waitUntil([&] { return window.darkTitleBar() == true; }));
        peers->announceColorScheme(2);
        QVERIFY(testing_support::waitUntil([&] { return window.darkTitleBar() == false; }));
        {
            QMutexLocker lock(&peers->portal.mutex);
            peers->portal.answers = false;
        }
        window.applySystemTheme();
        readPrefersDarkNow(theme);  // answered after the window's own question
        QCOMPARE(window.darkTitleBar(), std::optional<bool>(false));
    }

    // A slow portal does not hold the window: it is created and shown before the answer, which
    // applies when it comes.
    void lateColourSchemeStillApplies() {
        PrivateBus bus;
        if (!bus.isUp()) {
            QSKIP("dbus-daemon is not installed");
        }
        auto peers = std::make_unique<DBusPeers>(bus, false, true);
        peers->portal.colorScheme = 1;
        peers->portal.delayMs = 300;
        host::SystemTheme theme(bus.connection());
        host::QivWindow window(app_->project(), &theme);
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(640, 480)));
        window.showWindow();
        QCOMPARE(window.darkTitleBar(), std::nullopt);
        QVERIFY(testing_support::waitUntil([&] { return window.darkTitleBar() == true; }));
        QVERIFY(window.isVisible());
    }

    void noColourSchemeLeavesTheTitleBar() {
        host::SystemTheme theme(QDBusConnection(QStringLiteral("none")));
        host::QivWindow window(app_->project(), &theme);
        QVERIFY(window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(640, 480)));
        QCOMPARE(window.darkTitleBar(), std::nullopt);
    }

    // The repair question: Yes and No with the question icon; a box closed without a choice
    // answers No.
    void repairQuestion_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << "yes" << int(host::RepairPrompt::Answer::yes);
        QTest::newRow("No") << "no" << int(host::RepairPrompt::Answer::no);
        QTest::newRow("Esc") << "escape" << int(host::RepairPrompt::Answer::no);
        QTest::newRow("window closed") << "close" << int(host::RepairPrompt::Answer::no);
    }

    void repairQuestion() {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QStringList seen;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seen << box->windowTitle() << box->text()
                 << QString::number(static_cast<int>(box->icon()))
                 << QString::number(static_cast<int>(box->standardButtons()))
                 << QString::number(box->parentWidget() == nullptr);
            if (action == QLatin1String("yes")) {
                box->button(QMessageBox::Yes)->click();
            } else if (action == QLatin1String("no")) {
                box->button(QMessageBox::No)->click();
            } else if (action == QLatin1String("escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->close();
            }
        });
        host::MessageBoxRepairPrompt prompt;
        const host::RepairQuestion question = host::RepairQuestion::forLanguage(0x0004);
        QCOMPARE(static_cast<int>(prompt.ask(question)), answer);
        QCOMPARE(seen,
                 QStringList({QStringLiteral("确认"), QStringLiteral("文件被损坏，是否修复文件?"),
                              QString::number(static_cast<int>(QMessageBox::Question)),
                              QString::number(static_cast<int>(QMessageBox::Yes | QMessageBox::No)),
                              QStringLiteral("1")}));
    }

private:
    std::unique_ptr<ProgramFolder> app_;
    QLibrary library_;
    HostGetter lastHost_ = nullptr;
    Configure configure_ = nullptr;
};

ZENT_TEST_MAIN(WindowTest)
#include "test_window.moc"
