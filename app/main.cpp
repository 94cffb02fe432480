#include "app/mainwindow.h"
#include "platform/codec.h"

#include <QApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <QStringList>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// A logout or `kill` asks the program to end: it closes as the user would close it, so the
// placement is stored and a changed document is asked about, not lost.
void closeOnTerminate(Main *frame)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, frame);
    QObject::connect(notifier, &QSocketNotifier::activated, frame, [frame] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        if (frame->close())
            QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // No Qt::AA_ShareOpenGLContexts: with it the application object sets up OpenGL at once,
    // while the embedded browser, which is what needs it, comes only with the first preview.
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
    closeOnTerminate(&frame);
    frame.Load(commandLine);
    frame.show();
    return app.exec();
}
