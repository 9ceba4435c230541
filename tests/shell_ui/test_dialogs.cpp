#include "app/l10n/app_localization_delegate.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/purchase_failure_card.h"
#include "app/pages/views/widgets/start_button.h"
#include "app/shared/dialogs.h"
#include "app/shared/toasts.h"
#include "app/shared/update_dialog.h"
#include "app/theme/theme_default.h"
#include "tests/support/cards.h"
#include "tests/support/drawn_marks.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "vuraze/types/notify.pb.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

using testing_support::contrastRatio;
using testing_support::openCards;
using testing_support::runTask;
using testing_support::topCard;
using testing_support::waitUntil;

namespace {

enum class Kind { tablet, alert };

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* widget, int& paints) : paints_(paints) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints_ += event->type() == QEvent::Paint;
        return false;
    }

private:
    int& paints_;
};

void click(QWidget* card, const QString& buttonName) {
    auto* button = card->findChild<QPushButton*>(buttonName);
    QVERIFY2(button != nullptr, qPrintable(buttonName));
    QTest::mouseClick(button, Qt::LeftButton);
}

// A card of any kind, opened as its callers open it.
struct OpenedCard {
    std::optional<QCoro::Task<>> task;     // the dialog service's own cards
    std::shared_ptr<UpdateDialog> update;  // the update dialog
    QPointer<PurchaseFailureCard> failure;

    QDialog* dialog() const {
        if (failure) {
            return failure;
        }
        return update ? update->window() : topCard();
    }
    bool closed() const {
        if (task) {
            return task->isReady();
        }
        if (update) {
            return !update->isShowing();
        }
        return failure.isNull() || failure->isHidden();
    }
};

// The panel as drawn, in the panel's own coordinates.
QImage drawn(QWidget* panel) {
    QImage image = panel->grab().toImage();
    image.setDevicePixelRatio(1);
    return image.scaled(panel->size());
}

