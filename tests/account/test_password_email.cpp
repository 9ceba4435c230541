// The password page, the set-password reminder and the bind-e-mail page with their requests,
// against the stand-in service over TLS, with the widgets on the offscreen platform driven by
// keys and clicks.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/model/account_forms.h"
#include "app/pages/views/bind_email_view.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/tablet_password_view.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/busy_button.h"
#include "app/pages/views/widgets/page_bar.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/plain_label.h"
#include "tests/account/account_testing.h"
#include "tests/support/app_scene.h"
#include "tests/support/cards.h"

#include "l10n.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using account_testing::type;
using testing_support::AppScene;
using testing_support::cardText;
using testing_support::ConsoleCapture;
using testing_support::runTask;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

namespace {

// Passwords of these tests (listed in tools/scan_secrets/known_secrets).
const QString kOldPassword = QStringLiteral("0ld-Secret-42");
// Twelve UTF-16 units but thirteen UTF-8 bytes, so it lies within the 8 to 16 range either way.
// The non-ASCII letter makes the digest comparisons sensitive to how the text is encoded before
// hashing.
const QString kNewPassword = QString::fromUtf8("nëu-Geheim-7");

// The user id is left unset: signIn() works with the id that addAccount() returns, and
// passwordChecks() puts one in by hand.
types::User account(types::State state, types::ProductLevel level, const char* email = "") {
    types::User u;
    u.set_email(email);
    u.set_state(state);
    u.set_product_level(level);
    u.set_max_online_devices(3);
    return u;
}

}  // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each row
// gets a fresh scene. The exact call counts compared below depend on that, as they would otherwise
// add up over the rows.
class TestPasswordEmail : public QObject {
    Q_OBJECT

    std::unique_ptr<AppScene> scene;
    // The controllers are looked up again in init() for each row and are not deleted here.
    UserController* users = nullptr;
    HomeController* home = nullptr;
    PasswordController* passwords = nullptr;
    EmailController* emails = nullptr;
    // It points into the scene object, so it is valid only between init() and the reset in
    // cleanup().
    testing_support::PageWindow* window = nullptr;  // the scene's main window

    // An account at the service, current there and mirrored here (no user stream runs, so the
    // mirror changes only through what the client does itself).
    void signIn(const types::User& u, const QString& password) {
        // An account without a password is stored with an empty string, not with the digest of an
        // empty text. The first-password tests need this difference.
        const QString id = scene->state().addAccount(
            u, password.isEmpty() ? QString() : account_forms::passwordDigest(password));
        scene->state().setCurrentUser(id);
        // The mirror is filled from what the service state now holds, not from the argument, so
        // both sides start out equal.
        users->setUser(scene->state().currentUser());
    }

    // Tests type or set their texts after this call, so that the reset comes before their input
    // and not after it.
    TabletPasswordView* passwordPage() {
        passwords->resetInfo();  // as the account settings page does on its way here
        auto* view = window->place<TabletPasswordView>();
        return view;
    }

private slots:
    // The scene comes first and the controllers are fetched once it stands; the window address is
    // taken from the new scene for the same reason.
    void init() {
        scene = std::make_unique<AppScene>(AppScene::Options::signedOut());
        users = &controller<UserController>();
        home = &controller<HomeController>();
        passwords = &controller<PasswordController>();
        emails = &controller<EmailController>();
        window = &scene->window;
        // The flag is static and outlives the scene. setPasswordReminder() sets it to true, and a
        // failing check there returns before setting it back, which would carry over into the next
        // test.
        QivDialog::isDialogShowing = false;
    }
    // It runs after a failed test too, where the early return of the check macros may have left a
    // card open. Cards are rejected while the scene they belong to still exists.
    void cleanup() {
        for (QDialog* card : testing_support::openCards()) {
            card->reject();
        }
        scene.reset();
    }

