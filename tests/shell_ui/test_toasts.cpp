/*
 * Checks what the toast functions put on screen and which texts the error helpers build. Each test
 * gets a new context and a visible root window with an overlay installed in it; the free toast
 * functions find that overlay themselves, and the tests inspect the returned widget or ask the
 * overlay what it holds. The overlay goes away with the root window, so the raw pointer to it must
 * not be used after the root is reset. Several tests depend on real time, and their durations are
 * chosen to leave room between a toast's end and the check.
 */
#include "app/shared/app_context.h"
#include "app/shared/grpc_error.h"
#include "app/shared/toasts.h"
#include "tests/support/test_env.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "vuraze/types/notify.pb.h"

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using testing_support::ConsoleCapture;
using testing_support::waitUntil;

// Lets the optional texts travel through the test data columns, where an empty optional is a case
// of its own.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A toast is removed with deleteLater; the test's own waits do not run deferred deletes.
bool gone(const QPointer<QWidget>& toast) {
    // Deferred deletions are delivered only when asked for by type in this way or by an event loop
    // at the right level. The null receiver means every object, and the QPointer turns null once
    // the toast is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return toast.isNull();
}
}  // namespace

class ToastsTest : public QObject {
    Q_OBJECT

    // The overlay answers the diagnostic notices of the context it was installed in.
    std::unique_ptr<AppContext> context;
    std::unique_ptr<QWidget> root;
    // Not owned: it disappears together with the root window.
    toast::ToastOverlay* overlay = nullptr;

    static int timerInterval(QWidget* toast) {
        auto* timer = toast->findChild<QTimer*>(QStringLiteral("toastTimer"));
        // No real interval is -1, so a toast without a timer fails the comparison instead of
        // crashing.
        return timer != nullptr ? timer->interval() : -1;
    }

private slots:
    void init() {
        // The context comes before the overlay, which attaches to the one that exists when it is
        // installed.
        context = std::make_unique<AppContext>();
        root = std::make_unique<QWidget>();
        root->resize(800, 600);
        // A child widget counts as visible only while its window is shown, so the isVisible checks
        // below depend on this.
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        overlay = toast::ToastOverlay::install(root.get());
    }
    void cleanup() {
        // The window and its overlay are destroyed while their context still exists.
        root.reset();
        context.reset();
    }

    void textToastStaysTwoSecondsAndIgnoresTaps() {
        QWidget* shown = toast::showToast(QStringLiteral("Your ID has been copied"));
        QVERIFY(shown != nullptr);
        QVERIFY(shown->isVisible());
        QCOMPARE(timerInterval(shown), 2000);
        // Mouse events pass through to whatever lies under the toast.
        QVERIFY(shown->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(qobject_cast<QLabel*>(shown)->text(), QStringLiteral("Your ID has been copied"));
        QVERIFY(root->rect().contains(shown->geometry()));
    }

    void newTextToastReplacesTheOneOnScreenAndKeepsItsOwnDuration() {
        QPointer<QWidget> first = toast::showToast(QStringLiteral("first"), 40ms);
        QPointer<QWidget> second = toast::showToast(QStringLiteral("second"), 300ms);
        // The replaced toast is hidden at once, but its deletion comes later, hence the separate
        // wait below.
        QVERIFY(!first->isVisible());
        QVERIFY(waitUntil([&] { return gone(first); }));
        QCOMPARE(overlay->textToast(), second.data());
        // The first one's time has passed; the second stays for its own.
        QTest::qWait(80);
        // The wait of 80 ms is past the first toast's 40 ms and well short of the second's 300 ms.
        // A timer left over from the first would have removed the second by now.
        QVERIFY(second && second->isVisible());
        QVERIFY(waitUntil([&] { return gone(second); }, 2000));
        QCOMPARE(overlay->textToast(), nullptr);
    }

    // Texts, notifications and custom toasts are kept apart: a new notification removes the
    // previous one but not the text, and custom toasts add up. The checks have to finish within
    // the one second that these toasts last.
    void notificationsReplaceEachOtherAndCustomToastsStack() {
        QPointer<QWidget> text = toast::showToast(QStringLiteral("text"));
        QPointer<QWidget> firstNote = toast::showNotification(new QLabel("one"), 1s);
        QPointer<QWidget> secondNote = toast::showNotification(new QLabel("two"), 1s);
        auto* content = new QPushButton(QStringLiteral("Check"));
        bool clicked = false;
        connect(content, &QPushButton::clicked, [&] { clicked = true; });
        QPointer<QWidget> custom = toast::showToastWidget(content, 1s);
        QPointer<QWidget> custom2 = toast::showToastWidget(new QLabel("also"), 1s);

        QVERIFY(waitUntil([&] { return gone(firstNote); }));
        QCOMPARE(overlay->notification(), secondNote.data());
        QVERIFY(secondNote->y() < root->height() / 2);  // at the top of the window
        QVERIFY(text && text->isVisible());
        QCOMPARE(overlay->customToasts().size(), 2);
        // Taps reach the content of a custom toast.
        QTest::mouseClick(content, Qt::LeftButton);
        QVERIFY(clicked);
    }

    void toastsStayAbovePagesAddedLater() {
        QWidget* shown = toast::showToast(QStringLiteral("above"));
        auto* page = new QWidget(root.get());
        page->setGeometry(root->rect());
        page->show();
        // Qt keeps sibling widgets in stacking order, the last child on top. A new page is
        // appended at the end, so the toast has to be raised again to be last.
        QCOMPARE(root->children().last(), shown);
    }

    void withoutAnOverlayNothingIsShown() {
        root.reset();
        QCOMPARE(toast::ToastOverlay::current(), nullptr);
        QCOMPARE(toast::showToast(QStringLiteral("lost")), nullptr);
        // The caller gives up the content even when nothing can be shown. The pointer is null
        // right after the call, without waiting for deferred deletion.
        QPointer<QLabel> content = new QLabel("lost");
        QCOMPARE(toast::showNotification(content, 1s), nullptr);
        QVERIFY(content.isNull());
    }

    void extractValueBetween_data() {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("expected");
        // The value runs from the message marker to the next comma and is trimmed at both ends.
        // Commas before the marker do not count, and without a marker or a closing comma the
        // result is empty.
        QTest::newRow("words before the comma")
            << std::optional<QString>("code: 5, message:  password_incorrect , details: x")
            << "password_incorrect";
        QTest::newRow("first comma after the marker")
            << std::optional<QString>("a, message: b c, d, e") << "b c";
        QTest::newRow("no comma after the marker")
            << std::optional<QString>("x, message: no comma") << "";
        QTest::newRow("no marker") << std::optional<QString>("plain, text") << "";
        QTest::newRow("no text") << std::optional<QString>() << "";
    }
    void extractValueBetween() {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, expected);
        QCOMPARE(QivToast::extractValueBetween(text), expected);
    }

