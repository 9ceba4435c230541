#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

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

// The same file, checked on the same terms and opened for reading but not read: for a reader that
// takes only what it needs of a file (a picture's decoder) and needs no copy of all of it. `file`
// is open when `status` is `read`; a file that grows past maxBytes after the check is the
// reader's to bound.
struct OpenedOutsideFile {
    OutsideFile::Status status = OutsideFile::Status::missing;
    std::unique_ptr<QFile> file;
    QString problem;
};
OpenedOutsideFile openOutsideFile(const QString& path, qint64 maxBytes);

}  // namespace misc
