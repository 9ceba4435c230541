// The update dialog on the offscreen platform: its buttons, the progress bar that replaces them,
// closing by the user and by the program, and the refused back requests.
#include "app/shared/dialogs.h"
#include "app/shared/update_dialog.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <memory>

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

    void backRequestsAreRefused() {
        auto dialog = open(params());
        QDialog* window = dialog->window();
        QTest::keyClick(window, Qt::Key_Escape);
        window->close();
        window->reject();
        QCoreApplication::processEvents();
        QVERIFY(dialog->isShowing());
        QVERIFY(window->isVisible());
        QVERIFY(runTask(dialog->dismiss()));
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
