#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// Loads a packaged picture at its own size; an empty pixmap when it is missing. Not kept: a
// caller that draws it again keeps what it drew.
QPixmap assetPixmap(const QString& asset);

// The packaged picture scaled smoothly to fit `size`, keeping its proportions; kept in the
// pixmap cache at that size only (the picture at its own size is not kept).
QPixmap assetPixmap(const QString& asset, const QSize& size);
