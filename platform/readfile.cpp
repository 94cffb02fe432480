#include "readfile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool readRegularFile(const QString &path, QByteArray *bytes, QString *error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("ファイル名がありません。"));
    // Opened without blocking, so that a FIFO met here cannot hold the program up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(error, QString::fromLocal8Bit(std::strerror(code)));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, S_ISDIR(st.st_mode) ? QStringLiteral("フォルダです。") : QStringLiteral("通常のファイルではありません。"));
    }
    QByteArray out;
    if (st.st_size > 0)
        out.reserve(qsizetype(st.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return fail(error, QString::fromLocal8Bit(std::strerror(code)));
        }
        out.append(buffer, n);
    }
    ::close(fd);
    if (bytes)
        *bytes = std::move(out);
    return true;
}

} // namespace platform
