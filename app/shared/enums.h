#pragma once

#include <QString>

// The phone bottom-navigation tabs. The desktop uses them only as the origin handed to the
// voucher page switch.
enum class BottomNavIndex { home, vip };

// The kind of the current user: SVIP first, then paid, then guest, else normal.
enum class UserEnum { guest, normal, vip, svip };

// Each prints as its type name, a point and the value's name ("UserEnum.svip").
QString toString(BottomNavIndex value);
QString toString(UserEnum value);
