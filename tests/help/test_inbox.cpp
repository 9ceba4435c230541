// The inbox page over the notifications of the stand-in service: rows, unread count, the tap's
// toast, the read and delete actions (by mouse drag and by keyboard), and service texts shown
// as plain text.

#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/views/inbox_view.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/widgets/inbox_row.h"
#include "app/pages/views/widgets/page_bar.h"
#include "app/shared/prefs_store.h"
#include "app/shared/toasts.h"
#include "app/theme/theme_default.h"
#include "app/theme/theme_manager.h"
#include "tests/support/app_scene.h"
#include "tests/support/long_list.h"
#include "tools/devservice/demo_data.h"

#include "l10n.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using testing_support::AppScene;
using vuraze::types::Notify;

namespace {

Notify inboxNote(const char* id, const char* title, const char* content, int totalClick = 0) {
    Notify n;
    n.set_id(id);
    n.set_title(title);
    n.set_content(content);
    n.set_info_type(vuraze::types::INBOX);
    n.set_total_click(totalClick);
    n.set_start_time(int(QDateTime(QDate(2024, 3, 1), QTime(15, 30)).toSecsSinceEpoch()));
    return n;
}

QColor panelColour(InboxRow* row) {
    row->panel()->ensurePolished();
    // Inside the right margin, clear of the focus frame and the texts.
    return row->panel()->grab().toImage().pixelColor(row->panel()->width() - 6,
                                                     row->panel()->height() / 2);
}

QString toastText() {
    auto* label = qobject_cast<QLabel*>(toast::ToastOverlay::current()->textToast());
    return label != nullptr ? label->text() : QString();
}

}  // namespace

class InboxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppScene> scene;

    // The service's list reaches the controller, then the page opens. An empty list keeps the
    // rows a second longer, on the app's clock: its time runs on until the fetch has ended.
    InboxView* open(std::vector<Notify> notes) {
        scene->service.state().setNotifications(std::move(notes));
        scene->clock.drivePauses();
        bool done = false;
        auto fetch = [&]() -> QCoro::Task<> {
            co_await controller<MsgController>().init();
            done = true;
        };
        auto running = fetch();
        if (!testing_support::runClockUntil(scene->clock, [&] { return done; })) {
            QTest::qFail("the notifications were not fetched", __FILE__, __LINE__);
        }
        auto* page = scene->window.place<InboxView>();
        QCoreApplication::processEvents();
        return page;
    }

    InboxRow* rowOf(InboxView* page, const QString& id) {
        for (InboxRow* row : page->rows()) {
            if (row->row.id == id) {
                return row;
            }
        }
        return nullptr;
    }

