#include "readfile.h"

#include "safewrite.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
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

QString readErrorText(int code)
{
    // The shared sentences speak of writing; a read that is not allowed says so.
    if (code == EACCES || code == EPERM)
        return QStringLiteral("読み込みが許可されていません。");
    return systemErrorText(code);
}

QString tooLargeText(qint64 size)
{
    return QStringLiteral("ファイルが大きすぎるため開けません（%1、%2 バイト）。開けるのは %3 までです。")
        .arg(sizeText(size), QLocale(QLocale::Japanese).toString(size), sizeText(maxReadSize()));
}

} // namespace

qint64 maxReadSize()
{
    qint64 limit = qint64(512) << 20;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        limit = std::min(limit, qint64(pages) * pageSize / 4);
    // A process held to less than the machine has (ulimit -v) gets its share of that.
    struct rlimit space {};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        limit = std::min(limit, qint64(space.rlim_cur / 4));
    return limit;
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 バイト").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit + 1 < int(std::size(units))) {
        value /= 1024;
        ++unit;
    }
    const QString number = value < 9.95 ? QString::number(value, 'f', 1) : QString::number(qint64(value + 0.5));
    return number + u' ' + QLatin1String(units[unit]);
}

QString tooLargeReason(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    return qint64(st.st_size) > maxReadSize() ? tooLargeText(st.st_size) : QString();
}

bool readRegularFile(const QString &path, QByteArray *bytes, QString *error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("ファイル名がありません。"));
    // Opened without blocking, so that a FIFO met here cannot hold the program up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(error, readErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(error, readErrorText(code));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, S_ISDIR(st.st_mode) ? QStringLiteral("フォルダです。") : QStringLiteral("通常のファイルではありません。"));
    }
    // Refused before reading: a file the memory cannot hold would end the program part way.
    const qint64 limit = maxReadSize();
    if (qint64(st.st_size) > limit) {
        ::close(fd);
        return fail(error, tooLargeText(st.st_size));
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
            return fail(error, readErrorText(code));
        }
        out.append(buffer, n);
        // A file that grows while it is read (a log, a file of /proc) is held to the same limit.
        if (out.size() > limit) {
            ::close(fd);
            return fail(error, tooLargeText(out.size()));
        }
    }
    ::close(fd);
    if (bytes)
        *bytes = std::move(out);
    return true;
}

} // namespace platform
