#include "appdir.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QString appDir()
{
    const QString overridden = qEnvironmentVariable("TAGLOOM_APPDIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QCoreApplication::applicationDirPath();
}

QString appFile(const QString &name)
{
    return appDir() + QLatin1Char('/') + name;
}

} // namespace platform
