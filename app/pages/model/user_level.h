#pragma once

#include "app/shared/enums.h"

#include "vuraze/types/user.pb.h"

#include <QtGlobal>

// What the level tests read of a user; each takes the user it judges.
namespace user_level {

// An empty id and "-1" both mean that there is no user.
bool hasRealId(const vuraze::types::User& user);
// A device account without a password at the free level.
bool isGuest(const vuraze::types::User& user);
// Any level above the free one.
bool isPaid(const vuraze::types::User& user);
// Of the SVIP kind, whatever the level.
bool hasSvipType(const vuraze::types::User& user);
// Paid, and of the SVIP kind.
bool isSvip(const vuraze::types::User& user);
// SVIP before VIP before guest; everyone else (a signed-in free user, or nobody) is normal.
UserEnum kindOf(const vuraze::types::User& user);

// The expiry the VIP countdown counts down to: the SVIP time for an SVIP user, else the paid
// time (Unix seconds).
qint64 countedExpiry(const vuraze::types::User& user);
// The seconds from now to that expiry; an expiry at either end of the range stays there instead
// of wrapping around.
qint64 secondsLeft(const vuraze::types::User& user, qint64 nowSeconds);

}  // namespace user_level

// Whole days, then hours, minutes and seconds of a span of time left.
struct TimeLeft {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    bool isZero() const { return days == 0 && hours == 0 && minutes == 0 && seconds == 0; }
    friend bool operator==(const TimeLeft&, const TimeLeft&) = default;

    // A span of seconds split into its parts; a span at or below zero is no time left, and one of
    // more days than an int counts stops at the largest.
    static TimeLeft fromSeconds(qint64 seconds);
};
