#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/shared/dialogs.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "vuraze/types/notify.pb.h"

#include <memory>
#include <optional>

using testing_support::waitUntil;

namespace {

enum class Kind { tablet, alert };

QList<QDialog*> visibleCards() {
    QList<QDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog != nullptr && dialog->isVisible()) {
            out.append(dialog);
        }
    }
    return out;
}

QDialog* visibleCard(const QString& name) {
    for (QDialog* d : visibleCards()) {
        if (d->objectName() == name) {
            return d;
        }
    }
    return nullptr;
}

void click(QWidget* card, const QString& buttonName) {
    auto* button = card->findChild<QPushButton*>(buttonName);
    QVERIFY2(button != nullptr, qPrintable(buttonName));
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppContext> context;
    std::unique_ptr<QWidget> window;
    QStringList calls;

    QCoro::Task<> show(Kind kind, const QString& who) {
        if (kind == Kind::tablet) {
            return QivDialog::showQivTabletDialog(
                window.get(), QStringLiteral("assets/dialog_fail.webp"), who + " message",
                QStringLiteral("Confirm"), who + " title",
                {.onPositiveButtonPressed = [this, who] { calls << who + " positive"; },
                 .onNegativeButtonPressed = [this, who] { calls << who + " negative"; },
                 .onClosebuttonPressed = [this, who] { calls << who + " close"; }});
        }
        return QivDialog::showQivDialog(
            window.get(), who + " message", [this, who] { calls << who + " button"; },
            QStringLiteral("OK"), who + " title");
    }

private slots:
    void init() {
        calls.clear();
        context = std::make_unique<AppContext>();
        context->registry().emplace<HomeController>(QStringLiteral("HomeController"));
        context->registry().emplace<ScrollsController>(QStringLiteral("ScrollsController"));
        WidgetController::Hooks hooks;
        hooks.initGetProduct = [this] { calls << "initGetProduct"; };
        hooks.initGetPaymentMethod = [this] { calls << "initGetPaymentMethod"; };
        hooks.refreshVoucherOverview = [this] { calls << "refreshVoucherOverview"; };
        hooks.refreshAllPromotions = [this] { calls << "refreshAllPromotions"; };
        hooks.setVoucherSelectMode = [this](bool on) {
            calls << QStringLiteral("selectMode %1").arg(on);
        };
        hooks.refreshUserInfo = [this]() -> QCoro::Task<> {
            calls << "refreshUserInfo";
            co_return;
        };
        context->registry().emplace<WidgetController>(QStringLiteral("WidgetController"), hooks);
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() {
        // Every test closes what it opened; a card left open would leak into the next one.
        QVERIFY(visibleCards().isEmpty());
        QVERIFY(!QivDialog::isDialogShowing);
        window.reset();
        context.reset();
    }

    void secondGuardedRequestIsDropped_data() {
        QTest::addColumn<Kind>("first");
        QTest::addColumn<Kind>("second");
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<QString>("firstCall");
        QTest::newRow("card then card") << Kind::tablet << Kind::tablet << "positiveButton"
                                        << "first positive";
        QTest::newRow("card then alert") << Kind::tablet << Kind::alert << "closeButton"
                                         << "first close";
        QTest::newRow("alert then card") << Kind::alert << Kind::tablet << "alertButton"
                                         << "first button";
    }
    void secondGuardedRequestIsDropped() {
        QFETCH(Kind, first);
        QFETCH(Kind, second);
        QFETCH(QString, closeWith);
        QFETCH(QString, firstCall);

        auto shown = show(first, QStringLiteral("first"));
        QVERIFY(!shown.isReady());
        QVERIFY(QivDialog::isDialogShowing);
        QCOMPARE(visibleCards().size(), 1);

        auto dropped = show(second, QStringLiteral("second"));
        QVERIFY(dropped.isReady());  // completes at once, nothing shown
        QCOMPARE(visibleCards().size(), 1);

        click(visibleCards().first(), closeWith);
        QVERIFY(waitUntil([&] { return shown.isReady(); }));
        QVERIFY(!QivDialog::isDialogShowing);
        QVERIFY(waitUntil([] { return visibleCards().isEmpty(); }));
        // The dropped request's callbacks never run, not even after the first card closed.
        QCOMPARE(calls, QStringList{firstCall});
    }

    void cardControlsRunTheirActionsInOrder_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("cardVisibleDuringAction");
        QTest::newRow("button closes, then acts") << "positiveButton"
                                                  << "first positive" << false;
        QTest::newRow("close button acts, then closes") << "closeButton"
                                                        << "first close" << true;
    }
    void cardControlsRunTheirActionsInOrder() {
        QFETCH(QString, control);
        QFETCH(QString, expected);
        QFETCH(bool, cardVisibleDuringAction);

        std::optional<bool> visibleDuringAction;
        std::optional<bool> nestedWasDropped;
        std::optional<bool> flagDuringAction;
        auto action = [&] {
            calls << expected;
            visibleDuringAction = visibleCard(QStringLiteral("qivTabletDialog")) != nullptr;
            flagDuringAction = QivDialog::isDialogShowing;
            // A callback that asks for the next card at once still finds the flag set.
            auto nested = QivDialog::showQivTabletDialog(window.get(), QStringLiteral("x.webp"),
                                                         "nested", "OK", "nested");
            nestedWasDropped = nested.isReady();
        };
        QivDialog::TabletActions actions;
        (control == "positiveButton" ? actions.onPositiveButtonPressed
                                     : actions.onClosebuttonPressed) = action;
        auto shown =
            QivDialog::showQivTabletDialog(window.get(), QStringLiteral("assets/icon.webp"),
                                           "message", "Confirm", "title", actions);
        click(visibleCard(QStringLiteral("qivTabletDialog")), control);

        QCOMPARE(calls, QStringList{expected});
        QCOMPARE(visibleDuringAction, std::optional<bool>(cardVisibleDuringAction));
        QCOMPARE(flagDuringAction, std::optional<bool>(true));
        QCOMPARE(nestedWasDropped, std::optional<bool>(true));
        QVERIFY(waitUntil([&] { return shown.isReady(); }));
        QVERIFY(visibleCards().isEmpty());
        QVERIFY(!QivDialog::isDialogShowing);
    }

    void cardWithoutButtonTextClosesOnlyByItsCloseButton() {
        window->resize(1000, 750);
        auto task = QivDialog::showQivTabletDialog(
            window.get(), QStringLiteral("assets/icon.webp"), "message", QString(), "title",
            {.onNegativeButtonPressed = [this] { calls << "negative"; }});
        QDialog* card = visibleCard(QStringLiteral("qivTabletDialog"));
        QVERIFY(card != nullptr);
        QVERIFY(card->isWindow());
        QCOMPARE(card->findChild<QPushButton*>(QStringLiteral("positiveButton")), nullptr);
        // 400 by 257 design units in a 1000 by 750 window.
        auto* frame = card->findChild<QFrame*>(QStringLiteral("qivTabletCard"));
        QCOMPARE(frame->size(), QSize(500, 321));

        // Neither a tap outside the card nor Escape closes it.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(card, Qt::Key_Escape);
        card->close();
        QCoreApplication::processEvents();
        QVERIFY(card->isVisible());
        QVERIFY(!task.isReady());

        click(card, QStringLiteral("closeButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
        QVERIFY(calls.isEmpty());  // the negative action is never used
    }

    void iconIsVectorOnlyForSvgNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("vector");
        QTest::newRow("svg") << "voucher.svg" << true;
        QTest::newRow("raster") << "icon.png" << false;
    }
    void iconIsVectorOnlyForSvgNames() {
        QFETCH(QString, name);
        QFETCH(bool, vector);
        QTemporaryDir dir;
        const QString asset = dir.filePath(name);
        if (vector) {
            QFile svg(asset);
            QVERIFY(svg.open(QIODevice::WriteOnly));
            svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                      R"(<rect width="10" height="10" fill="red"/></svg>)");
        } else {
            QImage image(10, 10, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(asset));
        }
        auto task = QivDialog::showQivTabletDialog(window.get(), asset, "m", "OK", "t");
        QDialog* card = visibleCard(QStringLiteral("qivTabletDialog"));
        QCOMPARE(card->findChild<QWidget*>(QStringLiteral("icon"))->property("vector").toBool(),
                 vector);
        click(card, QStringLiteral("positiveButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
    }

    void cardShowsWhileTheWindowIsHeldBack() {
        // The main window has no visible content yet (or is not shown at all): the card is a
        // window of its own and shows regardless.
        window->hide();
        auto task = show(Kind::tablet, QStringLiteral("first"));
        QDialog* card = visibleCard(QStringLiteral("qivTabletDialog"));
        QVERIFY(card != nullptr);
        QVERIFY(card->isWindow());
        click(card, QStringLiteral("positiveButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
    }

    void callerBuiltDialogStacksOverAGuardedCard() {
        auto guarded = show(Kind::tablet, QStringLiteral("first"));
        QList<bool> shownCalls;
        auto* own = new QDialog;
        own->setObjectName(QStringLiteral("updateDialog"));
        auto individual = QivDialog::showIndividualityDialog(
            window.get(), false, own, [&](bool shown) { shownCalls << shown; });
        QCOMPARE(shownCalls, QList<bool>{true});
        QVERIFY(visibleCard(QStringLiteral("updateDialog")) != nullptr);
        QCOMPARE(visibleCards().size(), 2);

        own->accept();
        QVERIFY(waitUntil([&] { return individual.isReady(); }));
        QCOMPARE(shownCalls, (QList<bool>{true, false}));
        // Its close clears the flag although the guarded card is still open beneath, so the next
        // guarded request is accepted.
        QVERIFY(!QivDialog::isDialogShowing);
        QVERIFY(visibleCard(QStringLiteral("qivTabletDialog")) != nullptr);
        auto next = show(Kind::alert, QStringLiteral("second"));
        QVERIFY(!next.isReady());
        QVERIFY(visibleCard(QStringLiteral("qivDialog")) != nullptr);

        click(visibleCard(QStringLiteral("qivDialog")), QStringLiteral("alertButton"));
        QVERIFY(waitUntil([&] { return next.isReady(); }));
        click(visibleCard(QStringLiteral("qivTabletDialog")), QStringLiteral("positiveButton"));
        QVERIFY(waitUntil([&] { return guarded.isReady(); }));
        QCOMPARE(calls, (QStringList{"second button", "first positive"}));
    }

    void callerBuiltDialogSkippedOrReplaced() {
        QList<bool> first;
        QList<bool> second;
        auto skipped = QivDialog::showIndividualityDialog(window.get(), true, new QDialog,
                                                          [&](bool s) { first << s; });
        QVERIFY(skipped.isReady());
        QCOMPARE(first, QList<bool>{false});
        QVERIFY(visibleCards().isEmpty());
        QVERIFY(!QivDialog::isDialogShowing);

        // The close reports to the callback stored last.
        first.clear();
        auto* a = new QDialog;
        auto* b = new QDialog;
        auto taskA =
            QivDialog::showIndividualityDialog(window.get(), false, a, [&](bool s) { first << s; });
        auto taskB = QivDialog::showIndividualityDialog(window.get(), false, b,
                                                        [&](bool s) { second << s; });
        a->reject();
        QVERIFY(waitUntil([&] { return taskA.isReady(); }));
        QCOMPARE(first, QList<bool>{true});
        QCOMPARE(second, (QList<bool>{true, false}));
        b->reject();
        QVERIFY(waitUntil([&] { return taskB.isReady(); }));
        QCOMPARE(second, (QList<bool>{true, false, false}));
    }

    void notificationButtonFollowsAppLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("refreshes");
        QTest::newRow("web link") << "https://zent.example/vip" << 7 << false << QStringList{};
        QTest::newRow("no link") << "" << 7 << false << QStringList{};
        QTest::newRow("voucher") << "app://zent/voucher" << 20 << true
                                 << QStringList{"selectMode 0", "refreshAllPromotions"};
        QTest::newRow("vip") << "app://zent/vip" << 1 << true
                             << QStringList{"initGetProduct", "initGetPaymentMethod"};
        QTest::newRow("home") << "app:/home" << 0 << true << QStringList{"refreshUserInfo"};
        QTest::newRow("account settings opens the account page")
            << "app://zent/account_settings" << 3 << true << QStringList{"refreshVoucherOverview"};
        QTest::newRow("other app link only closes")
            << "app://zent/inbox" << 7 << true << QStringList{};
    }
    void notificationButtonFollowsAppLinks() {
        QFETCH(QString, url);
        QFETCH(int, page);
        QFETCH(bool, closes);
        QFETCH(QStringList, refreshes);
        auto& home = controller<HomeController>();
        home.pageIndex.set(7);
        vuraze::types::Notify notify;
        notify.set_title("New voucher");
        notify.set_content("A voucher is waiting for you");
        notify.set_url(url.toStdString());

        auto task = QivDialog::showQivTabletVoucerDialog(window.get(), notify, "Go");
        QVERIFY(!QivDialog::isDialogShowing);  // not guarded
        QDialog* card = visibleCard(QStringLiteral("qivVoucherDialog"));
        QVERIFY(card != nullptr);
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("title"))->text(),
                 QStringLiteral("New voucher"));
        click(card, QStringLiteral("goButton"));
        QVERIFY(waitUntil([&] { return home.pageIndex.get() == page; }));
        QCoreApplication::processEvents();
        QCOMPARE(calls, refreshes);
        QCOMPARE(card->isVisible(), !closes);
        if (!closes) {
            click(card, QStringLiteral("closeButton"));
        }
        QVERIFY(waitUntil([&] { return task.isReady(); }));
        QCOMPARE(home.pageIndex.get(), page);
    }

    void notificationCardClosesOnATapOutside() {
        vuraze::types::Notify notify;
        notify.set_title("t");
        auto task = QivDialog::showQivTabletVoucerDialog(window.get(), notify, "Go");
        QDialog* card = visibleCard(QStringLiteral("qivVoucherDialog"));
        // A tap on the card itself keeps it open; one outside closes it.
        QTest::mouseClick(card->findChild<QLabel*>(QStringLiteral("title")), Qt::LeftButton);
        QVERIFY(card->isVisible());
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
        QVERIFY(calls.isEmpty());
    }
};

ZENT_TEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
