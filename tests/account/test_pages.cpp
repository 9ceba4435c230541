// The account page, the account settings page and the devices page, per kind of user, against
// the stand-in service over TLS, with the widgets on the offscreen platform driven by clicks and
// keys: sign-out and account deletion with their calls, toasts and pages, the device rows with
// their logos and badges, and the unbind of the device whose badge was tapped.
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/model/app_model.h"
#include "app/pages/views/account_settings_view.h"
#include "app/pages/views/app_settings.h"
#include "app/pages/views/login_view.h"
#include "app/pages/views/navigation_rail.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/pre_account_view.h"
#include "app/pages/views/tablet_devices_view.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/account_tile.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/tile_divider.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/theme/theme_default.h"
#include "tests/support/app_scene.h"
#include "tests/support/cards.h"
#include "tests/support/long_list.h"
#include "tests/support/test_env.h"
#include "tools/devservice/demo_data.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using testing_support::AppScene;
using testing_support::cardText;
using testing_support::pressCardButton;
using testing_support::runTask;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;
using connection_widgets::Picture;

// The tests sign a made-up user in at an in-process service, place one page in the scene's window,
// act on it by click or key, and read back widgets, controller values and the calls the service
// received. init() builds a new scene per row and cleanup() takes it down, so pages, users and
// call counts start afresh. Changes made at the service reach the page later through the event
// loop, which is why such results are awaited with the QTRY macros, while direct effects of a
// click are compared at once. The declaration here lets a user message serve as a test column.
Q_DECLARE_METATYPE(vuraze::types::User)

namespace {

// State and level together make the kinds of user the tests need: INITED with COMBO_A is a guest,
// INITED with a higher level is a paid device account, and ENABLE is a registered user. The
// default vip is the enum's zero value. An address can be given without being verified, and the
// pages treat that case differently.
types::User makeUser(types::State state, types::ProductLevel level, types::VipType vip = {},
                     const char* email = "", bool verified = false) {
    types::User u;
    u.set_state(state);
    u.set_product_level(level);
    u.set_vip_type(vip);
    u.set_email(email);
    u.set_emailverified(verified);
    return u;
}

// Selects which platform detail device() fills in. The device page picks its logo from that
// detail, and a bare device, with none, gets the Apple logo.
enum class Kind { windows, android, bare };

types::AppInfo_Dev device(const char* id, const char* name, Kind kind) {
    types::AppInfo_Dev d;
    d.set_id(id);
    d.set_name(name);
    // The version has to be filled in: a Windows detail that is present but empty is not taken for
    // a Windows device, as devicesWithLogosAndBadges checks.
    if (kind == Kind::windows) {
        d.mutable_windows()->set_version("10");
    } else if (kind == Kind::android) {
        d.mutable_android()->set_model("P7");
    }
    return d;
}

types::AppInfo_Dev windowsDevice(const char* id, const char* name) {
    return device(id, name, Kind::windows);
}
types::AppInfo_Dev androidDevice(const char* id, const char* name) {
    return device(id, name, Kind::android);
}
types::AppInfo_Dev bareDevice(const char* id, const char* name) {
    return device(id, name, Kind::bare);
}

// Gathers the text of the labels with one object name, which the tests then index by row. It
// searches the tree anew on each call, so inside QTRY_COMPARE it also sees labels that were
// rebuilt since the last try.
QStringList texts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>(name)) {
        out << label->text();
    }
    return out;
}

}  // namespace

class TestPages : public QObject {
    Q_OBJECT

    std::unique_ptr<AppScene> scene;
    // These pointers belong to the current scene. init() sets them again for each row, and after
    // cleanup() they must not be used.
    UserController* users = nullptr;
    HomeController* home = nullptr;
    testing_support::PageWindow* window = nullptr;  // the scene's main window
    QString thisDevice;

    // Places a page in the shown window and checks that what the page holds neither resizes
    // the window nor asks for more width than it has. Check QTest::currentTestFailed() after it.
    template <class Page>
    Page* placeWithinTheWindow() {
        // The size is taken before the page exists, as the page's own minimum size could already
        // widen the window when it is placed.
        const QSize windowSize = window->size();
        auto* page = window->place<Page>();
        // The checks sit in a lambda because QVERIFY and QCOMPARE leave with a plain return, which
        // a function returning Page* cannot hold. A failure therefore ends the lambda alone, and
        // the page is still returned to the caller.
        [&] {
            QVERIFY(window->showOnScreen());
            QCOMPARE(window->size(), windowSize);
            QVERIFY2(page->minimumSizeHint().width() <= windowSize.width(),
                     qPrintable(QString::number(page->minimumSizeHint().width())));
        }();
        return page;
    }

private slots:
    // The scene comes first, since the controllers, the application data and the window are taken
    // from it. Tests start signed out and sign in the user they need, so the data given to
    // signIn() is there before a page is built.
    void init() {
        scene = std::make_unique<AppScene>(AppScene::Options::signedOut());
        // The service publishes the running version: no update card comes up over the pages.
        scene->state().setAppVersion(devservice::demo::appVersion(false));
        users = &controller<UserController>();
        home = &controller<HomeController>();
        // AppModel is shared by the whole process, so it is filled again with the new scene's
        // data; otherwise this device's id would be the one of the previous scene.
        AppModel::instance().appInfo = scene->state().appInfo();
        thisDevice = QString::fromStdString(scene->state().appInfo().dev().id());
        window = &scene->window;
        // This flag is not part of the scene and would carry over from a test that ended with a
        // card open.
        QivDialog::isDialogShowing = false;
    }
    void cleanup() {
        // Cards are closed one by one from the top while the scene still exists, because a card
        // may belong to the scene's window and its closing may still run code that uses the
        // controllers.
        while (QDialog* card = testing_support::topCard()) {
            card->reject();
        }
        scene.reset();
    }

