// Version strings: the local version and the service's, one per line. Parsing answers a version
// or nothing, and the comparison is an order: reflexive, antisymmetric, and agreeing with
// isNewerVersion.

#include "fuzz_support.h"

#include "app/shared/semantic_version.h"

ZENT_FUZZ_TARGET {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const qsizetype line = text.indexOf(u'\n');
    const QString local = line < 0 ? text : text.left(line);
    const QString remote = line < 0 ? QString() : text.mid(line + 1);

    const auto a = SemanticVersion::parse(local);
    const auto b = SemanticVersion::parse(remote);
    const std::optional<bool> newer = isNewerVersion(local, remote);
    FUZZ_ASSERT(newer.has_value() == (a && b));
    if (a) {
        FUZZ_ASSERT(a->compare(*a) == 0);
        for (const QString* number : {&a->major(), &a->minor(), &a->patch()}) {
            FUZZ_ASSERT(!number->isEmpty());
            FUZZ_ASSERT(number->size() == 1 || !number->startsWith(u'0'));
        }
    }
    if (a && b) {
        const int ab = a->compare(*b);
        const int ba = b->compare(*a);
        FUZZ_ASSERT((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
        FUZZ_ASSERT(*newer == (ab < 0));
    }
    return 0;
}
