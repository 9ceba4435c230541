#pragma once

#include <QByteArray>
#include <QString>

namespace misc {

// A file that comes from outside the app (the port file, the preference file), read only when it
// is a regular file of at most maxBytes. The type is checked on a descriptor opened without
// blocking, so a FIFO, a device or a folder in its place never stalls the event loop, and the
// read stops after maxBytes + 1 bytes, so /dev/zero or a huge file costs no memory.
struct OutsideFile {
    enum class Status { read, missing, notRegular, tooLarge, unreadable };
    Status status = Status::missing;
    QByteArray bytes;  // the whole file, when read
    QString problem;   // why it was not read
};
OutsideFile readOutsideFile(const QString& path, qint64 maxBytes);

}  // namespace misc
