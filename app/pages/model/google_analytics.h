#pragma once

#include <QString>

// Where the current purchase started, for the paying event.
class GoogleAnalytics {
public:
    QString payingSrc;
};