// Why `label` does not read on what `surface` draws behind it (empty when it does): its text
// colour against every pixel behind the part of it on screen, with the text itself drawn
// see-through, and the text drawn in that colour.
QString unreadable(QWidget* surface, QLabel* label) {
    const QColor ink = label->palette().color(label->foregroundRole());
    // The part of the label on screen: a long message's label runs under its scroll bar.
    const QRect seen = label->visibleRegion().boundingRect();
    const QRect area(label->mapTo(surface, seen.topLeft()), seen.size());
    if (area.intersected(surface->rect()).isEmpty()) {
        return label->objectName() + " is not on screen";
    }
    const QString own = label->styleSheet();
    label->setStyleSheet(QStringLiteral("color: transparent;"));
    const QImage behind = drawn(surface);
    label->setStyleSheet(own);
    const QImage shown = drawn(surface);
    double worst = 21;
    bool inkDrawn = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!surface->rect().contains(x, y)) {
                continue;
            }
            worst = std::min(worst, contrastRatio(ink, behind.pixelColor(x, y)));
            const QColor pixel = shown.pixelColor(x, y);
            inkDrawn = inkDrawn || (std::abs(pixel.red() - ink.red()) < 24 &&
                                    std::abs(pixel.green() - ink.green()) < 24 &&
                                    std::abs(pixel.blue() - ink.blue()) < 24);
        }
    }
    if (worst < 3) {
        return QStringLiteral("%1: %2 on its background: %3")
            .arg(label->objectName(), ink.name())
            .arg(worst);
    }
    return inkDrawn ? QString() : label->objectName() + " is not drawn in " + ink.name();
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

    // The cards read the theme in use from the system controller.
    void useTheme(bool dark) {
        context->registry()
            .emplace<SystemController>(QStringLiteral("SystemController"))
            .isDark.set(dark);
    }

    OpenedCard open(const QString& kind, const QString& buttonText) {
        OpenedCard card;
        if (kind == "tablet") {
            card.task = QivDialog::showQivTabletDialog(
                window.get(), QStringLiteral("assets/dialog_fail.webp"), "message", buttonText,
                "title",
                {.onPositiveButtonPressed = [this] { calls << "positive"; },
                 .onClosebuttonPressed = [this] { calls << "close"; }});
        } else if (kind == "alert") {
            card.task = QivDialog::showQivDialog(
                window.get(), "message", [this] { calls << "button"; }, buttonText, "title");
        } else if (kind == "notification") {
            vuraze::types::Notify notify;
            notify.set_title("title");
            notify.set_url("app:/elsewhere");  // only closes the card
            card.task = QivDialog::showQivTabletVoucerDialog(window.get(), notify, buttonText);
        } else if (kind == "password sheet") {
            card.task = QivDialog::showSetPasswordSheet(
                window.get(), "title", "message", buttonText, [this] { calls << "button"; },
                [this] { calls << "close"; });
        } else if (kind == "update" || kind == "forced update") {
            UpdateWidget::Params p;
            p.width = 300;
            p.content = QStringLiteral("message");
            p.updateText = buttonText;
            p.force = kind == "forced update";
            p.onUpdate = [this] { calls << "update"; };
            card.update = UpdateDialog::showUpdate(window.get(), std::move(p));
        } else {
            AppLocalizationDelegate::load(AppLocale::fromSubtags(QStringLiteral("en")));
            auto* failure = new PurchaseFailureCard(window.get(), QivDialog::darkInUse());
            QObject::connect(failure, &QDialog::finished, failure, [this](int result) {
                calls << (result == QDialog::Accepted ? "accepted" : "rejected");
            });
            failure->open();
            card.failure = failure;
        }
        return card;
    }

    // Closes what the test left open.
    void finish(OpenedCard& card) {
        if (!card.closed()) {
            if (card.update) {
                runTask(card.update->dismiss());
            } else if (auto* close = card.dialog()->findChild<QPushButton*>("closeButton")) {
                close->click();
            } else {
                card.dialog()->findChild<QPushButton*>("alertButton")->click();
            }
        }
        QVERIFY(waitUntil([&] { return card.closed(); }));
        // The service is done with it (its last callback runs a turn after the close).
        QVERIFY(waitUntil([] { return !QivDialog::isDialogShowing; }));
        delete card.failure.data();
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
        QVERIFY(openCards().isEmpty());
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
        QCOMPARE(openCards().size(), 1);

        auto dropped = show(second, QStringLiteral("second"));
        QVERIFY(dropped.isReady());  // completes at once, nothing shown
        QCOMPARE(openCards().size(), 1);

        click(openCards().first(), closeWith);
        QVERIFY(waitUntil([&] { return shown.isReady(); }));
        QVERIFY(!QivDialog::isDialogShowing);
        QVERIFY(waitUntil([] { return openCards().isEmpty(); }));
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
            visibleDuringAction = topCard(QStringLiteral("qivTabletDialog")) != nullptr;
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
        click(topCard(QStringLiteral("qivTabletDialog")), control);

        QCOMPARE(calls, QStringList{expected});
        QCOMPARE(visibleDuringAction, std::optional<bool>(cardVisibleDuringAction));
        QCOMPARE(flagDuringAction, std::optional<bool>(true));
        QCOMPARE(nestedWasDropped, std::optional<bool>(true));
        QVERIFY(waitUntil([&] { return shown.isReady(); }));
        QVERIFY(openCards().isEmpty());
        QVERIFY(!QivDialog::isDialogShowing);
    }

    // The start button does not repaint while a card's body hides all of it (a repaint would
    // repaint the whole card over it): not for its glow, not for a new look; the card's
    // closing shows the look it has then. Where the body leaves a part of it showing (its
    // rounded corner), the button repaints as before.
    void buttonBeneathACardRepaintsOnceItShows() {
        window->resize(1000, 750);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* button = new connection_widgets::StartButton(window.get());
        button->setBackdrop(Qt::white);
        button->setLook(QStringLiteral("assets/connect_stop_light.webp"), QColor(0xED, 0x6C, 0x62));
        button->setGeometry(425, 300, 150, 150);  // the middle of the window
        button->show();
        int paints = 0;
        PaintCounter counter(button, paints);
        auto task = show(Kind::tablet, QStringLiteral("over"));
        QDialog* card = topCard(QStringLiteral("qivTabletDialog"));
        QVERIFY(card != nullptr);
        QVERIFY(QivDialog::hidesWholly(button));
        QTest::qWait(3 * connection_widgets::StartButton::kFrameMs);  // the card is painted
        paints = 0;
        const QString connected = QStringLiteral("assets/connect_connected_light.webp");
        const QColor green(0xBB, 0xF1, 0x63);
        button->setLook(connected, green);
        QTest::qWait(4 * connection_widgets::StartButton::kFrameMs);  // and the glow breathes
        QCOMPARE(paints, 0);

        // Down to the card's lower edge it is still hidden; over the card's rounded corner, or
        // a pixel past its edge, part of it shows and it repaints.
        auto* frame = card->findChild<QFrame*>(QStringLiteral("qivTabletCard"));
        const QRect body(frame->mapTo(window.get(), QPoint(0, 0)), frame->size());
        button->move(button->x(), body.bottom() - button->height() + 1);
        QVERIFY(QivDialog::hidesWholly(button));
        button->move(button->x(), body.bottom() - button->height() + 2);
        QVERIFY(!QivDialog::hidesWholly(button));
        button->move(body.topLeft());
        QVERIFY(!QivDialog::hidesWholly(button));
        button->setLook(QStringLiteral("assets/connect_stop_light.webp"), QColor(0xED, 0x6C, 0x62));
        QTRY_VERIFY(paints > 0);

        button->move(425, 300);
        button->setLook(connected, green);
        QCoreApplication::processEvents();
        paints = 0;
        click(card, QStringLiteral("closeButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
        QVERIFY(!QivDialog::hidesWholly(button));
        QTRY_VERIFY(paints > 0);
        // The glow breathes on the clock: two grabs made across one of its steps differ, which a
        // loaded machine makes likely. A remnant of the card would differ at every try.
        auto showsAsAlone = [&] {
            const QImage shown = window->grab(button->geometry()).toImage();
            const QImage alone = button->grab().toImage();
            return shown.convertToFormat(QImage::Format_RGB32) ==
                   alone.convertToFormat(QImage::Format_RGB32);
        };
        QTRY_VERIFY(showsAsAlone());
    }

    void cardWithoutButtonTextClosesOnlyByItsCloseButton() {
        window->resize(1000, 750);
        auto task = QivDialog::showQivTabletDialog(
            window.get(), QStringLiteral("assets/icon.webp"), "message", QString(), "title",
            {.onNegativeButtonPressed = [this] { calls << "negative"; }});
        QDialog* card = topCard(QStringLiteral("qivTabletDialog"));
        QVERIFY(card != nullptr);
        QVERIFY(!card->isWindow());  // drawn inside the window of its context
        QCOMPARE(card->window(), window.get());
        QCOMPARE(card->findChild<QPushButton*>(QStringLiteral("positiveButton")), nullptr);
        // 400 by 257 design units in a 1000 by 750 window.
        auto* frame = card->findChild<QFrame*>(QStringLiteral("qivTabletCard"));
        QCOMPARE(frame->size(), QSize(500, 321));

        // Neither a tap outside the card nor a close request closes it.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(3, 3));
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
        QTest::newRow("svg, upper-case ending") << "VOUCHER.SVG" << true;
        QTest::newRow("raster") << "icon.png" << false;
        // Only the ending counts: ".svg" inside the name makes no vector.
        QTest::newRow("svg inside the name") << "icon.svg.png" << false;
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
        QDialog* card = topCard(QStringLiteral("qivTabletDialog"));
        QCOMPARE(card->findChild<QWidget*>(QStringLiteral("icon"))->property("vector").toBool(),
                 vector);
        click(card, QStringLiteral("positiveButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
    }

    void cardShowsWhileTheWindowIsHeldBack() {
        // The window's content is held back (not shown yet): the card is drawn over it in the
        // window all the same.
        auto* content = new QWidget(window.get());
        content->hide();
        auto task = show(Kind::tablet, QStringLiteral("first"));
        QDialog* card = topCard(QStringLiteral("qivTabletDialog"));
        QVERIFY(card != nullptr);
        QVERIFY(!card->isWindow());
        QVERIFY(card->isVisible());
        QCOMPARE(card->parentWidget()->geometry(), window->rect());  // the veil covers it all
        click(card, QStringLiteral("positiveButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
    }

    // No window to draw it in (no context and no user interface root): the card is a window of
    // its own, opaque, so it needs no compositing manager either.
    void cardWithoutAnyWindowIsAWindowOfItsOwn() {
        QVERIFY(toast::ToastOverlay::current() == nullptr);
        auto task = QivDialog::showQivTabletDialog(nullptr, QStringLiteral("assets/icon.webp"),
                                                   "message", "OK", "title");
        QDialog* card = topCard(QStringLiteral("qivTabletDialog"));
        QVERIFY(card != nullptr);
        QVERIFY(card->isWindow());
        QVERIFY(!card->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(QTest::qWaitForWindowExposed(card));
        click(card, QStringLiteral("positiveButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
        QVERIFY(openCards().isEmpty());
    }

    // A card opened while its window is hidden (in the tray) stays open there and is on screen
    // as soon as the window is shown again; it does not end by itself.
    void cardWaitsInAHiddenWindow() {
        window->hide();
        auto task = show(Kind::tablet, QStringLiteral("first"));
        QCoreApplication::processEvents();
        QVERIFY(!task.isReady());
        QDialog* card = topCard(QStringLiteral("qivTabletDialog"));
        QVERIFY(card != nullptr);
        QVERIFY(!card->isVisible());
        window->show();
        QVERIFY(card->isVisible());
        click(card, QStringLiteral("positiveButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
        QCOMPARE(calls, QStringList{"first positive"});
    }

    // The veil is painted in the window itself: every part of the window outside the card is
    // the window's own colour under the theme's veil, never a black box.
    void veilIsDrawnInTheWindow() {
        window->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::white);
        window->setPalette(palette);
        const QColor before = window->grab().toImage().pixelColor(100, 300);
        QCOMPARE(before, QColor(Qt::white));
        auto task = show(Kind::tablet, QStringLiteral("first"));
        const QImage image = window->grab().toImage();
        const QColor veil = theme_default::lightColors().barrier;
        for (const QPoint at : {QPoint(100, 300), QPoint(700, 40), QPoint(400, 580)}) {
            QVERIFY2(testing_support::showsUnderVeil(image.pixelColor(at), Qt::white, veil),
                     qPrintable(image.pixelColor(at).name()));
        }
        click(topCard(), QStringLiteral("positiveButton"));
        QVERIFY(waitUntil([&] { return task.isReady(); }));
        QCOMPARE(window->grab().toImage().pixelColor(100, 300), QColor(Qt::white));
    }

    // Escape closes the top card where it may be closed: the desktop card as its close button
    // does (its close action first), the notification card; the alert, whose button is its only
    // way out, stays.
    void escapeClosesTheTopCard_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("desktop card") << "tablet" << true << QStringList{"first close"};
        QTest::newRow("alert") << "alert" << false << QStringList{};
        QTest::newRow("notification card") << "voucher" << true << QStringList{};
    }
    void escapeClosesTheTopCard() {
        QFETCH(QString, kind);
        QFETCH(bool, closes);
        QFETCH(QStringList, expected);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* beneath = new QPushButton(QStringLiteral("beneath"), window.get());
        beneath->show();
        beneath->setFocus();
        vuraze::types::Notify notify;
        notify.set_title("t");
        QCoro::Task<> task = kind == "tablet" ? show(Kind::tablet, QStringLiteral("first"))
                             : kind == "alert"
                                 ? show(Kind::alert, QStringLiteral("first"))
                                 : QivDialog::showQivTabletVoucerDialog(window.get(), notify, "Go");
        QDialog* card = topCard();
        QVERIFY(card != nullptr);
        // The keyboard is the card's: nothing beneath it has the focus.
        QVERIFY(QApplication::focusWidget() != beneath);
        QVERIFY(card->parentWidget()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == card->parentWidget());

        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);  // as typed
        QCoreApplication::processEvents();
        QCOMPARE(calls, expected);
        QCOMPARE(task.isReady() || waitUntil([&] { return task.isReady(); }, closes ? 2000 : 50),
                 closes);
        if (!closes) {
            click(card, QStringLiteral("alertButton"));
            QVERIFY(waitUntil([&] { return task.isReady(); }));
        }
        // The focus goes back to where it was.
        QVERIFY(waitUntil([&] { return beneath->hasFocus(); }));
    }

    // With two cards stacked, Escape closes the upper one first; the keyboard stays with the
    // top card, whatever in the window tries to take it, and Tab goes round the card's controls.
    // Every kind of card answers the keyboard: Return presses its confirming button (without a
    // Tab first), Escape does what its close mark does where it may be closed, and the button
    // Tab reaches wears the frame's focus ring in the theme's highlight colour, over the card.
    void cardsAnswerTheKeyboard_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("onReturn");
        QTest::addColumn<bool>("returnCloses");
        QTest::addColumn<QStringList>("onEscape");
        QTest::addColumn<bool>("escapeCloses");
        const QStringList none;
        QTest::newRow("desktop card, light, English")
            << "tablet" << false << "Confirm"
            << "positiveButton" << QStringList{"positive"} << true << QStringList{"close"} << true;
        QTest::newRow("desktop card, dark, Traditional Chinese")
            << "tablet" << true << "確認"
            << "positiveButton" << QStringList{"positive"} << true << QStringList{"close"} << true;
        QTest::newRow("desktop card, light, Simplified Chinese")
            << "tablet" << false << "确认"
            << "positiveButton" << QStringList{"positive"} << true << QStringList{"close"} << true;
        QTest::newRow("alert") << "alert" << false << "OK"
                               << "alertButton" << QStringList{"button"} << true << none << false;
        QTest::newRow("notification card, dark") << "notification" << true << "Go"
                                                 << "goButton" << none << true << none << true;
        QTest::newRow("password sheet")
            << "password sheet" << false << "Settings"
            << "settingsButton" << QStringList{"button"} << true << QStringList{"close"} << true;
        // Confirming starts the download in the dialog, which stays open; Escape closes it as
        // its close mark does, unless the update is forced (no close mark).
        QTest::newRow("update dialog, dark")
            << "update" << true << "Confirm Upgrade"
            << "updateButton" << QStringList{"update"} << false << none << true;
        QTest::newRow("forced update dialog, Simplified Chinese")
            << "forced update" << false << "确认升级"
            << "updateButton" << QStringList{"update"} << false << none << false;
        QTest::newRow("purchase failure card")
            << "failure" << false << QString() << "tryAgainButton" << QStringList{"accepted"}
            << true << QStringList{"rejected"} << true;
    }
    void cardsAnswerTheKeyboard() {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        QFETCH(QString, buttonText);
        QFETCH(QString, confirm);
        QFETCH(QStringList, onReturn);
        QFETCH(bool, returnCloses);
        QFETCH(QStringList, onEscape);
        QFETCH(bool, escapeCloses);
        useTheme(dark);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        // Return, as typed, with no Tab before it.
        OpenedCard card = open(kind, buttonText);
        QVERIFY(waitUntil([&] { return card.dialog() != nullptr && card.dialog()->isVisible(); }));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return calls == onReturn; }));
        QCOMPARE(waitUntil([&] { return card.closed(); }, returnCloses ? 2000 : 50), returnCloses);
        finish(card);
        calls.clear();

        OpenedCard again = open(kind, buttonText);
        QVERIFY(
            waitUntil([&] { return again.dialog() != nullptr && again.dialog()->isVisible(); }));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QCOMPARE(waitUntil([&] { return again.closed(); }, escapeCloses ? 2000 : 50), escapeCloses);
        QCOMPARE(calls, onEscape);
        finish(again);

        // Tab: the confirming button comes first, and every button Tab reaches wears the ring.
        OpenedCard third = open(kind, buttonText);
        QVERIFY(
            waitUntil([&] { return third.dialog() != nullptr && third.dialog()->isVisible(); }));
        QDialog* dialog = third.dialog();
        auto* overlay = dialog->parentWidget();
        auto* ring = overlay->findChild<keyboard_focus::FocusRing*>();
        QVERIFY(ring != nullptr);
        QVERIFY(!ring->isVisible());  // no mark before the keyboard moved
        const QColor primary = theme_default::colors(dark).primary;
        QCOMPARE(ring->colour(), primary);
        auto* confirmButton = dialog->findChild<QPushButton*>(confirm);
        QVERIFY(confirmButton != nullptr);
        const bool confirmHadFocus = confirmButton->hasFocus();
        QStringList reached;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
            auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (i == 0 && !confirmHadFocus) {
                QCOMPARE(button, confirmButton);
            }
            if (button == nullptr || !dialog->isAncestorOf(button)) {
                continue;
            }
            reached << button->objectName();
            QTRY_VERIFY(ring->isVisible());
            QCOMPARE(ring->target(), button);
            QVERIFY(
                ring->geometry().contains(QRect(button->mapTo(overlay, QPoint()), button->size())));
            // Drawn over the card, in the highlight colour.
            const QImage shown = overlay->grab().toImage();
            const QPoint top = ring->geometry().topLeft() + QPoint(ring->width() / 2, 1);
            const QColor seen = shown.pixelColor(top * shown.devicePixelRatio());
            QVERIFY2(std::abs(seen.red() - primary.red()) < 40 &&
                         std::abs(seen.green() - primary.green()) < 40 &&
                         std::abs(seen.blue() - primary.blue()) < 40,
                     qPrintable(button->objectName() + ": " + seen.name()));
        }
        QVERIFY2(reached.contains(confirm), qPrintable(reached.join(',')));
        finish(third);
    }

    // Every card's close button is a cross drawn in the card's muted text colour (the purchase
    // failure card's in the light theme's text colour, over its light artwork), in both themes:
    // no character of a fallback font, which looks different on every machine and is an empty
    // box where no font has it.
    void closeButtonsDrawTheirCross_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            for (const char* kind : {"tablet", "notification", "password sheet", "failure"}) {
                QTest::addRow("%s, %s", kind, theme) << QString::fromLatin1(kind) << dark;
            }
        }
    }
    void closeButtonsDrawTheirCross() {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        useTheme(dark);
        const theme_default::ThemeColors& colours = theme_default::colors(dark);
        // The failure card's artwork is light in both themes.
        const QColor cross =
            kind == "failure" ? theme_default::lightColors().text : colours.textMuted;

        OpenedCard card = open(kind, QStringLiteral("OK"));
        QVERIFY(waitUntil([&] { return card.dialog() != nullptr && card.dialog()->isVisible(); }));
        auto* close = card.dialog()->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(close != nullptr);
        const QString outside = testing_support::outsideTypeface(close->text());
        const QString name = close->accessibleName();
        const QString fault = testing_support::crossFault(close, cross);
        finish(card);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QCOMPARE(name, QStringLiteral("Close"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void keyboardStaysWithTheTopCard() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* beneath = new QPushButton(QStringLiteral("beneath"), window.get());
        beneath->show();
        auto guarded = show(Kind::tablet, QStringLiteral("first"));
        vuraze::types::Notify notify;
        notify.set_title("t");
        auto upper = QivDialog::showQivTabletVoucerDialog(window.get(), notify, "Go");
        QDialog* top = topCard();
        QCOMPARE(top->objectName(), QStringLiteral("qivVoucherDialog"));

        beneath->setFocus();  // as the window does for its view when it is activated
        QVERIFY(waitUntil([&] {
            return top->parentWidget()->isAncestorOf(QApplication::focusWidget()) ||
                   QApplication::focusWidget() == top->parentWidget();
        }));
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused != nullptr && top->parentWidget()->isAncestorOf(focused));
        }

        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return upper.isReady(); }));
        QVERIFY(!guarded.isReady());
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return guarded.isReady(); }));
        QCOMPARE(calls, QStringList{"first close"});
    }

    void callerBuiltDialogStacksOverAGuardedCard() {
        auto guarded = show(Kind::tablet, QStringLiteral("first"));
        QList<bool> shownCalls;
        auto* own = new QDialog;
        own->setObjectName(QStringLiteral("updateDialog"));
        auto individual = QivDialog::showIndividualityDialog(
            window.get(), false, own, [&](bool shown) { shownCalls << shown; });
        QCOMPARE(shownCalls, QList<bool>{true});
        QVERIFY(topCard(QStringLiteral("updateDialog")) != nullptr);
        QCOMPARE(openCards().size(), 2);

        own->accept();
        QVERIFY(waitUntil([&] { return individual.isReady(); }));
        QCOMPARE(shownCalls, (QList<bool>{true, false}));
        // Its close clears the flag although the guarded card is still open beneath, so the next
        // guarded request is accepted.
        QVERIFY(!QivDialog::isDialogShowing);
        QVERIFY(topCard(QStringLiteral("qivTabletDialog")) != nullptr);
        auto next = show(Kind::alert, QStringLiteral("second"));
        QVERIFY(!next.isReady());
        QVERIFY(topCard(QStringLiteral("qivDialog")) != nullptr);

        click(topCard(QStringLiteral("qivDialog")), QStringLiteral("alertButton"));
        QVERIFY(waitUntil([&] { return next.isReady(); }));
        click(topCard(QStringLiteral("qivTabletDialog")), QStringLiteral("positiveButton"));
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
        QVERIFY(openCards().isEmpty());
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
        QDialog* card = topCard(QStringLiteral("qivVoucherDialog"));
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

    // Cards on artwork that is light in both themes (the notification card, the purchase failure
    // card): their title and message must read on it in the dark theme too, where the theme's
    // own text colour is light.
    void cardTextReadsOnItsArtwork_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        for (const char* kind : {"notification", "failure"}) {
            for (const bool dark : {false, true}) {
                QTest::addRow("%s, %s", kind, dark ? "dark" : "light")
                    << QString::fromLatin1(kind) << dark;
            }
        }
    }
    void cardTextReadsOnItsArtwork() {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        useTheme(dark);
        QVERIFY(QivDialog::darkInUse() == dark);
        OpenedCard card;
        QWidget* surface = nullptr;
        QStringList names;
        if (kind == "notification") {
            vuraze::types::Notify notify;
            notify.set_title("You are protected");
            notify.set_content("Claim your welcome voucher and save on any plan.");
            notify.set_url("app:/voucher");
            card.task = QivDialog::showQivTabletVoucerDialog(window.get(), notify, "Go");
            QDialog* dialog = topCard(QStringLiteral("qivVoucherDialog"));
            QVERIFY(dialog != nullptr);
            surface = dialog->findChild<QFrame*>(QStringLiteral("qivVoucherPanel"));
            names = {QStringLiteral("title"), QStringLiteral("message")};
        } else {
            card = open(kind, QStringLiteral("OK"));
            QVERIFY(
                waitUntil([&] { return card.dialog() != nullptr && card.dialog()->isVisible(); }));
            surface = card.dialog();
            names = {QStringLiteral("failureTitle"), QStringLiteral("failureMessage")};
        }
        QVERIFY(surface != nullptr);
        QStringList faults;
        for (const QString& name : names) {
            auto* label = surface->findChild<QLabel*>(name);
            QVERIFY2(label != nullptr, qPrintable(name));
            if (const QString fault = unreadable(surface, label); !fault.isEmpty()) {
                faults << fault;
            }
        }
        finish(card);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void notificationCardClosesOnATapOutside() {
        vuraze::types::Notify notify;
        notify.set_title("t");
        auto task = QivDialog::showQivTabletVoucerDialog(window.get(), notify, "Go");
        QDialog* card = topCard(QStringLiteral("qivVoucherDialog"));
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
