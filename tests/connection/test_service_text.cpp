// Texts from the local service are data. Zone, city and tag names, node ids, notification titles
// and bodies reach labels, cards and toasts as the characters they hold: markup in them is never
// read, so a name holding <img src="file:///..."> makes the window read no file. The stand-in
// service serves the hostile texts; every label on each screen is checked, so a new label that
// guesses rich text fails here too.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/model/prefs_model.h"
#include "app/pages/views/home.h"
#include "app/pages/views/selector.h"
#include "app/pages/views/widgets/zone_row.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/toasts.h"
#include "tests/connection/connection_scene.h"

#include "l10n.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

using namespace connection_test;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

QTemporaryDir* pictures = nullptr;

// A picture that a rich-text label would draw 300 pixels high.
QString bigPicture() {
    const QString file = pictures->filePath(QStringLiteral("big.png"));
    if (!QFileInfo::exists(file)) {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(file);
    }
    return file;
}

types::LocaleName everyLanguage(const QString& text) {
    types::LocaleName name;
    for (int key : {0, 1, 2}) {
        (*name.mutable_names())[key] = text.toStdString();
    }
    return name;
}

// Every label under root shows plain text.
void expectPlainLabels(const QWidget* root) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        QVERIFY2(label->textFormat() == Qt::PlainText,
                 qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
    }
}

// The label shows exactly the text, as characters: plain, and no taller than a line or two (a
// picture read from the <img> would make it 300 pixels high).
void expectLiteral(const QLabel* label, const QString& text) {
    QVERIFY(label != nullptr);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), text);
    QVERIFY2(label->sizeHint().height() < 150, qPrintable(label->objectName()));
}

qint64 days(int n) {
    return qint64(n) * 86400;
}

// The zone "kr" of the demo world with the text as its name, its cities' names, and the id and
// name of a tag that its nodes and the zone carry.
api::NodeConf hostileKorea(api::NodeConf conf, const QString& text) {
    const std::string raw = text.toStdString();
    types::Tag* tag = conf.add_tags();
    tag->set_id(raw);
    *tag->mutable_name() = everyLanguage(text);
    for (types::Zone& zone : *conf.mutable_zones()) {
        if (zone.id() != "kr") {
            continue;
        }
        *zone.mutable_name() = everyLanguage(text);
        for (types::Zone_City& city : *zone.mutable_cities()) {
            *city.mutable_name() = everyLanguage(text);
        }
        zone.add_tags(raw);
    }
    for (types::Node& node : *conf.mutable_nodes()) {
        if (node.zone() == "kr") {
            node.add_tags(raw);
        }
    }
    return conf;
}

void arrange(Scene& scene, const QString& text) {
    scene.service.state().setNodeConf(hostileKorea(scene.service.state().nodeConf(), text));
    scene.startMirrors();
    scene.followNodeConf();
    runTask(scene.assets.init());
    scene.signIn(user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
    if (!waitUntil([&] { return scene.assets.getZoneNameById(QStringLiteral("kr")) == text; })) {
        throw std::runtime_error("the client did not take the node configuration");
    }
}

struct Window {
    QWidget window;
    explicit Window(QWidget* page) {
        window.resize(1100, 620);
        auto* row = new QHBoxLayout(&window);
        page->setParent(&window);
        row->addWidget(page);
        toast::ToastOverlay::install(&window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            throw std::runtime_error("the window was not shown");
        }
    }
};

}  // namespace

class ServiceTextTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        S::load(AppLocale::fromSubtags(QStringLiteral("en")));
        pictures = new QTemporaryDir;
        QVERIFY(pictures->isValid());
    }
    void cleanupTestCase() { delete pictures; }
    void cleanup() { closeCards(); }

    void zonePickerRows_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("picture") << QStringLiteral("<img src=\"file://%1\">").arg(bigPicture());
        QTest::newRow("bold") << QStringLiteral("<b>x</b>");
        QTest::newRow("entity") << QStringLiteral("&lt;b&gt; &amp;");
    }
    // The zone's name and tag line in its row, and the city, node and tag ids of its node rows.
    void zonePickerRows() {
        QFETCH(QString, text);
        Scene scene;
        arrange(scene, text);
        auto prefs = scene.service.state().prefs();
        prefs.mutable_internal()->set_debug_ui(true);
        scene.service.state().setPrefs(prefs);
        QVERIFY(waitUntil([] { return PrefsModel::instance().debugUi.get(); }));
        auto* selector = new SelectorView;
        Window page(selector);
        GroupItemWidget* kr = nullptr;
        for (GroupItemWidget* row : selector->rows()) {
            kr = row->zone.id() == "kr" ? row : kr;
        }
        QVERIFY(kr != nullptr);
        expectLiteral(kr->findChild<QLabel*>(QStringLiteral("name")), text);
        // A paid user's tag line: the nodes' tags; the hostile one is the only named tag.
        QVERIFY(kr->findChild<QLabel*>(QStringLiteral("tags"))->text().contains(text));
        QCOMPARE(kr->findChild<QLabel*>(QStringLiteral("tags"))->textFormat(), Qt::PlainText);

        // Unfolded in developer mode: the node rows name the city and the tag ids.
        QTest::mouseClick(kr, Qt::LeftButton, {}, QPoint(kr->width() / 2, 10));
        QVERIFY(waitUntil([&] { return kr->expanded(); }));
        const QList<QLabel*> nodeTexts = kr->findChildren<QLabel*>(QStringLiteral("nodeText"));
        QVERIFY(!nodeTexts.isEmpty());
        for (const QLabel* line : nodeTexts) {
            QCOMPARE(line->textFormat(), Qt::PlainText);
            QVERIFY(line->text().contains(QStringLiteral(" ") + text + QStringLiteral("  ")));
            QVERIFY(line->text().contains(text + QStringLiteral("]")));
        }
        expectPlainLabels(&page.window);
        prefs.mutable_internal()->set_debug_ui(false);
        scene.service.state().setPrefs(prefs);
        QVERIFY(waitUntil([] { return !PrefsModel::instance().debugUi.get(); }));
    }

    // The home page's servers tile names the zone of the node in use.
    void homeZoneLine() {
        const QString text = QStringLiteral("<img src=\"file://%1\"><b>x</b>").arg(bigPicture());
        Scene scene;
        arrange(scene, text);
        // The page's own pauses (the user's refresh, the notification watch) keep to the
        // scene's clock, which stands: they end with the scene instead of outliving it.
        scene.clock.drivePauses();
        Window page(new HomeView);
        scene.setTunnel(status(api::RUNNING, QStringLiteral("kr-sel-01")));
        auto* zoneName = page.window.findChild<QLabel*>(QStringLiteral("zoneName"));
        QVERIFY(waitUntil([&] { return zoneName->text() == QStringLiteral("  ") + text; }));
        expectLiteral(zoneName, QStringLiteral("  ") + text);
        expectPlainLabels(&page.window);
    }

    // Notifications from the service: the link card and the plain card show their title and
    // content as characters; so do text toasts and the long toast.
    void notificationCardsAndToasts() {
        const QString title = QStringLiteral("<img src=\"file://%1\">").arg(bigPicture());
        const QString content = QStringLiteral("<b>x</b><br>&amp;");
        Scene scene;
        scene.startMirrors();
        scene.signIn(user(types::COMBO_B, scene.clock.wallSeconds() + days(9)));
        std::vector<types::Notify> served;
        for (auto kind : {types::GOTO, types::NOTIFY}) {
            types::Notify n;
            n.set_id(kind == types::GOTO ? "link" : "plain");
            n.set_title(title.toStdString());
            n.set_content(content.toStdString());
            n.set_info_type(types::POPUP);
            n.set_template_(kind);
            n.set_url(kind == types::GOTO ? "app://x/vip" : "");
            n.set_daily_click(-1);
            n.set_display("openapp");
            served.push_back(n);
        }
        scene.service.state().setNotifications(served);
        auto* home = new QWidget;
        Window page(home);
        auto& msg = controller<MsgController>();
        runTask(msg.init());
        QCOMPARE(msg.notifies.size(), 2);
        runTask(msg.getNotify(home, QStringLiteral("openapp")));
        for (const char* name : {"qivVoucherDialog", "qivTabletDialog"}) {
            QDialog* card = testing_support::topCard(QString::fromLatin1(name));
            QVERIFY2(card != nullptr, name);
            expectLiteral(card->findChild<QLabel*>(QStringLiteral("title")), title);
            expectLiteral(card->findChild<QLabel*>(QStringLiteral("message")), content);
            expectPlainLabels(card);
        }
        closeCards();

        // The plain alert, a text toast and the long toast carry any text the same way.
        detach(QivDialog::showQivDialog(home, content, {}, QStringLiteral("OK"), title),
               QStringLiteral("alert"));
        QDialog* alert = nullptr;
        QVERIFY(waitUntil(
            [&] { return (alert = testing_support::topCard(QStringLiteral("qivDialog"))); }));
        expectLiteral(alert->findChild<QLabel*>(QStringLiteral("title")), title);
        expectLiteral(alert->findChild<QLabel*>(QStringLiteral("message")), content);
        expectPlainLabels(alert);
        closeCards();

        auto* toastLabel = qobject_cast<QLabel*>(toast::showToast(title));
        expectLiteral(toastLabel, title);
        QWidget* longToast = toast::showLongToast(content, title);
        QVERIFY(longToast != nullptr);
        expectPlainLabels(longToast);
        QVERIFY(longToast->findChild<QLabel*>()->text().contains(content));
    }
};

ZENT_TEST_MAIN(ServiceTextTest)
#include "test_service_text.moc"
