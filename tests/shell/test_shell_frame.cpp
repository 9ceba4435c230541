// The desktop frame: page table, rail, title bar, side panel and loading indicator.

#include "app/main/my_app.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/home_page_reactions.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/home.h"
#include "app/pages/views/navigation_rail.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/tinted_icon_button.h"
#include "app/shared/dialogs.h"
#include "app/theme/theme_default.h"
#include "tests/shell/shell_env.h"
#include "tests/support/drawn_marks.h"
#include "tests/support/test_env.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

vuraze::types::User makeUser(const char* id, vuraze::types::State state,
                             vuraze::types::ProductLevel level,
                             vuraze::types::VipType vip = vuraze::types::DEFAULT) {
    vuraze::types::User u;
    u.set_user_id(id);
    u.set_state(state);
    u.set_product_level(level);
    u.set_vip_type(vip);
    return u;
}

const char* kRail[] = {"railHome", "railVip", "railSelector", "railAccount", "railHelp"};

// As in the host: the frame inside the window's view, which holds the focus after the window
// was activated.
struct HostedFrame {
    QWidget window;
    QWidget* view = new QWidget(&window);
    NavRail* frame = nullptr;
    HostedFrame() {
        window.resize(1000, 700);
        view->setGeometry(window.rect());
        frame = new NavRail(view);
        frame->setGeometry(view->rect());
        toast::ToastOverlay::install(frame);
    }
    // Shows the window and answers whether it became the active one.
    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

}  // namespace

class ShellFrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellEnv> env;
    std::unique_ptr<NavRail> rail;

    HomeController& home() { return controller<HomeController>(); }
    UserController& user() { return controller<UserController>(); }
    VoucherController& vouchers() { return controller<VoucherController>(); }

    void settle() { QCoreApplication::processEvents(); }

    // The rail items drawn in the highlight colour.
    QStringList lit() {
        QStringList out;
        for (const char* name : kRail) {
            auto* b = rail->findChild<TintedIconButton*>(name);
            if (b->tint() == theme_default::colors(false).primary) {
                out << name;
            }
        }
        return out;
    }

