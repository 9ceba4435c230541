// The sign-in, password-reset and sign-up screens and their requests, against the stand-in
// service over TLS, with the widgets on the offscreen platform driven by keys and clicks.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/model/account_forms.h"
#include "app/pages/model/api_client.h"
#include "app/pages/views/bind_email_view.h"
#include "app/pages/views/forget_pwd_view.h"
#include "app/pages/views/login_view.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/register_view.h"
#include "app/pages/views/tablet_password_view.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/busy_button.h"
#include "app/pages/views/widgets/eye_button.h"
#include "app/pages/views/widgets/link_button.h"
#include "app/pages/views/widgets/picture.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/plain_label.h"
#include "tests/account/account_testing.h"
#include "tests/support/app_scene.h"
#include "tests/support/cards.h"

#include "l10n.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using account_testing::type;
using testing_support::AppScene;
using testing_support::CardAnswer;
using testing_support::cardText;
using testing_support::ConsoleCapture;
using testing_support::runTask;
using testing_support::waitUntil;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

namespace {

// Passwords of these tests (listed in tools/scan_secrets/known_secrets).
const QString kPassword = QString::fromUtf8("pässwörd-1");
// Eleven units long, inside the 8 to 16 that the sign-in rows accept. It mixes upper and lower
// case, so its toUpper() form can serve as a confirmation that differs only in case.
const QString kNewPassword = QStringLiteral("Tr0ub4dor&3");
// The code sits between other words on purpose: the form has to pick out "3D7" alone, and the
// words "Join us" are what the log is later searched for.
const QString kClipboard = QStringLiteral("Join us! Referral Code: 3D7 ; see you");

// Null means that no card is up, and the tests compare against null both to wait for a card and to
// prove there is none.
QDialog* openCard() {
    return testing_support::topCard();
}

// The qualified call inside is needed, because an unqualified one would find this function again.
// QFAIL returns from this helper only, so the calling test goes on to its next line with the
// failure already recorded.
void pressCardButton(QDialog* card, const QString& text) {
    if (!testing_support::pressCardButton(card, text)) {
        QFAIL("no such button on the card");
    }
}

// An enabled account with an e-mail, as opposed to the guest, whose state is INITED. No user id is
// set here: the tests take the id that addAccount returns, or set one themselves when a known
// number is needed.
types::User registered(const char* email) {
    types::User u;
    u.set_email(email);
    u.set_state(types::ENABLE);
    u.set_product_level(types::COMBO_A);
    u.set_max_online_devices(3);
    return u;
}

}  // namespace

// Each test function, and each data row of one, runs between its own init() and cleanup(), so
// accounts, preferences, call counts and armed failures start afresh with a new scene. What lives
// outside the scene has to be put back by hand.
class TestScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<AppScene> scene;
    // These three pointers own nothing. They are fetched again in init() for each scene, and
    // window points into the scene itself, so none of them may be kept past cleanup().
    UserController* users = nullptr;
    HomeController* home = nullptr;
    testing_support::PageWindow* window = nullptr;  // the scene's main window

