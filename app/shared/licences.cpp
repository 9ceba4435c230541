/*
 * Collects licence entries from callbacks kept in the application context. Every listing runs the
 * callbacks again, as no result is cached.
 */
#include "app/shared/licences.h"

#include "app/shared/app_context.h"
#include "app/shared/misc.h"

#include <QFile>

namespace {
struct LicenceSources {
    QList<std::function<QList<LicenceEntry>()>> sources;
};
}  // namespace

namespace licences {

void addLicence(std::function<QList<LicenceEntry>()> collect) {
    AppContext::current().state<LicenceSources>().sources.append(std::move(collect));
}

QList<LicenceEntry> list() {
    QList<LicenceEntry> out;
    for (const auto& collect : AppContext::current().state<LicenceSources>().sources) {
        out += collect();
    }
    return out;
}

QList<LicenceEntry> packagedFonts() {
    QFile file(misc::assetPath(QStringLiteral("assets/fonts/LICENSE.txt")));
    // A file that cannot be opened gives no entry at all, so list simply gains nothing from this
    // source.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return {LicenceEntry{{QStringLiteral("fonts")}, QString::fromUtf8(file.readAll())}};
}

}  // namespace licences
