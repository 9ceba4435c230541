#include "app/shared/picture_file.h"

#include <QFileInfo>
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

// A file the PNG reader could not read that holds something: worth reading by its contents. A
// missing or empty file is not (that would ask every plug-in about nothing).
bool holdsSomething(const QString& file) {
    const QFileInfo info(file);
    return info.isFile() && info.size() > 0;
}
}  // namespace

QImage read(const QString& file) {
    QImageReader reader(file);
    if (!pinPng(reader, file)) {
        return reader.read();
    }
    QImage image = reader.read();
    if (image.isNull() && holdsSomething(file)) {
        return QImageReader(file).read();
    }
    return image;
}

QSize size(const QString& file) {
    QImageReader reader(file);
    const bool png = pinPng(reader, file);
    if (reader.canRead()) {
        return reader.size();
    }
    if (!png || !holdsSomething(file)) {
        return QSize();
    }
    QImageReader any(file);
    return any.canRead() ? any.size() : QSize();
}

}  // namespace picture_file
