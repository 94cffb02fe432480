#include "appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace platform {
namespace {

bool writableFolder(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// The user's own folder for the program, made on first use, with the installed word lists
// copied into it once so that the user may edit them.
QString userFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    const QString folder = QDir::cleanPath(config + QStringLiteral("/tagloom"));
    QDir().mkpath(folder);
    const QString lists = folder + QStringLiteral("/Text");
    if (!QFileInfo::exists(lists)) {
        const QDir installed(installedDataDir() + QStringLiteral("/Text"));
        QDir().mkpath(lists);
        for (const QString &name : installed.entryList(QDir::Files))
            QFile::copy(installed.filePath(name), lists + QLatin1Char('/') + name);
    }
    return folder;
}

} // namespace

QString installedDataDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tagloom"));
}

QString appDir()
{
    const QString overridden = qEnvironmentVariable("TAGLOOM_APPDIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    const QString exe = QCoreApplication::applicationDirPath();
    // A build folder or a portable copy keeps everything beside the program; an installed copy,
    // whose folder the user may not write, keeps the user's files in the user's own folder.
    if (writableFolder(exe))
        return exe;
    static const QString user = userFolder();
    return user;
}

QString appFile(const QString &name)
{
    return appDir() + QLatin1Char('/') + name;
}

} // namespace platform
