#pragma once

// Helpers of the client tests: a DNS resolver the test decides, waiting for a client's channel
// to have read its port file, and letting the app's time run on a test's clock.

#include "app/pages/model/api_client.h"
#include "app/shared/channel.h"
#include "app/shared/host_resolver.h"
#include "tests/support/test_env.h"

#include <QHash>

#include <functional>
#include <memory>

namespace client_test {

// Answers lookups from a table: a name in `failing` fails with a socket error, any other name
// answers the addresses in `answers` (none when absent). Installed for as long as it lives.
class FakeResolver final : public HostResolver {
public:
    struct Table {
        QHash<QString, QStringList> answers;
        QStringList failing;
        QStringList asked;
    };

    static std::shared_ptr<Table> install() {
        auto table = std::make_shared<Table>();
        HostResolver::install(std::make_unique<FakeResolver>(table));
        return table;
    }

    explicit FakeResolver(std::shared_ptr<Table> table) : table_(std::move(table)) {}

    QCoro::Task<QStringList> lookup(const QString& name) override {
        auto table = table_;
        table->asked << name;
        if (table->failing.contains(name)) {
            throw SocketError("Failed host lookup: '" + name.toStdString() + "'");
        }
        co_return table->answers.value(name);
    }

private:
    std::shared_ptr<Table> table_;
};

// Restores the system resolver when the test ends.
struct ResolverScope {
    std::shared_ptr<FakeResolver::Table> table = FakeResolver::install();
    ~ResolverScope() { HostResolver::install(nullptr); }
};

inline bool channelReady(const ApiClient& client, int timeoutMs = 5000) {
    return testing_support::waitUntil([&] { return client.channel()->stub() != nullptr; },
                                      timeoutMs);
}

using testing_support::runClockUntil;

}  // namespace client_test