    // The rows vary state, level, VIP type and verification. The badge follows the VIP type:
    // COMBO_C with VIP still shows the VIP picture. The second line is the verified address if
    // there is one, else the name of the type.
    void accountPagePerUserKind_data() {
        QTest::addColumn<types::User>("u");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("signOut");
        QTest::newRow("free") << makeUser(types::ENABLE, types::COMBO_A) << "assets/icon.webp"
                              << "Free User" << true;
        QTest::newRow("vip") << makeUser(types::ENABLE, types::COMBO_B, types::VIP)
                             << "assets/vip/vipicon_home_light.webp"
                             << "VIP User" << true;
        QTest::newRow("svip") << makeUser(types::ENABLE, types::COMBO_C, types::SVIP)
                              << "assets/svipicon_light.webp"
                              << "SVIP User" << true;
        QTest::newRow("verified free")
            << makeUser(types::ENABLE, types::COMBO_A, {}, "me@example.com", true)
            << "assets/icon.webp"
            << "me@example.com" << true;
        // Sign Out is missing for a device account at COMBO_B, yet present for one at COMBO_C in
        // the next row, so the button depends on state and level together.
        QTest::newRow("paid device account") << makeUser(types::INITED, types::COMBO_B, types::VIP)
                                             << "assets/vip/vipicon_home_light.webp"
                                             << "VIP User" << false;
        QTest::newRow("device account at a higher level")
            << makeUser(types::INITED, types::COMBO_C, types::VIP)
            << "assets/vip/vipicon_home_light.webp"
            << "VIP User" << true;
    }
    void accountPagePerUserKind() {
        QFETCH(types::User, u);
        QFETCH(QString, badge);
        QFETCH(QString, second);
        QFETCH(bool, signOut);
        const QString id = scene->signIn(u);
        QCOMPARE(page_table::screenFor(PageIndex::account, users->hasUser.get(), users->isGuest()),
                 QStringLiteral("PreAccountView"));
        // The page is built by name through the table, as the frame does, so the test also covers
        // that the name given by screenFor() leads to a page.
        auto* page = page_table::buildScreen(QStringLiteral("PreAccountView"), window);
        window->add(page);
        QCOMPARE(page->findChild<Picture*>(QStringLiteral("accountBadge"))->source(), badge);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("idLine"))->text(),
                 QStringLiteral("ID: ") + id);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("secondLine"))->text(), second);
        QCOMPARE(page->findChild<QPushButton*>(QStringLiteral("signOutButton"))->isVisible(),
                 signOut);
        // Seven characters are taken although the expected text has six, so this holds just when
        // nothing follows the v: no local version is known yet.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("versionLine"))->text().left(7),
                 QStringLiteral("Zent v"));
        // The page follows the user: a level reached later shows at once.
        types::User later = users->user.get();
        // All four fields are set because the rows start from different users. Verification is
        // taken away since a verified address would stand in the second line instead of VIP User.
        later.set_state(types::ENABLE);
        later.set_product_level(types::COMBO_B);
        later.set_vip_type(types::VIP);
        later.set_emailverified(false);
        // The change is made at the service, not in the controller, so it has to travel the whole
        // way to the page; hence the waiting comparisons below.
        scene->state().updateAccount(later);
        QTRY_COMPARE(page->findChild<QLabel*>(QStringLiteral("secondLine"))->text(),
                     QStringLiteral("VIP User"));
        QTRY_VERIFY(page->findChild<QPushButton*>(QStringLiteral("signOutButton"))->isVisible());
    }

    void guestAndNobodyGetTheSignInPage() {
        // A guest: the sign-in page stands on page 3 (the frame's choice), and the account
        // page, if built, names the guest.
        scene->signIn(makeUser(types::INITED, types::COMBO_A));
        QVERIFY(users->isGuest());
        // A guest counts as having a user, so hasUser alone does not decide: both the guest and
        // the signed-out case lead to the sign-in page.
        QCOMPARE(page_table::screenFor(PageIndex::account, true, true),
                 QStringLiteral("LoginView"));
        QCOMPARE(page_table::screenFor(PageIndex::account, false, false),
                 QStringLiteral("LoginView"));
        // The page is built by hand because the table would not choose it for a guest. The window
        // is its parent and deletes it with the scene.
        auto* page = new PreAccountView(window);
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("idLine"))
                    ->text()
                    .endsWith(QStringLiteral(" (Guest)")));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("secondLine"))->text(),
                 QStringLiteral("Sign in/Sign Up"));
    }

    // One page serves for the whole walk. Clicks change home->pageIndex but there is no frame here
    // to swap pages, so the page stays and its next control can be used.
    void accountPageTilesVoucherAndCopy() {
        const QString id =
            scene->signIn(makeUser(types::ENABLE, types::COMBO_B, types::VIP),
                          {scene->state().appInfo().dev(), androidDevice("p1", "Phone")});
        auto* page = window->place<PreAccountView>();
        // The lookup is by object name and gives null for an unknown one, so a renamed tile ends
        // the test with a crash rather than a message.
        auto tile = [&](const char* name) { return page->findChild<AccountTile*>(name); };
        QCOMPARE(tile("accountTile")->title(), QStringLiteral("Account"));
        QCOMPARE(tile("settingTile")->title(), QStringLiteral("Setting"));
        QCOMPARE(tile("aboutTile")->title(), QStringLiteral("About"));

        // Account renews the account data (the device list) and opens the account settings.
        users->userDevices.set({});
        tile("accountTile")->setFocus();
        // The list was emptied just before, so the two devices seen below can come from nowhere
        // but a new load started by this key. Return on the focused tile must act like a click.
        QTest::keyClick(tile("accountTile"), Qt::Key_Return);
        QCOMPARE(home->pageIndex.get(), int(PageIndex::accountSettings));
        QTRY_COMPARE(users->userDevices.get().size(), 2);
        tile("settingTile")->click();
        QCOMPARE(home->pageIndex.get(), int(PageIndex::appSettings));
        tile("aboutTile")->click();
        QCOMPARE(home->pageIndex.get(), int(PageIndex::tabletAbout));

        // The voucher segment without an overview, then with one, and its badge.
        VoucherController& vouchers = controller<VoucherController>();
        // Both values are set explicitly, whatever the sign-in may have loaded. Without an
        // overview the title is a single blank, not an empty text, and the content is the standing
        // invitation.
        vouchers.voucherOverview.set(std::nullopt);
        vouchers.hasNewCommon.set(false);
        QTRY_COMPARE(texts(page, QStringLiteral("overviewContent")),
                     QStringList{QStringLiteral("Collect and redeem at the checkout")});
        QCOMPARE(texts(page, QStringLiteral("overviewTitle")), QStringList{QStringLiteral(" ")});
        auto* dot = page->findChild<QWidget*>(QStringLiteral("claimDot"));
        QVERIFY(!dot->isVisible());
        vouchers.voucherOverview.set(VoucherOverview{QStringLiteral("Two coupons"),
                                                     QStringLiteral("Spring sale"), QString()});
        vouchers.hasNewCommon.set(true);
        QTRY_COMPARE(texts(page, QStringLiteral("overviewTitle")),
                     QStringList{QStringLiteral("Spring sale")});
        QCOMPARE(texts(page, QStringLiteral("overviewContent")),
                 QStringList{QStringLiteral("Two coupons")});
        QTRY_VERIFY(dot->isVisible());
        // Selection mode is switched on beforehand so that the click can be seen to switch it off:
        // the voucher page must open for browsing, not for choosing one.
        vouchers.selectMode.set(true);
        page->findChild<QPushButton*>(QStringLiteral("claimVoucherButton"))->click();
        QCOMPARE(home->pageIndex.get(), int(PageIndex::voucher));
        QVERIFY(!vouchers.selectMode.get());

        // The ID alone goes to the clipboard, then the toast.
        page->findChild<QPushButton*>(QStringLiteral("copyIdButton"))->click();
        // The line on the page reads ID: followed by the number, while the clipboard must hold the
        // number without that label.
        QCOMPARE(QGuiApplication::clipboard()->text(), id);
        QCOMPARE(scene->shownToast(), QStringLiteral("Your ID has been copied"));
    }

    // Covers two outcomes of the update check on one page: a failed one and one that finds the
    // version current. After both, updateBusy() has to be down, or the button would stay blocked.
    void updateNowLowersItsFlagsInEveryOutcome() {
        scene->signIn(makeUser(types::ENABLE, types::COMBO_B, types::VIP));
        UpgradeController& upgrade = controller<UpgradeController>();
        // Lowered before the page is built, so the page opens with the button in view and the
        // up-to-date label hidden.
        upgrade.isNewest.set(false);
        auto* page = window->place<PreAccountView>();
        auto* button = page->findChild<QPushButton*>(QStringLiteral("updateNowButton"));
        QVERIFY(button->isVisible());
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("upToDate"))->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Update Now"));
        // No local version yet: the check fails, and the button is free again.
        button->click();
        QTRY_VERIFY(!page->updateBusy());
        // The entry pass has brought the service's version: the check finds it current.
        QTRY_VERIFY(upgrade.hasAppVer());
        // The version line follows the controller: setting this value changes the text from Zent v
        // to Zent v1.0.0 without a new page.
        upgrade.localVersion.set(QStringLiteral("1.0.0"));
        QTRY_COMPARE(page->findChild<QLabel*>(QStringLiteral("versionLine"))->text(),
                     QStringLiteral("Zent v1.0.0"));
        button->click();
        QTRY_VERIFY(!page->updateBusy());
        // The check has ended by now, so a missing card means that no update was offered, not that
        // the answer is still on its way.
        QVERIFY(testing_support::topCard(QStringLiteral("updateDialog")) == nullptr);
    }

    // The user has an address that is not verified, and the card still advises binding one: the
    // advice goes by verification, not by whether an address is entered.
    void signOutFromTheAccountPage() {
        const QString id =
            scene->signIn(makeUser(types::ENABLE, types::COMBO_A, {}, "a@example.com"),
                          {scene->state().appInfo().dev(), androidDevice("p1", "Phone")});
        home->pageIndex.set(PageIndex::account);
        // The device list is loaded first, so that its being empty after the sign-out shows that
        // it was cleared.
        runTask(users->refreshUserDeviceInfo());
        QTRY_COMPARE(users->userDevices.get().size(), 2);
        auto* page = window->place<PreAccountView>();
        auto* signOut = page->findChild<QPushButton*>(QStringLiteral("signOutButton"));
        QCOMPARE(signOut->text(), QStringLiteral("Sign Out"));
        signOut->click();
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        QDialog* card = testing_support::topCard();
        QVERIFY(cardText(card).contains(QStringLiteral(
            "Before you sign out, you are advise to bind your email address, for your "
            "convenience")));
        // Opening the card sends nothing yet; the call goes out after the confirming button.
        QCOMPARE(scene->service.callCount(QStringLiteral("Logout")), 0);
        QVERIFY(pressCardButton(card, QStringLiteral("Sign Out")));
        QTRY_COMPARE(scene->shownToast(), QStringLiteral("logged out"));
        QCOMPARE(scene->service.callCount(QStringLiteral("Logout")), 1);
        QVERIFY(!users->hasUser.get());
        QVERIFY(users->userDevices.get().isEmpty());
        // The page index does not change. The same index now leads to the sign-in page because
        // there is no user any more.
        QCOMPARE(home->pageIndex.get(), int(PageIndex::account));
        QCOMPARE(page_table::screenFor(PageIndex::account, users->hasUser.get(), users->isGuest()),
                 QStringLiteral("LoginView"));
        // Signing out keeps the stored user id, unlike deleting the account, which empties it.
        QCOMPARE(scene->prefs().getString(QStringLiteral("user.userid")).value_or(QString()), id);
    }

    // Sign Out confirmed from the keyboard: the account page becomes the sign-in page, and the
    // keyboard goes on in it with its mark, at the input where the form's Tab starts (the links
    // above it are no stops of the form). Answered with the mouse, the keyboard is there without
    // the mark.
    void signOutByKeyboardKeepsTheKeyboardInThePage_data() {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("Return") << false;
        QTest::newRow("mouse") << true;
    }
    void signOutByKeyboardKeepsTheKeyboardInThePage() {
        QFETCH(bool, byMouse);
        // The stream is started before the sign-in, so the service's later news of the empty user
        // reaches the client. That second change could rebuild the page and lose the keyboard.
        scene->startUserStream();
        scene->signIn(makeUser(types::ENABLE, types::COMBO_A, {}, "a@example.com"));
        home->pageIndex.set(PageIndex::account);
        // The whole frame is placed here, not just the page, because the frame owns the focus ring
        // and swaps the account page for the sign-in page.
        auto* frame = window->place<NavRail>();
        QVERIFY(window->showOnScreen());
        window->activateWindow();
        // Focus and key events need an active window; without this wait the focus set below might
        // not arrive in time.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* ring = frame->findChild<keyboard_focus::FocusRing*>();
        QVERIFY(ring != nullptr);
        // The frame builds its page in its own time, so the button is awaited before it is
        // fetched.
        QTRY_VERIFY(frame->currentPage()->findChild<QPushButton*>("signOutButton") != nullptr);
        auto* signOut = frame->currentPage()->findChild<QPushButton*>("signOutButton");
        signOut->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ring->isVisible() && ring->target() == signOut);
        // With no widget given, Qt Test sends the key to whatever has the focus, which is what a
        // real key press would do. The cast picks the QWidget overload, as a bare nullptr would
        // fit the QWindow one too.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        QDialog* card = testing_support::topCard();
        QTRY_VERIFY(card->findChild<QPushButton*>(QStringLiteral("positiveButton"))->isVisible());
        if (byMouse) {
            QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("positiveButton")),
                              Qt::LeftButton);
        } else {
            // Again no target is named: the card itself must have put the focus where Return
            // confirms.
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        }
        QTRY_VERIFY(!users->hasUser.get());
        QTRY_VERIFY(qobject_cast<LoginView*>(frame->currentPage()) != nullptr);
        // The service's user stream then brings the empty user: the keyboard stays.
        QTRY_VERIFY(users->user.get().user_id().empty());
        // The current page is asked for again at each try, since it may be replaced between tries
        // and an earlier pointer would then be stale.
        const auto inPage = [&] {
            auto* login = qobject_cast<LoginView*>(frame->currentPage());
            return login != nullptr && QApplication::focusWidget() == login->accountInput()->edit();
        };
        QTRY_VERIFY2(inPage(), qPrintable(QApplication::focusWidget() != nullptr
                                              ? QApplication::focusWidget()->objectName()
                                              : QStringLiteral("nothing")));
        // The ring has to be visible and on the focused widget after the keyboard answer, and not
        // after the mouse answer. Testing both parts together keeps a ring left on another widget
        // from passing.
        QCOMPARE(ring->isVisible() && ring->target() == QApplication::focusWidget(), !byMouse);
    }

    // The frame's ring is the one focus mark: the outlined buttons of the account pages draw
    // nothing of their own (the style's focus rectangle) when the keyboard reaches them.
    void outlinedButtonsWearOnlyTheRing_data() {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("name");
        QTest::newRow("sign out") << false << QStringLiteral("signOutButton");
        QTest::newRow("close account") << true << QStringLiteral("closeAccountButton");
    }
    void outlinedButtonsWearOnlyTheRing() {
        QFETCH(bool, settings);
        QFETCH(QString, name);
        scene->signIn(makeUser(types::ENABLE, types::COMBO_A));
        // The casts give both branches one type, since the two page classes are unrelated pointers
        // to the conditional operator.
        QWidget* page = settings ? static_cast<QWidget*>(window->place<AppSettingsView>())
                                 : static_cast<QWidget*>(window->place<PreAccountView>());
        QVERIFY(window->showOnScreen());
        QApplication::setActiveWindow(window);
        auto* button = page->findChild<QPushButton*>(name);
        QVERIFY(button != nullptr);
        QTRY_VERIFY(button->isVisible());
        // grab() paints the button and its children, not what lies over it. A difference between
        // the two pictures is thus drawn by the button itself.
        const QImage plain = button->grab().toImage();
        // As a Tab key leaves it: the style draws its rectangle only after a keyboard move.
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QCOMPARE(button->grab().toImage(), plain);
    }

    // A refused Logout must leave the user signed in, yet the page still changes: the index goes
    // from account to vip along with the failure toast.
    void signOutRefusedShowsTheSubscriptionPage() {
        scene->signIn(makeUser(types::ENABLE, types::COMBO_A));
        home->pageIndex.set(PageIndex::account);
        auto* page = window->place<PreAccountView>();
        // failNext() is set before the click, so the refusal meets the first Logout. It holds for
        // one call.
        scene->service.failNext(QStringLiteral("Logout"), 14, QStringLiteral("down"));
        page->findChild<QPushButton*>(QStringLiteral("signOutButton"))->click();
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        QVERIFY(pressCardButton(testing_support::topCard(), QStringLiteral("Sign Out")));
        QTRY_COMPARE(scene->shownToast(), QStringLiteral("logout failed"));
        QCOMPARE(home->pageIndex.get(), int(PageIndex::vip));
        QVERIFY(users->hasUser.get());
    }

    // The same path runs twice, once with the service refusing. Page, stored id and user must
    // change together on success and stay as they were on refusal.
    void accountDeletion_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("deleted") << false;
        QTest::newRow("refused") << true;
    }
    void accountDeletion() {
        QFETCH(bool, refused);
        const QString id =
            scene->signIn(makeUser(types::ENABLE, types::COMBO_A, {}, "gone@example.com"));
        // The id is stored by the test itself, so that both outcomes have something to keep or to
        // clear.
        scene->prefs().setString(QStringLiteral("user.userid"), id);
        home->pageIndex.set(PageIndex::appSettings);
        auto* page = window->place<AppSettingsView>();
        if (refused) {
            scene->service.failNext(QStringLiteral("DeleteUser"), 13, QStringLiteral("no"));
        }
        page->findChild<QPushButton*>(QStringLiteral("closeAccountButton"))->click();
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        QVERIFY(pressCardButton(testing_support::topCard(), QStringLiteral("Close Account")));
        QVERIFY(scene->waitForCalls(QStringLiteral("DeleteUser"), 1));
        // The refused row ends in this branch; what follows the return describes a successful
        // deletion.
        if (refused) {
            QTRY_COMPARE(scene->shownToast(), QStringLiteral("Failed to delete user"));
            QCOMPARE(home->pageIndex.get(), int(PageIndex::appSettings));
            QCOMPARE(scene->prefs().getString(QStringLiteral("user.userid")).value_or(QString()),
                     id);
            QVERIFY(users->hasUser.get());
            return;
        }
        QTRY_COMPARE(scene->shownToast(), QStringLiteral("Successfully deleted your account"));
        QCOMPARE(home->pageIndex.get(), int(PageIndex::vip));
        // The fallback is x, not an empty text, so a missing key would fail. The key must still
        // exist and hold an empty value.
        QCOMPARE(
            scene->prefs().getString(QStringLiteral("user.userid")).value_or(QStringLiteral("x")),
            QString());
        QTRY_VERIFY(!users->hasUser.get());
    }

    // The rows show which fact drives which tile: verification the e-mail tile, the state the
    // password title, and the level the purchase history, which COMBO_B shows even for a device
    // account.
    void settingsPagePerUserKind_data() {
        QTest::addColumn<types::User>("u");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("history");
        QTest::newRow("free, nothing bound")
            << makeUser(types::ENABLE, types::COMBO_A) << "Bind Email"
            << "Reset Password" << false;
        QTest::newRow("vip, verified")
            << makeUser(types::ENABLE, types::COMBO_B, types::VIP, "v@example.com", true)
            << "Email: v@example.com"
            << "Reset Password" << true;
        QTest::newRow("paid device account")
            << makeUser(types::INITED, types::COMBO_B, types::VIP) << "Bind Email"
            << "Set password" << true;
        QTest::newRow("guest") << makeUser(types::INITED, types::COMBO_A) << "Bind Email"
                               << "Set password" << false;
    }
    void settingsPagePerUserKind() {
        QFETCH(types::User, u);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, history);
        scene->signIn(u);
        // The list is emptied so the devices tile starts at 0, whatever the service holds; the
        // later set to two entries shows that the tile follows the list.
        users->userDevices.set({});
        auto& emails = controller<EmailController>();
        // A text left from earlier use is put in first, so that the comparison after the page is
        // built proves it was replaced by the user's address, or by nothing if there is none.
        emails.emailTextController.set(QStringLiteral("left over"));
        auto* page = window->place<AccountSettingsView>();
        // Entry: a fresh input holding the user's own address.
        QCOMPARE(emails.emailTextController.get(), QString::fromStdString(u.email()));
        auto tile = [&](const char* name) { return page->findChild<AccountTile*>(name); };
        QCOMPARE(tile("emailTile")->title(), email);
        const bool verified = u.emailverified();
        // Badge and arrow both mean that something is left to do, so they go together on the
        // e-mail tile: a verified address has neither.
        QCOMPARE(tile("emailTile")->hasBadge(), !verified);
        QCOMPARE(tile("emailTile")->hasArrow(), !verified);
        QCOMPARE(tile("passwordTile")->title(), password);
        // The password tile has its badge for INITED users, who have not set a password yet. It
        // goes with the title Set password.
        QCOMPARE(tile("passwordTile")->hasBadge(), u.state() == types::INITED);
        QCOMPARE(tile("devicesTile")->title(), QStringLiteral("Devices"));
        QCOMPARE(tile("devicesTile")->value(), QStringLiteral("0"));
        QCOMPARE(tile("purchaseHistoryTile")->isVisible(), history);
        users->userDevices.set({androidDevice("a", "A"), bareDevice("b", "B")});
        QTRY_COMPARE(tile("devicesTile")->value(), QStringLiteral("2"));

        // Page, link flag and status are set to values that a tap would change. For the verified
        // user they must all survive the tap, which shows that the tap did nothing.
        home->pageIndex.set(PageIndex::accountSettings);
        emails.canSendLink.set(false);
        emails.verifyStatus.set(QStringLiteral("old status"));
        tile("emailTile")->click();
        QCOMPARE(home->pageIndex.get(),
                 int(verified ? PageIndex::accountSettings : PageIndex::bindEmail));
        // A tap on Bind Email opens a fresh binding; the verified tile takes no tap.
        QCOMPARE(emails.canSendLink.get(), !verified);
        QCOMPARE(emails.verifyStatus.get(), verified ? QStringLiteral("old status") : QString());
        tile("passwordTile")->click();
        QCOMPARE(home->pageIndex.get(), int(PageIndex::tabletPassword));
        tile("devicesTile")->setFocus();
        // This is the Enter key of the number pad, a different key code from Return, which
        // accountPageTilesVoucherAndCopy uses. Tiles answer to both.
        QTest::keyClick(tile("devicesTile"), Qt::Key_Enter);
        QCOMPARE(home->pageIndex.get(), int(PageIndex::tabletDevices));
        if (history) {
            tile("purchaseHistoryTile")->click();
            QCOMPARE(home->pageIndex.get(), int(PageIndex::purchaseHistory));
            // Opening the history also asks the service for the orders, so the click has to do
            // more than change the page.
            QVERIFY(scene->waitForCalls(QStringLiteral("GetOrders"), 1));
        }
        page->findChild<connection_widgets::TopBar*>()->back()->click();
        QCOMPARE(home->pageIndex.get(), int(PageIndex::account));
    }

    // A verified address at its length bound fills the e-mail tile's title to the tile's edge
    // and no further: the page keeps its width, so the home panel beside it keeps its own.
    void longAddressStaysInsideItsTile() {
        // The parts give 64 + 1 + 60 + 1 + 60 + 1 + 56 + 8 = 251 characters. There is no blank in
        // it, so the title has no word gap at which to wrap.
        const std::string address = std::string(64, 'a') + "@" + std::string(60, 'b') + "." +
                                    std::string(60, 'c') + "." + std::string(56, 'd') + ".example";
        scene->signIn(makeUser(types::ENABLE, types::COMBO_B, types::VIP, address.c_str(), true));
        auto* page = placeWithinTheWindow<AccountSettingsView>();
        // A failed check inside the helper does not end this test by itself, so the result is
        // asked for here before the page is examined further.
        if (QTest::currentTestFailed()) {
            return;
        }
        auto* tile = page->findChild<AccountTile*>(QStringLiteral("emailTile"));
        // title() must still give the whole address: whatever fits it into the tile may change the
        // drawing but not the text.
        QCOMPARE(tile->title(), QStringLiteral("Email: ") + QString::fromStdString(address));
        auto* title = tile->findChild<QLabel*>(QStringLiteral("tileTitle"));
        // Plain text is required because the address comes from outside, and a label left to guess
        // the format might read markup in it.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        // Both edges are in the coordinates of the direct parent: first the label within the tile,
        // then the tile within the page.
        QVERIFY(title->geometry().right() < tile->width());
        QVERIFY(tile->geometry().right() < page->width());
    }

    // The dividers between the tiles are drawn in the theme's colours: a strip of its secondary
    // colour beside the inset line, in the light and the dark theme, and they follow a switch.
    void dividersInTheThemeColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dividersInTheThemeColours() {
        QFETCH(bool, dark);
        auto& system = controller<SystemController>();
        system.isDark.set(dark);
        scene->signIn(makeUser(types::ENABLE, types::COMBO_B, types::VIP));
        auto* page = window->place<AccountSettingsView>();
        QVERIFY(window->showOnScreen());
        QList<QWidget*> dividers;
        for (QWidget* child : page->findChildren<QWidget*>()) {
            // The dividers are picked out by their C++ type with dynamic_cast. findChildren() goes
            // by the meta-object, which tells classes apart only if they declare one of their own.
            if (dynamic_cast<TileDivider*>(child) != nullptr) {
                dividers << child;
            }
        }
        QVERIFY(!dividers.isEmpty());
        // The pixel in the top left corner lies in the strip, to the side of the inset line, so it
        // shows the strip's colour and not that of the line.
        auto strip = [](QWidget* divider) {
            return divider->grab().toImage().pixelColor(0, 0).name();
        };
        for (QWidget* divider : dividers) {
            QCOMPARE(strip(divider), theme_default::colors(dark).secondary.name());
        }
        system.isDark.set(!dark);
        // The same divider object is read after the switch, so the page must repaint its dividers
        // in place and not replace them.
        QTRY_COMPARE(strip(dividers.first()), theme_default::colors(!dark).secondary.name());
        // init() does not set the theme, so the test returns it to light itself.
        system.isDark.set(false);
    }

    // This device stands second in the list, not first, so a page that simply left the badge off
    // the first row would fail.
    void devicesWithLogosAndBadges() {
        scene->signIn(makeUser(types::ENABLE, types::COMBO_A),
                      {androidDevice("phone", "My phone"), scene->state().appInfo().dev(),
                       bareDevice("mac", "My laptop"), windowsDevice("pc", "<b>Office</b>")});
        runTask(users->refreshUserDeviceInfo());
        QTRY_COMPARE(users->userDevices.get().size(), 4);
        auto* page = window->place<TabletDevicesView>();
        QCOMPARE(texts(page, QStringLiteral("devicesNote")),
                 QStringList{QStringLiteral("Current account supports 5 devices to connect")});
        // The numbering counts places in the list, so this device has a number like the others.
        // The extra parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(texts(page, QStringLiteral("deviceTitle")),
                 (QStringList{"Device 1", "Device 2", "Device 3", "Device 4"}));
        QCOMPARE(texts(page, QStringLiteral("deviceName")).value(0), QStringLiteral("My phone"));
        // A device name is the service's text: markup in it shows as written.
        QCOMPARE(texts(page, QStringLiteral("deviceName")).value(3),
                 QStringLiteral("<b>Office</b>"));
        for (auto* name : page->findChildren<QLabel*>(QStringLiteral("deviceName"))) {
            QCOMPARE(name->textFormat(), Qt::PlainText);
        }
        QStringList logos;
        for (auto* logo : page->findChildren<Picture*>(QStringLiteral("deviceLogo"))) {
            logos << logo->source();
        }
        // The four logos come in list order: the phone, this Windows device, the device without
        // any detail, and the Windows one.
        QCOMPARE(logos, (QStringList{"assets/android-logo.webp", "assets/windows-logo.webp",
                                     "assets/apple-logo.webp", "assets/windows-logo.webp"}));
        // Every row but this device's has a badge; dividers stand between rows only.
        const auto rows = page->findChildren<QWidget*>(QStringLiteral("deviceRow"));
        QCOMPARE(rows.size(), 4);
        // A device cannot unbind itself from this page: its own row has no badge object at all,
        // rather than a hidden one.
        QVERIFY(rows[1]->findChild<QPushButton*>(QStringLiteral("unbindBadge")) == nullptr);
        for (int i : {0, 2, 3}) {
            QVERIFY(rows[i]->findChild<QPushButton*>(QStringLiteral("unbindBadge")) != nullptr);
        }
        QCOMPARE(page->findChildren<QWidget*>(QStringLiteral("deviceDivider")).size(), 3);
        // The keyboard's focus on a badge is marked by the frame's ring alone: the badge looks
        // the same focused, with no square of the style's focus frame around its round face.
        auto* badge = rows[0]->findChild<QPushButton*>(QStringLiteral("unbindBadge"));
        QVERIFY(window->showOnScreen());
        QApplication::setActiveWindow(window);
        // Taken before the badge has the focus, so it is the picture to compare with once Tab has
        // brought the keyboard there.
        const QImage plain = badge->grab().toImage();
        QAbstractButton* back = page->findChild<connection_widgets::TopBar*>()->back();
        // The focus starts on the back arrow and a real Tab moves it on. This also shows that the
        // badge comes directly after the arrow.
        back->setFocus();
        QTRY_VERIFY(back->hasFocus());
        QTest::keyClick(back, Qt::Key_Tab);
        QTRY_VERIFY(badge->hasFocus());
        QCOMPARE(badge->grab().toImage(), plain);
        // A Windows detail without any field set is no Windows device.
        types::AppInfo_Dev emptyWindows = bareDevice("w", "w");
        // Calling mutable_windows() makes the detail present without filling it. A test for
        // presence alone would choose the Windows logo here.
        emptyWindows.mutable_windows();
        QCOMPARE(TabletDevicesView::logoFor(emptyWindows),
                 QStringLiteral("assets/apple-logo.webp"));

        users->userDevices.set({});
        // The rows may go a little after the list has changed, so their absence is awaited. By
        // then the dividers must be gone too.
        QTRY_VERIFY(page->findChildren<QWidget*>(QStringLiteral("deviceRow")).isEmpty());
        QVERIFY(page->findChildren<QWidget*>(QStringLiteral("deviceDivider")).isEmpty());
        page->findChild<connection_widgets::TopBar*>()->back()->click();
        QCOMPARE(home->pageIndex.get(), int(PageIndex::accountSettings));
    }

    // A device's name is the service's text: however long it is, with or without spaces, it
    // stays inside its row, the window keeps its size and every badge stays in sight, so each
    // device can still be unbound.
    void longDeviceNamesKeepTheBadgeInSight() {
        // Two hard cases: 300 wide letters without a place to wrap, and 40 times 23 characters,
        // 920 in all, with blanks and markup. One tests the width of a row, the other also its
        // height.
        const std::string word(300, 'W');
        std::string words;
        for (int i = 0; i < 40; ++i) {
            words += "Office & <b>laptop</b> ";
        }
        scene->signIn(makeUser(types::ENABLE, types::COMBO_A),
                      {scene->state().appInfo().dev(), windowsDevice("word", word.c_str()),
                       androidDevice("words", words.c_str())});
        runTask(users->refreshUserDeviceInfo());
        QTRY_COMPARE(users->userDevices.get().size(), 3);
        auto* page = placeWithinTheWindow<TabletDevicesView>();
        if (QTest::currentTestFailed()) {
            return;
        }
        auto* area = page->findChild<QScrollArea*>();
        QVERIFY(area != nullptr);
        QWidget* viewport = area->viewport();
        // Two badges for three devices, as this device has none. The count is awaited so that the
        // loop below cannot run over an empty list and pass without checking anything.
        QTRY_COMPARE(page->findChildren<QPushButton*>(QStringLiteral("unbindBadge")).size(), 2);
        // If the content were wider than the view, the badges at the right would be reachable only
        // by scrolling sideways.
        QTRY_VERIFY(area->widget()->width() <= viewport->width());
        for (QPushButton* badge : page->findChildren<QPushButton*>(QStringLiteral("unbindBadge"))) {
            // The badge's corner is converted to the viewport's coordinates, because its own
            // position is relative to its row. contains() then asks for the whole badge in view,
            // not just a part of it.
            const QRect shown(badge->mapTo(viewport, QPoint(0, 0)), badge->size());
            QVERIFY2(viewport->rect().contains(shown),
                     qPrintable(QStringLiteral("badge at %1,%2 in a view %3 wide")
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(viewport->width())));
        }
        for (QLabel* name : page->findChildren<QLabel*>(QStringLiteral("deviceName"))) {
            QCOMPARE(name->textFormat(), Qt::PlainText);
            QVERIFY(name->mapTo(viewport, QPoint(name->width(), 0)).x() <= viewport->width());
        }
        // mid(1) leaves out this device. The labels must still hold the names in full, so the
        // fitting is not done by cutting the text.
        QCOMPARE(texts(page, QStringLiteral("deviceName")).mid(1),
                 (QStringList{QString::fromStdString(word), QString::fromStdString(words)}));
    }

    // The id of the device must be fixed when its badge is tapped. A row index kept until Confirm
    // would name another device after a reload, or none at all once the list is shorter.
    void unbindTakesTheTappedDevice() {
        scene->signIn(makeUser(types::ENABLE, types::COMBO_B, types::VIP),
                      {scene->state().appInfo().dev(), androidDevice("phone", "My phone"),
                       windowsDevice("pc", "Office")});
        runTask(users->refreshUserDeviceInfo());
        QTRY_COMPARE(users->userDevices.get().size(), 3);
        auto* page = window->place<TabletDevicesView>();
        auto rows = page->findChildren<QWidget*>(QStringLiteral("deviceRow"));
        // The badge of "phone", the second row.
        rows[1]->findChild<QPushButton*>(QStringLiteral("unbindBadge"))->click();
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        QDialog* card = testing_support::topCard();
        // The card is open from here until Confirm, and the list changes behind it.
        QVERIFY(cardText(card).contains(
            QStringLiteral("Are you sure you want to unbind your device now?")));
        // Meanwhile the list is reloaded in another order: the second row is another device.
        users->userDevices.set({scene->state().appInfo().dev(), windowsDevice("pc", "Office"),
                                androidDevice("phone", "My phone")});
        // Waiting for the new order in the labels makes sure that the page has taken the reload
        // before Confirm is pressed.
        QTRY_COMPARE(texts(page, QStringLiteral("deviceName")).value(1), QStringLiteral("Office"));
        QVERIFY(pressCardButton(card, QStringLiteral("Confirm")));
        // The click returns before the call has arrived, so the request is read after the service
        // has counted it.
        QVERIFY(scene->waitForCalls(QStringLiteral("UnbindDevice"), 1));
        const auto sent =
            scene->service.requests<api::UnbindDevice_Request>(QStringLiteral("UnbindDevice"));
        QCOMPARE(QString::fromStdString(sent[0].dev_id()), QStringLiteral("phone"));
        // The reload after the unbind removes its row.
        QTRY_COMPARE(texts(page, QStringLiteral("deviceName")),
                     (QStringList{QString::fromStdString(scene->state().appInfo().dev().name()),
                                  QStringLiteral("Office")}));

        // The list shrinks to one row before Confirm: the tapped device is still the one sent,
        // never an index out of range.
        rows = page->findChildren<QWidget*>(QStringLiteral("deviceRow"));
        // The rows were looked up again after the reload, as the earlier pointers may lead to
        // deleted widgets. The second row is now the pc.
        rows[1]->findChild<QPushButton*>(QStringLiteral("unbindBadge"))->click();
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        card = testing_support::topCard();
        users->userDevices.set({scene->state().appInfo().dev()});
        QVERIFY(pressCardButton(card, QStringLiteral("Confirm")));
        // The count runs from the start of the scene, so the second unbind makes it 2 and its
        // request stands at index 1.
        QVERIFY(scene->waitForCalls(QStringLiteral("UnbindDevice"), 2));
        QCOMPARE(
            QString::fromStdString(
                scene->service.requests<api::UnbindDevice_Request>(QStringLiteral("UnbindDevice"))
                    .at(1)
                    .dev_id()),
            QStringLiteral("pc"));
    }

    // Unbinding takes a device off the account: the card's Confirm is filled with the theme's
    // danger colour in both themes, and the row's own badge keeps its look behind the card.
    void unbindCardConfirmsInTheDangerColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void unbindCardConfirmsInTheDangerColour() {
        QFETCH(bool, dark);
        auto& system = controller<SystemController>();
        system.isDark.set(dark);
        scene->signIn(makeUser(types::ENABLE, types::COMBO_A),
                      {scene->state().appInfo().dev(), androidDevice("phone", "My phone")});
        runTask(users->refreshUserDeviceInfo());
        QTRY_COMPARE(users->userDevices.get().size(), 2);
        auto* page = window->place<TabletDevicesView>();
        QVERIFY(window->showOnScreen());
        auto* badge = page->findChild<QPushButton*>(QStringLiteral("unbindBadge"));
        QVERIFY(badge != nullptr);
        // Style sheet and picture are both kept: the first tells a restyled badge, the second a
        // change in drawing that the style sheet would not show.
        const QString badgeLook = badge->styleSheet();
        const QImage badgeDrawn = badge->grab().toImage();
        badge->click();
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        auto* button =
            testing_support::topCard()->findChild<QPushButton*>(QStringLiteral("positiveButton"));
        QVERIFY(button != nullptr);
        QTRY_VERIFY(button->isVisible());
        const theme_default::ThemeColors& colours = theme_default::colors(dark);
        const QImage drawn = button->grab().toImage();
        // The sample is taken at mid-width, two pixels below the top edge: away from rounded
        // corners and above the label's letters, so it meets the fill.
        QCOMPARE(drawn.pixelColor(drawn.width() / 2, 2).rgb(), colours.danger.rgb());
        QCOMPARE(badge->styleSheet(), badgeLook);
        QCOMPARE(badge->grab().toImage(), badgeDrawn);
        // The card is closed by its close button here, not by reject(), and the count below shows
        // that this sends no unbind.
        QVERIFY(pressCardButton(testing_support::topCard(), QStringLiteral("closeButton")));
        QTRY_VERIFY(testing_support::topCard() == nullptr);
        QCOMPARE(scene->service.callCount(QStringLiteral("UnbindDevice")), 0);
        system.isDark.set(false);
    }

    // Three ways on one list: closed without an answer, refused, then accepted. The controller is
    // called directly for the last two, as its return value is what counts there.
    void unbindRefusedOrClosedLeavesTheRow() {
        scene->signIn(makeUser(types::ENABLE, types::COMBO_A),
                      {scene->state().appInfo().dev(), androidDevice("phone", "My phone")});
        runTask(users->refreshUserDeviceInfo());
        QTRY_COMPARE(users->userDevices.get().size(), 2);
        auto* page = window->place<TabletDevicesView>();
        // The close mark unbinds nothing.
        page->findChild<QPushButton*>(QStringLiteral("unbindBadge"))->click();
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        testing_support::topCard()->reject();
        QTRY_VERIFY(testing_support::topCard() == nullptr);
        QCOMPARE(scene->service.callCount(QStringLiteral("UnbindDevice")), 0);
        // A refused unbind answers false and the list stays.
        scene->service.failNext(QStringLiteral("UnbindDevice"), 5, QStringLiteral("gone"));
        QVERIFY(!runTask(users->unbindDevice(QStringLiteral("phone"))));
        // The one load is the refresh at the start. A refused unbind must not load the list again.
        QCOMPARE(scene->service.callCount(QStringLiteral("GetUserDevices")), 1);
        QCOMPARE(users->userDevices.get().size(), 2);
        // The refusal was set for one call, so the same request now goes through and the reload
        // leaves this device alone.
        QVERIFY(runTask(users->unbindDevice(QStringLiteral("phone"))));
        QTRY_COMPARE(users->userDevices.get().size(), 1);
    }

    // Whatever the level, a renewal of the account data starts the e-mail and password forms
    // afresh: empty inputs, no earlier outcome of a link request, and a link may be sent.
    void refreshStartsTheFormsAfresh_data() {
        // The level travels as int and is turned back into the enum in the test, so the column
        // needs no metatype of its own.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("deviceLoads");
        QTest::newRow("free: devices loaded") << int(types::COMBO_A) << 1;
        QTest::newRow("svip: devices not loaded") << int(types::COMBO_C) << 0;
    }
    void refreshStartsTheFormsAfresh() {
        QFETCH(int, level);
        QFETCH(int, deviceLoads);
        scene->signIn(makeUser(types::ENABLE, types::ProductLevel(level), types::VIP));
        auto& email = controller<EmailController>();
        auto& passwords = controller<PasswordController>();
        // The fields are made dirty first, by typed text and by a refused link request, so that
        // the empty values after the refresh are the work of the refresh.
        email.emailTextController.set(QStringLiteral("typed@example.com"));
        email.showLinkOutcome(QStringLiteral("already_registered"), false);
        passwords.newPasswordController.set(QStringLiteral("typed"));
        runTask(users->refreshUserDeviceInfo());
        // Compared without waiting: the forms have to be fresh by the time the refresh task is
        // done.
        QVERIFY(email.verifyStatus.get().isEmpty());
        QVERIFY(email.canSendLink.get());
        QVERIFY(email.emailTextController.get().isEmpty());
        QVERIFY(passwords.newPasswordController.get().isEmpty());
        QTRY_COMPARE(scene->service.callCount(QStringLiteral("GetUserDevices")), deviceLoads);
    }

    // Three rules of the device load in turn: COMBO_C asks for no devices, an answer that comes
    // after the sign-out is dropped, and the id passed to getUserDevices() is left out of the
    // result.
    void deviceLoadFollowsTheLevelAndTheAccount() {
        scene->signIn(makeUser(types::ENABLE, types::COMBO_C, types::SVIP),
                      {scene->state().appInfo().dev(), androidDevice("phone", "P")});
        // This entry is known to the client but not to the service, which has two others. If a
        // load had run, the list would hold two, so a size of 1 shows it was left alone.
        users->userDevices.set({bareDevice("kept", "K")});
        runTask(users->refreshUserDeviceInfo());
        QVERIFY(scene->waitForCalls(QStringLiteral("GetUser"), 2));
        // A call made after the refresh on the same channel is answered: a load it started has
        // been seen by then.
        runTask(users->getUser());
        QCOMPARE(scene->service.callCount(QStringLiteral("GetUserDevices")), 0);
        QCOMPARE(users->userDevices.get().size(), 1);

        // A load that answers after a sign-out leaves the emptied list alone.
        types::User free = users->user.get();
        // The level goes down to COMBO_A because COMBO_C would start no load, and the next part
        // needs one under way. The client must have seen the change before the refresh reads the
        // level.
        free.set_product_level(types::COMBO_A);
        scene->state().updateAccount(free);
        QTRY_COMPARE(users->user.get().product_level(), types::COMBO_A);
        // The service receives the call but keeps back the answer, which gives the sign-out time
        // to come in between.
        scene->service.hold(QStringLiteral("GetUserDevices"));
        runTask(users->refreshUserDeviceInfo());
        QVERIFY(scene->waitForCalls(QStringLiteral("GetUserDevices"), 1));
        scene->state().setCurrentUser(QString());
        QTRY_VERIFY(!users->hasUser.get());
        // The capture starts before the answer is released, so the line that marks its arrival
        // cannot be missed.
        testing_support::ConsoleCapture console;
        scene->service.release(QStringLiteral("GetUserDevices"));
        // An empty list proves nothing until the answer has been handled, since it was already
        // empty after the sign-out. The printed line is the sign that it has.
        QVERIFY(testing_support::waitUntil(
            [&] { return console.contains(QStringLiteral("getUserDevices: loop: ")); }));
        QVERIFY(users->userDevices.get().isEmpty());

        // getUserDevices without a given device: every entry with that id goes.
        const QString id = scene->state().addAccount(
            makeUser(types::ENABLE, types::COMBO_A), QString(),
            {androidDevice("twice", "1"), bareDevice("other", "2"), androidDevice("twice", "3")});
        scene->state().setCurrentUser(id);
        // Of three entries, two carry the given id and both are left out, so one remains. Stopping
        // after the first match would leave two.
        const auto devices = runTask(users->getUserDevices(QStringLiteral("twice")));
        QCOMPARE(devices.size(), 1);
        QCOMPARE(QString::fromStdString(devices[0].id()), QStringLiteral("other"));
    }

    // The chains are compared by object name and in order, so a new control on these pages has to
    // be added here at its place.
    void tabReachesEveryControlInOrder() {
        scene->signIn(makeUser(types::ENABLE, types::COMBO_B, types::VIP),
                      {androidDevice("p", "P")});
        // The list is set in the client with this device last. Its row has no badge, so the final
        // stop must be the badge of the row above it.
        users->userDevices.set({androidDevice("p", "P"), scene->state().appInfo().dev()});
        auto names = [](QWidget* page) {
            QStringList out;
            for (QWidget* w : keyboard_focus::tabChain(page)) {
                out << w->objectName();
            }
            return out;
        };
        auto* account = window->place<PreAccountView>();
        QCOMPARE(names(account), (QStringList{"copyIdButton", "accountTile", "settingTile",
                                              "aboutTile", "claimVoucherButton", "signOutButton"}));
        auto* settings = new AccountSettingsView(window);
        settings->show();
        const QStringList settingsChain = names(settings);
        // The first stop is the control before the tiles and is left out of the comparison, so the
        // list starts at the e-mail tile.
        QCOMPARE(settingsChain.mid(1),
                 (QStringList{"emailTile", "passwordTile", "devicesTile", "purchaseHistoryTile"}));
        // The first two pages are removed before the third is placed, so that they take no part in
        // its focus chain or layout.
        delete account;
        delete settings;
        auto* devices = window->place<TabletDevicesView>();
        QVERIFY(window->showOnScreen());
        QCOMPARE(names(devices).filter(QStringLiteral("unbindBadge")).size(), 1);
        QCOMPARE(names(devices).last(), QStringLiteral("unbindBadge"));
        // A list with nothing to scroll is no stop of its own: Tab goes from the back arrow to
        // the badge, and with only this device, whose row has no badge, there is nothing after
        // the back arrow.
        QTRY_COMPARE(keyboard_focus::tabChain(devices).size(), 2);
        users->userDevices.set({scene->state().appInfo().dev()});
        QTRY_VERIFY(devices->findChildren<QWidget*>(QStringLiteral("unbindBadge")).isEmpty());
        QCOMPARE(keyboard_focus::tabChain(devices),
                 QList<QWidget*>{devices->findChild<connection_widgets::TopBar*>()->back()});
    }

    // Two thousand devices: the load prints its counts, not the list; the page makes only the
    // rows near the view, the others as they are scrolled to, and Tab goes on from badge to
    // badge in list order.
    void thousandsOfDevices() {
        // This device comes first and the generated ones carry the numbers 2 to 2000, which makes
        // 1 + 1999 = 2000 in all.
        std::vector<types::AppInfo_Dev> devices{scene->state().appInfo().dev()};
        for (types::AppInfo_Dev& other : devservice::demo::otherDevices(2, 2000)) {
            devices.push_back(std::move(other));
        }
        scene->signIn(makeUser(types::ENABLE, types::COMBO_B, types::VIP), std::move(devices));
        // The capture covers the load alone, before the page is built, so the check on brief
        // printing judges the lines of the refresh.
        testing_support::ConsoleCapture console;
        runTask(users->refreshUserDeviceInfo());
        QTRY_COMPARE(users->userDevices.get().size(), 2000);
        QVERIFY(console.contains(QStringLiteral("getUserDevices: loop: devs: [2000]")));
        testing_support::checkPrintedBriefly(console.lines());
        if (QTest::currentTestFailed()) {
            return;
        }
        auto* page = window->place<TabletDevicesView>();
        // The page gets one turn of the event loop to lay itself out; the rows to be made depend
        // on the size of the view.
        QCoreApplication::processEvents();
        testing_support::checkLongList(page, 2000);
        if (QTest::currentTestFailed()) {
            return;
        }
        // The last row is the list's last device, with its divider above it.
        auto* column = page->findChild<LazyColumn*>();
        // Rows are counted from 0 and titles from 1, so row 1999 is titled Device 2000.
        QCOMPARE(texts(column->row(1999), QStringLiteral("deviceTitle")),
                 QStringList{QStringLiteral("Device 2000")});
        QCOMPARE(column->row(1999)->findChildren<QWidget*>(QStringLiteral("deviceDivider")).size(),
                 1);
    }
};

ZENT_TEST_MAIN(TestPages)
#include "test_pages.moc"
