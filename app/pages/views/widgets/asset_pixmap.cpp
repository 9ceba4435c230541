#include "app/pages/views/widgets/asset_pixmap.h"

#include "app/shared/misc.h"
#include "app/shared/picture_file.h"

#include <QImage>
#include <QPixmapCache>

QPixmap assetPixmap(const QString& asset) {
    // From the decoded image: a pixmap loaded from its file would be kept in the pixmap cache.
    return QPixmap::fromImage(picture_file::read(misc::assetPath(asset)));
}

QPixmap assetPixmap(const QString& asset, const QSize& size) {
    const QString key =
        QStringLiteral("asset-pixmap|%1|%2x%3").arg(asset).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = assetPixmap(asset);
        if (!pixmap.isNull()) {
            pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}