private slots:
    // The scene has to exist before the pointers are taken, since window is one of its members and
    // the controllers are looked up for the scene just built.
    void init() {
        scene = std::make_unique<AppScene>(AppScene::Options::signedOut());
        users = &controller<UserController>();
        home = &controller<HomeController>();
        window = &scene->window;
        // A static flag outlives the scene, so a test that ended with a card still up would
        // otherwise pass its value on to the next one.
        QivDialog::isDialogShowing = false;
    }
    // Qt Test calls this after a failed test too, when a card may still be open. The card is
    // rejected first, so that whatever waits for its answer gets one while the window and the
    // service still exist.
    void cleanup() {
        if (QDialog* card = openCard()) {
            card->reject();
        }
        scene.reset();
    }

    // When no client can be had, registration, binding and account deletion send nothing and
    // show nothing: no refusal toast (nothing was refused), no card, no other page; the busy
    // flag is down again and the log says which step failed.
    void noClientSendsAndShowsNothing_data() {
        // "what" picks the flow to run and "method" the service call that must stay at zero. An
        // empty "line" means that the log line is not checked, as in the delete row.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("line");
        QTest::newRow("register") << "register"
                                  << "CreateUser"
                                  << "register process: Caught error: no client here";
        QTest::newRow("bind") << "bind"
                              << "UserBind"
                              << "bindUser process: Caught error: no client here";
        QTest::newRow("delete") << "delete"
                                << "DeleteUser"
                                << "";
    }
    void noClientSendsAndShowsNothing() {
        QFETCH(QString, what);
        QFETCH(QString, method);
        QFETCH(QString, line);
        // Signing in as a guest gives the flows a user to work on; its record is handed to the
        // separate controller below.
        scene->signIn(testing_support::Level::guest);
        // The co_return is never reached, but it makes the lambda a coroutine. The exception is
        // therefore stored in the returned task and comes out where the controller awaits it, not
        // at the call itself.
        UserController lonely([]() -> QCoro::Task<std::shared_ptr<ApiClient>> {
            throw std::runtime_error("no client here");
            co_return std::shared_ptr<ApiClient>();
        });
        lonely.onInit();
        // This controller shares no fields with the scene's one, so the user and both passwords
        // have to be set on it. Without them a flow could stop for a reason other than the absent
        // client.
        lonely.user.set(users->user.get());
        lonely.registerPasswordController.set(kPassword);
        lonely.registerConfirmController.set(kPassword);
        auto* view = window->place<RegisterView>();
        // A known starting page, so that the comparison further down shows that the flow did not
        // navigate.
        home->pageIndex.set(PageIndex::register_);
        ConsoleCapture console;
        if (what == QLatin1String("register")) {
            runTask(lonely.registerUser(view, QStringLiteral("official")));
        } else if (what == QLatin1String("bind")) {
            runTask(lonely.bindUser(view));
        } else {
            runTask(lonely.removeUser(view));
        }
        QVERIFY(!lonely.isRegisterLoading.get());
        // Absence cannot be polled for. The 50 ms let a late toast or card turn up before the
        // checks that there is none.
        QTest::qWait(50);
        QCOMPARE(scene->shownToast(), QString());
        QVERIFY(openCard() == nullptr);
        QCOMPARE(home->pageIndex.get(), int(PageIndex::register_));
        QCOMPARE(scene->service.callCount(method), 0);
        if (!line.isEmpty()) {
            QVERIFY2(console.contains(line), qPrintable(console.lines().join('\n')));
        }
        // The three prefixes are checked in each row, whichever flow ran, so a flow may not log
        // its failure under the prefix of another one either.
        QVERIFY(!console.contains(QStringLiteral("create user error:")));
        QVERIFY(!console.contains(QStringLiteral("bindUser user error:")));
        QVERIFY(!console.contains(QStringLiteral("delete user error:")));
    }

    // Two attempts run in one scene. The first, with a leading blank, is held at the service so
    // that the busy state can be looked at and is then refused; the second, without the blank,
    // succeeds.
    void signInSendsAccountAsTypedAndDigestOfPassword() {
        const QString digest = account_forms::passwordDigest(kPassword);
        scene->state().addAccount(registered("someone@example.com"), digest);
        // Started without waiting for it. This is what makes the controller follow the service's
        // user, and the e-mail comparison near the end depends on that.
        detach(users->init(), QStringLiteral("UserController::init"));
        ConsoleCapture console;
        auto* view = window->place<LoginView>();
        type(view->accountInput(), QStringLiteral(" someone@example.com"));
        type(view->passwordInput(), kPassword);
        // The hold has to be in place before Enter is pressed, or the answer could arrive before
        // the busy state has been checked.
        scene->service.hold(QStringLiteral("Login"));
        QTest::keyClick(view->passwordInput()->edit(), Qt::Key_Return);
        // The flag is checked without waiting, because it has to rise within the key press itself;
        // that is what lets it stop a second press. The button follows the flag and is polled for.
        QVERIFY(users->isLoginLoading.get());
        QTRY_VERIFY(view->signInButton()->busy());
        QVERIFY(view->signInButton()->text().isEmpty());
        QVERIFY(view->passwordInput()->edit()->isReadOnly());
        // A second Enter while it runs sends nothing.
        QTest::keyClick(view->passwordInput()->edit(), Qt::Key_Return);
        // Released only after the second Enter, so that both presses fall within one running
        // request. The count of one below then shows that the second was dropped, not merely late.
        scene->service.release(QStringLiteral("Login"));
        QVERIFY(scene->waitForCalls(QStringLiteral("Login"), 1));
        const auto sent = scene->service.requests<api::Login_Request>(QStringLiteral("Login"));
        QCOMPARE(sent.size(), 1);
        // The untrimmed name is refused by the service: the same toast as a wrong password.
        QCOMPARE(QString::fromStdString(sent[0].name()), QStringLiteral(" someone@example.com"));
        QCOMPARE(QString::fromStdString(sent[0].password()), digest);
        QTRY_COMPARE(scene->shownToast(), QStringLiteral("The account or password is wrong!"));
        QVERIFY(!users->isLoginLoading.get());
        QTRY_VERIFY(!view->signInButton()->busy());

        // The same account without the blank signs in: the busy flag drops after the user
        // refresh, the toast follows the refresh, and the reminder keys are gone.
        scene->clearToast();
        // Both reminder keys are planted and the notify flag is lowered first, so that the later
        // checks can only pass if this sign-in removed the keys and raised the flag.
        scene->prefs().setString(QStringLiteral("vipexpirationlastcheckdate"), QStringLiteral("x"));
        scene->prefs().setBool(QStringLiteral("user_vip_expired"), true);
        users->connectNotifyPending.set(false);
        type(view->accountInput(), QStringLiteral("someone@example.com"));
        view->signInButton()->click();
        QVERIFY(users->isLoginLoading.get());
        QTRY_VERIFY_WITH_TIMEOUT(!users->isLoginLoading.get(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(
            scene->shownToast(), QStringLiteral("Congratulations on your successful login!"), 5000);
        // getString returns an optional, so this asks for the key to be absent; a stored empty
        // string would fail here.
        QVERIFY(!scene->prefs().getString(QStringLiteral("vipexpirationlastcheckdate")));
        QVERIFY(!scene->prefs().getBool(QStringLiteral("user_vip_expired")));
        QVERIFY(users->connectNotifyPending.get());
        QTRY_COMPARE(QString::fromStdString(users->user.get().email()),
                     QStringLiteral("someone@example.com"));
        // With a user who is no guest the account page resolves to this screen. The same lookup
        // after a sign-out gives "LoginView".
        QCOMPARE(page_table::screenFor(PageIndex::account, users->hasUser.get(), users->isGuest()),
                 QStringLiteral("PreAccountView"));
        // The capture began before the password was typed, so it covers both attempts. Case is
        // ignored so that a digest printed in upper case counts as well.
        for (const QString& line : console.lines()) {
            QVERIFY2(!line.contains(digest, Qt::CaseInsensitive), "a digest was printed");
        }
    }

    // Lengths are counted in UTF-16 units, not in characters. An emoji of this kind takes two, so
    // eight make 16 and pass, while nine make 18 and exceed the limit of 16.
    void signInChecks_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accountError");
        QTest::addColumn<bool>("passwordError");
        // Both faults in one press: the form has to mark the password as well, and not stop at the
        // empty account.
        QTest::newRow("both empty-ish") << ""
                                        << "12345" << true << true;
        // Three blanks count as an account because the name is not trimmed before the empty check,
        // in line with its being sent as typed.
        QTest::newRow("spaces are an account") << "   "
                                               << "12345678" << false << false;
        QTest::newRow("17 units") << "a"
                                  << "12345678901234567" << false << true;
        QTest::newRow("16 units") << "a"
                                  << "1234567890123456" << false << false;
        QTest::newRow("8 emoji are 16 units")
            << "a" << QString::fromUtf8("😀😀😀😀😀😀😀😀") << false << false;
        QTest::newRow("9 emoji are 18 units")
            << "a" << QString::fromUtf8("😀😀😀😀😀😀😀😀😀") << false << true;
    }
    // The values go straight into the controllers and login() is called on the view, so the form's
    // own checks run without key handling.
    void signInChecks() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, accountError);
        QFETCH(bool, passwordError);
        // Lets the valid rows end in a refusal without an account having to exist. The rows with
        // an error never use it up, because they send nothing.
        scene->service.failNext(QStringLiteral("Login"), 2, QStringLiteral("user_not_found"));
        auto* view = window->place<LoginView>();
        users->loginAccountController.set(account);
        users->loginPasswordController.set(password);
        view->login();
        QCOMPARE(!view->accountInput()->errorLine()->text().isEmpty(), accountError);
        QCOMPARE(!view->passwordInput()->errorLine()->text().isEmpty(), passwordError);
        if (accountError) {
            QCOMPARE(view->accountInput()->errorLine()->text(),
                     QStringLiteral("Account ID/ Email cannot be empty."));
        }
        if (accountError || passwordError) {
            // A request sent by mistake needs time to arrive, so the scene is left to settle
            // before the count is compared with zero.
            QVERIFY(scene->settle());
            QCOMPARE(scene->service.callCount(QStringLiteral("Login")), 0);
        } else {
            QVERIFY(scene->waitForCalls(QStringLiteral("Login"), 1));
            // Waits for the refused sign-in to finish, so that no request is still running when
            // the scene is taken down.
            QTRY_VERIFY(!users->isLoginLoading.get());
        }
    }

    // Each row is refused with the same status, 13, so the toast can only depend on the message.
    // An unknown message and an empty one both end in the general text.
    void signInRefusals_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");
        QTest::newRow("max try") << "login_password_max_try"
                                 << "You have failed to input the correct password for at least 5 "
                                    "times. Please try again later.";
        QTest::newRow("incorrect") << "password_incorrect"
                                   << "The account or password is wrong!";
        QTest::newRow("network") << "Internet is not connected"
                                 << "No network available, please check the network settings.";
        QTest::newRow("other") << "boom"
                               << "Temporarily unable to log in";
        QTest::newRow("no message") << ""
                                    << "Temporarily unable to log in";
    }
    void signInRefusals() {
        QFETCH(QString, message);
        QFETCH(QString, toast);
        scene->service.failNext(QStringLiteral("Login"), 13, message);
        users->loginAccountController.set(QStringLiteral("someone"));
        users->loginPasswordController.set(kPassword);
        // The controller is called without a form. runTask comes back when the flow has ended, so
        // the toast and the flag can be compared at once, without polling.
        runTask(users->login(window));
        QCOMPARE(scene->shownToast(), toast);
        QVERIFY(!users->isLoginLoading.get());
    }

    // The message carries two markers in one string. The device card still has to be chosen, so
    // the marker is searched for within the text and the message is not compared as a whole.
    void deviceLimitIsACard() {
        scene->service.failNext(QStringLiteral("Login"), 8,
                                QStringLiteral("user_device_binding_max_num user_deleted"));
        users->loginAccountController.set(QStringLiteral("someone"));
        users->loginPasswordController.set(kPassword);
        // Set up before the sign-in starts, so that the card is answered whenever it appears,
        // whether runTask is still running or has already returned.
        CardAnswer gotIt(QStringLiteral("Got It"));
        runTask(users->login(window));
        QTRY_VERIFY(gotIt.answered());
        QVERIFY(gotIt.text().contains(QStringLiteral("Max no. of devices reached")));
        QVERIFY(scene->shownToast().isEmpty());
        QTRY_VERIFY(openCard() == nullptr);
    }

    // In the window's account pane (about 350 px wide) a form takes the pane's width: sized by
    // its shortest lines it cut the inputs' hints ("Please enter pa...", "Confirm Passwo...").
    void formsShowTheirHintsWhole() {
        window->resize(350, 600);
        // The casts give the list one element type. The four forms are all built before the first
        // round, and each is deleted at the end of its round, so a form already measured does not
        // lie over the next one.
        for (QWidget* form : {static_cast<QWidget*>(new LoginView(window)),
                              static_cast<QWidget*>(new ForgetPwdView(window)),
                              static_cast<QWidget*>(new TabletPasswordView(window)),
                              static_cast<QWidget*>(new BindEmailView(window))}) {
            // The form is not placed by a page here, so it is given the pane's full size by hand.
            form->setGeometry(window->rect());
            form->show();
            QTRY_VERIFY(form->isVisible());
            const QList<AccountInput*> inputs = form->findChildren<AccountInput*>();
            QVERIFY(!inputs.isEmpty());
            for (AccountInput* input : inputs) {
                QLineEdit* edit = input->edit();
                const QString hint = edit->placeholderText();
                // The hint has to fit in the input's width less 12 pixels: a hint 200 pixels wide
                // needs an input of at least 212.
                QVERIFY2(edit->width() - 12 >= edit->fontMetrics().horizontalAdvance(hint),
                         qPrintable(hint));
            }
            delete form;
        }
    }

    // On the sign-in form the ring holds just the two inputs: Tab leads from the account to the
    // password and from there straight back, past the eye, the links and the button.
    void tabRingSkipsTheOtherControls() {
        auto* view = window->place<LoginView>();
        // A widget gets the keyboard focus only in the active window, so the window is made active
        // before setFocus() is relied on.
        QApplication::setActiveWindow(window);
        view->accountInput()->edit()->setFocus();
        QTRY_VERIFY(view->accountInput()->edit()->hasFocus());
        QTest::keyClick(view->accountInput()->edit(), Qt::Key_Tab);
        QVERIFY(view->passwordInput()->edit()->hasFocus());
        QTest::keyClick(view->passwordInput()->edit(), Qt::Key_Tab);
        QVERIFY(view->accountInput()->edit()->hasFocus());
        // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so the test sends that
        // pair and not Key_Tab.
        QTest::keyClick(view->accountInput()->edit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(view->passwordInput()->edit()->hasFocus());

        // The sign-in form goes first, so that its inputs cannot take part in the tab order of the
        // same window.
        delete view;
        auto* reset = new ForgetPwdView(window);
        reset->show();
        // The send button is focused by code, as a place outside the ring to start from. Going
        // back from it reaches the last input, the confirmation, and Tab from there wraps round to
        // the first, the e-mail.
        reset->sendButton()->setFocus();
        QTest::keyClick(reset->sendButton(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(reset->confirmInput()->edit()->hasFocus());
        QTest::keyClick(reset->confirmInput()->edit(), Qt::Key_Tab);
        QVERIFY(reset->emailInput()->edit()->hasFocus());
        QTest::keyClick(reset->emailInput()->edit(), Qt::Key_Tab);
        QVERIFY(reset->resetIdInput()->edit()->hasFocus());
    }

    // A click on a link or a button of a form moves the focus nowhere and leaves no mark on
    // it: the keyboard stays in the input the user was typing in. Only the keyboard puts the
    // focus on them, and then the frame's ring marks them as it marks every control.
    void clicksOnLinksAndButtonsLeaveTheFocus() {
        auto* view = window->place<LoginView>();
        QVERIFY(window->showOnScreen());
        QApplication::setActiveWindow(window);
        QLineEdit* account = view->accountInput()->edit();
        account->setFocus();
        QTRY_VERIFY(account->hasFocus());
        const QList<LinkButton*> links = view->findChildren<LinkButton*>();
        // A fixed count, so that a link added to the form later is noticed here and has to follow
        // the same focus rule.
        QCOMPARE(links.size(), 4);  // forget password, sign up, terms and privacy
        for (LinkButton* link : links) {
            // Qt::TabFocus takes the focus from the keyboard but not from a click; with
            // StrongFocus the clicks below would pull it out of the input.
            QCOMPARE(link->focusPolicy(), Qt::TabFocus);
        }
        QCOMPARE(view->signInButton()->focusPolicy(), Qt::TabFocus);
        QTest::mouseClick(view->signInButton(), Qt::LeftButton);
        QVERIFY(account->hasFocus());
        // The eye shows the password and the typing goes on in it.
        QLineEdit* password = view->passwordInput()->edit();
        password->setFocus();
        QTRY_VERIFY(password->hasFocus());
        QTest::keyClicks(password, QStringLiteral("abc"));
        QTest::mouseClick(view->passwordInput()->eye(), Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        // The keys go to whichever widget has the focus, not to the password input by name. Had
        // the click moved the focus, "def" would land elsewhere; had it moved the cursor or
        // selected the text, the result would not read "abcdef".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("def"));
        QCOMPARE(password->text(), QStringLiteral("abcdef"));
        account->setFocus();
        QTRY_VERIFY(account->hasFocus());
        // The page index changes at once, but this view was placed by the test and stays, so the
        // focus can still be checked on it afterwards.
        QTest::mouseClick(view->findChild<LinkButton*>(QStringLiteral("forgetLink")),
                          Qt::LeftButton);
        QCOMPARE(home->pageIndex.get(), int(PageIndex::forgetPwd));
        QVERIFY(account->hasFocus());
    }

    // The reset screen shows the vector icon, the other forms the packaged picture; both are
    // found beside the program and drawn.
    void formLogos_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("asset");
        QTest::newRow("reset") << true << QStringLiteral("assets/icon.svg");
        QTest::newRow("sign-in") << false << QStringLiteral("assets/icon.webp");
    }
    void formLogos() {
        QFETCH(bool, reset);
        QFETCH(QString, asset);
        // The two views have different types, so both are cast to QWidget for the conditional; the
        // logo is then found by its object name, which the forms share.
        QWidget* view = reset ? static_cast<QWidget*>(window->place<ForgetPwdView>())
                              : static_cast<QWidget*>(window->place<LoginView>());
        auto* logo = view->findChild<connection_widgets::Picture*>(QStringLiteral("logo"));
        QVERIFY(logo != nullptr);
        QCOMPARE(logo->source(), asset);
        QVERIFY(!logo->isNull());
        // "reset" doubles as the expected kind: true goes with the .svg row and false with the
        // .webp row.
        QCOMPARE(logo->isVector(), reset);
        QVERIFY(logo->isVisible());
        const QImage drawn = logo->grab().toImage();
        // Counts the pixels that differ from the top left one, taken as the background. More than
        // a tenth must differ: for a logo of 100 by 100 pixels, over 1000. A picture that loaded
        // but was painted in one flat colour gives 0 and fails.
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                inked += drawn.pixelColor(x, y) != drawn.pixelColor(0, 0) ? 1 : 0;
            }
        }
        QVERIFY2(inked > drawn.width() * drawn.height() / 10, "the logo draws nothing");
    }

    // The first press has no address: it shows the error line and starts no countdown, so the user
    // can correct the input and press again straight away.
    void resetMailCountdown() {
        auto* view = window->place<ForgetPwdView>();
        view->resendCode();
        QCOMPARE(view->emailInput()->errorLine()->text(), QStringLiteral("Please enter email"));
        QVERIFY(view->sendEnabled());
        QVERIFY(view->countdownLine()->isHidden());

        // The form checks only that something was entered. The address is refused by the service,
        // and its toast comes while the countdown is already running, since that starts with the
        // press and not with the answer.
        type(view->emailInput(), QStringLiteral("nobody-here"));
        QTest::keyClick(view->emailInput()->edit(), Qt::Key_Return);
        QVERIFY(view->emailInput()->errorLine()->text().isEmpty());
        QVERIFY(!view->sendEnabled());
        QVERIFY(!view->sendButton()->isEnabled());
        QVERIFY(!view->countdownLine()->isHidden());
        QCOMPARE(view->countdownLine()->text(), QStringLiteral("Didn't receive the email?  00:05"));
        // Enter during the countdown sends nothing more.
        QTest::keyClick(view->emailInput()->edit(), Qt::Key_Return);
        QVERIFY(scene->waitForCalls(QStringLiteral("ResetPassword"), 1));
        QTRY_COMPARE(scene->shownToast(), QStringLiteral("Please enter a valid email!"));
        const auto sent =
            scene->service.requests<api::ResetPassword_Request>(QStringLiteral("ResetPassword"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromStdString(sent[0].language()), QStringLiteral("en"));
        // The countdown runs on the app's clock: a second of it, and nothing less, takes a
        // second off.
        scene->clock.advance(999);
        // Gives a timer that is already due the chance to fire. Without it an early tick would
        // stay in the queue and the comparison would pass unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(view->countdownLine()->text(), QStringLiteral("Didn't receive the email?  00:05"));
        // Brings the total to 1000 ms, the first full second, so exactly one tick becomes due.
        scene->clock.advance(1);
        QTRY_COMPARE(view->countdownLine()->text(),
                     QStringLiteral("Didn't receive the email?  00:04"));
        // The remaining ticks are called directly, without the clock. Four of them lead from 00:04
        // to 00:00.
        for (int left = 3; left >= 0; --left) {
            view->countdownTick();
            QCOMPARE(view->countdownLine()->text(),
                     QStringLiteral("Didn't receive the email?  00:0") + QString::number(left));
        }
        // At 00:00 sending is still blocked; it takes one more tick to end the countdown. From
        // 00:05 that makes six ticks: five to reach zero and one to finish.
        QVERIFY(!view->sendEnabled());
        view->countdownTick();
        QVERIFY(view->sendEnabled());
        QVERIFY(view->countdownLine()->isHidden());
        QVERIFY(!view->sendHint()->isHidden());
        // The counter is back at its starting value, so the next mail gets a full countdown again.
        QCOMPARE(view->countdownSeconds(), 5);
    }

    // The countdown and the hint take turns in one reserved slot: the inputs below stay where
    // they are when the countdown starts and when it ends, in every language.
    void resetHintKeepsItsRoom_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en";
        QTest::newRow("Simplified Chinese") << "zh_Hans";
        QTest::newRow("Traditional Chinese") << "zh_Hant";
    }
    void resetHintKeepsItsRoom() {
        QFETCH(QString, locale);
        // The language is loaded before the form is built, so that its lines are created and laid
        // out with these texts.
        testing_support::loadLocale(locale);
        auto* view = window->place<ForgetPwdView>();
        // Measures the top edge of the reset ID input in the form's coordinates. Only pending
        // layout requests are handled, so the measurement does not run timers or service answers
        // that could change the form.
        const auto resetIdTop = [&] {
            for (int round = 0; round < 5; ++round) {  // nested layouts settle in turns
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
            return view->resetIdInput()->mapTo(view, QPoint()).y();
        };
        const int before = resetIdTop();
        QVERIFY(!view->sendHint()->isHidden());
        type(view->emailInput(), QStringLiteral("someone@example.com"));
        view->resendCode();
        QVERIFY(!view->countdownLine()->isHidden());
        QVERIFY(view->sendHint()->isHidden());
        QCOMPARE(resetIdTop(), before);
        // Six rounds, from 0 to 5: the first five count down to 00:00 and the sixth brings the
        // hint back.
        for (int tick = 0; tick <= 5; ++tick) {
            view->countdownTick();
        }
        QVERIFY(view->sendEnabled());
        QCOMPARE(resetIdTop(), before);
        // resendCode() also sent a request. Waiting for it here keeps it from still being on its
        // way when the scene is destroyed.
        QVERIFY(scene->waitForCalls(QStringLiteral("ResetPassword"), 1));
    }

    // A deleted account gets the same text as too many failed attempts, and an unknown one gets
    // the general text, so neither toast says outright what the state of the account is.
    void resetMailRefusals_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");
        QTest::newRow("deleted") << "user_deleted"
                                 << "You have failed to input the correct password for at least 5 "
                                    "times. Please try again later.";
        QTest::newRow("network") << "Internet is not connected"
                                 << "No network available, please check the network settings.";
        QTest::newRow("other") << "user_not_found"
                               << "Sending failed, please try again later!";
    }
    void resetMailRefusals() {
        QFETCH(QString, message);
        QFETCH(QString, toast);
        scene->service.failNext(QStringLiteral("ResetPassword"), 9, message);
        users->forgetEmailController.set(QStringLiteral("someone@example.com"));
        // Called on the controller, so the form's countdown plays no part and only the choice of
        // the toast is tested.
        runTask(users->resetPwdSendEmail());
        QCOMPARE(scene->shownToast(), toast);
    }

    void resetByMailedId() {
        scene->state().addAccount(registered("someone@example.com"),
                                  account_forms::passwordDigest(kPassword));
        auto* view = window->place<ForgetPwdView>();
        // Empty ID and a 7-unit password confirmed alike: two lines, no mismatch, no request.
        users->newPasswordController.set(QStringLiteral("1234567"));
        users->confirmNewPasswordController.set(QStringLiteral("1234567"));
        view->resetPassword();
        QCOMPARE(view->resetIdInput()->errorLine()->text(),
                 QStringLiteral("Please enter Reset ID"));
        // Seven units are one short of the minimum, so the new password is marked. The
        // confirmation matches it and stays unmarked, which keeps the two checks apart.
        QVERIFY(!view->newPasswordInput()->errorLine()->text().isEmpty());
        QVERIFY(view->confirmInput()->errorLine()->text().isEmpty());

        type(view->emailInput(), QStringLiteral("someone@example.com"));
        view->resendCode();
        // The toast shows that the service has answered, so the code read from its state on the
        // next line has been issued by then. That lookup takes the place of opening the mail.
        QTRY_COMPARE(scene->shownToast(),
                     QStringLiteral("The reset ID has been successfully sent to your mailbox, "
                                    "please check your mailbox!"));
        const QString code = scene->state().lastResetCode(QStringLiteral("someone@example.com"));
        QVERIFY(!code.isEmpty());
        type(view->resetIdInput(), code);
        // The confirmation is compared trimmed (a byte-order mark included); the digest is of the
        // password as typed.
        const QString typed = kNewPassword + QLatin1Char(' ');
        type(view->newPasswordInput(), typed);
        // U+FEFF in front and no blank behind, while the password has the blank: the two are equal
        // only once both ends are trimmed. The password with its blank is 12 units long, within
        // the limits.
        type(view->confirmInput(), QString(QChar(0xFEFF)) + kNewPassword);
        scene->service.hold(QStringLiteral("UpdatePassword"));
        QTest::keyClick(view->confirmInput()->edit(), Qt::Key_Return);
        QVERIFY(users->isResetLoading.get());
        QTRY_VERIFY(view->resetButton()->busy());
        view->resetPassword();  // a second press while busy sends nothing
        scene->service.release(QStringLiteral("UpdatePassword"));
        QTRY_VERIFY(openCard() != nullptr);
        QCOMPARE(scene->service.callCount(QStringLiteral("UpdatePassword")), 1);
        const auto sent =
            scene->service.requests<api::UpdatePassword_Request>(QStringLiteral("UpdatePassword"));
        // The expected digest includes the trailing blank, so the trimming done for the comparison
        // must not reach the value that is sent.
        QCOMPARE(QString::fromStdString(sent[0].new_password()),
                 account_forms::passwordDigest(typed));
        // The reset ID takes the place of the old password, which therefore goes out empty.
        QVERIFY(sent[0].old_password().empty());
        QCOMPARE(QString::fromStdString(sent[0].reset_id()), code);
        // The flag is already down while the card is still open, so the busy state does not last
        // until the user answers.
        QVERIFY(!users->isResetLoading.get());
        QVERIFY(cardText(openCard()).contains(QStringLiteral("Password Changed")));
        // Moves to another page first, so that arriving at the account page can only be the work
        // of the card's button.
        home->pageIndex.set(PageIndex::forgetPwd);
        pressCardButton(openCard(), QStringLiteral("Back to Sign In"));
        QTRY_COMPARE(home->pageIndex.get(), int(PageIndex::account));

        // A wrong ID: one toast, whatever the cause.
        runTask(users->changePassword(window));
        QCOMPARE(scene->shownToast(),
                 QStringLiteral("Failed to reset password, please try again later!"));
    }

    void guestBindsWithClipboardCode() {
        types::User referrer = registered("referrer@example.com");
        // A fixed id, so that the number expected from the clipboard's code is known beforehand.
        referrer.set_user_id("12345");
        scene->state().addAccount(referrer, account_forms::passwordDigest(kPassword));
        // What makes this user a guest is the INITED state and the absence of an e-mail. The id is
        // assigned by addAccount and read back below for the comparisons.
        types::User guest;
        guest.set_state(types::INITED);
        guest.set_product_level(types::COMBO_A);
        scene->state().setCurrentUser(scene->state().addAccount(guest));
        detach(users->init(), QStringLiteral("UserController::init"));
        QTRY_VERIFY(users->isGuest());
        const QString guestId = QString::fromStdString(users->user.get().user_id());
        // Has to happen before the form is placed: the code is expected in its field as soon as
        // the form exists, with no further action.
        QGuiApplication::clipboard()->setText(kClipboard);
        ConsoleCapture console;
        auto* view = window->place<RegisterView>();
        QCOMPARE(users->referralCodeController.get(), QStringLiteral("3D7"));
        QCOMPARE(view->idLine()->text(), QStringLiteral("Your ID: ") + guestId);
        type(view->passwordInput(), kNewPassword);
        type(view->confirmInput(), kNewPassword);
        scene->service.hold(QStringLiteral("UserBind"));
        QTest::keyClick(view->confirmInput()->edit(), Qt::Key_Return);
        QVERIFY(users->isRegisterLoading.get());
        QTRY_VERIFY(view->signUpButton()->busy());
        view->submit();  // a second press while busy sends nothing
        scene->service.release(QStringLiteral("UserBind"));
        QTRY_VERIFY(openCard() != nullptr);
        const auto sent =
            scene->service.requests<api::UserBind_Request>(QStringLiteral("UserBind"));
        QCOMPARE(sent.size(), 1);
        // The field shows "3D7" but the request carries the referrer's id. The values agree in
        // base 62 with D as 13: 3 * 3844 + 13 * 62 + 7 = 12345.
        QCOMPARE(QString::fromStdString(sent[0].refer_code()), QStringLiteral("12345"));
        QCOMPARE(QString::fromStdString(sent[0].user_id()), guestId);
        QCOMPARE(QString::fromStdString(sent[0].language()), QStringLiteral("en"));
        QCOMPARE(QString::fromStdString(sent[0].email()), QString());
        QCOMPARE(QString::fromStdString(sent[0].password()),
                 account_forms::passwordDigest(kNewPassword));
        // Three lines without an e-mail: the text, the ID label and the same id as before.
        QVERIFY(
            cardText(openCard())
                .contains(QStringLiteral(
                              "You have successfully register your account with Zent.\nYour ID\n") +
                          guestId));
        pressCardButton(openCard(), QStringLiteral("Confirm"));
        QTRY_COMPARE(home->pageIndex.get(), int(PageIndex::vip));
        // Looks for words from outside the code, so a log line that holds only the code itself
        // does not fail the test.
        for (const QString& line : console.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("Join us")), "the clipboard was printed");
        }
    }

    // The order of the checks matters in the second row: its message holds both markers, and the
    // used address has to win over the wrong code, which on its own gives the text of the third
    // row.
    void registrationRefusals_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");
        QTest::newRow("redeemed") << "already_redeemed"
                                  << "Registration failed, this device has already been "
                                     "recommended. Please clear the referral code";
        QTest::newRow("registered before ref") << "already_registered invalid_ref_userId"
                                               << "This email address had been used. Please use "
                                                  "a different email!";
        QTest::newRow("ref") << "invalid_ref_userId"
                             << "Referral code error, please enter again";
        QTest::newRow("other") << "boom"
                               << "Registration failed, please try again later!";
    }
    void registrationRefusals() {
        QFETCH(QString, message);
        QFETCH(QString, toast);
        scene->service.failNext(QStringLiteral("CreateUser"), 6, message);
        // Only the password is set. The comparison with the confirmation belongs to the form,
        // which is not involved here.
        users->registerPasswordController.set(kNewPassword);
        runTask(users->registerUser(window, QStringLiteral("official")));
        QCOMPARE(scene->shownToast(), toast);
        QVERIFY(!users->isRegisterLoading.get());
    }

    // An empty script stands for a locale without one. The Japanese row shows that a language
    // other than Chinese falls back to "en" and does not send its own code.
    void accountRequestsSendZhsForEveryChineseLocale_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("sent");
        QTest::newRow("zh_Hant_HK") << "zh"
                                    << "Hant"
                                    << "HK"
                                    << "zhs";
        QTest::newRow("zh_Hant_TW") << "zh"
                                    << "Hant"
                                    << "TW"
                                    << "zhs";
        QTest::newRow("zh_Hans_CN") << "zh"
                                    << "Hans"
                                    << "CN"
                                    << "zhs";
        QTest::newRow("en_US") << "en"
                               << ""
                               << "US"
                               << "en";
        QTest::newRow("ja_JP") << "ja"
                               << ""
                               << "JP"
                               << "en";
    }
    void accountRequestsSendZhsForEveryChineseLocale() {
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, country);
        QFETCH(QString, sent);
        S::load(AppLocale::fromSubtags(
            language, script.isEmpty() ? std::nullopt : std::optional<QString>(script), country));
        users->registerPasswordController.set(kNewPassword);
        users->forgetEmailController.set(QStringLiteral("someone@example.com"));
        // The registration is made to fail so that it ends. A successful one goes on to wait for a
        // user, and since nobody destroys the window passed to it, runTask would not come back.
        scene->service.failNext(QStringLiteral("CreateUser"), 13, QStringLiteral("boom"));
        runTask(users->registerUser(window, QStringLiteral("official")));
        runTask(users->resetPwdSendEmail());
        const auto created =
            scene->service.requests<api::CreateUser_Request>(QStringLiteral("CreateUser"));
        const auto mailed =
            scene->service.requests<api::ResetPassword_Request>(QStringLiteral("ResetPassword"));
        // value(0) gives a default message when the list is empty, so a request that was never
        // sent shows up as an empty language and not as an access out of range.
        QCOMPARE(QString::fromStdString(created.value(0).language()), sent);
        QCOMPARE(QString::fromStdString(mailed.value(0).language()), sent);
        // The loaded language is global and outlives the scene, so English is restored for the
        // tests that follow and compare English texts.
        S::load(AppLocale::fromSubtags(QStringLiteral("en"), std::nullopt, QStringLiteral("US")));
    }

    void signOutAfterTheCard() {
        const QString id = scene->state().addAccount(registered("someone@example.com"),
                                                     account_forms::passwordDigest(kPassword));
        scene->state().setCurrentUser(id);
        detach(users->init(), QStringLiteral("UserController::init"));
        QTRY_VERIFY(users->hasUser.get());
        home->pageIndex.set(PageIndex::account);
        // The answer is prepared first and the flow is then started without waiting for it,
        // because it pauses at the card until the button has been pressed.
        CardAnswer signOut(QStringLiteral("Sign Out"));
        detach(users->userLogoutPre(window), QStringLiteral("userLogoutPre"));
        QTRY_VERIFY(signOut.answered());
        QVERIFY(signOut.text().contains(QStringLiteral("Before you sign out")));
        QTRY_COMPARE(scene->shownToast(), QStringLiteral("logged out"));
        QVERIFY(!users->hasUser.get());
        QCOMPARE(scene->service.callCount(QStringLiteral("Logout")), 1);
        // Signing out also stops the tunnel. The call is waited for separately, because it may
        // reach the service after the toast is already up.
        QVERIFY(scene->waitForCalls(QStringLiteral("StopTunnel"), 1));
        QCOMPARE(home->pageIndex.get(), int(PageIndex::account));
        QCOMPARE(page_table::screenFor(PageIndex::account, users->hasUser.get(), users->isGuest()),
                 QStringLiteral("LoginView"));
        // The sign-in page offers the id that signed out.
        QCOMPARE(scene->prefs().getString(QStringLiteral("user.userid")).value_or(QString()), id);
        // Built after the sign-out, because the form takes the stored id when it is created. The
        // input gets the id and not the e-mail the account also has.
        auto* view = new LoginView(window);
        QCOMPARE(view->accountInput()->edit()->text(), id);
    }

    void deviceListGoesWithItsAccount() {
        const QString first = scene->state().addAccount(registered("one@example.com"));
        const QString second = scene->state().addAccount(registered("two@example.com"));
        scene->state().setCurrentUser(first);
        detach(users->init(), QStringLiteral("UserController::init"));
        QTRY_VERIFY(users->hasUser.get());
        vuraze::types::AppInfo_Dev device;
        device.set_id("other-device");
        // The list is put in by hand. Its content does not matter, only whether it survives the
        // changes of the user that follow.
        users->userDevices.set({device});
        // The same account delivered again keeps the list. The stream delivers in order: once
        // a later change of the account has arrived, the reload's delivery has been handled.
        runTask(users->getUser(true));
        // A copy, so that the service's account stays as it was until updateAccount delivers the
        // change. One added to the expiry time is enough to tell the new delivery from the old.
        types::User renewed = *scene->state().account(first);
        renewed.set_expire_time(renewed.expire_time() + 1);
        scene->state().updateAccount(renewed);
        QTRY_COMPARE(users->user.get().expire_time(), renewed.expire_time());
        QCOMPARE(users->userDevices.get().size(), 1);
        scene->state().setCurrentUser(second);
        QTRY_COMPARE(QString::fromStdString(users->user.get().user_id()), second);
        QVERIFY(users->userDevices.get().isEmpty());
        // Switching accounts has emptied the list, so it is filled again; otherwise the check
        // after the sign-out would pass with nothing to clear.
        users->userDevices.set({device});
        // An empty id leaves the service with no current user, which reaches the controller as a
        // sign-out.
        scene->state().setCurrentUser(QString());
        QTRY_VERIFY(!users->hasUser.get());
        QVERIFY(users->userDevices.get().isEmpty());
    }

    void signOutRefused() {
        const QString id = scene->state().addAccount(registered("someone@example.com"));
        scene->state().setCurrentUser(id);
        detach(users->init(), QStringLiteral("UserController::init"));
        QTRY_VERIFY(users->hasUser.get());
        scene->service.failNext(QStringLiteral("Logout"), 14, QStringLiteral("down"));
        home->pageIndex.set(PageIndex::account);
        // userLogout is the step behind the card of userLogoutPre, so no answer has to be prepared
        // here.
        runTask(users->userLogout(window));
        QCOMPARE(scene->shownToast(), QStringLiteral("logout failed"));
        // The refused sign-out leaves the user signed in but moves to the vip page, whereas a
        // successful one stays on the account page. Starting from the account page makes the move
        // visible.
        QCOMPARE(home->pageIndex.get(), int(PageIndex::vip));
        QVERIFY(users->hasUser.get());
    }

    void newAccountAndItsWaitEndsWithTheScreen() {
        // No user at all: Sign Up creates an account, with no referral code and the language of
        // every Chinese locale folded into "zhs".
        QGuiApplication::clipboard()->setText(kClipboard);
        auto* view = window->place<RegisterView>();
        users->registerPasswordController.set(kNewPassword);
        // Differs from the password in case only, so the comparison of the two has to respect
        // case.
        users->registerConfirmController.set(kNewPassword.toUpper());
        view->submit();
        QVERIFY(view->passwordInput()->errorLine()->text().isEmpty());
        QCOMPARE(view->confirmInput()->errorLine()->text(),
                 QStringLiteral("Passwords do not match"));
        users->registerConfirmController.set(kNewPassword);
        users->registerEmailController.set(QStringLiteral("new@example.com"));
        // The user stream is not followed here, so hasUser stays false: the wait goes on until
        // the screen goes, and no card comes afterwards. The registration is the one the form
        // starts, held here to see its end.
        bool ended = false;
        // The lambda is kept in a named variable because its coroutine reaches view and ended
        // through the captures for as long as it runs; a temporary would be gone at the first
        // suspension.
        auto registration = [&]() -> QCoro::Task<> {
            co_await users->registerUser(view, QStringLiteral("official"));
            ended = true;
        };
        auto running = registration();
        QVERIFY(scene->waitForCalls(QStringLiteral("CreateUser"), 1));
        // The busy flag drops once the service has answered, while the coroutine still waits for
        // the user to arrive. That is why ended is still false a few lines below.
        QTRY_VERIFY(!users->isRegisterLoading.get());
        const auto sent =
            scene->service.requests<api::CreateUser_Request>(QStringLiteral("CreateUser"));
        // The clipboard does hold a code, but it is not sent here: only the binding of an existing
        // guest passed one on.
        QVERIFY(sent[0].refer_code().empty());
        QCOMPARE(QString::fromStdString(sent[0].email()), QStringLiteral("new@example.com"));
        QVERIFY(!ended);
        // Destroying the view is what ends the wait, since the registration was given this view to
        // live by.
        delete view;
        QVERIFY(waitUntil([&] { return ended; }));
        // Delivers by hand the very user the wait was looking for. With the screen gone, nothing
        // may react to it, and one turn of the event loop gives a late card the chance to show.
        users->setUser(scene->state().currentUser());
        QVERIFY(testing_support::turn());
        QVERIFY(openCard() == nullptr);

        // A valid form starts the registration itself.
        auto* again = window->place<RegisterView>();
        users->registerPasswordController.set(kNewPassword);
        users->registerConfirmController.set(kNewPassword);
        // A refusal again, so that this registration ends with a toast and does not wait for a
        // user like the first one.
        scene->service.failNext(QStringLiteral("CreateUser"), 6, QStringLiteral("boom"));
        again->submit();
        // The count runs over the whole scene: the second call is this one, after the registration
        // started by hand above.
        QVERIFY(scene->waitForCalls(QStringLiteral("CreateUser"), 2));
        QTRY_COMPARE(scene->shownToast(),
                     QStringLiteral("Registration failed, please try again later!"));
    }
};

ZENT_TEST_MAIN(TestScreens)
#include "test_screens.moc"
