#pragma once

#include <QString>
#include <QtGlobal>

// Lines that screens compose from several catalogue texts, each piece in the current locale.
// The pieces keep their own blanks; only the literals named here are added.
namespace composed {

// The update message with the offered version in place of the first "%s"; a literal
// replacement, so any other "%" sign or a second "%s" stays as it stands.
QString fillNewVersion(const QString& message, const QString& version);

// App bar title: the product name, then " (Guest)" for a guest, " SVIP" for a paid SVIP user,
// " VIP" for another paid user, nothing for a free user or no user.
QString appBarTitle(bool isGuest, bool isPaid, bool isSvip);

// Version line under the account pages: the product name, " v" and the running version.
QString versionLine(const QString& version);

// Heading of the register page: the product name, a blank and "Sign Up".
QString registerHeading();

// ID line of the register page: "Your ID", ": " and the user id.
QString registerIdLine(const QString& userId);

// First header line of the account page: "ID: " and the user id, for a guest followed by
// " (Guest)"; without a user the sign-in title.
QString accountIdLine(bool hasUser, bool isGuest, const QString& userId);

// Second header line of the account page: without a user or for a guest "Sign in/Sign Up";
// else the verified e-mail; else "Free User" for an unpaid user, "SVIP User" for an SVIP
// user, "VIP User" for another paid one.
QString accountStatusLine(bool hasUser, bool isGuest, bool emailVerified, const QString& email,
                          bool isPaid, bool isSvip);

// Result message of a registration: the registered text, the ID label and the user id, and
// when an e-mail was typed the e-mail label and the e-mail, each on its own line.
QString registrationResultMessage(const QString& userId, const QString& typedEmail);

// Countdown line of the forgotten-password page: the not-received text, " 00:" and the
// seconds with at least two digits.
QString resendCountdownLine(int seconds);

// Verified e-mail tile: the e-mail label, ": " and the address.
QString verifiedEmailLine(const QString& email);

// Title of a device row: "Device", a blank and the row's position counted from 1.
QString deviceRowTitle(int position);

// Account status row title: "VIP " followed by "Starting" or "Ending".
QString accountStatusRowTitle(bool ending);

// Zone line of the home page's zone button: two blanks, then "Select node" when no zone is
// chosen, else the zone's name.
QString zoneLine(bool zoneChosen, const QString& zoneName);

// Count line of the inbox page: the number of unread rows, a blank and "Unread".
QString inboxCountLine(int unreadCount);

// The period units of a product's plan.
enum class PlanUnit { day, week, month, other };

// Plan text of a product card: the number, a blank and the unit word (empty for a unit other
// than day, week or month), with a plural "s" when the language code is "en", the number is
// above 1 and there is a unit word.
QString planText(int number, PlanUnit unit, const QString& languageCode);

// Plan text of a purchase history row, from the order's extensions "orderType", "usageTime",
// "freeTime" and "usageUnit" ("0" day, "1" week, "2" month, "3" year, any other day) and the
// system language: "Compensate"/"Bonus" rows for order types "2"/"4", else the time with a
// "Free" bonus part when "freeTime" is neither empty nor "0". Plural "s" only when the
// language is exactly "en" and the number, read as an integer, is above 1.
QString orderPlanText(const QString& orderType, const QString& usageTime, const QString& freeTime,
                      const QString& usageUnit, const QString& systemLanguage);

// Validity line of a voucher card, times in milliseconds of the local clock.
struct VoucherValidity {
    QString text;         // empty when nothing is shown
    bool urgent = false;  // at most 24 hours left: the card's title bar turns red
};
VoucherValidity voucherValidity(bool usedOrExpired, qint64 nowMs, qint64 startMs, qint64 endMs);

}  // namespace composed
