/*
 * Sorts windows into two types by their shorter side and records the answer in a shared
 * observable.
 */
#include "app/theme/device_type.h"

#include "app/theme/theme_default.h"

#include <algorithm>

namespace misc {

Observable<bool>& isMobile() {
    static Observable<bool> value(true);
    return value;
}

int getDeviceType(const QWidget* context) {
    const QSizeF window = theme_default::windowSizeOf(context);
    // 800 by 599 gives 1, 800 by 600 gives 2.
    const int type = std::min(window.width(), window.height()) < 600 ? 1 : 2;
    isMobile().set(type == 1);
    return type;
}

}  // namespace misc