    void smartTips_data() {
        QTest::addColumn<std::optional<QString>>("tag");
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        // The text between marker and comma is preferred. When there is none, as in the next row,
        // the whole message is used, and a missing tag leaves only the space that follows it.
        QTest::newRow("message part")
            << std::optional<QString>("login")
            << std::make_exception_ptr(GrpcError(5, "rpc failed, message: user_not_found, x"))
            << "login libqiv code=5； \n libqiv codeName=NOT_FOUND； \n libqiv "
               "message=user_not_found";
        QTest::newRow("whole message when no part")
            << std::optional<QString>()
            << std::make_exception_ptr(GrpcError(14, "Channel is not initialized"))
            << " libqiv code=14； \n libqiv codeName=UNAVAILABLE； \n libqiv "
               "message=Channel is not initialized";
        // 99 is not a gRPC status code: the name becomes UNKNOWN, but the number is printed
        // unchanged.
        QTest::newRow("unknown code")
            << std::optional<QString>("t") << std::make_exception_ptr(GrpcError(99, ""))
            << "t libqiv code=99； \n libqiv codeName=UNKNOWN； \n "
               "libqiv message=";
        // An exception of another type gets the general text, joined to the tag without a space.
        QTest::newRow("not a service error") << std::optional<QString>("get notify")
                                             << std::make_exception_ptr(std::runtime_error("boom"))
                                             << "get notifyNetwork error, please retry";
    }
    void smartTips() {
        QFETCH(std::optional<QString>, tag);
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        QCOMPARE(QivToast::smartTips(tag, error), expected);
    }

    void failureToastShowsNothingOnTheDesktop() {
        ConsoleCapture console;
        auto task = QivToast::showDebugNetWorkError(std::make_exception_ptr(GrpcError(14, "down")),
                                                    QStringLiteral("stop vpn"));
        QVERIFY(task.isReady());
        // Gives anything queued by the call a chance to appear before the checks that nothing did.
        QCoreApplication::processEvents();
        QCOMPARE(overlay->textToast(), nullptr);
        QCOMPARE(overlay->notification(), nullptr);
        QVERIFY(console.lines().isEmpty());
    }

    void successToastsFollowTheBuildType() {
        // The build passes in the expected type, so a wrongly configured isRelease fails here
        // instead of merely selecting the other branch below.
        QCOMPARE(QivToast::isRelease, bool(ZENT_TEST_EXPECT_RELEASE));
        ConsoleCapture console;
        vuraze::types::Notify message;
        message.set_title("hello");
        QivToast::showDebugNetWorkSucess(message, QStringLiteral("getVipZones Response"));
        QivToast::showDebugNetWorkSucStr(QStringLiteral("SVIP"), QStringLiteral("用户类型"));
        if (QivToast::isRelease) {
            QVERIFY(console.lines().isEmpty());
            QCOMPARE(overlay->notification(), nullptr);
        } else {
            // Two calls give two lines, in call order. The first holds the message in braces after
            // its label, the second the plain string.
            QCOMPARE(console.lines().size(), 2);
            QVERIFY(console.lines().at(0).startsWith("getVipZones Response: {"));
            QVERIFY(console.lines().at(0).contains("hello"));
            QCOMPARE(console.lines().at(1), QStringLiteral("用户类型: SVIP"));
            QVERIFY(overlay->notification() != nullptr);
        }
    }

    void longToastIsAnEightSecondNotification() {
        QWidget* shown = toast::showLongToast(QStringLiteral("{}"), QStringLiteral("getUser"));
        QCOMPARE(overlay->notification(), shown);
        QCOMPARE(timerInterval(shown), 8000);
        QCOMPARE(shown->width(), 400);
        // Here the label is a child of the notification, whereas a text toast is itself the label.
        auto* label = shown->findChild<QLabel*>();
        QCOMPARE(label->text(), QStringLiteral("接口名称:getUser\n 返回数据: {}"));
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pixelSize(), 12);
    }
};

ZENT_TEST_MAIN(ToastsTest)
#include "test_toasts.moc"
