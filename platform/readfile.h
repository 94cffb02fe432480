#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Reads a whole file that is a regular file (or a link to one). A FIFO, a device, a folder or a
// missing file is a failure, found without blocking; error (when given) says why.
bool readRegularFile(const QString &path, QByteArray *bytes, QString *error = nullptr);

} // namespace platform
