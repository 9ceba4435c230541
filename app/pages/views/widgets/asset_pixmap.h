#pragma once

#include <QPixmap>
#include <QString>

// Loads a packaged picture; an empty pixmap when it is missing.
QPixmap assetPixmap(const QString& asset);
