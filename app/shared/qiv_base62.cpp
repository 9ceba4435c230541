#include "app/shared/qiv_base62.h"

#include "app/shared/console.h"

#include <QRegularExpression>

#include <cstdint>
#include <optional>

namespace {

const QString kAlphabet =
    QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// A signed 64-bit decimal number as written: an optional sign, then one or more ASCII digits and
// nothing else (no blanks). `QString::toLongLong` also takes blanks around the number.
std::optional<qint64> readDecimal(const QString& text) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);  // the form is checked: only the range can fail
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

QString QivBase62::encode(const QString& decimal) {
    const std::optional<qint64> read = readDecimal(decimal);
    qint64 value = read.value_or(0);
    if (!read) {
        console::printLine(QStringLiteral("无法将字符串转换为整数：") +
                           QStringLiteral("not a 64-bit decimal number"));
    }
    QString result;
    while (value > 0) {
        result.prepend(kAlphabet.at(int(value % 62)));
        value /= 62;
    }
    return result;
}

QString QivBase62::decode(const QString& code) {
    // Unsigned arithmetic wraps by definition; signed overflow would be undefined.
    std::uint64_t value = 0;
    for (const QChar unit : code) {
        const qsizetype digit = kAlphabet.indexOf(unit);
        value = value * 62u + static_cast<std::uint64_t>(static_cast<std::int64_t>(digit));
    }
    if (value == 0) {
        return QString();
    }
    return QString::number(static_cast<qint64>(value));
}

QString QivBase62::extractReferralCode(const QString& text) {
    static const QRegularExpression referral(
        QStringLiteral("(Referral Code:|推薦碼:|推荐码:)\\s*([^;]+);"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = referral.match(text);
    return match.hasMatch() ? match.captured(2) : QString();
}
