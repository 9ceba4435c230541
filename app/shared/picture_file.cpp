#include "app/shared/picture_file.h"

#include <QImageReader>

namespace picture_file {

namespace {
// A reader bound to Qt's PNG reader when the file says it is a PNG; nothing is asked of the
// image plug-ins.
bool pinPng(QImageReader& reader, const QString& file) {
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        return false;
    }
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
    return true;
}
}  // namespace

QImage read(const QString& file) {
    QImageReader reader(file);
    if (pinPng(reader, file)) {
        QImage image = reader.read();
        if (!image.isNull()) {
            return image;
        }
    }
    return QImageReader(file).read();
}

QSize size(const QString& file) {
    QImageReader reader(file);
    if (pinPng(reader, file)) {
        if (reader.canRead()) {
            return reader.size();
        }
    }
    QImageReader any(file);
    return any.canRead() ? any.size() : QSize();
}

}  // namespace picture_file
