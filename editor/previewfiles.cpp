#include "previewfiles.h"

#include "platform/safewrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace editor {

namespace {

// Enough for any folder a person keeps; beyond that the folder is full of foreign previews.
constexpr int kMaxAlternatives = 999;

QString fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return QString();
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Puts temp at path only while nothing stands there: a file that appears meanwhile is not ours
// to replace. Sets errno on failure (EEXIST when the name was taken).
bool placeWithoutReplacing(const QByteArray &temp, const QByteArray &path)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // File systems without that rename still refuse a link over an existing name.
    if (::link(temp.constData(), path.constData()) != 0)
        return false;
    ::unlink(temp.constData());
    return true;
}

} // namespace

PreviewFiles::PreviewFiles(QString name) : m_name(std::move(name))
{
}

const PreviewFiles::Written *PreviewFiles::find(const QString &path) const
{
    for (const Written &file : m_written)
        if (file.path == path)
            return &file;
    return nullptr;
}

bool PreviewFiles::stillAsWritten(const Written &file)
{
    const QByteArray path = QFile::encodeName(file.path);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (quint64(st.st_dev) != file.device || quint64(st.st_ino) != file.inode || qint64(st.st_size) != file.size ||
        qint64(st.st_mtim.tv_sec) != file.modifiedSec || qint64(st.st_mtim.tv_nsec) != file.modifiedNsec)
        return false;
    // Same size and time can still hide an edit (coarse clocks, a restored time): compare the bytes.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    struct stat opened {};
    bool ok = ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev;
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        hash.addData(QByteArrayView(buffer, n));
    }
    ::close(fd);
    return ok && hash.result() == file.digest;
}

bool PreviewFiles::owns(const QString &path) const
{
    const QMutexLocker lock(&m_mutex);
    const Written *file = find(path);
    return file && stillAsWritten(*file);
}

QString PreviewFiles::write(const QString &folder, const QByteArray &bytes, QString *error)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return fail(error, QStringLiteral("フォルダが見つかりません。"));

    // The whole file first, beside its place, so that what ends up there is complete.
    const platform::TemporaryFile file = platform::writeTemporaryFile(folder, m_name, bytes);
    if (file.path.isEmpty())
        return fail(error, platform::systemErrorText(file.error));
    const QByteArray &temp = file.path;
    // Not put in its place: the file goes again, and the reason is the system's.
    const auto failPlacing = [&](int code) {
        ::unlink(temp.constData());
        return fail(error, platform::systemErrorText(code));
    };
    Written written;
    written.folder = folder;
    written.digest = digestOf(bytes);
    // Renaming and linking keep the modification time, so this is what the file will show.
    const struct stat &st = file.status;
    written.device = quint64(st.st_dev);
    written.inode = quint64(st.st_ino);
    written.size = qint64(st.st_size);
    written.modifiedSec = qint64(st.st_mtim.tv_sec);
    written.modifiedNsec = qint64(st.st_mtim.tv_nsec);

    const QMutexLocker lock(&m_mutex);
    const QFileInfo preferred(m_name);
    for (int n = 0; n <= kMaxAlternatives; ++n) {
        const QString name = n == 0 ? m_name
                                    : QStringLiteral("%1-%2.%3").arg(preferred.completeBaseName()).arg(n).arg(
                                          preferred.suffix());
        const QString path = joined(folder, name);
        const QByteArray encoded = QFile::encodeName(path);
        struct stat there {};
        if (::lstat(encoded.constData(), &there) == 0) {
            const Written *mine = find(path);
            if (!mine || !stillAsWritten(*mine))
                continue;
            if (::rename(temp.constData(), encoded.constData()) != 0)
                return failPlacing(errno);
        } else if (errno != ENOENT) {
            return failPlacing(errno);
        } else if (!placeWithoutReplacing(temp, encoded)) {
            if (errno == EEXIST)
                continue;
            return failPlacing(errno);
        }

        // One preview a folder: an older one of ours under another name goes.
        written.path = path;
        QList<Written> kept;
        for (const Written &old : std::as_const(m_written)) {
            if (old.path == path)
                continue;
            if (old.folder == folder) {
                if (stillAsWritten(old))
                    ::unlink(QFile::encodeName(old.path).constData());
                continue;
            }
            kept.append(old);
        }
        kept.append(written);
        m_written = std::move(kept);
        return path;
    }
    ::unlink(temp.constData());
    return fail(error, QStringLiteral("プレビュー用のファイル名に空きがありません。"));
}

void PreviewFiles::removeAll()
{
    const QMutexLocker lock(&m_mutex);
    for (const Written &file : std::as_const(m_written))
        if (stillAsWritten(file))
            ::unlink(QFile::encodeName(file.path).constData());
    m_written.clear();
}

PreviewFiles &previewFiles()
{
    static PreviewFiles files(QStringLiteral("Temp.htm"));
    return files;
}

} // namespace editor