private slots:
    void init() { scene = std::make_unique<AppScene>(); }
    void cleanup() { scene.reset(); }

    void rowsAndUnreadCount() {
        InboxView* page = open({inboxNote("a", "Maintenance", "Servers restart at 3:00"),
                                inboxNote("b", "Welcome", "Thanks for joining", 1),
                                inboxNote("c", "Offer", "20% off this week")});
        QTRY_COMPARE(page->rows().size(), 3);
        QCOMPARE(page->unreadLabel()->text(), QStringLiteral("2 Unread"));
        InboxRow* first = page->rows().first();
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("Maintenance"));
        QCOMPARE(first->contentLabel()->text(), QStringLiteral("Servers restart at 3:00"));
        QCOMPARE(first->timeLabel()->text(), QStringLiteral("2024-03-01 03:30"));  // no AM/PM
        QCOMPARE(first->titleLabel()->font().weight(), QFont::Bold);
        QCOMPARE(panelColour(first), ThemeDynamic::lightColor().unreadCardColor);
        QCOMPARE(panelColour(rowOf(page, "b")),
                 theme_default::colors(false).background);  // read by its click count
        QCOMPARE(first->readAction()->text(), QStringLiteral("Read"));
        QCOMPARE(rowOf(page, "b")->readAction()->text(), QStringLiteral("Unread"));
        QCOMPARE(first->deleteAction()->text(), QStringLiteral("Delete"));
        // Closed, the panel covers both actions.
        for (int x : {5, first->width() - 5}) {
            QWidget* hit = first->childAt(x, first->height() / 2);
            QVERIFY(hit == first->panel() || first->panel()->isAncestorOf(hit));
        }
        QCOMPARE(page->bar()->title()->text(), QStringLiteral("Inbox"));
    }

    void darkThemeUnreadColour() {
        controller<SystemController>().isDark.set(true);
        InboxView* page = open({inboxNote("a", "T", "C")});
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(panelColour(page->rows().first()), ThemeDynamic::darkColor().unreadCardColor);
    }

    void noRows() {
        InboxView* page = open({});
        QCOMPARE(page->rows().size(), 0);
        QCOMPARE(page->unreadLabel()->text(), QStringLiteral("0 Unread"));
    }

    // Service texts are data: markup shows as the characters it is made of.
    void serviceTextIsPlain() {
        InboxView* page = open({inboxNote("x", "<b>Big</b> news", "<img src=x><a href='y'>y</a>")});
        QTRY_COMPARE(page->rows().size(), 1);
        InboxRow* row = page->rows().first();
        QCOMPARE(row->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(row->contentLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(row->titleLabel()->text(), QStringLiteral("<b>Big</b> news"));
        QTest::mouseClick(row->panel(), Qt::LeftButton);
        QCOMPARE(toastText(), QStringLiteral("<img src=x><a href='y'>y</a>"));
        auto* toastLabel = qobject_cast<QLabel*>(toast::ToastOverlay::current()->textToast());
        QCOMPARE(toastLabel->textFormat(), Qt::PlainText);
    }

    // A tap shows the text in a toast and leaves the read mark alone.
    void tapShowsTheText() {
        InboxView* page = open({inboxNote("a", "T", "First text"), inboxNote("b", "U", "Second")});
        QTRY_COMPARE(page->rows().size(), 2);
        QTest::mouseClick(page->rows()[0]->panel(), Qt::LeftButton);
        QCOMPARE(toastText(), QStringLiteral("First text"));
        QTest::mouseClick(page->rows()[1]->panel(), Qt::LeftButton);
        QCOMPARE(toastText(), QStringLiteral("Second"));  // the newer toast replaces it
        QCOMPARE(page->unreadLabel()->text(), QStringLiteral("2 Unread"));
        QVERIFY(!scene->context.prefs()->containsKey(QStringLiteral("a_isRead")));
    }

    // Dragging a row toward the trailing side uncovers Delete; the row leaves for good.
    void dragAndDelete() {
        InboxView* page = open({inboxNote("a", "T", "C"), inboxNote("b", "U", "D")});
        QTRY_COMPARE(page->rows().size(), 2);
        InboxRow* row = rowOf(page, "a");
        QWidget* panel = row->panel();
        const QPoint start(20, panel->height() / 2);
        QTest::mousePress(panel, Qt::LeftButton, {}, start);
        for (int dx = 10; dx <= row->width() / 2; dx += 10) {
            QTest::mouseMove(panel, start + QPoint(dx - row->offset(), 0));
        }
        QTest::mouseRelease(panel, Qt::LeftButton, {},
                            start + QPoint(row->width() / 2 - row->offset(), 0));
        QCOMPARE(row->openSide(), InboxRow::Side::leading);
        QTRY_COMPARE(row->offset(), row->width() / 2);
        QCOMPARE(row->childAt(5, row->height() / 2), row->deleteAction());
        QCOMPARE(toastText(), QString());  // a drag is no tap
        QVERIFY(row->deleteAction()->isEnabled());
        QVERIFY(!row->readAction()->isEnabled());
        row->deleteAction()->click();
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(page->unreadLabel()->text(), QStringLiteral("1 Unread"));
        QCOMPARE(scene->context.prefs()->getBool(QStringLiteral("a_isDelete")),
                 std::optional(true));
        // The service sends it again: it stays deleted.
        testing_support::runTask(controller<MsgController>().init());
        QCoreApplication::processEvents();
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().first()->row.id, QStringLiteral("b"));
    }

    // By keyboard: Tab to a row, the arrow toward the leading side uncovers Read, Enter
    // presses it; the row turns read and its action now reads "Unread".
    void readByKeyboard() {
        InboxView* page = open({inboxNote("a", "T", "C"), inboxNote("b", "U", "D")});
        QTRY_COMPARE(page->rows().size(), 2);
        scene->window.activateWindow();
        page->bar()->back()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page->bar()->back(), Qt::Key_Tab);
        InboxRow* row = rowOf(page, "a");
        QVERIFY(row->panel()->hasFocus());
        QTest::keyClick(row->panel(), Qt::Key_Left);
        QCOMPARE(row->openSide(), InboxRow::Side::trailing);
        QVERIFY(row->readAction()->hasFocus());
        QTest::keyClick(row->readAction(), Qt::Key_Return);
        QCOMPARE(scene->context.prefs()->getBool(QStringLiteral("a_isRead")), std::optional(true));
        QTRY_COMPARE(page->unreadLabel()->text(), QStringLiteral("1 Unread"));
        InboxRow* again = rowOf(page, "a");
        QVERIFY(again->row.isRead);
        QCOMPARE(panelColour(again), theme_default::colors(false).background);
        QCOMPARE(again->readAction()->text(), QStringLiteral("Unread"));
        QVERIFY(again->panel()->hasFocus());  // the focus stays on the row
        // Escape closes an open row; Enter on the row is a tap.
        QTest::keyClick(again->panel(), Qt::Key_Right);
        QCOMPARE(again->openSide(), InboxRow::Side::leading);
        QTest::keyClick(again->panel(), Qt::Key_Escape);
        QCOMPARE(again->openSide(), InboxRow::Side::none);
        QTest::keyClick(again->panel(), Qt::Key_Return);
        QCOMPARE(toastText(), QStringLiteral("C"));
    }

    // "Unread" on a row read by its click count writes the mark but the row stays read.
    void unreadOnARowReadByCount() {
        InboxView* page = open({inboxNote("t", "T", "C", 2)});
        QTRY_COMPARE(page->rows().size(), 1);
        InboxRow* row = page->rows().first();
        row->open(InboxRow::Side::trailing);
        row->readAction()->click();
        QCOMPARE(scene->context.prefs()->getBool(QStringLiteral("t_isRead")), std::optional(false));
        QCoreApplication::processEvents();
        QTRY_VERIFY(page->rows().first()->row.isRead);
        QCOMPARE(page->unreadLabel()->text(), QStringLiteral("0 Unread"));
    }

    // Rows follow the controller also when it fetches on its own.
    void followsTheController() {
        InboxView* page = open({inboxNote("a", "T", "C")});
        QTRY_COMPARE(page->rows().size(), 1);
        scene->service.state().setNotifications({inboxNote("z", "New", "Text")});
        testing_support::runTask(controller<MsgController>().init());
        QTRY_COMPARE(page->rows().size(), 1);
        QTRY_COMPARE(page->rows().first()->row.id, QStringLiteral("z"));
        QCOMPARE(page->unreadLabel()->text(), QStringLiteral("1 Unread"));
    }

    void backLeadsToAccountSettings() {
        InboxView* page = open({});
        page->bar()->back()->click();
        QCOMPARE(scene->home.pageIndex.get(), int(PageIndex::accountSettings));
    }

    void chineseTexts() {
        testing_support::loadLocale(QStringLiteral("zh_Hans_CN"));
        InboxView* page = open({inboxNote("a", "T", "C")});
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(page->unreadLabel()->text(), QStringLiteral("1 未读"));
        QCOMPARE(page->rows().first()->readAction()->text(), QStringLiteral("已读"));
        QCOMPARE(page->rows().first()->deleteAction()->text(), QStringLiteral("删除"));
    }

    // Two thousand notifications: the fetch prints its counts, not the list; the page makes
    // only the rows near the view, the others as they are scrolled to, and Tab goes on in list
    // order.
    void thousandsOfNotifications() {
        testing_support::ConsoleCapture console;
        InboxView* page = open(devservice::demo::notifications(scene->nowSeconds(), 2000)["en"]);
        QTRY_COMPARE(controller<MsgController>().inboxList.get().size(), 2000);
        QTRY_VERIFY(!page->rows().isEmpty());
        QVERIFY(console.contains(QStringLiteral("getnotify List: notify: [2000]")));
        testing_support::checkPrintedBriefly(console.lines());
        if (QTest::currentTestFailed()) {
            return;
        }
        testing_support::checkLongList(page, 2000);
    }
};

ZENT_TEST_MAIN(InboxTest)
#include "test_inbox.moc"
