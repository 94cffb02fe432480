#include "links.h"

#include "safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

QString failed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return QString();
}

// The folder part of an absolute path, taken as written: cleaning "a/.." away would be wrong
// where "a" is itself a link to another folder.
QString folderOf(const QString &absolute)
{
    const qsizetype slash = absolute.lastIndexOf(u'/');
    return slash > 0 ? absolute.left(slash) : QStringLiteral("/");
}

// The same file through its folder's real path, so that whoever writes it puts a temporary
// file beside it, not beside a spelling of it.
QString throughRealFolder(const QString &absolute)
{
    const QString real = QFileInfo(folderOf(absolute)).canonicalFilePath();
    if (real.isEmpty())
        return absolute;
    const QString name = absolute.mid(absolute.lastIndexOf(u'/') + 1);
    return real == u"/" ? u'/' + name : real + u'/' + name;
}

} // namespace

QString resolveLinks(const QString &path, QString *error)
{
    if (path.isEmpty())
        return failed(error, QStringLiteral("ファイル名がありません。"));
    QString current = QFileInfo(path).absoluteFilePath();
    // Links already passed, by device and inode: meeting one again is a loop, however it is spelt.
    std::vector<std::pair<dev_t, ino_t>> passed;
    while (true) {
        const QByteArray native = QFile::encodeName(current);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return throughRealFolder(current);
        const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
        for (const auto &seen : passed)
            if (seen == id)
                return failed(error, QStringLiteral("シンボリックリンクが循環しています。"));
        if (passed.size() >= size_t(kMaxLinkHops))
            return failed(error, QStringLiteral("シンボリックリンクのつながりが長すぎます。"));
        passed.push_back(id);

        // st_size is the target's length on most file systems, but 0 on some; grow until it fits.
        QByteArray target(qMax<qsizetype>(qsizetype(info.st_size) + 1, 256), Qt::Uninitialized);
        ssize_t length;
        while ((length = ::readlink(native.constData(), target.data(), size_t(target.size())))
               >= ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (length < 0)
            return failed(error, systemErrorText(errno));
        if (length == 0)
            return failed(error, QStringLiteral("シンボリックリンクの行き先がありません。"));
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        current = next.startsWith(u'/') ? next : folderOf(current) + u'/' + next;
    }
}

} // namespace platform
