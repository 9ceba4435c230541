#include "app/pages/global/google_analytics_helper.h"

#include "app/shared/console.h"

namespace googleAnalyticsHelper {

QCoro::Task<> sendError(const QString&, const QString&) {
    console::printLine(QStringLiteral("google analytics send error : qiv_ad_error"));
    co_return;
}

}  // namespace googleAnalyticsHelper
