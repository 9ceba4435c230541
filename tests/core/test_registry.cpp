#include "app/shared/app_context.h"
#include "app/shared/notice.h"
#include "app/shared/service_slot.h"
#include "tests/support/test_env.h"

#include <memory>

namespace {
QStringList g_events;

struct First {
    First() { g_events << QStringLiteral("First created"); }
    ~First() { g_events << QStringLiteral("First destroyed"); }
    int value = 7;
};

// Looks up an entry put in before it, as controllers do in their constructors.
struct Second {
    Second() : seen(controller<First>().value) { g_events << QStringLiteral("Second created"); }
    ~Second() { g_events << QStringLiteral("Second destroyed"); }
    int seen;
};

struct NeverRegistered {};

// A hook's implementation that notes what reached it.
struct RecordingSink : notice::Sink {
    QStringList shown;
    void showNotice(const QString& text, std::chrono::milliseconds) override { shown << text; }
    void showDiagnostic(const QString& data, const QString&) override { shown << data; }
};
using SinkSlot = ServiceSlot<notice::Sink>;
}  // namespace

class RegistryTest : public QObject {
    Q_OBJECT
private slots:
    void init() { g_events.clear(); }

    void keepsOrderAndFindsByType() {
        AppContext context;
        registry().emplace<First>(QStringLiteral("First"));
        registry().emplace<Second>(QStringLiteral("Second"));
        QCOMPARE(registry().names(), (QStringList{"First", "Second"}));
        QCOMPARE(controller<Second>().seen, 7);
        QCOMPARE(&controller<First>(), registry().tryFind<First>());
    }

    void missingTypeIsAStartupFault() {
        AppContext context;
        registry().emplace<First>(QStringLiteral("First"));
        QVERIFY_THROWS_EXCEPTION(MissingControllerError, controller<NeverRegistered>());
        QVERIFY(registry().tryFind<NeverRegistered>() == nullptr);
        // A constructor that needs an entry not yet registered fails the same way.
        AppContext empty;
        QVERIFY_THROWS_EXCEPTION(MissingControllerError, registry().emplace<Second>(QString()));
        QCOMPARE(registry().size(), 0);
    }

    void secondInstanceOfATypeIsRefused() {
        AppContext context;
        registry().emplace<First>(QStringLiteral("First"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 registry().emplace<First>(QStringLiteral("again")));
        QCOMPARE(registry().size(), 1);
    }

    void destroyedInReverseOrder() {
        {
            AppContext context;
            registry().emplace<First>(QStringLiteral("First"));
            registry().emplace<Second>(QStringLiteral("Second"));
        }
        QCOMPARE(g_events, (QStringList{"First created", "Second created", "Second destroyed",
                                        "First destroyed"}));
    }

    // Each test gets its own registry; the outer one comes back when the inner one ends.
    void contextsNest() {
        AppContext outer;
        registry().emplace<First>(QStringLiteral("First"));
        {
            AppContext inner;
            QVERIFY(registry().tryFind<First>() == nullptr);
        }
        QVERIFY(registry().tryFind<First>() != nullptr);
        QCOMPARE(&AppContext::current(), &outer);
    }

    // A hook filled in one context answers there only: a context made later, inside it or after
    // it, starts without it, and none answers without a context.
    void hooksStayWithTheirContext() {
        RecordingSink first;
        RecordingSink second;
        {
            AppContext outer;
            SinkSlot::set(&first);
            notice::showToast(QStringLiteral("outer"));
            {
                AppContext inner;
                QCOMPARE(notice::sink(), nullptr);
                notice::showToast(QStringLiteral("dropped"));
                SinkSlot::set(&second);
                notice::showToast(QStringLiteral("inner"));
            }
            QVERIFY(notice::sink() == &first);
        }
        QCOMPARE(notice::sink(), nullptr);
        SinkSlot::set(&second);  // without a context: nowhere to keep it
        notice::showToast(QStringLiteral("no context"));
        AppContext next;
        QCOMPARE(notice::sink(), nullptr);
        notice::showToast(QStringLiteral("next"));
        QCOMPARE(first.shown, QStringList{"outer"});
        QCOMPARE(second.shown, QStringList{"inner"});
    }

    // An installer that ends empties the slot it filled, in its own context whichever is
    // current, and only while the slot still holds it; it may outlive its context.
    void installedEmptiesOnlyItsOwnSlot() {
        RecordingSink first;
        RecordingSink second;
        auto outlives = std::make_unique<AppContext>();
        auto installed = std::make_unique<SinkSlot::Installed>(&first);
        QVERIFY(notice::sink() == &first);
        {
            AppContext inner;
            SinkSlot::set(&second);
            installed.reset();
            QVERIFY(notice::sink() == &second);
        }
        QCOMPARE(notice::sink(), nullptr);

        installed = std::make_unique<SinkSlot::Installed>(&first);
        SinkSlot::set(&second);  // filled again since: it stays
        installed.reset();
        QVERIFY(notice::sink() == &second);

        installed = std::make_unique<SinkSlot::Installed>(&first);
        outlives.reset();
        installed.reset();
        QVERIFY(!AppContext::exists());
    }

    void clockIsInjectable() {
        AppContext context(std::make_unique<ManualClock>(5'000, 100));
        auto& clock = static_cast<ManualClock&>(appClock());
        QCOMPARE(appClock().wallSeconds(), 5);
        clock.advance(2'500);
        QCOMPARE(appClock().wallSeconds(), 7);
        QCOMPARE(appClock().monotonicMs(), 2'600);
        clock.setWallMs(0);  // a wall clock stepped back leaves the monotonic count alone
        QCOMPARE(appClock().monotonicMs(), 2'600);
    }
};

ZENT_TEST_MAIN(RegistryTest)
#include "test_registry.moc"
