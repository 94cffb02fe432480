#include "qttranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace app {

QStringList installQtTranslations(const QString &folder)
{
    QStringList loaded;
    auto *app = QCoreApplication::instance();
    if (!app)
        return loaded;
    // qtbase holds the widgets, dialogs and print dialog; the preview's browser has its own
    // catalogue in Qt versions that ship one for Japanese.
    for (const QString &catalogue : {QStringLiteral("qtbase_ja"), QStringLiteral("qtwebengine_ja")}) {
        const QString path = QDir(folder).filePath(catalogue + QStringLiteral(".qm"));
        if (!QFileInfo(path).isFile())
            continue;
        auto *translator = new QTranslator(app);
        if (translator->load(path) && QCoreApplication::installTranslator(translator)) {
            loaded << path;
        } else {
            delete translator;
        }
    }
    return loaded;
}

QStringList installQtTranslations()
{
    return installQtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace app
