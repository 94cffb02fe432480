// The table builder and the CSV import through the frame: tables of 10 x 10, 100 x 100 and
// 1000 x 1000 cells inserted with "挿入" into an empty and into a 5 MB document, and the import
// of a 10 MB CSV file (100,000 lines of 10 fields) chosen in the import's dialog. Time until the
// text is in the editor and the frame has processed its events (for a table also of its Undo),
// the peak RSS over the command
// (from a reset of the high-water mark), and for the import the longest gap between two turns
// of the event loop. Each case runs in a child process of its own.
#include "app/childwindows.h"
#include "app/mainwindow.h"
#include "generators/csvimport.h"
#include "generators/rakuserease.h"
#include "platform/codec.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "measure.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

using bench::waitUntil;

namespace {

double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the peak RSS (VmHWM) again from the RSS now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString makeDocument(qsizetype bytes)
{
    const QString line = QStringLiteral("<P>日本語の文章です。ひらがなとカタカナ、<B>ASCII</B>も混ざります。</P>\r\n");
    QString text;
    const qsizetype lineBytes = platform::toAnsi(line).size();
    for (qsizetype n = 0; n < bytes; n += lineBytes)
        text += line;
    return text;
}

void startFrame(app::Main &frame, const QString &document)
{
    frame.Load(document);
    frame.show();
    waitUntil([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); }, 10000);
    // A large file goes in after the frame is shown; the history starts once it is in.
    waitUntil([&] { return frame.isStarted(); }, 60000);
    QCoreApplication::processEvents();
}

int tableChild(int cells, const QString &document, const char *label)
{
    app::Main frame;
    startFrame(frame, document);
    platform::TextBox *editor = frame.editor();
    if (!editor)
        return 1;
    editor->setSelStart(editor->textLength());
    frame.windows().show(platform::names::kRakuSerease);
    auto *easy = frame.windows().form<generators::RakuSerease>(platform::names::kRakuSerease);
    if (!easy)
        return 1;
    easy->Text1->setText(QString::number(cells));
    easy->Text2->setText(QString::number(cells));
    easy->Text3->setText(QStringLiteral("1"));
    // The history starts from an empty text; x and Backspace leave the loaded text as a state
    // to undo to, so that the table's Undo stops there.
    editor->setFocus(Qt::OtherFocusReason);
    bench::typeKey(editor, Qt::Key_X, QStringLiteral("x"));
    bench::typeKey(editor, Qt::Key_Backspace, QStringLiteral("\b"));
    QCoreApplication::processEvents();
    const QString loaded = editor->text();
    const int before = editor->textLength();
    const double rssBefore = statusMb("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    easy->Command3->click();
    QCoreApplication::processEvents();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double peak = statusMb("VmHWM:");
    const bool ok = editor->text().count(QStringLiteral("<TD> </TD>")) == cells * cells;
    const int added = editor->textLength() - before;
    // One Undo takes the whole table back.
    clock.restart();
    frame.commandUndo();
    QCoreApplication::processEvents();
    const double undoMs = double(clock.nsecsElapsed()) / 1e6;
    const bool undone = editor->text() == loaded;
    std::printf("  table %4d x %-4d into %-6s document  %9.1f ms   peak RSS +%7.1f MB (%.1f MB before)   %d chars "
                "added  %s\n",
                cells, cells, label, ms, peak - rssBefore, rssBefore, added, ok ? "OK" : "MISMATCH");
    std::printf("    its Undo  %9.1f ms   %s\n", undoMs, undone ? "OK" : "MISMATCH");
    return 0;
}

int csvChild(const QString &csv)
{
    platform::Seams seams = bench::messagesToStderr();
    seams.fileDialog = [csv](QWidget *, const platform::FileDialogRequest &) { return csv; };
    const platform::SeamsGuard guard(seams);
    app::Main frame;
    startFrame(frame, QString());
    auto *import = frame.findChild<generators::CsvImport *>(QStringLiteral("CsvImport"));
    platform::TextBox *editor = frame.editor();
    if (!import || !editor)
        return 1;
    // A timer that fires at every turn of the event loop measures how long the loop waited.
    QElapsedTimer sinceTurn;
    double longestGap = 0;
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
        ++turns;
    });
    bool done = false;
    QObject::connect(import, &generators::CsvImport::finished, [&done](bool) { done = true; });
    const double rssBefore = statusMb("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    ticker.start();
    sinceTurn.start();
    QAction *read = frame.findChild<QAction *>(platform::names::kReadCSV);
    read->trigger();
    // The dialog and the reading of the file happen inside the trigger.
    const double startMs = double(clock.nsecsElapsed()) / 1e6;
    longestGap = std::max(longestGap, startMs);
    sinceTurn.restart();
    waitUntil([&] { return done; }, 120000);
    QCoreApplication::processEvents();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double peak = statusMb("VmHWM:");
    ticker.stop();
    const bool ok = testsupport::doc(*editor)->blockCount() == 100000 * 2 + 2;
    std::printf("  CSV 10 MB, 100,000 lines x 10 fields  %9.1f ms   peak RSS +%7.1f MB (%.1f MB before)\n", ms,
                peak - rssBefore, rssBefore);
    std::printf("    dialog and reading the file (inside the menu command)  %7.1f ms\n", startMs);
    std::printf("    longest gap between two turns of the event loop         %7.1f ms  (%d turns)   %s\n", longestGap,
                turns, ok ? "OK" : "MISMATCH");
    return 0;
}

int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::reloadAnsiCodec();
    if (qstrcmp(argv[1], "--table") == 0 && argc > 4)
        return tableChild(QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]), argv[4]);
    if (qstrcmp(argv[1], "--csv") == 0)
        return csvChild(QString::fromLocal8Bit(argv[2]));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && (qstrcmp(argv[1], "--table") == 0 || qstrcmp(argv[1], "--csv") == 0))
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!bench::setUpProcess(dir))
        return 1;
    platform::reloadAnsiCodec();

    const QString big = dir.filePath(QStringLiteral("big.html"));
    const QString csv = dir.filePath(QStringLiteral("data.csv"));
    {
        QFile file(big);
        if (!file.open(QIODevice::WriteOnly) || file.write(platform::toAnsi(makeDocument(5 * 1024 * 1024))) <= 0)
            return 1;
        QFile table(csv);
        if (!table.open(QIODevice::WriteOnly))
            return 1;
        QByteArray line;
        for (int i = 0; i < 100000; ++i) {
            line = "\x93\xfa\x96\x7b" + QByteArray::number(i);
            for (int field = 1; field < 10; ++field)
                line += ",field" + QByteArray::number(field) + "-" + QByteArray::number(i % 1000);
            line += "\r\n";
            table.write(line);
        }
    }
    std::printf("table builder and CSV import through the frame (platform %s)\n",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  CSV file: %.1f MB\n", double(QFileInfo(csv).size()) / (1024.0 * 1024.0));
    std::fflush(stdout);

    const QString self = QCoreApplication::applicationFilePath();
    const auto run = [&](const QStringList &arguments) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setWorkingDirectory(dir.path());
        child.start(self, arguments);
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            std::printf("  %s: the run failed (exit %d)\n", qPrintable(arguments.join(u' ')), child.exitCode());
        std::fflush(stdout);
    };
    for (const char *cells : {"10", "100", "1000"}) {
        run({QStringLiteral("--table"), QLatin1String(cells), QString(), QStringLiteral("empty")});
        run({QStringLiteral("--table"), QLatin1String(cells), big, QStringLiteral("5 MB")});
    }
    run({QStringLiteral("--csv"), csv});
    return 0;
}
