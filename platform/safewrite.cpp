#include "safewrite.h"

#include "links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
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

QString systemErrorText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM: return QStringLiteral("書き込みが許可されていません。");
    case ENOSPC: return QStringLiteral("ディスクの空き容量が足りません。");
    case EDQUOT: return QStringLiteral("ディスクの使用量が割り当ての上限に達しました。");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます。");
    case EROFS: return QStringLiteral("読み取り専用のドライブです。");
    case ENAMETOOLONG: return QStringLiteral("ファイル名が長すぎます。");
    case ENOENT: return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case ENOTDIR: return QStringLiteral("パスの途中にフォルダでないものがあります。");
    case EISDIR: return QStringLiteral("同じ名前のフォルダがあります。");
    case ELOOP: return QStringLiteral("シンボリックリンクが循環しています。");
    case EIO: return QStringLiteral("ディスクの読み書きでエラーが起きました。");
    case EXDEV: return QStringLiteral("別のドライブへは名前を変えて移せません。");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("ファイルが使用中です。");
    case EMFILE:
    case ENFILE: return QStringLiteral("開いているファイルが多すぎます。");
    case ENOMEM: return QStringLiteral("メモリが足りません。");
    case EINTR: return QStringLiteral("処理が中断されました。");
    default: return QStringLiteral("ファイルの操作でエラーが起きました（エラー番号 %1）。").arg(code);
    }
}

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
        // The rename needs only the folder, so it would replace a read-only file; refuse it as a
        // direct write would. Root may write anything, but not a file nobody may write.
        if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
            return fail(error, systemErrorText(errno));
        if ((mode & 0222) == 0)
            return fail(error, systemErrorText(EACCES));
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    QByteArray temp = QFile::encodeName(folder + QLatin1Char('/') + QLatin1Char('.') + targetInfo.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(error, systemErrorText(errno));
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
        return fail(error, systemErrorText(code));
    }
    return true;
}

} // namespace platform
