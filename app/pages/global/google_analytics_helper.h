#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace googleAnalyticsHelper {

QCoro::Task<> sendError(const QString& name, const QString& detail);

}