private slots:
    void init() {
        env = std::make_unique<ShellEnv>();
        rail = std::make_unique<NavRail>();
        toast::ToastOverlay::install(rail.get());
        rail->resize(1000, 700);
        rail->show();
        settle();
    }
    void cleanup() {
        rail.reset();
        env.reset();
    }

    void pageTable_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<int>("selection");
        QTest::addColumn<bool>("panel");
        QTest::newRow("0 home") << 0 << "HomeView"
                                << "railHome" << 0 << false;
        QTest::newRow("1 vip") << 1 << "VIPView"
                               << "railVip" << 1 << true;
        QTest::newRow("2 selector") << 2 << "SelectorView"
                                    << "railSelector" << 2 << true;
        QTest::newRow("3 no user") << 3 << "LoginView"
                                   << "railAccount" << 3 << true;
        QTest::newRow("4 register") << 4 << "RegisterView"
                                    << "railAccount" << 3 << true;
        QTest::newRow("7 app settings") << 7 << "AppSettingsView"
                                        << "railAccount" << 3 << true;
        QTest::newRow("8 history") << 8 << "PurchaseHistoryView"
                                   << "railAccount" << 3 << true;
        QTest::newRow("9 help centre") << 9 << "HelpCentreView"
                                       << "railHelp" << 0 << true;
        QTest::newRow("10 help") << 10 << "HelpView"
                                 << "railHelp" << 0 << true;
        QTest::newRow("11 bind email") << 11 << "BindEmailView"
                                       << "railAccount" << 3 << true;
        QTest::newRow("18 terms") << 18 << "TermofServiceView"
                                  << "railAccount" << 3 << true;
        QTest::newRow("19 payment alone") << 19 << "QivPaymentPage"
                                          << "railVip" << 0 << false;
        QTest::newRow("20 voucher") << 20 << "VoucherView"
                                    << "" << 0 << true;
        QTest::newRow("21 inbox") << 21 << "InboxView"
                                  << "" << 0 << true;
        QTest::newRow("-1 is home") << -1 << "HomeView"
                                    << "railHome" << 0 << false;
        QTest::newRow("22 is home") << 22 << "HomeView"
                                    << "railHome" << 0 << false;
    }
    void pageTable() {
        QFETCH(int, index);
        QFETCH(QString, page);
        QFETCH(QString, highlight);
        QFETCH(int, selection);
        QFETCH(bool, panel);
        home().pageIndex.set(index);
        settle();
        QCOMPARE(rail->currentPage()->objectName(), page);
        QCOMPARE(lit(), highlight.isEmpty() ? QStringList() : QStringList{highlight});
        QCOMPARE(page_table::railSelection(index), selection);
        QCOMPARE(rail->findChild<QWidget*>("homePanel")->isVisible(), panel);
        QCOMPARE(rail->findChild<QWidget*>("collapseTab")->isVisible(), panel);
        QCOMPARE(rail->homePanelPage() != nullptr, panel);
        // Only one home page: in the page area for 0, in the side panel otherwise.
        QCOMPARE(rail->findChildren<QWidget*>("HomeView").size(),
                 page == QLatin1String("HomeView") || panel ? 1 : 0);
        // Texts are data on every page: no label guesses rich text.
        for (const QLabel* label : rail->findChildren<QLabel*>()) {
            QVERIFY2(label->textFormat() == Qt::PlainText,
                     qPrintable(page + QStringLiteral(": ") + label->objectName()));
        }
    }

    void accountPageFollowsTheUser() {
        home().pageIndex.set(3);
        settle();
        QCOMPARE(rail->currentPage()->objectName(), QString("LoginView"));
        user().setUser(makeUser("42", vuraze::types::ENABLE, vuraze::types::COMBO_B));
        settle();
        QCOMPARE(rail->currentPage()->objectName(), QString("PreAccountView"));
        user().setUser(makeUser("43", vuraze::types::INITED, vuraze::types::COMBO_A));  // a guest
        settle();
        QCOMPARE(rail->currentPage()->objectName(), QString("LoginView"));
    }

    void pagesAndSidePanelLiveAsLongAsTheirIndex() {
        home().pageIndex.set(1);
        settle();
        QPointer<QWidget> side = rail->homePanelPage();
        QPointer<QWidget> vip = rail->currentPage();
        user().connectBusy.set(true);  // a rebuild that keeps the index keeps the page
        settle();
        QCOMPARE(rail->currentPage(), vip.data());
        home().pageIndex.set(2);  // between two pages with the side panel: same home page
        settle();
        QCOMPARE(rail->homePanelPage(), side.data());
        home().pageIndex.set(0);  // the side panel goes; its home page moves to the page area
        settle();
        QCOMPARE(rail->currentPage(), side.data());
        QVERIFY(rail->homePanelPage() == nullptr);
        home().pageIndex.set(20);
        settle();
        QCOMPARE(rail->homePanelPage(), side.data());
    }

    // The one home page moves between the page area and the side panel instead of being made
    // again; each move is a new opening of it (its opening's work runs again), a switch between
    // two pages with the side panel is none, and the payment page, which shows no home page,
    // ends it.
    void homePageMovesBetweenAreaAndPanel() {
        QPointer<HomeView> page = qobject_cast<HomeView*>(rail->currentPage());
        QVERIFY(page != nullptr);
        QPointer<QWidget> button = page->findChild<QWidget*>("startButton");
        const int openings = page->reactions().openings();
        home().pageIndex.set(PageIndex::selector);
        settle();
        QCOMPARE(rail->homePanelPage(), page.data());
        QVERIFY(page->reactions().isOpen());
        home().pageIndex.set(PageIndex::vip);
        settle();
        QCOMPARE(rail->homePanelPage(), page.data());
        QCOMPARE(page->reactions().openings(), openings + 1);
        home().pageIndex.set(PageIndex::home);
        settle();
        QCOMPARE(rail->currentPage(), page.data());
        QCOMPARE(page->findChild<QWidget*>("startButton"), button.data());
        QCOMPARE(page->reactions().openings(), openings + 2);
        QCOMPARE(rail->findChildren<HomeView*>().size(), 1);
        home().pageIndex.set(PageIndex::payment);
        settle();
        QTRY_VERIFY(page.isNull());
        QCOMPARE(rail->findChildren<HomeView*>().size(), 0);
    }

    void railTaps_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<int>("page");
        QTest::newRow("home") << 0 << false << 0;
        QTest::newRow("vip") << 1 << false << 1;
        QTest::newRow("selector") << 2 << false << 2;
        QTest::newRow("account") << 3 << false << 3;
        QTest::newRow("guest account binds") << 3 << true << 4;
        QTest::newRow("guest vip") << 1 << true << 1;
    }
    // Making the home page can rebuild the application root (it reads the theme, which may
    // change the theme mode); the frame still holds one home page, not one per build.
    void aPageThatRebuildsTheRootIsMadeOnce() {
        auto& system = controller<SystemController>();
        QObject root;  // stands in for the application root, rebuilt on every theme mode change
        connect(&system.themeMode, &ObservableBase::changed, &root,
                [] { MyApp::rootBuilds().set(MyApp::rootBuilds().get() + 1); });
        home().pageIndex.set(PageIndex::vip);
        settle();
        system.themeMode.set(ThemeMode::dark);  // a guest's theme read turns it back to light
        home().pageIndex.set(PageIndex::home);
        QTRY_COMPARE(system.themeMode.get(), ThemeMode::light);
        settle();
        QCOMPARE(rail->findChildren<HomeView*>().size(), 1);
    }

    void railTaps() {
        QFETCH(int, item);
        QFETCH(bool, guest);
        QFETCH(int, page);
        user().setUser(guest ? makeUser("7", vuraze::types::INITED, vuraze::types::COMBO_A)
                             : makeUser("7", vuraze::types::ENABLE, vuraze::types::COMBO_B));
        home().pageIndex.set(item);  // even a tap on the highlighted item clears the voucher
        settle();
        vouchers().selectedVoucher.set(std::make_shared<Voucher>());
        QTest::mouseClick(rail->findChild<QPushButton*>(kRail[item]), Qt::LeftButton);
        QCOMPARE(home().pageIndex.get(), page);
        QVERIFY(vouchers().selectedVoucher.get() == nullptr);
    }

    void collapseTabAndHelpKeepTheVoucher() {
        home().pageIndex.set(7);
        settle();
        vouchers().selectedVoucher.set(std::make_shared<Voucher>());
        clickChild(rail.get(), "collapseTab");
        QCOMPARE(home().pageIndex.get(), 0);
        clickChild(rail.get(), "railHelp");
        QCOMPARE(home().pageIndex.get(), 9);
        QVERIFY(vouchers().selectedVoucher.get() != nullptr);
    }

    void title_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("vip");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::newRow("no user") << "" << 0 << 0 << 0 << "Zent"
                                 << "assets/icon.webp";
        QTest::newRow("guest") << "5" << int(vuraze::types::INITED) << 0 << 0 << "Zent (Guest)"
                               << "assets/icon.webp";
        QTest::newRow("free") << "5" << int(vuraze::types::ENABLE) << 0 << 0 << "Zent"
                              << "assets/icon.webp";
        QTest::newRow("paid") << "5" << int(vuraze::types::ENABLE) << 2 << 1 << "Zent VIP"
                              << "assets/vip/vipicon_home_light.webp";
        QTest::newRow("svip") << "5" << int(vuraze::types::ENABLE) << 3 << 2 << "Zent SVIP"
                              << "assets/svipicon_light.webp";
    }
    void title() {
        QFETCH(QString, id);
        QFETCH(int, state);
        QFETCH(int, level);
        QFETCH(int, vip);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        user().setUser(makeUser(id.toLatin1().constData(), vuraze::types::State(state),
                                vuraze::types::ProductLevel(level), vuraze::types::VipType(vip)));
        settle();
        QCOMPARE(rail->findChild<QLabel*>("titleLabel")->text(), title);
        QCOMPARE(rail->findChild<QLabel*>("userTypeIcon")->property("asset").toString(), icon);
        QCOMPARE(rail->findChild<QWidget*>("idArea")->isVisible(), !id.isEmpty());
    }

    void idIsCopied() {
        user().setUser(makeUser("123456", vuraze::types::ENABLE, vuraze::types::COMBO_B));
        settle();
        QCOMPARE(rail->findChild<QLabel*>("idLabel")->text(), QString("ID: 123456"));
        clickChild(rail.get(), "copyIdButton");
        QCOMPARE(QApplication::clipboard()->text(), QString("123456"));
        QCOMPARE(toastText(), QString("Your ID has been copied"));
    }

    // The user id comes from the service: shown as its characters, like every label of the
    // frame.
    void serviceTextIsPlain() {
        user().setUser(makeUser("<b>7</b>", vuraze::types::ENABLE, vuraze::types::COMBO_B));
        settle();
        auto* id = rail->findChild<QLabel*>("idLabel");
        QCOMPARE(id->text(), QString("ID: <b>7</b>"));
        for (const QLabel* label : rail->findChildren<QLabel*>()) {
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
    }

    void updatePillFollowsTheVersion() {
        auto& upgrade = controller<UpgradeController>();
        QVERIFY(!rail->findChild<QWidget*>("updatePill")->isVisible());
        const int narrow = rail->findChild<QWidget*>("idArea")->maximumWidth();
        QCOMPARE(narrow, qRound(theme_default::screenAwareWidth(230, rail.get())));
        upgrade.isNewest.set(false);
        settle();
        QVERIFY(rail->findChild<QWidget*>("updatePill")->isVisible());
        QCOMPARE(rail->findChild<QWidget*>("idArea")->maximumWidth(),
                 qRound(theme_default::screenAwareWidth(250, rail.get())));
        rail->showUpdateSpinner.set(true);
        settle();
        QVERIFY(!rail->findChild<QWidget*>("updatePill")->isVisible());
        QVERIFY(rail->findChild<QWidget*>("updateSpinner")->isVisible());
    }

    // The pill is round at both ends whatever the language's text: its corners let the title
    // bar show through, its middle is the primary colour. In both themes.
    void updatePillIsRound_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void updatePillIsRound() {
        QFETCH(bool, dark);
        controller<SystemController>().isDark.set(dark);
        controller<UpgradeController>().isNewest.set(false);
        settle();
        auto* pill = rail->findChild<QWidget*>("updatePill");
        QVERIFY(pill->isVisible());
        QImage drawn(pill->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        pill->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);  // only what it paints
        const int w = drawn.width() - 1;
        const int h = drawn.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(w, h), QPoint(0, h)}) {
            QVERIFY2(drawn.pixelColor(corner).alpha() == 0,
                     qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
        }
        QCOMPARE(drawn.pixelColor(4, drawn.height() / 2).rgb(),
                 theme_default::colors(dark).primary.rgb());
    }

    void updateTapWhileCheckingDoesNothing() {
        controller<UpgradeController>().isNewest.set(false);
        settle();
        const int builds = vouchers().refreshCount;
        rail->isCheckingUpdate.set(true);
        rail->updateTap();
        QCOMPARE(vouchers().refreshCount, builds);
        rail->isCheckingUpdate.set(false);
        clickChild(rail.get(), "updatePill");
        // The check rebuilds the state before and after it: two builds, flags back down.
        QTRY_COMPARE(vouchers().refreshCount, builds + 2);
        QVERIFY(!rail->isCheckingUpdate.get());
        QVERIFY(!rail->showUpdateSpinner.get());
    }

    void vouchersRefreshOnEveryBuildNotOnReactiveRebuilds() {
        QCOMPARE(vouchers().refreshCount, 1);
        QCOMPARE(vouchers().overviewCount, 1);
        home().pageIndex.set(5);
        user().connectBusy.set(true);
        settle();
        QCOMPARE(vouchers().refreshCount, 1);
        MyApp::rootBuilds().set(MyApp::rootBuilds().get() + 1);  // a rebuild from above
        settle();
        QCOMPARE(vouchers().refreshCount, 2);
        QCOMPARE(vouchers().overviewCount, 2);
    }

    void accountBadgeNeedsAUserAndANewCommonVoucher() {
        auto* account = rail->findChild<TintedIconButton*>("railAccount");
        vouchers().hasNewCommon.set(true);
        settle();
        QVERIFY(!account->badge());
        user().setUser(makeUser("9", vuraze::types::ENABLE, vuraze::types::COMBO_A));
        settle();
        QVERIFY(account->badge());
    }

    // Tab from nothing focused walks the title bar, the rail, the page, the home panel and the
    // collapse tab, in this order and around the end; Shift+Tab walks back.
    void tabWalksTheFrameInScreenOrder() {
        user().setUser(makeUser("42", vuraze::types::ENABLE, vuraze::types::COMBO_B));
        controller<UpgradeController>().isNewest.set(false);
        home().pageIndex.set(PageIndex::appSettings);
        settle();
        QVERIFY(QTest::qWaitForWindowExposed(rail.get()));
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();  // the window gave its first control the focus when shown
        }
        QList<QWidget*> walked;
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(rail.get(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now != nullptr && rail->isAncestorOf(now));
            if (!walked.isEmpty() && now == walked.first()) {
                break;  // around the end
            }
            walked << now;
        }
        QCOMPARE(walked, keyboard_focus::tabChain(rail.get()));
        const auto at = [&](const char* name) {
            return walked.indexOf(rail->findChild<QWidget*>(QString::fromLatin1(name)));
        };
        QCOMPARE(at("copyIdButton"), 0);
        QCOMPARE(at("updatePill"), 1);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(at(kRail[i]), 2 + i);
        }
        const auto inside = [&](QWidget* area) {
            QList<int> places;
            for (int i = 0; i < walked.size(); ++i) {
                if (area->isAncestorOf(walked[i])) {
                    places << i;
                }
            }
            return places;
        };
        const QList<int> page = inside(rail->currentPage());
        const QList<int> panel = inside(rail->homePanelPage());
        QVERIFY(!page.isEmpty() && page.first() == 7);
        QVERIFY(!panel.isEmpty() && panel.first() == page.last() + 1);
        for (const char* name : {"startButton", "serversTile", "routingTile"}) {
            QVERIFY2(panel.contains(walked.indexOf(
                         rail->homePanelPage()->findChild<QWidget*>(QString::fromLatin1(name)))),
                     name);
        }
        QCOMPARE(at("collapseTab"), walked.size() - 1);

        rail->findChild<QWidget*>(kRail[2])->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rail.get(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString(kRail[1]));
    }

    // Enter, Return and Space press the control the keyboard is on.
    void keysPressTheFocusedControl_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keysPressTheFocusedControl() {
        QFETCH(int, key);
        QVERIFY(QTest::qWaitForWindowExposed(rail.get()));
        while (QApplication::focusWidget() == nullptr ||
               QApplication::focusWidget()->objectName() != QLatin1String("railSelector")) {
            QTest::keyClick(rail.get(), Qt::Key_Tab);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(home().pageIndex.get(), int(PageIndex::selector));
        settle();
        while (QApplication::focusWidget()->objectName() != QLatin1String("collapseTab")) {
            QTest::keyClick(rail.get(), Qt::Key_Tab);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(home().pageIndex.get(), int(PageIndex::home));
    }

    // The focus mark follows the keyboard, in the theme's highlight colour, and goes at a click.
    void focusRingMarksTheKeyboardFocus() {
        QVERIFY(QTest::qWaitForWindowExposed(rail.get()));
        auto* ring = rail->findChild<keyboard_focus::FocusRing*>();
        QVERIFY(ring != nullptr);
        QVERIFY(!ring->isVisible());
        auto* vip = rail->findChild<QWidget*>(kRail[1]);
        while (QApplication::focusWidget() != vip) {
            QTest::keyClick(rail.get(), Qt::Key_Tab);
        }
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->target(), vip);
        QVERIFY(ring->geometry().contains(QRect(vip->mapTo(rail.get(), QPoint()), vip->size())));
        const QImage drawn = ring->grab().toImage();
        QCOMPARE(ring->colour(), theme_default::colors(false).primary);
        QCOMPARE(drawn.pixelColor(drawn.width() / 2, 1).rgb(), ring->colour().rgb());
        QTest::mouseClick(rail->findChild<QWidget*>(kRail[0]), Qt::LeftButton);
        QVERIFY(!ring->isVisible());
    }

    // A text field's mark goes around its whole rounded box (icon, input and eye), not around
    // the input inside it, following the box's corners; the box's own edge turns to the
    // highlight colour while the input has the focus, however it came there.
    void focusRingGoesAroundTheTextField() {
        QWidget frame;
        frame.resize(400, 200);
        auto* ring = new keyboard_focus::FocusRing(&frame);
        ring->setColour(theme_default::colors(false).primary);
        auto* column = new QVBoxLayout(&frame);
        auto* first = new AccountInput(QStringLiteral("assets/inboxIcon.webp"), false, &frame);
        auto* second = new AccountInput(QStringLiteral("assets/passwordIcon.webp"), true, &frame);
        for (AccountInput* input : {first, second}) {
            input->applyColours(theme_default::colors(false), QFont(), QFont());
            column->addWidget(input);
        }
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QApplication::setActiveWindow(&frame);
        second->edit()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ring->isVisible());
        QCOMPARE(ring->target(), second->edit());
        auto* box = second->findChild<QWidget*>("inputFrame");
        QCOMPARE(keyboard_focus::ringedWidget(second->edit()), box);
        const int gap = keyboard_focus::kRingGap;
        QCOMPARE(ring->geometry(),
                 QRect(box->mapTo(&frame, QPoint()), box->size()).adjusted(-gap, -gap, gap, gap));
        const QImage drawn = ring->grab().toImage();
        QCOMPARE(drawn.pixelColor(1, drawn.height() / 2).rgb(), ring->colour().rgb());
        QCOMPARE(drawn.pixelColor(drawn.width() - 2, drawn.height() / 2).rgb(),
                 ring->colour().rgb());
        QVERIFY(box->property("focused").toBool());
        QVERIFY(!first->findChild<QWidget*>("inputFrame")->property("focused").toBool());
        first->edit()->setFocus(Qt::MouseFocusReason);  // a click: the box's edge, no ring
        QTRY_VERIFY(first->findChild<QWidget*>("inputFrame")->property("focused").toBool());
        QVERIFY(!box->property("focused").toBool());
        QVERIFY(!ring->isVisible());
    }

    void loadingIndicatorWhileBusy() {
        auto* dots = rail->findChild<QWidget*>("loadingIndicator");
        QVERIFY(!dots->isVisible());
        user().connectBusy.set(true);
        settle();
        QVERIFY(dots->isVisible());
        QVERIFY(dots->testAttribute(Qt::WA_TransparentForMouseEvents));
        user().connectBusy.set(false);
        settle();
        QVERIFY(!dots->isVisible());
    }

    void windowButtonsGoToTheKit() {
        clickChild(rail.get(), "minimizeButton");
        clickChild(rail.get(), "closeButton");
        QCOMPARE(env->plugins.frameKit.calls, (QStringList{"minimize", "close"}));
    }

    // The title bar's close button and the payment page's are crosses drawn in the button's
    // text colour (the title bar's white over its red hover background), not a character of a
    // fallback font: that looks different on every machine and is an empty box where no font
    // has it.
    void closeButtonsDrawTheirCross_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("cross");
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            const QColor muted = theme_default::colors(dark).textMuted;
            QTest::addRow("title bar, %s", theme) << 0 << dark << false << muted;
            QTest::addRow("title bar hovered, %s", theme) << 0 << dark << true << QColor(Qt::white);
        }
        // The payment page is white in both themes.
        for (const bool dark : {false, true}) {
            QTest::addRow("payment page, %s", dark ? "dark" : "light")
                << int(PageIndex::payment) << dark << false << theme_default::lightColors().text;
        }
    }
    void closeButtonsDrawTheirCross() {
        QFETCH(int, page);
        QFETCH(bool, dark);
        QFETCH(bool, hovered);
        QFETCH(QColor, cross);
        controller<SystemController>().isDark.set(dark);
        home().pageIndex.set(page);
        settle();
        QWidget* owner = page == int(PageIndex::payment)
                             ? rail->findChild<QWidget*>(QStringLiteral("QivPaymentPage"))
                             : rail->findChild<QWidget*>(QStringLiteral("titleBar"));
        QVERIFY(owner != nullptr);
        auto* close = owner->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(close != nullptr && close->isVisible());
        QVERIFY2(testing_support::outsideTypeface(close->text()).isEmpty(),
                 qPrintable(close->text()));
        QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
        QVERIFY(QTest::qWaitForWindowExposed(close->window()));
        if (hovered) {
            QTest::mouseMove(close);
        }
        QTRY_COMPARE(close->underMouse(), hovered);
        const QString fault = testing_support::crossFault(close, cross);
        if (hovered) {
            // Away again, so that the next frame does not open under the pointer.
            QTest::mouseMove(close->window(), QPoint(1, close->window()->height() - 1));
            QTRY_VERIFY(!close->underMouse());
        }
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The window moves only once the pointer has gone the drag distance with the button held:
    // a system move asked for at the press outlives a quick click, and the window then follows
    // the pointer until the next click.
    void titleBarMovesTheWindowOnlyOnceDragged_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QList<int>>("moves");  // steps to the right, with the button held
        QTest::addColumn<bool>("released");     // the button goes up before the moves
        QTest::addColumn<int>("drags");
        const int d = QApplication::startDragDistance();
        QTest::newRow("quick click") << "titleBar" << QList<int>{} << true << 0;
        QTest::newRow("wobble within the drag distance")
            << "titleBar" << QList<int>{1, d - 2, d - 1} << false << 0;
        QTest::newRow("drag on the free space")
            << "titleBar" << QList<int>{1, d, d + 5, d + 40} << false << 1;
        QTest::newRow("drag on the title") << "titleLabel" << QList<int>{d + 1} << false << 1;
        QTest::newRow("drag on the ID") << "idLabel" << QList<int>{d + 1} << false << 1;
        QTest::newRow("moves after the release")
            << "titleBar" << QList<int>{d + 1, d + 9} << true << 0;
    }
    void titleBarMovesTheWindowOnlyOnceDragged() {
        QFETCH(QString, where);
        QFETCH(QList<int>, moves);
        QFETCH(bool, released);
        QFETCH(int, drags);
        vuraze::types::User u;
        u.set_user_id("8");
        user().setUser(u);  // the ID area shows
        settle();
        QVERIFY(QTest::qWaitForWindowExposed(rail.get()));
        auto* target = rail->findChild<QWidget*>(where);
        QVERIFY(target != nullptr && target->isVisible());
        const QPoint at(target->width() / 2, target->height() / 2);
        // As the platform delivers them: to the widget under the pointer, passed up the tree
        // by the widgets that do not take them.
        auto send = [&](QEvent::Type type, const QPoint& pos, Qt::MouseButtons held) {
            QMouseEvent event(type, pos, target->mapToGlobal(pos),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        if (released) {
            send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
        for (int step : moves) {
            send(QEvent::MouseMove, at + QPoint(step, 0), released ? Qt::NoButton : Qt::LeftButton);
        }
        if (!released) {
            send(QEvent::MouseButtonRelease, at + QPoint(moves.value(moves.size() - 1), 0),
                 Qt::NoButton);
        }
        QCOMPARE(env->plugins.frameKit.calls.count("startDrag"), drags);
    }

    // Escape does what the back arrow of the page does, wherever the focus is in the window;
    // a page without one keeps it. A card open over the window takes it first.
    void escapeTakesThePagesBackArrow_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("back");
        QTest::newRow("6 account settings") << 6 << 3;
        QTest::newRow("7 app settings") << 7 << 3;
        QTest::newRow("8 purchase history") << 8 << 6;
        QTest::newRow("10 help article") << 10 << 9;
        QTest::newRow("11 bind e-mail") << 11 << 6;
        QTest::newRow("12 password") << 12 << 6;
        QTest::newRow("13 devices") << 13 << 6;
        QTest::newRow("14 routing") << 14 << 7;
        QTest::newRow("15 theme") << 15 << 7;
        QTest::newRow("16 about") << 16 << 3;
        QTest::newRow("17 privacy") << 17 << 3;
        QTest::newRow("18 terms") << 18 << 3;
        QTest::newRow("20 vouchers") << 20 << 3;
        QTest::newRow("21 inbox") << 21 << 6;
        QTest::newRow("0 home: no arrow") << 0 << 0;
        QTest::newRow("1 subscription: no arrow") << 1 << 1;
        QTest::newRow("2 zone picker: no arrow") << 2 << 2;
        QTest::newRow("3 sign-in: no arrow") << 3 << 3;
        QTest::newRow("9 help centre: no arrow") << 9 << 9;
    }
    void escapeTakesThePagesBackArrow() {
        QFETCH(int, page);
        QFETCH(int, back);
        rail.reset();
        HostedFrame hosted;
        QVERIFY(hosted.show());
        QWidget* view = hosted.view;
        NavRail* frame = hosted.frame;

        for (const bool focusInPage : {false, true}) {
            home().pageIndex.set(page);
            settle();
            QWidget* shown = frame->currentPage();
            QVERIFY(shown != nullptr);
            QWidget* focus = view;
            if (focusInPage) {
                // A control of the page that is not the arrow itself.
                for (QWidget* w : keyboard_focus::tabChain(shown)) {
                    if (w->objectName() != QLatin1String("backButton")) {
                        focus = w;
                        break;
                    }
                }
            }
            focus->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
            settle();
            QCOMPARE(home().pageIndex.get(), back);
        }

        // A card over the window answers Escape; the page stays.
        home().pageIndex.set(page);
        settle();
        auto card = QivDialog::showQivTabletDialog(view, "assets/dialog_fail.webp", "message", "OK",
                                                   "title");
        QVERIFY(topCard() != nullptr);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QTRY_VERIFY(card.isReady());
        QCOMPARE(home().pageIndex.get(), page);
    }

    // The keyboard keeps its place across sub-pages: Return on the account page's settings row
    // opens the settings with the keyboard, and its mark, in the new page (not lost to the
    // window); Escape there, and then on the routing page opened from it, comes back each time
    // to the row that opened the page left. A page the mouse or the program opened takes no
    // focus.
    void keyboardComesBackToTheControlThatOpenedThePage() {
        rail.reset();
        user().setUser(makeUser("42", vuraze::types::ENABLE, vuraze::types::COMBO_B));
        home().pageIndex.set(3);
        HostedFrame hosted;
        QVERIFY(hosted.show());
        QWidget* view = hosted.view;
        NavRail* frame = hosted.frame;
        settle();
        auto* ring = frame->findChild<keyboard_focus::FocusRing*>();
        QVERIFY(ring != nullptr);
        const auto markedIn = [&](int page) {
            QWidget* focused = QApplication::focusWidget();
            return home().pageIndex.get() == page && frame->currentPage() != nullptr &&
                   focused != nullptr && frame->currentPage()->isAncestorOf(focused) &&
                   ring->isVisible() && ring->target() == focused;
        };

        auto* settings = frame->currentPage()->findChild<QWidget*>("settingTile");
        QVERIFY(settings != nullptr);
        settings->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ring->target() == settings);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QTRY_VERIFY(markedIn(7));

        // Deeper: the routing row of the settings page, then back out twice.
        QWidget* routing = nullptr;
        for (QWidget* w : keyboard_focus::tabChain(frame->currentPage())) {
            if (w->objectName() != QLatin1String("backButton") && routing == nullptr) {
                routing = w;
            }
        }
        QVERIFY(routing != nullptr);
        const QString routingName = routing->objectName();
        routing->setFocus(Qt::TabFocusReason);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QTRY_VERIFY(home().pageIndex.get() != 7 && markedIn(home().pageIndex.get()));

        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QTRY_VERIFY(markedIn(7));
        QCOMPARE(QApplication::focusWidget()->objectName(), routingName);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QTRY_VERIFY(markedIn(3));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("settingTile"));

        // Opened by the program while the keyboard rests outside the page: nothing moves it.
        view->setFocus(Qt::OtherFocusReason);
        home().pageIndex.set(16);
        settle();
        QCOMPARE(QApplication::focusWidget(), view);
    }
};

ZENT_TEST_MAIN(ShellFrameTest)
#include "test_shell_frame.moc"
