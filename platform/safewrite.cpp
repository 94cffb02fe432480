#include "safewrite.h"

#include "links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool writeAll(int fd, const char *data, qint64 size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Copies the first size bytes of one open file to the start of another.
bool copyContents(int from, int to, qint64 size)
{
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    off_t offset = 0;
    while (offset < size) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min<qint64>(buffer.size(), size - offset)), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO; // shorter than it was a moment ago
            return false;
        }
        if (!writeAll(to, buffer.constData(), n, offset))
            return false;
        offset += n;
    }
    return true;
}

// What the umask leaves of rw-rw-rw-: the mode a new file gets.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool giveMode(int fd, mode_t mode)
{
    struct stat now {};
    return ::fstat(fd, &now) == 0 && ((now.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0);
}

// A rename or a new name is only on disk once its folder is.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct Attribute {
    QByteArray name;
    QByteArray value;
};

// Every extended attribute of a file, the ACL ("system.posix_acl_access") among them; list and
// get are listxattr and getxattr for the file. False when one cannot be read; a file system
// without attributes gives none.
template <typename List, typename Get>
bool readAttributes(List list, Get get, QList<Attribute> *out)
{
    out->clear();
    QByteArray names;
    while (true) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        names.resize(size);
        const ssize_t got = list(names.data(), size_t(size));
        if (got >= 0) {
            names.truncate(got);
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        while (true) {
            const ssize_t size = get(name.constData(), nullptr, 0);
            if (size < 0) {
                if (errno == ENODATA) // removed meanwhile
                    break;
                return false;
            }
            value.resize(size);
            const ssize_t got = get(name.constData(), value.data(), size_t(size));
            if (got >= 0) {
                value.truncate(got);
                out->append({name, value});
                break;
            }
            if (errno != ERANGE)
                return false;
        }
    }
    return true;
}

// Gives the new file what the rename would lose: the old file's owner, group, mode and every
// extended attribute, the ACL among them (and drops what the folder gave it that the old one had
// not). False when the process may not: another owner, a group it is not in, an attribute it may
// not set.
bool copyMetadata(const QByteArray &from, const struct stat &old, int fd)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    QList<Attribute> wanted;
    QList<Attribute> present;
    if (!readAttributes([&](char *list, size_t size) { return ::llistxattr(from.constData(), list, size); },
                        [&](const char *name, void *value, size_t size) {
                            return ::lgetxattr(from.constData(), name, value, size);
                        },
                        &wanted)
        || !readAttributes([&](char *list, size_t size) { return ::flistxattr(fd, list, size); },
                           [&](const char *name, void *value, size_t size) { return ::fgetxattr(fd, name, value, size); },
                           &present))
        return false;
    const auto find = [](const QList<Attribute> &in, const QByteArray &name) -> const Attribute * {
        for (const Attribute &a : in)
            if (a.name == name)
                return &a;
        return nullptr;
    };
    for (const Attribute &a : present)
        if (!find(wanted, a.name) && ::fremovexattr(fd, a.name.constData()) != 0 && errno != ENODATA)
            return false;
    for (const Attribute &a : wanted) {
        const Attribute *has = find(present, a.name);
        if (has && has->value == a.value)
            continue; // an attribute the process may not set may already be right (a security label)
        if (::fsetxattr(fd, a.name.constData(), a.value.constData(), size_t(a.value.size()), 0) != 0)
            return false;
    }
    // An ACL sets the group bits from its mask; check that all came out as they were.
    if (::fstat(fd, &now) != 0)
        return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// The user's own folder for the program under an XDG base folder.
QString userFolder(const char *variable, const QString &fallback)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + fallback;
    return QDir::cleanPath(base + QStringLiteral("/tagloom"));
}

struct Backup {
    QByteArray path;
    int fd = -1;
};

// A complete copy of the old contents, synced to disk: in the file's own folder, or when that
// takes no new file (or has no room) in the program's state or cache folder.
bool makeBackup(int from, qint64 size, const QString &folder, const QString &name, Backup *backup, int *code)
{
    const QStringList places{folder, userFolder("XDG_STATE_HOME", QStringLiteral("/.local/state")),
                             userFolder("XDG_CACHE_HOME", QStringLiteral("/.cache"))};
    for (const QString &place : places) {
        if (place != folder && !QDir().mkpath(place)) {
            *code = EACCES;
            continue;
        }
        QByteArray temp = QFile::encodeName(place + QStringLiteral("/.") + name) + ".XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            *code = errno;
            continue;
        }
        if (copyContents(from, fd, size) && ::fsync(fd) == 0) {
            syncFolder(place);
            backup->path = temp;
            backup->fd = fd;
            return true;
        }
        *code = errno;
        ::close(fd);
        ::unlink(temp.constData());
    }
    return false;
}

