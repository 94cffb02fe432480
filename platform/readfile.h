#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Reads a whole file that is a regular file (or a link to one). A FIFO, a device, a folder, a
// missing file or one larger than maxReadSize() is a failure, found without blocking and before
// anything is read; error (when given) says why in Japanese.
bool readRegularFile(const QString &path, QByteArray *bytes, QString *error = nullptr);

// The largest file read whole: what the memory can hold four times over (a document takes about
// that once decoded and shown), and at most 512 MB.
qint64 maxReadSize();

// When the file at path is larger than maxReadSize(), a Japanese sentence naming its size and
// the limit; otherwise empty.
QString tooLargeReason(const QString &path);

// A size as people read it: "2.0 GB", "600 MB", "12 KB", "10 バイト".
QString sizeText(qint64 bytes);

} // namespace platform
