// The zone picker against the fixture service: what it lists for whom, the Smart Connect row
// and zone row taps with their gates, developer mode with node rows and quality cells, the speed
// grades it shows and the legend.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/model/prefs_model.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/selector.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/selection_mark.h"
#include "app/pages/views/widgets/zone_row.h"
#include "app/routes/app_pages.h"
#include "app/routes/router.h"
#include "app/shared/detach.h"
#include "app/theme/theme_default.h"
#include "tests/connection/connection_scene.h"
#include "tests/support/cards.h"
#include "tools/devservice/demo_data.h"

#include "l10n.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace connection_test;
using namespace connection_widgets;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {
qint64 days(int n) {
    return qint64(n) * 86400;
}

struct Page {
    QWidget window;
    SelectorView* selector = nullptr;
    Page() {
        // The window has its size before the picker makes its first rows, which are sized
        // after their window: all rows have one height.
        window.resize(560, 620);
        selector = new SelectorView(&window);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(selector);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            throw std::runtime_error("the window was not shown");
        }
    }
    GroupItemWidget* row(const char* zone) const {
        for (GroupItemWidget* r : selector->rows()) {
            if (r->zone.id() == zone) {
                return r;
            }
        }
        return nullptr;
    }
};

void arrange(Scene& scene, std::optional<types::User> account) {
    scene.startMirrors();
    scene.followNodeConf();
    runTask(scene.assets.init());
    if (account) {
        scene.signIn(*account);
    } else {
        scene.service.state().setCurrentUser(QString());
        if (!waitUntil([&] { return scene.users.user.get().user_id().empty(); })) {
            throw std::runtime_error("the user did not go");
        }
    }
}

// A subscriber whose node configuration lists a thousand zones.
void arrangeThousandZones(Scene& scene) {
    arrange(scene, user(types::COMBO_C, scene.clock.wallSeconds() + days(5)));
    scene.service.state().setNodeConf(devservice::demo::nodeConf(1000));
    QVERIFY(waitUntil([&] { return scene.nodes.nodeModel.nodeConf.get().zones_size() == 1000; }));
}

void setDeveloperMode(Scene& scene, bool on) {
    auto prefs = scene.service.state().prefs();
    prefs.mutable_internal()->set_debug_ui(on);
    scene.service.state().setPrefs(prefs);
    QVERIFY(waitUntil([&] { return PrefsModel::instance().debugUi.get() == on; }));
}
}  // namespace

class SelectorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }
    void cleanup() { closeCards(); }

    // Opening closes the legend and marks Smart Connect when no zone is selected.
    void opening() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        scene.nodes.showSpeedLegend.set(true);
        {
            Page page;
            QCOMPARE(scene.nodes.showSpeedLegend.get(), false);
            QCOMPARE(scene.nodes.smartSelected.get(), true);
            QVERIFY(page.selector->findChild<SelectionMark*>("smartConnectMark")->checked());
        }
        scene.nodes.smartSelected.set(false);
        scene.assets.setSelecedZone(QStringLiteral("kr"));
        Page page;
        QCOMPARE(scene.nodes.smartSelected.get(), false);
        QVERIFY(waitUntil(
            [&] { return page.row("kr")->findChild<SelectionMark*>("mark")->checked(); }));
    }

    // A paid user sees the zones of the node configuration (or the VIP zones when it holds
    // fewer than two); a free user the locked list, always "Very Fast".
    void whoSeesWhat() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        runTask(scene.nodes.initVipZone());
        {
            Page page;
            QCOMPARE(page.selector->rows().size(), 7);
            QCOMPARE(page.selector->findChild<QPushButton*>("headerText")->text(),
                     QStringLiteral("VIP ⓘ"));
            QCOMPARE(scene.nodes.zoneList.get().size(), 7);
            QVERIFY(!page.row("jp")->lockedVipList);
            QVERIFY(page.row("jp")->findChild<Picture*>("svipBadge")->isVisibleTo(page.row("jp")));
            QVERIFY(!page.row("sg")->findChild<Picture*>("svipBadge")->isVisibleTo(page.row("sg")));
            QCOMPARE(page.row("jp")->findChild<QLabel*>("name")->text(), QStringLiteral("Japan"));
        }
        api::NodeConf one = scene.service.state().nodeConf();
        while (one.zones_size() > 1) {
            one.mutable_zones()->RemoveLast();
        }
        scene.service.state().setNodeConf(one);
        QVERIFY(waitUntil([&] { return scene.nodes.nodeModel.nodeConf.get().zones_size() == 1; }));
        {
            Page page;
            QCOMPARE(page.selector->rows().size(), scene.nodes.nodeModel.vipZones.get().size());
            QVERIFY(page.selector->rows().size() >= 2);
        }
        scene.signIn(user(types::COMBO_A, 0));
        Page page;
        QVERIFY(!scene.nodes.nodeModel.defaultVipZones.isEmpty());
        QCOMPARE(page.selector->rows().size(), scene.nodes.nodeModel.defaultVipZones.size());
        for (GroupItemWidget* row : page.selector->rows()) {
            QVERIFY(row->lockedVipList);
            QCOMPARE(row->findChild<Picture*>("speed")->source(),
                     QStringLiteral("assets/fastspeed.webp"));
        }
        scene.signIn(user(types::COMBO_D, scene.clock.wallSeconds() + days(9), types::SVIP));
        QVERIFY(waitUntil([&] {
            return page.selector->findChild<QPushButton*>("headerText")->text() == "SVIP ⓘ";
        }));
    }

    // The speed picture of a paid user's zone: the grade of its nodes' cached qualities.
    void speedGrades() {
        Scene scene;
        scene.service.state().setNodeDelay(QStringLiteral("kr-sel-01"), 2500);
        scene.service.state().setNodeDelay(QStringLiteral("sg-sin-01"), 1500);
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        Page page;
        // Before any answer the qualities are 0: a paid user's zone reads Fast.
        QCOMPARE(page.row("kr")->findChild<Picture*>("speed")->source(),
                 QStringLiteral("assets/notsofastspeed.webp"));
        QVERIFY(waitUntil([&] { return scene.assets.nodeDelays.contains("sg-sin-01"); }));
        // Rows of a later rebuild (the paid zone list may arrive after the first one) ask too:
        // wait for every node, then make sure none is asked twice.
        const auto asked = [&] {
            return scene.service.callCount(QStringLiteral("GetNodeQuality"));
        };
        QVERIFY(waitUntil([&] { return asked() >= 10; }));
        QTest::qWait(100);
        const int queries = asked();
        QCOMPARE(queries, 10);                                            // each node once
        scene.nodes.smartSelected.set(!scene.nodes.smartSelected.get());  // a redraw
        QVERIFY(waitUntil([&] {
            return page.row("kr")->findChild<Picture*>("speed")->source() ==
                   "assets/fastspeed.webp";
        }));
        QCOMPARE(page.row("sg")->findChild<Picture*>("speed")->source(),
                 QStringLiteral("assets/notsofastspeed.webp"));
        QCOMPARE(scene.service.callCount(QStringLiteral("GetNodeQuality")), queries);
    }

    // The row's flag: the sparkle for Smart Connect, a packaged picture for a ".png" name, the
    // service's file for any other plain name, and the broken mark (without asking the
    // service) for an empty flag and for one that is not a plain file name.
    void zoneRowFlag_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("shown");  // "sparkle", "broken", an asset, or "*" + file end
        QTest::addColumn<int>("requests");
        QTest::newRow("smart connect") << ""
                                       << "kr.svg"
                                       << "sparkle" << 0;
        QTest::newRow("no flag") << "kr"
                                 << ""
                                 << "broken" << 0;
        QTest::newRow("packaged") << "kr"
                                  << "kr.png"
                                  << "assets/flag/kr.png" << 0;
        QTest::newRow("packaged, outside its folder") << "kr"
                                                      << "../../kr.png"
                                                      << "broken" << 0;
        QTest::newRow("service's bundle") << "kr"
                                          << "kr.svg"
                                          << "*kr.svg" << 1;
        QTest::newRow("parent folders") << "kr"
                                        << "../../certs/client.p12"
                                        << "broken" << 0;
        QTest::newRow("absolute path") << "kr"
                                       << "/etc/hostname"
                                       << "broken" << 0;
    }
    void zoneRowFlag() {
        QFETCH(QString, id);
        QFETCH(QString, flag);
        QFETCH(QString, shown);
        QFETCH(int, requests);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        scene.service.clearCalls();
        types::Zone zone;
        zone.set_id(id.toStdString());
        zone.set_flag(flag.toStdString());
        GroupItemWidget row(zone, {}, scene.users.isPaid, false, 0, true);
        row.show();
        auto* picture = row.findChild<Picture*>("flag");
        if (shown == QLatin1String("sparkle")) {
            QVERIFY(!picture->isVisible());
        } else if (shown.startsWith('*')) {
            QVERIFY(waitUntil([&] { return picture->source().endsWith(shown.mid(1)); }));
            QVERIFY(!picture->isNull());
        } else {
            QVERIFY(waitUntil([&] { return picture->source() == shown; }));
        }
        if (shown.startsWith(QLatin1String("assets/flag/"))) {
            // The packaged picture is there and drawn: its middle is opaque.
            QVERIFY(!picture->isNull());
            const QImage drawn = picture->grab().toImage();
            QCOMPARE(drawn.pixelColor(drawn.rect().center()).alpha(), 255);
        }
        QTest::qWait(50);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetAssetsFile")), requests);
    }

    // The zone's name is centred on its flag (to a pixel), the tag line under it, both wholly
    // inside the row: in the rows made when the picker opens and in the rows a long list makes
    // as they come into view, in the three languages. A zone without tags has its name centred
    // too, in a row as high as a tagged one, so the list places the rows it has not made yet
    // where they will stand.
    void nameCentredOnFlag_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en-US";
        QTest::newRow("Simplified Chinese") << "zh-CN";
        QTest::newRow("Traditional Chinese") << "zh-TW";
    }
    void nameCentredOnFlag() {
        QFETCH(QString, locale);
        Scene scene(locale);
        arrangeThousandZones(scene);
        if (QTest::currentTestFailed()) {
            return;
        }
        Page page;
        SelectorView* selector = page.selector;
        const int rowHeight = selector->rows().first()->height();
        int tagged = 0;
        const auto check = [&](GroupItemWidget* row) {
            const auto box = [row](const QWidget* part) {
                return QRectF(QRect(part->mapTo(row, QPoint()), part->size()));
            };
            auto* flag = row->findChild<Picture*>("flag");
            auto* name = row->findChild<QLabel*>("name");
            auto* tags = row->findChild<QLabel*>("tags");
            const QRectF texts = box(name->parentWidget());
            const QByteArray what = row->objectName().toUtf8() + ' ' + name->text().toUtf8();
            QVERIFY2(!name->text().isEmpty(), what.constData());
            QVERIFY2(std::abs(box(name).center().y() - box(flag).center().y()) <= 1.0,
                     what.constData());
            QVERIFY2(box(tags).top() >= box(name).bottom(), what.constData());
            // Neither is cut: each is as high as its font asks, inside the part that draws them.
            QVERIFY2(name->height() >= name->sizeHint().height(), what.constData());
            QVERIFY2(tags->height() >= QFontMetrics(tags->font()).height(), what.constData());
            QVERIFY2(texts.contains(box(name)) && texts.contains(box(tags)), what.constData());
            QVERIFY2(box(name->parentWidget()).bottom() <= row->height(), what.constData());
            tagged += tags->text().isEmpty() ? 0 : 1;
            // The last row ends the list with a gap instead of a divider.
            QVERIFY2(row->height() == rowHeight || row->index == 999, what.constData());
        };

        // Made at once.
        const QList<GroupItemWidget*> first = selector->rows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (GroupItemWidget* row : first) {
            check(row);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        QVERIFY(tagged > 0);

        // Made as they come into view, at the end of the list.
        QScrollBar* bar = selector->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        int lazy = 0;
        for (GroupItemWidget* row : selector->rows()) {
            if (!first.contains(row)) {
                ++lazy;
                check(row);
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
        }
        QVERIFY(lazy > 0);
        QVERIFY(tagged > 0 && tagged < selector->rows().size());
        GroupItemWidget* last = selector->rows().last();
        QCOMPARE(last->index, 999);
        QCOMPARE(last->geometry().bottom() + 1, selector->list()->widget()->height());

        // A zone without tags, beside the list.
        types::Zone bare;
        bare.set_id("xx");
        bare.set_flag("xx.png");
        (*bare.mutable_name()->mutable_names())[0] = "Nowhere";
        (*bare.mutable_name()->mutable_names())[1] = "无处";
        (*bare.mutable_name()->mutable_names())[2] = "無處";
        GroupItemWidget untagged(bare, {}, scene.users.isPaid, false, 1, false,
                                 selector->list()->widget());
        untagged.setGeometry(0, 0, first.first()->width(), untagged.sizeHint().height());
        untagged.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(untagged.findChild<QLabel*>("tags")->text().isEmpty());
        QCOMPARE(untagged.sizeHint().height(), rowHeight);
        tagged = 0;
        check(&untagged);
        QCOMPARE(tagged, 0);
    }

    // The legend's opener stands on the coloured banner: the keyboard's ring around it reads
    // there (in the theme's highlight colour it was blue on blue), in both themes.
    void bannerOpenerShowsItsRing_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void bannerOpenerShowsItsRing() {
        QFETCH(bool, dark);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        controller<SystemController>().isDark.set(dark);
        const auto lightAgain =
            qScopeGuard([] { controller<SystemController>().isDark.set(false); });
        Page page;
        auto* ring = new keyboard_focus::FocusRing(&page.window);
        ring->setColour(theme_default::colors(dark).primary);
        auto* opener = page.selector->findChild<QPushButton*>("headerText");
        QVERIFY(opener != nullptr);
        page.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        opener->clearFocus();  // the window's first control: it may have the focus already
        opener->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ring->isVisible());
        QCOMPARE(ring->target(), opener);
        const QImage shown = page.window.grab().toImage();
        const double ratio = shown.devicePixelRatio();
        // The ring's left edge, and the banner just outside it.
        const QPoint edge(ring->geometry().left() + 1, ring->geometry().center().y());
        const QColor seen = shown.pixelColor(edge * ratio);
        const QColor banner = shown.pixelColor((edge - QPoint(4, 0)) * ratio);
        QVERIFY2(testing_support::contrastRatio(seen, banner) >= 3,
                 qPrintable(seen.name() + QStringLiteral(" on ") + banner.name()));
    }

    // A flag with a white field keeps its outline: a thin line in the theme's divider colour
    // runs along the round picture, in both themes.
    void flagEdge_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void flagEdge() {
        QFETCH(bool, dark);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        controller<SystemController>().isDark.set(dark);
        types::Zone zone;
        zone.set_id("jp");
        zone.set_flag("jp.png");  // white, with a red disc in the middle
        GroupItemWidget row(zone, {}, scene.users.isPaid, false, 0, true);
        row.show();
        auto* picture = row.findChild<Picture*>("flag");
        QVERIFY(waitUntil([&] { return picture->source() == "assets/flag/jp.png"; }));
        const QColor divider = theme_default::colors(dark).divider;
        QCOMPARE(picture->edge(), divider);
        const QImage drawn = picture->grab().toImage();
        // The rim where the middle line enters the circle: the edge's colour, not the white
        // field.
        QColor rim;
        for (int x = 0; x < drawn.width() / 2 && !rim.isValid(); ++x) {
            const QColor c = drawn.pixelColor(x, drawn.height() / 2);
            rim = c.alpha() >= 200 ? c : rim;
        }
        QVERIFY(rim.isValid());
        const auto near = [](int a, int b) { return std::abs(a - b) <= 10; };
        QVERIFY2(near(rim.red(), divider.red()) && near(rim.green(), divider.green()) &&
                     near(rim.blue(), divider.blue()),
                 qPrintable(rim.name() + QStringLiteral(" is not ") + divider.name()));
        // Inside the rim the flag's own white field shows.
        const QColor field = drawn.pixelColor(std::max(3, drawn.width() / 10), drawn.height() / 2);
        QVERIFY2(field.red() > 245 && field.green() > 245, qPrintable(field.name()));
        controller<SystemController>().isDark.set(false);
    }

    void smartConnectTap_data() {
        QTest::addColumn<int>("level");  // -1: no user
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<int>("page");  // -1: stays
        QTest::addColumn<bool>("stops");
        QTest::addColumn<bool>("stores");
        QTest::newRow("no user") << -1 << qint64(0) << int(PageIndex::account) << false << false;
        QTest::newRow("free") << int(types::COMBO_A) << days(5) << int(PageIndex::vip) << false
                              << false;
        QTest::newRow("COMBO_B, expired")
            << int(types::COMBO_B) << qint64(0) << int(PageIndex::vip) << true << false;
        QTest::newRow("COMBO_B") << int(types::COMBO_B) << days(5) << -1 << true << true;
        QTest::newRow("COMBO_C") << int(types::COMBO_C) << days(5) << -1 << false << true;
    }
    void smartConnectTap() {
        QFETCH(int, level);
        QFETCH(qint64, expiresIn);
        QFETCH(int, page);
        QFETCH(bool, stops);
        QFETCH(bool, stores);
        Scene scene;
        std::optional<types::User> account;
        if (level >= 0) {
            account = user(types::ProductLevel(level), scene.clock.wallSeconds() + expiresIn);
        }
        arrange(scene, account);
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        scene.assets.setSelecedZone(QStringLiteral("jp"));
        QVERIFY(waitUntil([&] { return scene.assets.deliveredZone() == "jp"; }));
        Page shown;
        scene.nodes.smartSelected.set(false);
        scene.service.clearCalls();
        RaiseCounter busy(scene.users.connectBusy);
        QTest::mouseClick(shown.selector->findChild<QWidget*>("smartConnectRow"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return scene.service.callCount(QStringLiteral("GetUser")) == 1; }));
        QTest::qWait(150);
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), stops ? 1 : 0);
        QCOMPARE(scene.home.reconnectPending.get(), stops);
        QCOMPARE(busy.raised > 0, stops);
        QCOMPARE(scene.home.pageIndex.get(), page < 0 ? 0 : page);
        QCOMPARE(scene.assets.zoneSelected.get(), stores ? QString() : QStringLiteral("jp"));
        QCOMPARE(scene.nodes.smartSelected.get(), stores);
        if (stores) {
            QVERIFY(waitUntil(
                [&] { return scene.service.callCount(QStringLiteral("SetPrefs")) == 1; }));
        }
    }

    // A zone row stops the tunnel before its checks; a user who may choose gets the zone and
    // the reconnect.
    void zoneRowTap_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");  // 0: a click; else Tab onto the row, then this key
        QTest::newRow("no user") << -1 << qint64(0) << int(PageIndex::account) << 0;
        QTest::newRow("free") << int(types::COMBO_A) << days(5) << int(PageIndex::vip) << 0;
        QTest::newRow("paid, expired")
            << int(types::COMBO_C) << qint64(-5) << int(PageIndex::vip) << 0;
        QTest::newRow("paid") << int(types::COMBO_C) << days(5) << -1 << 0;
        QTest::newRow("paid, Enter") << int(types::COMBO_C) << days(5) << -1 << int(Qt::Key_Enter);
        QTest::newRow("paid, Space") << int(types::COMBO_C) << days(5) << -1 << int(Qt::Key_Space);
        QTest::newRow("free, Return")
            << int(types::COMBO_A) << days(5) << int(PageIndex::vip) << int(Qt::Key_Return);
    }
    void zoneRowTap() {
        QFETCH(int, level);
        QFETCH(qint64, expiresIn);
        QFETCH(int, page);
        QFETCH(int, key);
        Scene scene;
        std::optional<types::User> account;
        if (level >= 0) {
            account = user(types::ProductLevel(level), scene.clock.wallSeconds() + expiresIn);
        }
        arrange(scene, account);
        runTask(scene.nodes.initVipZone());
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        Page shown;
        QVERIFY(!shown.selector->rows().isEmpty());
        GroupItemWidget* row = shown.row("kr");
        QVERIFY(row != nullptr);
        scene.home.bottomNavIndex.set(1);
        scene.service.clearCalls();
        RaiseCounter busy(scene.users.connectBusy);
        if (key == 0) {
            QTest::mouseClick(row, Qt::LeftButton);
        } else {
            for (int i = 0; i < 40 && QApplication::focusWidget() != row; ++i) {
                QTest::keyClick(&shown.window, Qt::Key_Tab);
            }
            QCOMPARE(QApplication::focusWidget(), row);
            QTest::keyClick(row, Qt::Key(key));
        }
        QVERIFY(waitUntil([&] { return scene.service.callCount(QStringLiteral("GetUser")) == 1; }));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StopTunnel")) == 1; }));
        QTest::qWait(100);
        if (page >= 0) {
            QCOMPARE(scene.home.pageIndex.get(), page);
            QCOMPARE(scene.home.reconnectPending.get(), false);
            QVERIFY(scene.assets.zoneSelected.get() != "kr");
        } else {
            QCOMPARE(scene.home.reconnectPending.get(), true);
            QCOMPARE(scene.assets.zoneSelected.get(), QStringLiteral("kr"));
            QCOMPARE(scene.nodes.smartSelected.get(), false);
            QCOMPARE(scene.home.bottomNavIndex.get(), 0);
        }
        QVERIFY(busy.raised >= 1);  // the stop goes out at once, whatever follows
    }

    // The zone row's stop is the tunnel controller's: the busy flag goes up with the request and
    // comes down with the stop's answer; a stop the service refuses leaves it raised until the
    // next answered request. No model of the row's own takes part: the stop is the controller's
    // only request, and a held stop keeps the flag raised.
    void zoneRowStopOwnsTheBusyFlag_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("answered") << false;
        QTest::newRow("refused") << true;
    }
    void zoneRowStopOwnsTheBusyFlag() {
        QFETCH(bool, refused);
        Scene scene;
        arrange(scene, std::nullopt);  // no user: the stop goes out, then the sign-in page
        runTask(scene.nodes.initVipZone());
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        Page shown;
        GroupItemWidget* row = shown.row("kr");
        QVERIFY(row != nullptr);
        scene.home.reconnectPending.set(true);
        scene.service.clearCalls();
        scene.service.hold(QStringLiteral("StopTunnel"));
        if (refused) {
            scene.service.failNext(QStringLiteral("StopTunnel"), 14, QStringLiteral("refused"));
        }
        RaiseCounter busy(scene.users.connectBusy);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(scene.users.connectBusy.get(), true);  // raised before anything is awaited
        QCOMPARE(scene.home.reconnectPending.get(), false);
        QVERIFY(waitUntil([&] { return scene.home.pageIndex.get() == PageIndex::account; }));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StopTunnel")) == 1; }));
        QTest::qWait(50);
        QCOMPARE(scene.users.connectBusy.get(), true);  // the stop is still on its way
        scene.service.release(QStringLiteral("StopTunnel"));
        if (refused) {
            QTest::qWait(150);
            QCOMPARE(scene.users.connectBusy.get(), true);
        } else {
            QVERIFY(waitUntil([&] { return !scene.users.connectBusy.get(); }));
        }
        QCOMPARE(busy.raised, 1);
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), 1);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
    }

    // A thousand zones: only the rows near the view are made; scrolling makes the rows that come
    // into view, in their places; Tab walks on from the last made row to the rows after it, in
    // list order, and Space on such a row chooses its zone.
    void longListMakesOnlyTheRowsInView() {
        Scene scene;
        arrangeThousandZones(scene);
        if (QTest::currentTestFailed()) {
            return;
        }
        Page page;
        QCOMPARE(page.selector->zoneCount(), 1000);
        const int made = page.selector->rows().size();
        QVERIFY2(made >= 7 && made < 100, qPrintable(QString::number(made)));
        QScrollBar* bar = page.selector->list()->verticalScrollBar();
        const int rowHeight = page.selector->rows().first()->height();
        // Room for every row, made or not.
        QVERIFY(page.selector->list()->widget()->height() >= 999 * rowHeight);

        // To the end: the last rows are made, where the list ends.
        bar->setValue(bar->maximum());
        QList<GroupItemWidget*> rows = page.selector->rows();
        QVERIFY(rows.size() < 200);
        GroupItemWidget* last = rows.last();
        QCOMPARE(last->index, 999);
        QCOMPARE(last->geometry().bottom() + 1, page.selector->list()->widget()->height());
        QVERIFY(last->visibleRegion().isEmpty() == false);
        QCOMPARE(last->findChild<QLabel*>("name")->textFormat(), Qt::PlainText);
        for (int i = 1; i < rows.size(); ++i) {
            if (rows[i]->index == rows[i - 1]->index + 1) {
                QCOMPARE(rows[i]->y(), rows[i - 1]->geometry().bottom() + 1);
            }
        }

        // Back to the top; Tab from the last row made at the top goes on to the next zone.
        bar->setValue(0);
        GroupItemWidget* edge = page.selector->rows().first();
        for (GroupItemWidget* row : page.selector->rows()) {
            if (row->index == edge->index + 1) {
                edge = row;
            }
        }
        edge->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edge, Qt::Key_Tab);
        auto* next = qobject_cast<GroupItemWidget*>(QApplication::focusWidget());
        QVERIFY(next != nullptr);
        QCOMPARE(next->index, edge->index + 1);
        QVERIFY(!next->visibleRegion().isEmpty());  // brought into view
        QTest::keyClick(next, Qt::Key_Space);
        QVERIFY(waitUntil(
            [&] { return scene.assets.zoneSelected.get().toStdString() == next->zone.id(); }));
    }

    // Developer mode: the debug row, zone rows that unfold their node rows (without any
    // stop or selection), quality cells that measure each node once, node rows that choose
    // their zone.
    void developerMode() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        scene.service.state().setNodeDelay(QStringLiteral("jp-tyo-01"), 700);
        setDeveloperMode(scene, false);
        Page page;
        QVERIFY(!page.selector->findChild<QWidget*>("debugRow")->isVisible());
        setDeveloperMode(scene, true);
        QVERIFY(
            waitUntil([&] { return page.selector->findChild<QWidget*>("debugRow")->isVisible(); }));

        GroupItemWidget* jp = page.row("jp");
        QVERIFY(waitUntil(
            [&] { return scene.service.callCount(QStringLiteral("GetNodeQuality")) >= 10; }));
        scene.service.clearCalls();
        QTest::mouseClick(jp, Qt::LeftButton, {}, QPoint(jp->width() / 2, 10));
        QVERIFY(waitUntil([&] { return jp->expanded(); }));
        QCOMPARE(scene.home.reconnectPending.get(), false);
        QCOMPARE(jp->qualityCells().size(), 3);
        QVERIFY(waitUntil([&] {
            for (QualityWidget* cell : jp->qualityCells()) {
                if (!cell->loaded()) {
                    return false;
                }
            }
            return true;
        }));
        QualityWidget* fast = jp->qualityCells().first();
        QVERIFY(waitUntil([&] { return fast->quality() > 0; }));
        QVERIFY(fast->delayText().endsWith("ms"));
        // Drawn again, the cells ask nothing more within the cache window.
        scene.nodes.smartSelected.set(!scene.nodes.smartSelected.get());
        QTest::qWait(150);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetNodeQuality")), 0);

        // A node row chooses its zone and asks for a reconnect, without stopping anything.
        QWidget* node = jp->findChild<QWidget*>("node-jp-osa-01");
        QVERIFY(node != nullptr);
        const int stops = scene.service.callCount(QStringLiteral("StopTunnel"));  // the unfolding
        const QPoint at = node->mapTo(jp, node->rect().center());
        QTest::mouseClick(jp, Qt::LeftButton, {}, at);
        QVERIFY(waitUntil([&] { return scene.assets.zoneSelected.get() == "jp"; }));
        QCOMPARE(scene.home.reconnectPending.get(), true);
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), stops);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetUser")), 1);  // the unfolding tap
        setDeveloperMode(scene, false);
    }

    // In developer mode the debug row opens the debug page on the router.
    void debugRowOpensTheDebugPage() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        setDeveloperMode(scene, true);
        Router router(AppPages::routes());
        router.resize(560, 620);
        router.show();
        QVERIFY(router.pushNamed(QStringLiteral("/home/selector")));
        auto* selector = router.currentPage()->findChild<SelectorView*>();
        if (selector == nullptr) {
            selector = qobject_cast<SelectorView*>(router.currentPage());
        }
        QVERIFY(selector != nullptr);
        auto* debug = selector->findChild<QWidget*>("debugRow");
        QVERIFY(waitUntil([&] { return debug->isVisible(); }));
        QTest::mouseClick(debug, Qt::LeftButton);
        QCOMPARE(router.history().last(), QStringLiteral("/home/debug_version"));
        setDeveloperMode(scene, false);
    }

    // In both themes the check of the chosen zone stands out of its mark, and the speed
    // gauges draw their needles in the theme's text colour (a dark needle vanished on the dark
    // background).
    void marksAndGaugesFollowTheTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void marksAndGaugesFollowTheTheme() {
        QFETCH(bool, dark);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        scene.nodes.smartSelected.set(false);
        scene.assets.setSelecedZone(QStringLiteral("kr"));
        Page page;
        controller<SystemController>().isDark.set(dark);
        const theme_default::ThemeColors& colours = theme_default::colors(dark);
        auto* mark = page.row("kr")->findChild<SelectionMark*>("mark");
        QVERIFY(waitUntil([&] { return mark->checked() && mark->tick() == colours.background; }));
        QCOMPARE(mark->colour(), colours.text);
        QVERIFY(std::abs(qGray(mark->tick().rgb()) - qGray(mark->colour().rgb())) > 100);
        // The check is drawn in its colour: the middle corner of the tick of a large mark.
        SelectionMark large;
        large.resize(90, 90);
        large.set(true, mark->colour(), mark->tick());
        QImage drawn(large.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        large.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(drawn.pixelColor(QPoint(1 + 88 * 0.44, 1 + 88 * 0.68)).rgb(), mark->tick().rgb());

        const QList<Picture*> gauges =
            page.selector->findChildren<Picture*>(QStringLiteral("speed"));
        QVERIFY(gauges.size() > 2);  // the Smart Connect row's and the zones'
        for (Picture* gauge : gauges) {
            QCOMPARE(gauge->ink(), colours.text);
        }
        QImage gauge(96, 96, QImage::Format_ARGB32_Premultiplied);
        gauge.fill(Qt::transparent);
        QPainter painter(&gauge);
        gauges.first()->paintInto(painter, QRectF(0, 0, 96, 96));
        painter.end();
        int needle = 0;
        int slate = 0;
        for (int y = 0; y < gauge.height(); ++y) {
            for (int x = 0; x < gauge.width(); ++x) {
                const QColor c = gauge.pixelColor(x, y);
                needle += c.alpha() == 255 && c.rgb() == colours.text.rgb();
                slate += c.alpha() == 255 && c.rgb() == Picture::kInk.rgb();
            }
        }
        QVERIFY(needle > 20);
        QCOMPARE(slate, 0);
        // The legend's texts too.
        for (const char* name : {"legendTitle", "legendMessage"}) {
            const QColor text = page.selector->legend()
                                    ->findChild<QLabel*>(QString::fromLatin1(name))
                                    ->palette()
                                    .color(QPalette::WindowText);
            QVERIFY2(std::abs(qGray(text.rgb()) - qGray(colours.background.rgb())) > 80, name);
        }
    }

    void legend() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        Page page;
        QVERIFY(!page.selector->legend()->isVisible());
        page.selector->findChild<QPushButton*>("headerText")->click();
        QVERIFY(waitUntil([&] { return page.selector->legend()->isVisible(); }));
        // Everything it shows lies inside its bubble's box, the first row of speeds too.
        QWidget* bubble = page.selector->legend();
        const QPainterPath outline = TriangleClipper::getClip(QSizeF(bubble->size()));
        for (QWidget* part : bubble->findChildren<QWidget*>()) {
            if (part->isVisible()) {
                const QRectF at(part->mapTo(bubble, QPoint()), QSizeF(part->size()));
                QVERIFY2(outline.contains(at), qPrintable(part->objectName()));
            }
        }
        page.selector->legend()->findChild<QPushButton*>("legendUpgrade")->click();
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::vip));
        QCOMPARE(scene.nodes.showSpeedLegend.get(), true);
        page.selector->legend()->findChild<QPushButton*>("legendClose")->click();
        QVERIFY(waitUntil([&] { return !page.selector->legend()->isVisible(); }));
        QCOMPARE(SelectorView::legendRows(1.15), 2);
        QCOMPARE(SelectorView::legendRows(1.14), 1);
        // The bubble: a box from 9.6 % of the height down, its pointer tip near the top left.
        const QPainterPath clip = TriangleClipper::getClip(QSizeF(250, 100));
        QVERIFY(clip.contains(QPointF(125, 50)));
        QVERIFY(!clip.contains(QPointF(125, 5)));
        QVERIFY(clip.contains(QPointF(20.5, 5)));
        QVERIFY(!TriangleClipper::shouldReclip());
    }
};

ZENT_TEST_MAIN(SelectorTest)
#include "test_selector.moc"