    // Both halves of the lookup are checked, from index to name and from name to widget, so a
    // wrong entry in either one fails here.
    void pagesStandAtTheirIndexes() {
        QCOMPARE(page_table::screenFor(PageIndex::bindEmail, true, false),
                 QStringLiteral("BindEmailView"));
        QCOMPARE(page_table::screenFor(PageIndex::tabletPassword, true, false),
                 QStringLiteral("TabletPasswordView"));
        // Owning the page here does not clash with the window: a QWidget that is deleted first
        // takes itself off its parent's list of children.
        std::unique_ptr<QWidget> email(page_table::buildScreen("BindEmailView", window));
        QVERIFY(qobject_cast<BindEmailView*>(email.get()) != nullptr);
        std::unique_ptr<QWidget> pwd(page_table::buildScreen("TabletPasswordView", window));
        QVERIFY(qobject_cast<TabletPasswordView*>(pwd.get()) != nullptr);
    }

    // The checks in order, the first failing one decides its toast; a form that passes them all
    // is sent (the service's refusal then shows the failure toast).
    void passwordChecks_data() {
        QTest::addColumn<int>("state");  // -1: no user at all
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<QString>("toast");
        // What the limits count is UTF-16 units of whatever kind, as the rows with letters and
        // emoji show.
        const QString oldBad = QStringLiteral("Please enter old password with 8 to 16 digits.");
        const QString newBad = QStringLiteral("Please enter new password with 8 to 16 digits.");
        const QString confirmBad =
            QStringLiteral("Please enter confirm password with 8 to 16 digits.");
        const QString mismatch = QStringLiteral("Confirm password doesn't match the new password");
        // Every row arms a refusal at the service, so this toast is the sign that the form passed
        // all local checks and went out.
        const QString sent = QStringLiteral("Failed to change password");
        const int enable = types::ENABLE;
        const int inited = types::INITED;
        // Eleven units typed, seven after trimming, one below the lower limit. The new password is
        // empty too, so the row also shows that the old one is judged first.
        QTest::newRow("old 7 after trimming") << enable << "  1234567  "
                                              << ""
                                              << "" << oldBad;
        // One unit above the upper limit of 16.
        QTest::newRow("old 17") << enable << "12345678901234567"
                                << ""
                                << "" << oldBad;
        // Sixteen is still accepted for the old password, so the check moves on. New and confirm
        // are both too short, and the new one is reported.
        QTest::newRow("old 16, new 7") << enable << "1234567890123456"
                                       << "1234567"
                                       << "1234567" << newBad;
        // Twelve units typed and eight after trimming, both within the range. The request must
        // then carry the digest of all twelve, blanks included.
        QTest::newRow("new 8 inside blanks") << enable << "12345678"
                                             << "  abcdefgh  "
                                             << "  abcdefgh  " << sent;
        // Trimming leaves 16, which would pass, but the 18 units typed are refused: the upper
        // limit also applies to the text as typed.
        QTest::newRow("new 16 trimmed but 18 typed") << enable << "12345678"
                                                     << " abcdefghijklmnop "
                                                     << " abcdefghijklmnop " << newBad;
        // The mark is one unit and the letters are fifteen, which gives exactly 16. The row passes
        // whether or not trimming takes the mark away.
        QTest::newRow("new 16 after a byte-order mark")
            << enable << "12345678" << QString(QChar(0xFEFF)) + "abcdefghijklmno"
            << QString(QChar(0xFEFF)) + "abcdefghijklmno" << sent;
        // Each of these emoji is a surrogate pair in a QString, so 8 times 2 gives 16, the upper
        // limit.
        QTest::newRow("8 emoji are 16 units")
            << enable << "12345678" << QString::fromUtf8("😀😀😀😀😀😀😀😀")
            << QString::fromUtf8("😀😀😀😀😀😀😀😀") << sent;
        // 9 times 2 gives 18 units, above the limit. Counting visible characters would give 9 and
        // let the form through.
        QTest::newRow("9 emoji are 18 units")
            << enable << "12345678" << QString::fromUtf8("😀😀😀😀😀😀😀😀😀")
            << QString::fromUtf8("😀😀😀😀😀😀😀😀😀") << newBad;
        // The confirm text is both too short and different from the new one. The length toast
        // wins, so the length is checked before equality.
        QTest::newRow("confirm 7") << enable << "12345678"
                                   << "abcdefgh"
                                   << "abcdefg" << confirmBad;
        // Nine units typed trim to eight, so the length passes. Equality is then decided on the
        // untrimmed texts, and the blank makes them differ.
        QTest::newRow("trailing blank differs") << enable << "12345678"
                                                << "abcdefgh"
                                                << "abcdefgh " << mismatch;
        // The old text is empty, yet the complaint is about the new one: for an INITED account the
        // old password is not checked.
        QTest::newRow("no password yet: no old one asked") << inited << ""
                                                           << "1234567"
                                                           << "1234567" << newBad;
        QTest::newRow("no password yet: passes") << inited << ""
                                                 << "abcdefgh"
                                                 << "abcdefgh" << sent;
        // The check treats a missing user like an account without a password, although the page
        // still shows the old input in this case.
        QTest::newRow("no user: no old one asked") << -1 << ""
                                                   << "abcdefgh"
                                                   << "abcdefgh" << sent;
    }
    void passwordChecks() {
        QFETCH(int, state);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, confirmText);
        QFETCH(QString, toast);
        // With -1 the controller stays as the signed-out scene left it. Otherwise only the
        // client's mirror gets a user; no account is needed at the service, because the answer is
        // injected.
        if (state >= 0) {
            users->setUser(account(types::State(state), types::COMBO_B, "me@example.com"));
            users->user.update([](types::User& u) { u.set_user_id("77"); });
            users->hasUser.set(true);
        }
        auto* view = passwordPage();
        // Only INITED hides the old input. With no user, state is -1 and the input has to be
        // shown.
        QCOMPARE(view->oldInput()->isHidden(), state == types::INITED);
        // Armed before the click in every row. Rows stopped by a local check leave it unused, and
        // it goes away with the scene.
        scene->service.failNext(QStringLiteral("UpdatePassword"), 16,
                                QStringLiteral("password_incorrect"));
        // The texts are set on the controller instead of typed, so blanks, the byte-order mark and
        // the emoji arrive exactly as in the table. The last check of this test confirms that the
        // input follows the controller.
        passwords->oldPasswordController.set(oldText);
        passwords->newPasswordController.set(newText);
        passwords->confirmPasswordController.set(confirmText);
        view->saveButton()->click();
        // The wait is needed for the rows that are sent, where the toast appears only after the
        // service has answered.
        QTRY_COMPARE(scene->shownToast(), toast);
        const bool sent = toast == QStringLiteral("Failed to change password");
        // A rejected form must not reach the service at all, and a sent one must reach it exactly
        // once.
        QCOMPARE(scene->service.callCount(QStringLiteral("UpdatePassword")), sent ? 1 : 0);
        if (sent) {
            // The texts as typed are hashed; trimming only decides the lengths.
            const auto request = scene->service.requests<api::UpdatePassword_Request>(
                QStringLiteral("UpdatePassword"))[0];
            QCOMPARE(QString::fromStdString(request.new_password()),
                     account_forms::passwordDigest(newText));
            QVERIFY(request.reset_id().empty());
            // The toast may be up before the flag falls, so the end of the change is awaited
            // separately.
            QTRY_VERIFY(!passwords->isChanging.get());
        }
        // A refused or rejected form stays as it was.
        QCOMPARE(passwords->newPasswordController.get(), newText);
        QCOMPARE(view->newInput()->edit()->text(), newText);
    }

    // A device account without a password sets its first one: no old password is sent (not the
    // digest of ""), the account counts as having a password at once, and the card leads to the
    // account settings with empty inputs.
    void firstPasswordLeavesOldUnsetAndEnablesAtOnce() {
        signIn(account(types::INITED, types::COMBO_B), QString());
        // The capture starts before the page is built, so that the lines searched at the end cover
        // the whole change.
        ConsoleCapture console;
        auto* view = passwordPage();
        QCOMPARE(view->bar()->title()->text(), QStringLiteral("Set password"));
        QCOMPARE(view->introLine()->text(), QStringLiteral("Enter new password"));
        QVERIFY(view->oldInput()->isHidden());
        type(view->newInput(), kNewPassword);
        type(view->confirmInput(), kNewPassword);
        // Counting starts before the form is submitted, to show that observers of the user were
        // notified and not merely that the stored value differs.
        int userChanges = 0;
        connect(&users->user, &ObservableBase::changed, this, [&] { ++userChanges; });
        // Return in the confirm input submits the form just as the button does.
        QTest::keyClick(view->confirmInput()->edit(), Qt::Key_Return);
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        const auto sent =
            scene->service.requests<api::UpdatePassword_Request>(QStringLiteral("UpdatePassword"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].old_password().empty());
        QCOMPARE(QString::fromStdString(sent[0].new_password()),
                 account_forms::passwordDigest(kNewPassword));
        // No stream runs here: the state comes from the change itself.
        QCOMPARE(users->user.get().state(), types::ENABLE);
        QVERIFY(userChanges >= 1);
        // The page was built without the old input and is not rebuilt: the new state alone makes
        // the input appear and changes the intro line.
        QTRY_VERIFY(view->oldInput()->isVisible());
        QCOMPARE(view->introLine()->text(), QStringLiteral("Secure your account"));
        QDialog* card = testing_support::topCard(QStringLiteral("qivTabletDialog"));
        QVERIFY(cardText(card).contains(QStringLiteral("Password Changed")));
        QVERIFY(cardText(card).contains(QStringLiteral("Your password has been changed")));
        QVERIFY(scene->shownToast().isEmpty());
        // The test placed the page directly, without going through the index. Setting it here
        // makes the later change to the account settings attributable to the card's button.
        home->pageIndex.set(PageIndex::tabletPassword);
        QVERIFY(testing_support::pressCardButton(card, QStringLiteral("Got It")));
        QTRY_COMPARE(home->pageIndex.get(), int(PageIndex::accountSettings));
        QVERIFY(passwords->newPasswordController.get().isEmpty());
        QVERIFY(passwords->confirmPasswordController.get().isEmpty());
        // Going to the account settings also asks the service for the devices.
        QVERIFY(scene->waitForCalls(QStringLiteral("GetUserDevices"), 1));
        const QString digest = account_forms::passwordDigest(kNewPassword);
        // The digest is searched for without regard to letter case, so a line that prints it in
        // capitals is caught as well.
        for (const QString& line : console.lines()) {
            QVERIFY2(!line.contains(digest, Qt::CaseInsensitive), "a digest was printed");
            QVERIFY2(!line.contains(kNewPassword), "a password was printed");
        }
    }

    // A second Save while the change runs sends nothing: no failure follows the success.
    void secondSaveWhileChangingSendsNothing() {
        signIn(account(types::ENABLE, types::COMBO_A, "me@example.com"), kOldPassword);
        auto* view = passwordPage();
        QCOMPARE(view->bar()->title()->text(), QStringLiteral("Reset Password"));
        type(view->oldInput(), kOldPassword);
        type(view->newInput(), kNewPassword);
        type(view->confirmInput(), kNewPassword);
        // Holding the answer keeps the change in flight. Without it the reply could arrive before
        // the second click, which would then be a new and permitted change.
        scene->service.hold(QStringLiteral("UpdatePassword"));
        view->saveButton()->click();
        // The flag has to be up as soon as click() returns, hence no waiting. The button's busy
        // look may follow later and is awaited.
        QVERIFY(passwords->isChanging.get());
        QTRY_VERIFY(view->saveButton()->busy());
        QVERIFY(view->newInput()->edit()->isReadOnly());
        // Both ways to submit are tried while the first request is held: the button and the Return
        // key.
        view->saveButton()->click();
        QTest::keyClick(view->confirmInput()->edit(), Qt::Key_Return);
        scene->service.release(QStringLiteral("UpdatePassword"));
        QTRY_VERIFY(testing_support::topCard() != nullptr);
        QTRY_VERIFY(!passwords->isChanging.get());
        QTRY_VERIFY(!view->saveButton()->busy());
        // The count is read only after the change has ended and the button is idle again, so a
        // second request made in between would show up in it.
        QCOMPARE(scene->service.callCount(QStringLiteral("UpdatePassword")), 1);
        const auto sent =
            scene->service.requests<api::UpdatePassword_Request>(QStringLiteral("UpdatePassword"));
        QCOMPARE(QString::fromStdString(sent[0].old_password()),
                 account_forms::passwordDigest(kOldPassword));
        QVERIFY(scene->shownToast().isEmpty());
        // The close mark leads on as the button does.
        home->pageIndex.set(PageIndex::tabletPassword);
        // The first card test used Got It; here the close mark must lead to the same page and
        // clear the inputs too.
        QVERIFY(testing_support::pressCardButton(testing_support::topCard(),
                                                 QStringLiteral("closeButton")));
        QTRY_COMPARE(home->pageIndex.get(), int(PageIndex::accountSettings));
        QVERIFY(passwords->oldPasswordController.get().isEmpty());
    }

    void refusedChangeKeepsTheForm() {
        signIn(account(types::ENABLE, types::COMBO_A, "me@example.com"), kOldPassword);
        auto* view = passwordPage();
        // Sixteen units, just within the limit, so the form passes the local checks and the
        // refusal comes from the service comparing passwords. Nothing is injected here.
        type(view->oldInput(), QStringLiteral("not-the-password"));
        type(view->newInput(), kNewPassword);
        type(view->confirmInput(), kNewPassword);
        // Return works from the old input as well, not only from the last one.
        QTest::keyClick(view->oldInput()->edit(), Qt::Key_Return);
        QTRY_COMPARE(scene->shownToast(), QStringLiteral("Failed to change password"));
        // A refusal shows the toast alone; the success card must not appear.
        QVERIFY(testing_support::topCard() == nullptr);
        QCOMPARE(users->user.get().state(), types::ENABLE);
        QCOMPARE(passwords->newPasswordController.get(), kNewPassword);
        QTRY_VERIFY(!view->saveButton()->busy());
    }

    void tabRingCoversTheShownInputs() {
        // Setting the mirror is enough, since this test sends no password.
        users->setUser(account(types::INITED, types::COMBO_B));
        auto* view = passwordPage();
        // A widget reports focus only inside the active window, so the hasFocus() checks below
        // would fail without this.
        QApplication::setActiveWindow(window);
        view->saveButton()->setFocus();
        // From the button, Tab enters at the first shown input. The old one is hidden and skipped,
        // so the ring is new, confirm and back to new.
        QTest::keyClick(view->saveButton(), Qt::Key_Tab);
        QVERIFY(view->newInput()->edit()->hasFocus());
        QTest::keyClick(view->newInput()->edit(), Qt::Key_Tab);
        QVERIFY(view->confirmInput()->edit()->hasFocus());
        QTest::keyClick(view->confirmInput()->edit(), Qt::Key_Tab);
        QVERIFY(view->newInput()->edit()->hasFocus());
        view->bar()->back()->setFocus();
        // From outside the ring, Shift+Tab also enters at the first shown input. Only inside the
        // ring does it go backwards, from new round to confirm.
        QTest::keyClick(view->bar()->back(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(view->newInput()->edit()->hasFocus());
        QTest::keyClick(view->newInput()->edit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(view->confirmInput()->edit()->hasFocus());

        // With a password the old input joins the ring, first.
        users->user.update([](types::User& u) { u.set_state(types::ENABLE); });
        // A hidden widget cannot take the focus, so the input must have appeared before Tab is
        // pressed.
        QTRY_VERIFY(view->oldInput()->isVisible());
        QTest::keyClick(view->confirmInput()->edit(), Qt::Key_Tab);
        QVERIFY(view->oldInput()->edit()->hasFocus());
        view->bar()->back()->click();
        QCOMPARE(home->pageIndex.get(), int(PageIndex::accountSettings));
    }

    // The reminder for a paid account without a password: its own sheet, beside the cards of
    // the dialog service; Settings leads to the password page, the close mark frees the guard.
    void setPasswordReminder() {
        signIn(account(types::INITED, types::COMBO_B), QString());
        // Raised by hand to stand for a settings action under way. Closing the sheet has to lower
        // it, which is checked below.
        users->settingsActionBusy.set(true);
        QivDialog::isDialogShowing = true;  // a card of the service is up: the sheet still shows
        users->showGoSetPWDDialog(window);
        QTRY_VERIFY(testing_support::topCard(QStringLiteral("setPasswordSheet")) != nullptr);
        QDialog* sheet = testing_support::topCard(QStringLiteral("setPasswordSheet"));
        QVERIFY(cardText(sheet).contains(QStringLiteral("Important Reminder")));
        QVERIFY(cardText(sheet).contains(QStringLiteral(
            "Please make sure you have set password, otherwise you will not be able to log in "
            "to this account again!")));
        // The sheet must leave the flag of the other card alone. It is then cleared by hand, so
        // that the check after closing shows that the sheet does not raise it either.
        QVERIFY(QivDialog::isDialogShowing);
        QivDialog::isDialogShowing = false;
        QVERIFY(testing_support::pressCardButton(sheet, QStringLiteral("closeButton")));
        QTRY_VERIFY(testing_support::topCard(QStringLiteral("setPasswordSheet")) == nullptr);
        QVERIFY(!users->settingsActionBusy.get());
        QVERIFY(!QivDialog::isDialogShowing);

        // Stale text is planted to show that Settings empties the form on the way to the password
        // page.
        passwords->newPasswordController.set(QStringLiteral("left over"));
        users->showGoSetPWDDialog(window);
        QTRY_VERIFY(testing_support::topCard(QStringLiteral("setPasswordSheet")) != nullptr);
        // The first sheet has been closed, so its pointer must not be used again and the new one
        // is looked up.
        sheet = testing_support::topCard(QStringLiteral("setPasswordSheet"));
        QVERIFY(testing_support::pressCardButton(sheet, QStringLiteral("Settings")));
        QTRY_VERIFY(testing_support::topCard(QStringLiteral("setPasswordSheet")) == nullptr);
        QCOMPARE(home->pageIndex.get(), int(PageIndex::tabletPassword));
        QVERIFY(passwords->newPasswordController.get().isEmpty());
        QVERIFY(scene->waitForCalls(QStringLiteral("GetUser"), 1));
        QVERIFY(scene->waitForCalls(QStringLiteral("GetUserDevices"), 1));
        // Page 12 shows the form to set the first password.
        std::unique_ptr<QWidget> page(page_table::buildScreen(
            page_table::screenFor(home->pageIndex.get(), true, false), window));
        auto* form = qobject_cast<TabletPasswordView*>(page.get());
        QVERIFY(form != nullptr);
        QVERIFY(form->oldInput()->isHidden());
    }

    void bindEmailLines() {
        signIn(account(types::ENABLE, types::COMBO_A), kOldPassword);
        // The leftover text must not show up: a new page takes its address from the account, which
        // has none yet.
        emails->emailTextController.set(QStringLiteral("typed before"));
        auto view = std::make_unique<BindEmailView>(window);
        QCOMPARE(view->bar()->title()->text(), QStringLiteral("Bind Email"));
        QCOMPARE(view->introLine()->text(), QStringLiteral("Bind a new email and verify"));
        QVERIFY(view->emailInput()->edit()->text().isEmpty());
        QCOMPARE(view->emailInput()->edit()->placeholderText(),
                 QStringLiteral("Please enter email"));
        QVERIFY(view->statusLine()->isHidden());
        QCOMPARE(view->sendButton()->text(), QStringLiteral("Send Verification Link"));
        // The first page is gone before the address changes, so the second one has to pick it up
        // while it is being built.
        view.reset();
        users->user.update([](types::User& u) { u.set_email("me@example.com"); });
        view = std::make_unique<BindEmailView>(window);
        QVERIFY(view->introLine()->text().startsWith(QStringLiteral("Please check your email")));
        QCOMPARE(view->emailInput()->edit()->text(), QStringLiteral("me@example.com"));
        view->bar()->back()->click();
        QCOMPARE(home->pageIndex.get(), int(PageIndex::accountSettings));
    }

    // The page has one input and no ring of its own: Tab goes on from the input to Send
    // Verification Link and Shift+Tab back to the bar's arrow, and Return in the input sends.
    void bindEmailTabReachesItsControls() {
        signIn(account(types::ENABLE, types::COMBO_A, "me@example.com"), kOldPassword);
        auto* view = window->place<BindEmailView>();
        // Tab passes over widgets that are not visible, so the window has to be shown and active
        // before the focus checks.
        QVERIFY(window->showOnScreen());
        QApplication::setActiveWindow(window);
        QLineEdit* edit = view->emailInput()->edit();
        edit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        // Taken while the focus is still in the input, as the picture to compare with once the
        // button has it.
        const QImage plain = view->sendButton()->grab().toImage();
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(view->sendButton()->hasFocus());
        // The frame's ring marks it; the button itself looks as it did.
        QCOMPARE(view->sendButton()->grab().toImage(), plain);
        QTest::keyClick(view->sendButton(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(view->bar()->back()->hasFocus());
        QTest::keyClick(view->bar()->back(), Qt::Key_Tab);
        QVERIFY(edit->hasFocus());
        // The input already holds the account's own unverified address, so Return can send without
        // any typing.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(scene->waitForCalls(QStringLiteral("CreateVerifylink"), 1));
    }

    // The outcome of a link request in the status line, and whether the button comes back.
    void bindEmailOutcomes_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("failure");  // injected refusal, empty: the service's own
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("buttonBack");
        // This is the one row where the button stays away: after a sent link the visit is over for
        // sending.
        QTest::newRow("sent") << "new@example.com"
                              << ""
                              << "The verification link has been sent to the email, please check"
                              << false;
        // No injection is needed, since the test adds another account with this address and the
        // service refuses by itself.
        QTest::newRow("another account's")
            << "taken@example.com"
            << ""
            << "The email is already used, please change the email" << true;
        // The marker stands in the middle of a longer text, so it has to be found inside the
        // message and not compared with the whole of it.
        QTest::newRow("injected already_registered")
            << "new@example.com"
            << "x already_registered y"
            << "The email is already used, please change the email" << true;
        // The page does not stop an empty address. The request goes out with an empty e-mail, and
        // it is the service that refuses it.
        QTest::newRow("empty address") << ""
                                       << ""
                                       << "Error binding email, please try again or contact "
                                          "customer service"
                                       << true;
        // The text of the refusal is not shown to the user; whatever it says, the general message
        // appears.
        QTest::newRow("any other refusal")
            << "new@example.com"
            << "Internet is not connected"
            << "Error binding email, please try again or contact customer service" << true;
    }
    void bindEmailOutcomes() {
        QFETCH(QString, address);
        QFETCH(QString, failure);
        QFETCH(QString, status);
        QFETCH(bool, buttonBack);
        // This account is only added and not made current. The signIn() that follows makes the one
        // without an address the current account.
        scene->state().addAccount(account(types::ENABLE, types::COMBO_A, "taken@example.com"),
                                  account_forms::passwordDigest(kOldPassword));
        signIn(account(types::ENABLE, types::COMBO_A), kOldPassword);
        if (!failure.isEmpty()) {
            scene->service.failNext(QStringLiteral("CreateVerifylink"), 13, failure);
        }
        auto* view = window->place<BindEmailView>();
        type(view->emailInput(), address);
        // The hold comes before Return, so that the state during the request can be looked at
        // without a race against the reply.
        scene->service.hold(QStringLiteral("CreateVerifylink"));
        QTest::keyClick(view->emailInput()->edit(), Qt::Key_Return);
        // The flag falls within the key press itself, which is what makes the second Return below
        // a no-op. The busy look is awaited, as it may come later.
        QVERIFY(!emails->canSendLink.get());
        QTRY_VERIFY(view->sendButton()->busy());
        QVERIFY(view->sendButton()->isVisible());
        // Enter while the request runs sends nothing more.
        QTest::keyClick(view->emailInput()->edit(), Qt::Key_Return);
        scene->service.release(QStringLiteral("CreateVerifylink"));
        QTRY_COMPARE(view->statusLine()->text(), status);
        QVERIFY(view->statusLine()->isVisible());
        QCOMPARE(scene->service.callCount(QStringLiteral("CreateVerifylink")), 1);
        const auto sent = scene->service.requests<api::CreateVerifylink_Request>(
            QStringLiteral("CreateVerifylink"));
        QCOMPARE(QString::fromStdString(sent[0].email()), address);
        QCOMPARE(QString::fromStdString(sent[0].language()), QStringLiteral("en"));
        QCOMPARE(emails->canSendLink.get(), buttonBack);
        QTRY_COMPARE(view->sendButton()->isVisible(), buttonBack);
        // An idle button is demanded only where it comes back; once it is hidden, its busy state
        // does not matter.
        QVERIFY(!view->sendButton()->busy() || !buttonBack);
        if (!buttonBack) {
            // No second link from this visit.
            view->bindEmail();
            QVERIFY(scene->settle());
            QCOMPARE(scene->service.callCount(QStringLiteral("CreateVerifylink")), 1);
        }
    }

    void verifiedAddressSendsNothing() {
        types::User me = account(types::ENABLE, types::COMBO_A, "me@example.com");
        me.set_emailverified(true);
        signIn(me, kOldPassword);
        auto* view = window->place<BindEmailView>();
        QVERIFY(view->sendButton()->isHidden());
        // Called directly because the button is hidden from the start. The call answers with a
        // status line and fetches the user again instead of asking for a link.
        view->bindEmail();
        QTRY_COMPARE(view->statusLine()->text(), QStringLiteral("Your email has been verified."));
        QVERIFY(!emails->canSendLink.get());
        QVERIFY(scene->waitForCalls(QStringLiteral("GetUser"), 1));
        QCOMPARE(scene->service.callCount(QStringLiteral("CreateVerifylink")), 0);
    }

    // The stream reports the address verified while the page is shown: the button goes.
    void verificationArrivesOnTheStream() {
        signIn(account(types::ENABLE, types::COMBO_A), kOldPassword);
        // Unlike the other tests, this one needs the user stream. It starts after signIn(), when
        // the service already has a current account, and runs on while the test goes ahead.
        detach(users->init(), QStringLiteral("UserController::init"));
        auto* view = window->place<BindEmailView>();
        type(view->emailInput(), QStringLiteral("mine@example.com"));
        view->sendButton()->click();
        QTRY_COMPARE(view->statusLine()->text(),
                     QStringLiteral("The verification link has been sent to the email, please "
                                    "check"));
        // Nothing here opens the link or touches the mirror: the service verifies the address
        // after the request, and the change reaches the client over the stream.
        QTRY_VERIFY(users->user.get().emailverified());
        QCOMPARE(QString::fromStdString(users->user.get().email()),
                 QStringLiteral("mine@example.com"));
        QTRY_VERIFY(view->sendButton()->isHidden());
        QTRY_VERIFY(view->introLine()->text().startsWith(QStringLiteral("Please check")));
        // The demo's "mail" stands in the service's outbox, readable by its owner only.
        QFile outbox(QDir(scene->service.dataDir()).filePath(QStringLiteral("mail/outbox.txt")));
        QVERIFY(outbox.open(QIODevice::ReadOnly));
        const QByteArray mail = outbox.readAll();
        QVERIFY(mail.contains("To: mine@example.com\nSubject: Zent e-mail verification"));
        // The mask keeps just the read bits of group and others, and neither may be set. The
        // owner's bits are not compared.
        QCOMPARE(outbox.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    // The rule is the account requests' one (tested with them): every Chinese locale, the
    // Traditional ones too, sends "zhs".
    void requestLanguage() {
        signIn(account(types::ENABLE, types::COMBO_A), kOldPassword);
        // Loading replaces the application's current locale, which getLanguage() reads without
        // needing a controller object.
        S::load(AppLocale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hant"),
                                       QStringLiteral("TW")));
        QCOMPARE(EmailController::getLanguage(), QStringLiteral("zhs"));
        // The controller is called without a page, and runTask() yields the result of the finished
        // request. The two calls are therefore recorded in order: index 0 for zh, index 1 for fr.
        QCOMPARE(runTask(emails->createVerifylink(QStringLiteral("a@example.com"))),
                 QStringLiteral("success"));
        // French is neither Chinese nor English, and its request must carry "en".
        S::load(AppLocale::fromSubtags(QStringLiteral("fr"), std::nullopt, QStringLiteral("FR")));
        QCOMPARE(runTask(emails->createVerifylink(QStringLiteral("b@example.com"))),
                 QStringLiteral("success"));
        const auto sent = scene->service.requests<api::CreateVerifylink_Request>(
            QStringLiteral("CreateVerifylink"));
        QCOMPARE(QString::fromStdString(sent[0].language()), QStringLiteral("zhs"));
        QCOMPARE(QString::fromStdString(sent[1].language()), QStringLiteral("en"));
    }
};

// With the widgets module in use, QTEST_MAIN creates a QApplication, which the pages need. The moc
// output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestPasswordEmail)
#include "test_password_email.moc"
