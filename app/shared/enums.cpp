/*
 * Maps each enumerator to a fixed text through switches without a default, so a compiler can warn
 * when a new value has no case.
 */
#include "app/shared/enums.h"

QString toString(BottomNavIndex value) {
    switch (value) {
        case BottomNavIndex::home:
            return QStringLiteral("BottomNavIndex.home");
        case BottomNavIndex::vip:
            return QStringLiteral("BottomNavIndex.vip");
    }
    return QStringLiteral("BottomNavIndex.home");
}

QString toString(UserEnum value) {
    switch (value) {
        case UserEnum::guest:
            return QStringLiteral("UserEnum.guest");
        case UserEnum::normal:
            return QStringLiteral("UserEnum.normal");
        case UserEnum::vip:
            return QStringLiteral("UserEnum.vip");
        case UserEnum::svip:
            return QStringLiteral("UserEnum.svip");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QStringLiteral("UserEnum.normal");
}
