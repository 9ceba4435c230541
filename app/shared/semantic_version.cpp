#include "app/shared/semantic_version.h"

#include <QRegularExpression>

namespace {

// Digits with the leading zeros removed ("007" -> "7", "000" -> "0").
QString normalizedNumber(const QString& digits) {
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits.at(first) == u'0') {
        ++first;
    }
    return digits.mid(first);
}

bool isNumber(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// Compares two normalized digit strings by value, whatever their length.
int compareNumbers(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^([0-9.]+)(?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?(?:\+([0-9A-Za-z.-]+))?$)"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QStringList numbers = match.captured(1).split(u'.');
    SemanticVersion version;
    QString* parts[] = {&version.major_, &version.minor_, &version.patch_};
    for (int i = 0; i < 3; ++i) {
        if (i >= numbers.size()) {
            *parts[i] = QStringLiteral("0");
            continue;
        }
        if (numbers.at(i).isEmpty()) {
            return std::nullopt;
        }
        *parts[i] = normalizedNumber(numbers.at(i));
    }
    if (match.hasCaptured(2)) {
        version.preRelease_ = match.captured(2).split(u'.');
    }
    return version;
}

int SemanticVersion::compare(const SemanticVersion& other) const {
    for (auto member :
         {&SemanticVersion::major_, &SemanticVersion::minor_, &SemanticVersion::patch_}) {
        if (const int c = compareNumbers(this->*member, other.*member); c != 0) {
            return c;
        }
    }
    // A pre-release ranks below the release it leads to.
    if (preRelease_.isEmpty() || other.preRelease_.isEmpty()) {
        return preRelease_.isEmpty() == other.preRelease_.isEmpty()
                   ? 0
                   : (preRelease_.isEmpty() ? 1 : -1);
    }
    const qsizetype common = qMin(preRelease_.size(), other.preRelease_.size());
    for (qsizetype i = 0; i < common; ++i) {
        const QString& a = preRelease_.at(i);
        const QString& b = other.preRelease_.at(i);
        const bool aNumber = isNumber(a);
        const bool bNumber = isNumber(b);
        int c = 0;
        if (aNumber && bNumber) {
            c = compareNumbers(normalizedNumber(a), normalizedNumber(b));
        } else if (aNumber != bNumber) {
            c = aNumber ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
        } else {
            c = sign(QString::compare(a, b, Qt::CaseSensitive));
        }
        if (c != 0) {
            return c;
        }
    }
    return preRelease_.size() == other.preRelease_.size()
               ? 0
               : (preRelease_.size() < other.preRelease_.size() ? -1 : 1);
}

std::optional<bool> isNewerVersion(const QString& local, const QString& remote) {
    const auto l = SemanticVersion::parse(local);
    const auto r = SemanticVersion::parse(remote);
    if (!l || !r) {
        return std::nullopt;
    }
    return *l < *r;
}
