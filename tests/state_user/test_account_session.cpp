// The account session on its own: sign-in, sign-out and registration work on the account they
// were given, and the page switches and the tunnel's stop reach the other controllers through
// the peers.
#include "app/pages/controllers/account_devices.h"
#include "app/pages/controllers/account_session.h"
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/pages/model/account_forms.h"
#include "tests/state_user/account_parts.h"
#include "tests/support/cards.h"

#include <QDialog>
#include <QTest>

using state_user_testing::Scene;
using testing_support::runTask;
using testing_support::topCard;
using testing_support::waitUntil;

namespace {

// Passwords of these tests (listed in tools/scan_secrets/known_secrets).
const QString kPassword = QString::fromUtf8("pässwörd-1");

// A session over an account of its own, with the scene's controllers and peers.
struct Session : account_parts::MirroredAccount {
    AccountDevices devices{own, mirror, controller<EmailController>(),
                           controller<PasswordController>(), &MiscUtil::getApiClient};
    AccountSession session{own, mirror, devices, account_parts::scenePeers(),
                           &MiscUtil::getApiClient};
};

}  // namespace

class AccountSessionTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { testing_support::closeCards(); }

    // The inputs it sends are its account's; the busy flag is its account's.
    void signInSendsItsAccountsInputs() {
        Scene scene;
        Session s;
        s.session.onInit();
        scene.state().addAccount(
            account_parts::account("31", vuraze::types::COMBO_A, scene.nowSeconds() + 100),
            account_forms::passwordDigest(kPassword));
        s.own.loginAccountController.set(QStringLiteral("someone@example.com"));
        s.own.loginPasswordController.set(kPassword);
        scene.service().hold(QStringLiteral("Login"));
        auto login = s.session.login(nullptr);
        QVERIFY(s.own.isLoginLoading.get());
        QVERIFY(!controller<UserController>().isLoginLoading.get());
        scene.service().release(QStringLiteral("Login"));
        runTask(std::move(login));
        QVERIFY(!s.own.isLoginLoading.get());
        const auto sent = scene.service().requests<vuraze::services::app_local::Login_Request>(
            QStringLiteral("Login"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromStdString(sent[0].password()),
                 account_forms::passwordDigest(kPassword));
        QCOMPARE(scene.shownToast(), QStringLiteral("Congratulations on your successful login!"));
    }

    // Sign-out: its account is signed out at once, "user.userid" keeps the id, and the peers
    // stop the tunnel; a refused one opens the subscription page through them.
    void signOutGoesThroughThePeers() {
        Scene scene;
        Session s;
        const QString id = scene.state().addAccount(
            account_parts::account("32", vuraze::types::COMBO_A, scene.nowSeconds() + 100));
        scene.state().setCurrentUser(id);
        s.own.user.set(account_parts::account("32", vuraze::types::COMBO_A, 0));
        s.own.hasUser.set(true);
        runTask(s.session.userLogout(nullptr));
        QVERIFY(!s.own.hasUser.get());
        QCOMPARE(scene.prefs().getString("user.userid"), std::optional<QString>("32"));
        QCOMPARE(scene.shownToast(), QStringLiteral("logged out"));
        QVERIFY(scene.waitForCalls("StopTunnel", 1));

        s.own.hasUser.set(true);
        scene.service().failNext(QStringLiteral("Logout"), 13, QStringLiteral("no"));
        runTask(s.session.userLogout(nullptr));
        QVERIFY(s.own.hasUser.get());
        QCOMPARE(controller<HomeController>().pageIndex.get(), int(PageIndex::vip));
        QCOMPARE(scene.shownToast(), QStringLiteral("logout failed"));
    }

    // A refused registration shows the service's words and lowers its account's busy flag.
    void aRefusedRegistrationShowsItsWords() {
        Scene scene;
        Session s;
        s.session.onInit();
        s.own.registerPasswordController.set(kPassword);
        scene.service().failNext(QStringLiteral("CreateUser"), 6,
                                 QStringLiteral("already_registered"));
        runTask(s.session.registerUser(nullptr, QStringLiteral("official")));
        QVERIFY(!s.own.isRegisterLoading.get());
        QCOMPARE(scene.shownToast(),
                 QStringLiteral("This email address had been used. Please use a different email!"));
        QVERIFY(topCard() == nullptr);
    }
};

QTEST_MAIN(AccountSessionTest)
#include "test_account_session.moc"
