/*
 * Judges a user's level and kind from the account record and works out the time left until expiry.
 * The functions keep no state, and the caller supplies the current time.
 */
#include "app/pages/model/user_level.h"

#include <algorithm>
#include <limits>

using vuraze::types::User;

namespace user_level {

bool hasRealId(const User& user) {
    return !user.user_id().empty() && user.user_id() != "-1";
}

bool isGuest(const User& user) {
    return hasRealId(user) && user.state() == vuraze::types::INITED &&
           user.product_level() == vuraze::types::COMBO_A;
}

bool isPaid(const User& user) {
    return user.product_level() != vuraze::types::COMBO_A;
}

bool hasSvipType(const User& user) {
    // A number the schema does not list has an empty name, so it is not SVIP.
    return vuraze::types::VipType_Name(user.vip_type()) == "SVIP";
}

bool isSvip(const User& user) {
    return isPaid(user) && hasSvipType(user);
}

UserEnum kindOf(const User& user) {
    // Every SVIP user is also paid, so this test must come before isPaid.
    if (isSvip(user)) {
        return UserEnum::svip;
    }
    if (isPaid(user)) {
        return UserEnum::vip;
    }
    if (isGuest(user)) {
        return UserEnum::guest;
    }
    return UserEnum::normal;
}

qint64 countedExpiry(const User& user) {
    return hasSvipType(user) ? user.vip_expire_time() : user.expire_time();
}

qint64 secondsLeft(const User& user, qint64 nowSeconds) {
    qint64 left = 0;
    // Overflow goes upwards only when now is negative, and downwards otherwise, so the sign of now
    // picks the end.
    if (__builtin_sub_overflow(countedExpiry(user), nowSeconds, &left)) {
        return nowSeconds < 0 ? std::numeric_limits<qint64>::max()
                              : std::numeric_limits<qint64>::min();
    }
    return left;
}

}  // namespace user_level

TimeLeft TimeLeft::fromSeconds(qint64 seconds) {
    if (seconds <= 0) {
        return {};
    }
    // For example, 90061 seconds become 1 day, 1 hour, 1 minute and 1 second.
    return TimeLeft{
        static_cast<int>(std::min<qint64>(seconds / 86400, std::numeric_limits<int>::max())),
        static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
        static_cast<int>(seconds % 60)};
}
