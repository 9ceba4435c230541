// The update dialog on the offscreen platform: its buttons, the progress bar that replaces them,
// closing by the user (Escape as the close mark) and by the program, and the refused back
// requests.
#include "app/main/ui_services.h"
#include "app/pages/controllers/card_requests.h"
#include "app/pages/controllers/system_controller.h"
#include "app/shared/dialogs.h"
#include "app/shared/number_progress.h"
#include "app/shared/prefs_store.h"
#include "app/shared/update_dialog.h"
#include "app/shared/update_widget.h"
#include "app/theme/theme_default.h"
#include "tests/support/cards.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <memory>

using testing_support::contrastRatio;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

UpdateWidget::Params params(bool force = false, bool browser = false) {
    UpdateWidget::Params p;
    p.width = 300;
    p.content = QStringLiteral("Please Install The New Version: v<b>2.0.0</b>");
    p.updateText = QStringLiteral("Confirm Upgrade");
    p.browserText = QStringLiteral("download from browser");
    p.showBrowserButton = browser;
    p.force = force;
    return p;
}

// The strongest contrast of any pixel in the area against the given colour.
double strongestContrast(const QImage& image, const QRect& area, const QColor& against) {
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            best = std::max(best, contrastRatio(image.pixelColor(x, y), against));
        }
    }
    return best;
}

}  // namespace

class UpdateDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppContext> context;
    std::unique_ptr<QWidget> window;

    std::shared_ptr<UpdateDialog> open(UpdateWidget::Params p) {
        auto dialog = UpdateDialog::showUpdate(window.get(), std::move(p));
        [&] { QVERIFY(waitUntil([&] { return dialog->widget()->isVisible(); })); }();
        return dialog;
    }

