#include "app/mainwindow.h"
#include "app/qttranslations.h"
#include "documents/recovery.h"
#include "platform/codec.h"

#include <QApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// A logout, `kill` or Ctrl+C asks the program to end: it closes as the user would close it, so
// the placement is stored and a changed document is asked about, not lost. A second request
// while that question is open (a logout sends one) ends the program at once, but only after
// every unsaved text is in its recovery journal, kept for the next start.
void closeOnTerminate(app::Main *frame)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, frame);
    QObject::connect(notifier, &QSocketNotifier::activated, frame, [frame] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1)
            return;
        const int signal = int(static_cast<unsigned char>(byte));
        if (frame->isClosing()) {
            documents::RecoveryJournal::keepAll();
            // Ends as the signal ends a program that does not catch it, so the sender sees why.
            std::signal(signal, SIG_DFL);
            std::raise(signal);
            std::_Exit(128 + signal);
        }
        // The question may never be answered: what is typed is on disk before it is asked.
        documents::RecoveryJournal::writeAllNow();
        if (frame->close())
            QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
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
    // Before any window: Qt's own buttons and dialogs speak Japanese too.
    app::installQtTranslations();

    // The whole argument text is one path, as the program receives one text on Windows.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const QString commandLine = args.join(QLatin1Char(' '));

    app::Main frame;
    closeOnTerminate(&frame);
    frame.Load(commandLine);
    frame.show();
    return app.exec();
}
