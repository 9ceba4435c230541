#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace account_status {

// A time of the service (Unix seconds) as the date the account status shows: "yyyy-MM-dd" in the
// local time zone, with Western digits whatever the application's language.
inline QString getTime(qint64 seconds) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime),
                  QStringLiteral("yyyy-MM-dd"));
}

}  // namespace account_status