// Writes the file where it is, so that its inode stays, and with it its other names, its owner
// and its attributes. A synced copy of the old contents comes first and is put back when the
// write fails part way, so that a failure still loses nothing.
bool writeInPlace(const QString &target, const QByteArray &bytes, QString *error)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(error, systemErrorText(errno));
    struct stat st {};
    const int statCode = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (statCode != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(error, systemErrorText(statCode != 0 ? statCode : EBUSY)); // replaced meanwhile
    }
    const QFileInfo info(target);
    Backup backup;
    int code = 0;
    if (!makeBackup(fd, st.st_size, info.absolutePath(), info.fileName(), &backup, &code)) {
        ::close(fd);
        return fail(error, systemErrorText(code));
    }
    bool ok = true;
    // The room first, so that a full disk is found before the old contents are touched.
    if (bytes.size() > st.st_size && ::fallocate(fd, 0, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS) {
        ok = false;
        code = errno;
    }
    if (ok
        && (!writeAll(fd, bytes.constData(), bytes.size(), 0) || ::ftruncate(fd, off_t(bytes.size())) != 0
            || ::fsync(fd) != 0)) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        const bool restored =
            ::ftruncate(fd, st.st_size) == 0 && copyContents(backup.fd, fd, st.st_size) && ::fsync(fd) == 0;
        ::close(fd);
        ::close(backup.fd);
        if (!restored)
            return fail(error, systemErrorText(code) + u'\n'
                                   + QStringLiteral("元の内容は %1 に残してあります。").arg(QFile::decodeName(backup.path)));
        ::unlink(backup.path.constData());
        return fail(error, systemErrorText(code));
    }
    ::close(fd);
    ::close(backup.fd);
    ::unlink(backup.path.constData());
    return true;
}

} // namespace

TemporaryFile writeTemporaryFile(const QString &folder, const QString &name, const QByteArray &bytes,
                                 const std::function<bool(int fd)> &finish)
{
    TemporaryFile file;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QByteArray temp = QFile::encodeName(prefix + QLatin1Char('.') + name) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    file.created = true;
    // The mode after the data: a write takes the set-user-ID bit and file capabilities off again.
    bool ok = writeAll(fd, bytes.constData(), bytes.size(), 0) && (finish ? finish(fd) : giveMode(fd, newFileMode()))
              && ::fsync(fd) == 0 && ::fstat(fd, &file.status) == 0;
    file.error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        file.error = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return file;
    }
    file.path = temp;
    return file;
}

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
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::lstat(targetName.constData(), &existing) == 0 && !S_ISLNK(existing.st_mode);
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
        // The rename needs only the folder, so it would replace a read-only file; refuse it as a
        // direct write would. Root may write anything, but not a file nobody may write.
        if (::access(targetName.constData(), W_OK) != 0)
            return fail(error, systemErrorText(errno));
        if ((mode & 0222) == 0)
            return fail(error, systemErrorText(EACCES));
    } else {
        mode = newFileMode();
    }
    // Where the new file cannot take the old one's place whole, the old one is written where it
    // is. Replacing never writes through a link of any kind.
    const bool inPlaceAllowed = exists && S_ISREG(existing.st_mode) && links == LinkPolicy::WriteThrough;
    // Other names of the same file would keep the old text after a rename.
    if (inPlaceAllowed && existing.st_nlink > 1)
        return writeInPlace(target, bytes, error);

    bool metadataKept = true;
    const auto finish = [&](int fd) {
        if (exists && copyMetadata(targetName, existing, fd))
            return true;
        if (exists && inPlaceAllowed) {
            metadataKept = false;
            return false;
        }
        // A new file, or one replaced whatever it was: the mode at least, where the rest could not come along.
        return giveMode(fd, mode);
    };
    const TemporaryFile temp = writeTemporaryFile(folder, targetInfo.fileName(), bytes, finish);
    if (temp.path.isEmpty()) {
        // A file whose owner or attributes a new one cannot have, or a folder that takes no new
        // file, with a file in it that may be written.
        if (inPlaceAllowed && (!metadataKept || (!temp.created && (temp.error == EACCES || temp.error == EPERM))))
            return writeInPlace(target, bytes, error);
        return fail(error, systemErrorText(temp.error));
    }
    if (::rename(temp.path.constData(), targetName.constData()) != 0) {
        const int code = errno;
        ::unlink(temp.path.constData());
        return fail(error, systemErrorText(code));
    }
    syncFolder(folder);
    return true;
}

} // namespace platform
