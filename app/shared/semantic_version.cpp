/*
 * Parses version texts and ranks them by precedence. parse cuts the text from the back, first the
 * build metadata, then the pre-release, and checks what is left as dotted numbers. The numbers
 * stay digit strings without leading zeros, which compareNumbers relies on, so no length can
 * overflow. isNewerVersion joins the two steps and gives no answer when either text fails to
 * parse.
 */
#include "app/shared/semantic_version.h"

#include <algorithm>

namespace {

// Digits with the leading zeros removed ("007" -> "7", "000" -> "0").
QString normalizedNumber(const QString& digits) {
    qsizetype first = 0;
    // The + 1 keeps the last digit, so zero stays "0", and keeps an empty text from being read.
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
    // Without leading zeros the longer number is the larger: "10" beats "9" by length, though it
    // sorts lower as text.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    // At equal length, text order is number order. Only the sign of the result counts.
    return a.compare(b);
}

bool isDigitOrDot(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'.';
}

// A character of a pre-release identifier or of build metadata: ASCII letters, digits, '-'.
bool isIdentifierChar(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == u'-';
}

bool isBuildChar(QChar c) {
    return isIdentifierChar(c) || c == u'.';
}

// Refusing empty text is what rejects "1.2.3+", "1.2.3-" and the empty identifier in "1.0.0-a..b".
bool madeOf(QStringView text, bool (*accepted)(QChar)) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), accepted);
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text) {
    // "numbers[-identifier(.identifier)*][+build]", read by hand: the text is one version at a
    // time, and a pattern engine would be loaded and compiled for it at every start.
    const QString trimmed = text.trimmed();
    // The views below point into trimmed, which therefore has to outlive them.
    QStringView rest(trimmed);
    // The build part goes first because it may hold a '-': "1.2.3+a-b" has no pre-release. A
    // second '+' ends up in the build part and is refused there.
    if (const qsizetype plus = rest.indexOf(u'+'); plus >= 0) {
        if (!madeOf(rest.mid(plus + 1), isBuildChar)) {
            return std::nullopt;
        }
        rest = rest.left(plus);
    }
    std::optional<QStringView> preRelease;
    // The first dash separates; later ones belong to the identifiers, so "1.0.0-rc-1" has the
    // single identifier "rc-1".
    if (const qsizetype dash = rest.indexOf(u'-'); dash >= 0) {
        preRelease = rest.mid(dash + 1);
        rest = rest.left(dash);
        const QList<QStringView> identifiers = preRelease->split(u'.');
        if (!std::all_of(identifiers.begin(), identifiers.end(), [](QStringView identifier) {
                return madeOf(identifier, isIdentifierChar);
            })) {
            return std::nullopt;
        }
    }
    if (!madeOf(rest, isDigitOrDot)) {
        return std::nullopt;
    }
    const QStringList numbers = rest.toString().split(u'.');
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
    if (preRelease) {
        // toString() copies the characters, so the version keeps no view into the local text.
        version.preRelease_ = preRelease->toString().split(u'.');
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
        // Both empty means equal; otherwise the side without a pre-release wins, as 1.0.0 does
        // over 1.0.0-rc.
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
            // parse keeps identifiers as written, so zeros are removed here: "rc.07" equals
            // "rc.7", and "rc.10" ranks above "rc.9".
            c = compareNumbers(normalizedNumber(a), normalizedNumber(b));
        } else if (aNumber != bNumber) {
            c = aNumber ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
        } else {
            // Case counts, by character code: "RC" ranks below "rc".
            c = sign(QString::compare(a, b, Qt::CaseSensitive));
        }
        if (c != 0) {
            return c;
        }
    }
    // With all common identifiers equal, the longer list ranks higher: "alpha" is below "alpha.1".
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
    // Equal versions give false, and so does a remote that differs only in build metadata.
    return *l < *r;
}
