/*
 * Puts together screen lines from catalogue texts, fixed literals and the caller's values. Texts
 * are fetched through S::current() at each call, which throws while no catalogue is loaded, and
 * nothing is cached, so a line built before a locale change has to be built again. The plan
 * functions form the English plural by adding "s" to a catalogue word; they go by the language
 * passed in, which is not compared with the loaded locale.
 */
#include "app/l10n/composed_texts.h"

#include "l10n.h"

#include <QDateTime>

namespace composed {

QString fillNewVersion(const QString& message, const QString& version) {
    QString text = message;
    // Replacing by position touches one "%s" and does not scan the inserted version again: "%s or
    // %s" with "2.1" gives "2.1 or %s".
    const qsizetype at = text.indexOf(u"%s");
    if (at >= 0)
        text.replace(at, 2, version);
    return text;
}

QString appBarTitle(bool isGuest, bool isPaid, bool isSvip) {
    const S& s = S::current();
    // Paid is tested before guest, so a paid guest gets the paid suffix; isSvip counts only
    // together with isPaid.
    if (isPaid)
        return s.VurAZETitle() + (isSvip ? QStringLiteral(" SVIP") : QStringLiteral(" VIP"));
    if (isGuest)
        return s.VurAZETitle() + QStringLiteral(" (") + s.guest() + QLatin1Char(')');
    return s.VurAZETitle();
}

QString versionLine(const QString& version) {
    return S::current().VurAZETitle() + QStringLiteral(" v") + version;
}

QString registerHeading() {
    const S& s = S::current();
    return s.VurAZETitle() + QLatin1Char(' ') + s.signup();
}

QString registerIdLine(const QString& userId) {
    return S::current().yourUserID() + QStringLiteral(": ") + userId;
}

QString accountIdLine(bool hasUser, bool isGuest, const QString& userId) {
    const S& s = S::current();
    if (!hasUser)
        return s.VIPSigininTitle();
    QString line = QStringLiteral("ID: ") + userId;
    if (isGuest)
        line += QStringLiteral(" (") + s.guest() + QLatin1Char(')');
    return line;
}

QString accountStatusLine(bool hasUser, bool isGuest, bool emailVerified, const QString& email,
                          bool isPaid, bool isSvip) {
    const S& s = S::current();
    if (!hasUser || isGuest)
        return s.signinsignup();
    // A verified address comes before the plan, so a paid user with one sees the address and not
    // the VIP text.
    if (emailVerified)
        return email;
    if (!isPaid)
        return s.freeUser();
    return isSvip ? s.svipUser() : s.vipuser();
}

QString registrationResultMessage(const QString& userId, const QString& typedEmail) {
    const S& s = S::current();
    QString message = s.registerAsUser() + u'\n' + s.yourUserID() + u'\n' + userId;
    if (!typedEmail.isEmpty())
        message += u'\n' + s.email() + u'\n' + typedEmail;
    return message;
}

QString resendCountdownLine(int seconds) {
    // The minutes are fixed, so the line reads as a time for 0 to 59 seconds: 7 gives " 00:07",
    // while 75 would give " 00:75". The padding works on its own string, which leaves any "%1" in
    // the catalogue text alone.
    return S::current().registerEmailNotReceived() + QStringLiteral(" 00:") +
           QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

QString verifiedEmailLine(const QString& email) {
    return S::current().email() + QStringLiteral(": ") + email;
}

QString deviceRowTitle(int position) {
    return S::current().device() + QLatin1Char(' ') + QString::number(position);
}

QString accountStatusRowTitle(bool ending) {
    const S& s = S::current();
    return QStringLiteral("VIP ") + (ending ? s.endingdate() : s.startingdate());
}

QString zoneLine(bool zoneChosen, const QString& zoneName) {
    return QStringLiteral("  ") + (zoneChosen ? zoneName : S::current().selectNode());
}

QString inboxCountLine(int unreadCount) {
    return QString::number(unreadCount) + QLatin1Char(' ') + S::current().unread();
}

QString planText(int number, PlanUnit unit, const QString& languageCode) {
    const S& s = S::current();
    QString word;
    switch (unit) {
        case PlanUnit::day:
            word = s.PriceDayB();
            break;
        case PlanUnit::week:
            word = s.PriceWeekB();
            break;
        case PlanUnit::month:
            word = s.PriceMonthB();
            break;
        case PlanUnit::other:
            break;
    }
    // A unit without a word (a year) takes no plural ending of its own.
    if (languageCode == u"en" && number > 1 && !word.isEmpty())
        word += QLatin1Char('s');
    return QString::number(number) + QLatin1Char(' ') + word;
}

namespace {

// The unit word with its plural "s" when `count` reads as an integer at or above `pluralFrom`.
QString unitWord(const QString& word, const QString& count, int pluralFrom, bool english) {
    // A count that is no integer, such as "" or "1.5", leaves ok false and the word without its
    // "s".
    bool ok = false;
    const qlonglong n = count.toLongLong(&ok);
    return english && ok && n >= pluralFrom ? word + QLatin1Char('s') : word;
}

}  // namespace

QString orderPlanText(const QString& orderType, const QString& usageTime, const QString& freeTime,
                      const QString& usageUnit, const QString& systemLanguage) {
    const S& s = S::current();
    QString word;
    if (usageUnit == u"1")
        word = s.PriceWeekFull();
    else if (usageUnit == u"2")
        word = s.PriceMonthFull();
    else if (usageUnit == u"3")
        word = s.PriceYearFull();
    else
        word = s.PriceDayFull();
    const bool english = systemLanguage == u"en";
    const QString paid = usageTime + QLatin1Char(' ') + unitWord(word, usageTime, 2, english);

    // Types "2" and "4" return without looking at freeTime.
    if (orderType == u"2")
        return s.compensate() + QLatin1Char(' ') + paid;
    if (orderType == u"4")
        return s.award() + QLatin1Char(' ') + paid;
    // In English with unit "2", a usageTime of "1" and a freeTime of "3" give the month word bare
    // in the first part and with "s" in the second.
    if (!freeTime.isEmpty() && freeTime != u"0")
        return paid + QLatin1Char(' ') + s.Free1() + QLatin1Char(' ') + freeTime +
               QLatin1Char(' ') + unitWord(word, freeTime, 2, english);
    return paid;
}

VoucherValidity voucherValidity(bool usedOrExpired, qint64 nowMs, qint64 startMs, qint64 endMs) {
    constexpr qint64 kDayMs = 86'400'000;
    constexpr qint64 kHourMs = 3'600'000;
    // Both ends are exclusive: nothing is shown at startMs itself, and the time left below is
    // above zero.
    if (usedOrExpired || !(startMs < nowMs && nowMs < endMs))
        return {};
    const S& s = S::current();
    const qint64 left = endMs - nowMs;
    // Hours are cut, not rounded: 5,400,000 ms left gives 1, less than an hour gives 0, and
    // exactly 86,400,000 ms is still urgent, with 24.
    if (left <= kDayMs)
        return {s.voucherUseInHour(int(left / kHourMs)), true};
    if (endMs > 0) {
        // The date is that of the local time zone, so one endMs can show different days on
        // different machines.
        const QDate day = QDateTime::fromMSecsSinceEpoch(endMs).date();
        return {s.voucherValidTill(day.toString(Qt::ISODate)), false};
    }
    return {};
}

}  // namespace composed
