#include "app/shared/picture_file.h"

#include "app/shared/outside_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <memory>
#include <optional>
#include <utility>

namespace picture_file {

namespace {
// The file, open, when it is a regular file within the bound and holds something; an empty file
// is no picture, and asking the plug-ins about it would load them all for nothing. The decoder
// reads what it needs from the file itself: no copy of the whole file is made.
std::unique_ptr<QFile> open(const QString& file) {
    misc::OpenedOutsideFile opened = misc::openOutsideFile(file, kMaxBytes);
    if (opened.status != misc::OutsideFile::Status::read || opened.file->size() == 0) {
        return nullptr;
    }
    return std::move(opened.file);
}

// What `readWith` reads of the picture in the file: first with the reader the file's name names
// and nothing else; then, when that finds nothing, by what the file holds. Nothing when the file
// cannot be opened or nothing reads it.
template <typename Read>
auto readPicture(const QString& file, Read readWith)
    -> decltype(readWith(std::declval<QImageReader&>())) {
    const std::unique_ptr<QFile> device = open(file);
    if (!device) {
        return std::nullopt;
    }
    const QByteArray named = QFileInfo(file).suffix().toLower().toLatin1();
    if (!named.isEmpty()) {
        QImageReader reader(device.get(), named);
        reader.setAutoDetectImageFormat(false);
        if (auto found = readWith(reader)) {
            return found;
        }
        device->seek(0);
    }
    QImageReader reader(device.get());
    return readWith(reader);
}
}  // namespace

QImage read(const QString& file) {
    return readPicture(file,
                       [](QImageReader& reader) -> std::optional<QImage> {
                           QImage read = reader.read();
                           return read.isNull() ? std::nullopt
                                                : std::optional<QImage>(std::move(read));
                       })
        .value_or(QImage());
}

QSize size(const QString& file) {
    return readPicture(file,
                       [](QImageReader& reader) -> std::optional<QSize> {
                           return reader.canRead() ? std::optional<QSize>(reader.size())
                                                   : std::nullopt;
                       })
        .value_or(QSize());
}

}  // namespace picture_file
