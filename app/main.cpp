#include "app/mainwindow.h"
#include "platform/codec.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>

int main(int argc, char **argv)
{
    // The embedded browser shares its GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tagloom"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tagloom"));
    platform::reloadAnsiCodec();
    // A Japanese program: the embedded browser guesses a page's encoding from this locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    // The whole argument text is one path, as the program receives one text on Windows.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const QString commandLine = args.join(QLatin1Char(' '));

    Main frame;
    frame.Load(commandLine);
    frame.show();
    return app.exec();
}
