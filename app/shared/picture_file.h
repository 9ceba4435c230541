#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Pictures read from files: the packaged pictures, and the zone flags the service's bundle keeps
// on disk. A file is read like any file from outside the app: only when it is a regular file of
// at most kMaxBytes, so a FIFO or a device in a picture's place never stalls the window.
//
// A file is read by the reader its name names: a PNG (every packaged picture and packaged flag)
// by Qt's own PNG reader, an SVG by the SVG plug-in alone. Left to find a format, Qt first asks
// each of its image plug-ins whether it reads the bytes, which loads all of them (ten libraries)
// for one picture. A file whose name says one format and which holds another is still read, by
// looking at its contents; a missing or empty one is no picture.
namespace picture_file {

// The largest picture file read: about three times the largest packaged picture (the sign-in
// page's background).
inline constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

// The picture in the file; a null image when it is missing, not a picture or not readable.
QImage read(const QString& file);

// The size of the picture in the file, from its header; empty when it cannot be read.
QSize size(const QString& file);

}  // namespace picture_file
