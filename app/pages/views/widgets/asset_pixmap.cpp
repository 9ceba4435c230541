#include "app/pages/views/widgets/asset_pixmap.h"

#include "app/shared/misc.h"

#include <QPixmapCache>

QPixmap assetPixmap(const QString& asset) {
    QPixmap pixmap;
    if (!QPixmapCache::find(asset, &pixmap)) {
        pixmap.load(misc::assetPath(asset));
        QPixmapCache::insert(asset, pixmap);
    }
    return pixmap;
}
