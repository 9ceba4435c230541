#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Pictures read from files. A PNG (every packaged picture and packaged zone flag) is read by Qt's
// own PNG reader alone: left to find a file's format, Qt first asks each of its image plug-ins
// whether it reads the file, which loads all of them (ten libraries) for one PNG. A file named
// ".png" that holds another format is still read, by looking at its contents; a missing or
// empty one is no picture.
namespace picture_file {

// The picture in the file; a null image when it is missing or no picture.
QImage read(const QString& file);

// The size of the picture in the file, from its header; empty when it cannot be read.
QSize size(const QString& file);

}  // namespace picture_file
