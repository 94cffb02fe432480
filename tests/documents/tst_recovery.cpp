#include "documents/document.h"
#include "documents/recovery.h"
#include "documents/tl.h"
#include "fixture.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using platform::MsgResult;
using testsupport::AppFixture;

namespace {

QStringList recoveryFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("Recovery-*.dat")}, QDir::Files);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Leaves behind what a run that crashed leaves: a recovery file whose run holds no lock.
void leaveRecoveryFile(const QString &dir, const QString &documentPath, const QString &text)
{
    platform::TextBox editor;
    documents::Document document;
    document.attachEditor(&editor);
    document.setPath(documentPath);
    documents::RecoveryJournal journal(document, dir);
    QVERIFY(journal.start());
    editor.setText(text);
    editor.setModified(true);
    journal.writeNow();
    QVERIFY(QFile::exists(journal.filePath()));
    // Destroyed without finish(): the file stays, as after a crash.
}

// Types any text, as a keyboard layout that has those characters would.
void typeAny(QWidget *target, const QString &text)
{
    target->setFocus();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, n));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text.mid(i, n));
        QCoreApplication::sendEvent(target, &release);
        i += n - 1;
    }
}

} // namespace

class RecoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void aCopyIsWrittenAfterAQuietMomentNotOnTheKeystroke()
    {
        AppFixture f;
        Main *m = f.start();
        QVERIFY(m->recovery());
        typeAny(f.editor(), QStringLiteral("漢字 and 😀"));
        QVERIFY(recoveryFiles(f.dir()).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m->recovery()->filePath()), 4000);
        // The exact text, in UTF-8, after its header lines.
        QVERIFY(readAll(m->recovery()->filePath()).endsWith(QStringLiteral("漢字 and 😀").toUtf8()));
    }

    void typingWithoutPauseStillWritesWithinFiveSeconds()
    {
        AppFixture f;
        Main *m = f.start();
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(m->recovery()->filePath()) && clock.elapsed() < 8000) {
            f.typeText(QStringLiteral("a"));
            QTest::qWait(200);
        }
        QVERIFY(QFile::exists(m->recovery()->filePath()));
        QVERIFY2(clock.elapsed() <= documents::RecoveryJournal::kMaxWaitMs + 800, qPrintable(QString::number(clock.elapsed())));
    }

    void savingDiscardingAndACleanCloseRemoveTheCopy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("saved") << "save";
        QTest::newRow("document window closed, changes discarded") << "discard";
        QTest::newRow("clean close") << "close";
    }
    void savingDiscardingAndACleanCloseRemoveTheCopy()
    {
        QFETCH(QString, how);
        AppFixture f;
        f.writeFile("a.html", "<P>a</P>");
        Main *m = f.start(f.path("a.html"));
        f.typeText(QStringLiteral("x"));
        m->recovery()->writeNow();
        const QString copy = m->recovery()->filePath();
        QVERIFY(QFile::exists(copy));
        if (how == QLatin1String("save")) {
            f.pressKey(Qt::Key_F6);
        } else if (how == QLatin1String("discard")) {
            f.messageAnswers = {MsgResult::No};
            m->windows().window("Browse")->close();
            QTRY_VERIFY(!m->browse());
        } else {
            f.messageAnswers = {MsgResult::No};
            QVERIFY(f.closeMain());
        }
        QVERIFY(!QFile::exists(copy));
        QVERIFY(recoveryFiles(f.dir()).isEmpty());
    }

    void aLeftoverIsOfferedAtStartUp_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("restore") << int(MsgResult::Yes);
        QTest::newRow("discard") << int(MsgResult::No);
        QTest::newRow("keep for later") << int(MsgResult::Cancel);
    }
    void aLeftoverIsOfferedAtStartUp()
    {
        QFETCH(int, answer);
        AppFixture f;
        f.writeFile("a.html", "<P>saved</P>");
        leaveRecoveryFile(f.dir(), f.path("a.html"), QStringLiteral("<P>unsaved 漢字</P>\r\n"));
        QCOMPARE(recoveryFiles(f.dir()).size(), 1);
        f.messageAnswers = {MsgResult(answer)};
        Main *m = f.start();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.constFirst().request.text.contains(f.path("a.html")));
        QCOMPARE(f.messages.constFirst().request.buttons, platform::MsgButtons::YesNoCancel);
        // The document itself is never written by the question.
        QCOMPARE(f.readFile("a.html"), QByteArray("<P>saved</P>"));
        if (MsgResult(answer) == MsgResult::Yes) {
            QCOMPARE(f.editorText(), QStringLiteral("<P>unsaved 漢字</P>\r\n"));
            QCOMPARE(m->document().path(), f.path("a.html"));
            QCOMPARE(m->windowTitle(), f.path("a.html") + QStringLiteral(" -Tagloom"));
            QCOMPARE(TL::CheckFlag(f.editor()), 1);
            // This run keeps it from now on.
            QVERIFY(QFile::exists(m->recovery()->filePath()));
            QCOMPARE(recoveryFiles(f.dir()), QStringList{QFileInfo(m->recovery()->filePath()).fileName()});
        } else {
            QCOMPARE(f.editorText(), QString());
            QCOMPARE(recoveryFiles(f.dir()).size(), MsgResult(answer) == MsgResult::Cancel ? 1 : 0);
        }
    }

    void aCopyOfARunningProgramIsNotOffered()
    {
        AppFixture f;
        platform::TextBox editor;
        documents::Document document;
        document.attachEditor(&editor);
        documents::RecoveryJournal journal(document, f.dir());
        QVERIFY(journal.start());
        editor.setText(QStringLiteral("still running"));
        journal.writeNow();
        f.start();
        QVERIFY(f.messages.isEmpty());
        QVERIFY(QFile::exists(journal.filePath()));
    }

    void textComesBackAfterTheProgramIsKilled()
    {
        AppFixture f;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAGLOOM_TEST_CLASS"), QStringLiteral("RecoveryCrashChild"));
        env.insert(QStringLiteral("TAGLOOM_RECOVERY_CHILD_DIR"), f.dir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const QByteArray typed = QStringLiteral("打ったばかりの文 survives").toUtf8();
        QElapsedTimer clock;
        clock.start();
        bool written = false;
        while (!written && clock.elapsed() < 20000 && child.state() == QProcess::Running) {
            for (const QString &name : recoveryFiles(f.dir()))
                written = written || readAll(QDir(f.dir()).filePath(name)).endsWith(typed);
            QTest::qWait(100);
        }
        QVERIFY2(written, child.readAllStandardError().constData());
        child.kill(); // SIGKILL: nothing of the clean close runs
        QVERIFY(child.waitForFinished());
        f.messageAnswers = {MsgResult::Yes};
        f.start();
        QCOMPARE(f.editorText(), QString::fromUtf8(typed));
    }

    // The copy keeps the text unit for unit: the markers of bytes the code page could not read,
    // the literals of characters in their range, surrogates without their partner.
    void everyUnitComesBack_data()
    {
        QTest::addColumn<QString>("text");
        const auto unit = [](char16_t u) { return QString(QChar(u)); };
        const char32_t marker = platform::byteMarker(0x80);
        const QString markerText = QString::fromUcs4(&marker, 1);
        QTest::newRow("literal and byte marker")
            << u'a' + unit(platform::reservedLiteral(0x10FF41)) + markerText + QStringLiteral("b\r\n");
        QTest::newRow("literals at the ends of the range")
            << unit(platform::reservedLiteral(0x10FF00)) + QStringLiteral("漢字") + unit(platform::reservedLiteral(0x10FFFF));
        QTest::newRow("markers side by side") << markerText.repeated(3) + QStringLiteral("😀");
        QTest::newRow("lone low surrogates") << unit(0xDD00) + u'x' + unit(0xDF41);
    }
    void everyUnitComesBack()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        leaveRecoveryFile(dir.path(), QStringLiteral("/web/a.html"), text);
        const QList<documents::RecoveredText> found = documents::RecoveryJournal::abandoned(dir.path());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.constFirst().text, text);
        QCOMPARE(found.constFirst().documentPath, QStringLiteral("/web/a.html"));
    }

    // A copy left in plain UTF-8, as copies were always written, reads as it did.
    void plainUtf8CopiesRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain UTF-8") << QStringLiteral("<P>漢字 😀 é</P>\r\n").toUtf8()
                                     << QStringLiteral("<P>漢字 😀 é</P>\r\n");
        QTest::newRow("reserved character in its four bytes") << QByteArray("\xf4\x8f\xbd\x81")
                                                              << QString::fromUcs4(U"\U0010FF41", 1);
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("damaged bytes") << QByteArray("a\xff" "b\xe6\x97") << QStringLiteral("a\uFFFDb\uFFFD\uFFFD");
    }
    void plainUtf8CopiesRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Recovery-1-2.dat"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("TagloomRecovery 1\n{\"path\":\"/web/a.html\",\"time\":\"2025-01-02T03:04:05.000Z\"}\n" + bytes);
        file.close();
        const QList<documents::RecoveredText> found = documents::RecoveryJournal::abandoned(dir.path());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.constFirst().text, text);
        QCOMPARE(found.constFirst().documentPath, QStringLiteral("/web/a.html"));
    }
};

// Runs only as the child of textComesBackAfterTheProgramIsKilled: types, then waits to be killed.
class RecoveryCrashChild : public QObject
{
    Q_OBJECT

private slots:
    void typeAndWait()
    {
        const QByteArray dir = qgetenv("TAGLOOM_RECOVERY_CHILD_DIR");
        if (dir.isEmpty())
            QSKIP("only as the child of the recovery test");
        qputenv("TAGLOOM_APPDIR", dir);
        QDir::setCurrent(QString::fromLocal8Bit(dir));
        Main frame;
        frame.Load(QString());
        frame.show();
        typeAny(frame.editor(), QStringLiteral("打ったばかりの文 survives"));
        QTest::qWait(60000);
    }
};

TAGLOOM_TEST(RecoveryTest)
TAGLOOM_TEST(RecoveryCrashChild)
#include "tst_recovery.moc"
