#include "safewrite.h"

#include "links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

bool writeFileSafely(const QString &path, const QByteArray &bytes, LinkPolicy links, QString *error)
{
    if (path.trimmed().isEmpty())
        return fail(error, QStringLiteral("保存先のファイル名がありません。"));
    QString why;
    const QString target =
        links == LinkPolicy::WriteThrough ? resolveLinks(path, &why) : QFileInfo(path).absoluteFilePath();
    if (target.isEmpty())
        return fail(error, why);
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir() && !targetInfo.isSymLink())
        return fail(error, QStringLiteral("同じ名前のフォルダがあります。"));
    const QString folder = targetInfo.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(error, QStringLiteral("フォルダが見つかりません。"));

    // Permissions: those of the file replaced, or what a new file would get.
    struct stat existing {};
    mode_t mode;
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    QByteArray temp = QFile::encodeName(folder + QLatin1Char('/') + QLatin1Char('.') + targetInfo.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(error, systemError(errno));
    bool ok = writeAll(fd, bytes);
    int code = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return fail(error, systemError(code));
    }
    return true;
}

} // namespace platform
