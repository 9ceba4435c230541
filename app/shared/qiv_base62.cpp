#include "app/shared/qiv_base62.h"

#include "app/shared/console.h"

#include <QRegularExpression>

#include <cstdint>

namespace {

const QString kAlphabet =
    QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

}  // namespace

QString QivBase62::encode(const QString& decimal) {
    bool ok = false;
    qint64 value = decimal.toLongLong(&ok);
    if (!ok) {
        console::printLine(QStringLiteral("无法将字符串转换为整数：") +
                           QStringLiteral("not a 64-bit decimal number"));
        value = 0;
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