private slots:
    void init() {
        context = std::make_unique<AppContext>();
        ui_services::install();
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        QVERIFY(waitUntil([] { return !QivDialog::isDialogShowing; }));
        window.reset();
        context.reset();
    }

    void progressText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0%";
        QTest::newRow("29 reported") << 29 / 100.0 << "29%";
        QTest::newRow("57 reported") << 57 / 100.0 << "57%";
        QTest::newRow("half") << 0.5 << "50%";
        QTest::newRow("99") << 0.99 << "99%";
        QTest::newRow("fraction truncates") << 0.555 << "55%";
        QTest::newRow("1") << 1.0 << "100%";
        QTest::newRow("above 1") << 1.2 << "100%";
    }
    void progressText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberProgress::text(value), text);
    }

    void everyReportedPercentageReadsBack() {
        for (int percent = 0; percent <= 100; ++percent) {
            QCOMPARE(NumberProgress::text(percent / 100.0), QString::number(percent) + u'%');
        }
    }

    void showsTheOfferThenTheProgress() {
        int updates = 0;
        auto p = params();
        p.onUpdate = [&] { ++updates; };
        auto dialog = open(p);
        QVERIFY(dialog->isShowing());
        QVERIFY(QivDialog::isDialogShowing);
        // The offered version comes from the service: shown as it is, never as markup.
        auto* message = dialog->widget()->findChild<QLabel*>(QStringLiteral("updateMessage"));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(message->text(), p.content);
        QCOMPARE(dialog->widget()->findChild<QPushButton*>(QStringLiteral("browserButton")),
                 nullptr);
        auto* button = dialog->widget()->findChild<QPushButton*>(QStringLiteral("updateButton"));
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), QStringLiteral("Confirm Upgrade"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(updates, 1);

        // The first progress value replaces the buttons by the bar for good.
        dialog->update(0);
        QVERIFY(!button->isVisible());
        auto* bar = dialog->widget()->findChild<NumberProgress*>();
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->value(), 0.0);
        dialog->widget()->update(0.29);
        QCOMPARE(dialog->widget()->findChild<NumberProgress*>()->value(), 0.29);

        QVERIFY(runTask(dialog->dismiss()));
        QVERIFY(waitUntil([&] { return !QivDialog::isDialogShowing; }));
        QVERIFY(!dialog->isShowing());
        // Closed: a second dismissal answers false, later progress is dropped.
        QVERIFY(!runTask(dialog->dismiss()));
        dialog->update(0.5);
    }

    void closeControls_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("tap on the message") << "message";
    }
    void closeControls() {
        QFETCH(QString, how);
        auto dialog = open(params());
        if (how == u"close") {
            auto* close = dialog->widget()->findChild<QPushButton*>(QStringLiteral("updateClose"));
            QVERIFY(close != nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->widget()->findChild<QLabel*>(QStringLiteral("updateMessage")),
                              Qt::LeftButton);
        }
        QVERIFY(waitUntil([&] { return !dialog->isShowing(); }));
        QVERIFY(!runTask(dialog->dismiss()));
    }

    // Escape, typed where the card holds the keyboard, does what the close mark does: it closes
    // the offer, and during the download it closes the dialog, which stops the download. A
    // forced update has no close mark and stays. Every other request to go back (the window
    // system's close, a reject) is refused.
    void escapeAnswersAsTheCloseMark_data() {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("downloading");
        QTest::newRow("offer") << false << false;
        QTest::newRow("download") << false << true;
        QTest::newRow("forced offer") << true << false;
        QTest::newRow("forced download") << true << true;
    }
    void escapeAnswersAsTheCloseMark() {
        QFETCH(bool, force);
        QFETCH(bool, downloading);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto dialog = open(params(force));
        if (downloading) {
            dialog->update(0);
            dialog->widget()->update(0.4);
        }
        QDialog* card = dialog->window();
        card->close();
        card->reject();
        QCoreApplication::processEvents();
        QVERIFY(dialog->isShowing());

        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        if (force) {
            QVERIFY(!waitUntil([&] { return !dialog->isShowing(); }, 50));
            QVERIFY(card->isVisible());
            QVERIFY(runTask(dialog->dismiss()));
        } else {
            QVERIFY(waitUntil([&] { return !dialog->isShowing(); }));
            QVERIFY(!runTask(dialog->dismiss()));
        }
    }

    // The card is drawn in the main window over the theme's veil (a translucent window of its
    // own was a black box without a compositing manager), and its close mark and the
    // percentage read in both themes: "20%" sits on the empty part of the track.
    void cardReadsInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void cardReadsInBothThemes() {
        QFETCH(bool, dark);
        context->setPrefs(PrefsStore::inMemory());
        context->registry()
            .emplace<SystemController>(QStringLiteral("SystemController"))
            .isDark.set(dark);
        window->setAutoFillBackground(true);
        const QImage before = window->grab().toImage();

        auto dialog = open(params());
        QCOMPARE(dialog->window()->window(), window.get());
        const QColor veil = theme_default::colors(dark).barrier;
        const QImage shown = window->grab().toImage();
        const QPoint beside(20, 300);  // left of the card: only the veil over the window
        QVERIFY2(testing_support::showsUnderVeil(shown.pixelColor(beside),
                                                 before.pixelColor(beside), veil),
                 qPrintable(shown.pixelColor(beside).name()));

        auto* close = dialog->widget()->findChild<QPushButton*>(QStringLiteral("updateClose"));
        const QImage mark = close->grab().toImage();
        // The cross in the middle against the round surface around it.
        QVERIFY(contrastRatio(mark.pixelColor(15, 15), mark.pixelColor(15, 6)) >= 3);
        QCOMPARE(mark.pixelColor(15, 6), theme_default::colors(dark).canvas);

        dialog->update(0);
        dialog->widget()->update(0.2);
        auto* bar = dialog->widget()->findChild<NumberProgress*>();
        QVERIFY(bar != nullptr);
        QVERIFY(bar->width() > 100);
        const QImage image = bar->grab().toImage();
        const QColor track = image.pixelColor(bar->width() - 8, 15);
        // The theme's own colours: the track is its divider, the filled part its primary.
        QCOMPARE(track, theme_default::colors(dark).divider);
        QCOMPARE(image.pixelColor(8, 15), theme_default::colors(dark).primary);
        const QRect text(bar->width() / 2 - 12, 10, 24, 10);
        QVERIFY2(strongestContrast(image, text, track) >= 3,
                 qPrintable(QString::number(strongestContrast(image, text, track))));
        QVERIFY(runTask(dialog->dismiss()));
    }

    // The offer as the update check opens it, in a small, the usual and a large window: the texts
    // in the window's typeface, the message at least the body size, the update button's label at
    // least the window's button labels and at 4.5:1 on its fill; and no scroll bar once the bar has
    // replaced the buttons.
    void offerReadsAndFits_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(640, 480);
        QTest::newRow("default on 1366") << QSize(820, 615);
        QTest::newRow("default on 1920") << QSize(1152, 864);
    }
    void offerReadsAndFits() {
        QFETCH(QSize, size);
        window->resize(size);
        cards::UpdateRequest request;
        request.content = QStringLiteral("Please Install The New Version: v1.1.0");
        request.updateText = QStringLiteral("Confirm Upgrade");
        std::shared_ptr<cards::UpdateCard> card = cards::showUpdateCard(window.get(), request);
        QVERIFY(card != nullptr);
        auto* body = static_cast<UpdateWidget*>(card->widget());
        QVERIFY(waitUntil([&] { return body->isVisible(); }));
        const theme_default::TextStyles styles = theme_default::textStyles(window.get());
        auto* message = body->findChild<QLabel*>(QStringLiteral("updateMessage"));
        auto* button = body->findChild<QPushButton*>(QStringLiteral("updateButton"));
        QCOMPARE(message->font().families(), theme_default::baseFont().families());
        QCOMPARE(button->font().families(), theme_default::baseFont().families());
        QVERIFY(message->font().pixelSize() >= styles.bodyMedium.pixelSize());
        QVERIFY(button->font().pixelSize() >= styles.labelLarge.pixelSize());
        const QImage label = button->grab().toImage();
        const QColor fill = label.pixelColor(3, label.height() / 2);
        QVERIFY2(strongestContrast(label, label.rect().adjusted(8, 4, -8, -4), fill) >= 4.5,
                 qPrintable(fill.name()));

        auto* scroll = body->findChild<QScrollArea*>(QStringLiteral("updateScroll"));
        QVERIFY(scroll != nullptr);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        card->update(0);
        card->widget()->update(0.3);
        QTRY_VERIFY(body->findChild<NumberProgress*>() != nullptr &&
                    body->findChild<NumberProgress*>()->isVisible());
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(runTask(card->dismiss()));
    }

    void forcedHasNoCloseButtonAndBrowserButtonOnRequest() {
        bool browsed = false;
        auto p = params(true, true);
        p.onBrowserDownload = [&] { browsed = true; };
        auto dialog = open(p);
        QCOMPARE(dialog->widget()->findChild<QPushButton*>(QStringLiteral("updateClose")), nullptr);
        auto* browser = dialog->widget()->findChild<QPushButton*>(QStringLiteral("browserButton"));
        QVERIFY(browser != nullptr);
        QCOMPARE(browser->text(), QStringLiteral("download from browser"));
        QTest::mouseClick(browser, Qt::LeftButton);
        QVERIFY(browsed);
        QVERIFY(runTask(dialog->dismiss()));
    }

    void automaticWidthFollowsTheSmallerWindowSide() {
        auto p = params();
        p.width = 0;
        auto dialog = open(p);
        auto* panel = dialog->widget()->findChild<QWidget*>(QStringLiteral("updatePanel"));
        QCOMPARE(panel->width(), qRound(0.618 * 600));
        QVERIFY(runTask(dialog->dismiss()));
    }
};

ZENT_TEST_MAIN(UpdateDialogTest)
#include "test_update_dialog.moc"
