#include "documents/document.h"
#include "documents/recovery.h"
#include "documents/tl.h"
#include "fixture.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "side_editors/sideeditor.h"
#include "leftovers.h"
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
#include <QScopeGuard>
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

using testsupport::leaveRecoveryFile;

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

// Sets environment variables for one test and puts the old values back after it.
class Environment
{
public:
    ~Environment()
    {
        for (auto it = m_old.cbegin(); it != m_old.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    void set(const char *name, const QString &value)
    {
        if (!m_old.contains(name))
            m_old.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

private:
    QHash<QByteArray, QByteArray> m_old;
};

// Texts of the recovery files in a folder (empty when there is none).
QStringList journalTexts(const QString &dir)
{
    QStringList texts;
    for (const QString &name : recoveryFiles(dir))
        texts << QString::fromUtf8(readAll(QDir(dir).filePath(name)));
    return texts;
}

// Journal waits for the tests: one that passes at once, and one that never comes in a test's time.
constexpr int kShortMs = 50;
constexpr int kNeverMs = 24 * 60 * 60 * 1000;

} // namespace

class RecoveryTest : public QObject
{
    Q_OBJECT

private slots:
    // Only a pause writes the copy (the longest wait out of reach here), never the keystroke
    // itself, and then with everything typed before the pause.
    void aCopyIsWrittenAfterAQuietMomentNotOnTheKeystroke()
    {
        AppFixture f;
        app::Main *m = f.start();
        QVERIFY(m->document().recovery());
        m->document().recovery()->setIntervals(kShortMs, kNeverMs);
        typeAny(f.editor(), QStringLiteral("漢字 and 😀"));
        QVERIFY(recoveryFiles(f.dir()).isEmpty());
        const QString copy = m->document().recovery()->filePath();
        QTRY_VERIFY(QFile::exists(copy));
        // The exact text, in UTF-8, after its header lines.
        QVERIFY(readAll(copy).endsWith(QStringLiteral("漢字 and 😀").toUtf8()));
        // The next keystrokes leave the copy as it was until the next pause.
        typeAny(f.editor(), QStringLiteral(" 次"));
        QVERIFY(readAll(copy).endsWith(QStringLiteral("漢字 and 😀").toUtf8()));
        QTRY_VERIFY(readAll(copy).endsWith(QStringLiteral("漢字 and 😀 次").toUtf8()));
    }

    // Typing that never pauses long enough (the quiet time out of reach here) is still copied
    // once the longest wait since its first change is over, while the typing goes on.
    void typingWithoutPauseStillWritesAfterTheLongestWait()
    {
        AppFixture f;
        app::Main *m = f.start();
        QVERIFY(m->document().recovery());
        m->document().recovery()->setIntervals(kNeverMs, kShortMs);
        const QString copy = m->document().recovery()->filePath();
        f.typeText(QStringLiteral("a"));
        QVERIFY(!QFile::exists(copy));
        int typed = 1;
        // A bound on the keystrokes only, in case the copy never comes.
        while (!QFile::exists(copy) && typed < 2000) {
            QTest::qWait(10);
            f.typeText(QStringLiteral("a"));
            ++typed;
        }
        QVERIFY(QFile::exists(copy));
        // Some of what was typed so far, and nothing else.
        const QByteArray bytes = readAll(copy);
        const QByteArray written = bytes.mid(bytes.lastIndexOf('\n') + 1);
        QVERIFY2(!written.isEmpty() && written.size() <= typed && written == QByteArray(written.size(), 'a'),
                 written.constData());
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
        app::Main *m = f.start(f.path("a.html"));
        f.typeText(QStringLiteral("x"));
        m->document().recovery()->writeNow();
        const QString copy = m->document().recovery()->filePath();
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
        app::Main *m = f.start();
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
            QVERIFY(QFile::exists(m->document().recovery()->filePath()));
            QCOMPARE(recoveryFiles(f.dir()), QStringList{QFileInfo(m->document().recovery()->filePath()).fileName()});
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

    // The document's text and the side editors' come back, each to its own editor.
    void textComesBackAfterTheProgramIsKilled_data()
    {
        QTest::addColumn<QString>("editor"); // empty: the document window
        QTest::newRow("document") << QString();
        QTest::newRow("JavaScript editor") << "JSEditer";
        QTest::newRow("CSS editor") << "CSSEditer";
    }
    void textComesBackAfterTheProgramIsKilled()
    {
        QFETCH(QString, editor);
        AppFixture f;
        f.copyWordLists(); // the side editors read theirs when they open
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAGLOOM_TEST_CLASS"), QStringLiteral("RecoveryCrashChild"));
        env.insert(QStringLiteral("TAGLOOM_RECOVERY_CHILD_DIR"), f.dir());
        env.insert(QStringLiteral("TAGLOOM_RECOVERY_CHILD_EDITOR"), editor);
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
        app::Main *m = f.start();
        QCOMPARE(f.messages.size(), 1);
        if (editor.isEmpty()) {
            QCOMPARE(f.editorText(), QString::fromUtf8(typed));
            return;
        }
        // The question names the editor; the text goes back to it, unsaved, and not to the document.
        auto *side = m->windows().form<side_editors::SideEditor>(editor);
        QVERIFY(side);
        QVERIFY(f.messages.constFirst().request.text.contains(side->windowTitle()));
        QVERIFY(side->isVisible());
        QCOMPARE(side->Text1->text(), QString::fromUtf8(typed));
        QCOMPARE(f.editorText(), QString());
        QVERIFY(!m->document().isModified());
        // This run keeps it now; closing the editor asks, as for any unsaved text.
        QTRY_COMPARE(journalTexts(f.dir()).size(), 1);
        QVERIFY(journalTexts(f.dir()).constFirst().endsWith(QString::fromUtf8(typed)));
        f.messageAnswers = {MsgResult::No};
        QVERIFY(m->windows().window(editor)->close());
        QCOMPARE(f.messages.size(), 2);
        QTRY_VERIFY(journalTexts(f.dir()).isEmpty());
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

    // A folder that cannot be written (here: its path runs through a file, which stops root
    // too) passes the journal on to the next; none at all is said once, and nothing pretends.
    void theJournalGoesWhereItCanBeWritten_data()
    {
        QTest::addColumn<QStringList>("blocked"); // of "app", "state", "cache"
        QTest::addColumn<QString>("expected");    // where the journal goes; empty: nowhere
        QTest::newRow("application folder") << QStringList{} << "app";
        QTest::newRow("application folder not writable: the state folder") << QStringList{"app"} << "state";
        QTest::newRow("state folder not writable either: the cache folder") << QStringList{"app", "state"} << "cache";
        QTest::newRow("no folder writable: recovery is off, and said so") << QStringList{"app", "state", "cache"} << "";
    }
    void theJournalGoesWhereItCanBeWritten()
    {
        QFETCH(QStringList, blocked);
        QFETCH(QString, expected);
        AppFixture f;
        f.writeFile("blocker", "a file, not a folder");
        QHash<QString, QString> roots; // what each variable names
        QHash<QString, QString> journalDirs;
        for (const QString &kind : {QStringLiteral("app"), QStringLiteral("state"), QStringLiteral("cache")}) {
            const QString base = blocked.contains(kind) ? f.path("blocker/" + kind) : f.path("home-" + kind);
            roots.insert(kind, base);
            journalDirs.insert(kind, kind == QLatin1String("app") ? base : base + QStringLiteral("/tagloom"));
        }
        if (!blocked.contains(QStringLiteral("app")))
            QVERIFY(QDir().mkpath(roots.value("app")));
        Environment env;
        env.set("TAGLOOM_APPDIR", roots.value("app"));
        env.set("XDG_STATE_HOME", roots.value("state"));
        env.set("XDG_CACHE_HOME", roots.value("cache"));
        QCOMPARE(documents::RecoveryJournal::candidateFolders(roots.value("app")),
                 (QStringList{journalDirs.value("app"), journalDirs.value("state"), journalDirs.value("cache")}));

        app::Main *m = f.start();
        if (expected.isEmpty()) {
            QVERIFY(!m->document().recovery());
            QCOMPARE(f.messages.size(), 1);
            QVERIFY(f.messages.constFirst().request.text.contains(QStringLiteral("復元は無効")));
            QCOMPARE(f.messages.constFirst().request.icon, platform::MsgIcon::Warning);
            f.typeText(QStringLiteral("x"));
            f.messageAnswers = {MsgResult::No};
            QVERIFY(f.closeMain());
            QCOMPARE(f.messages.size(), 1 + 1); // the save question only, not the warning again
            return;
        }
        QVERIFY(f.messages.isEmpty());
        QVERIFY(m->document().recovery());
        typeAny(f.editor(), QStringLiteral("行き場のある文"));
        m->document().recovery()->writeNow();
        QCOMPARE(QFileInfo(m->document().recovery()->filePath()).absolutePath(), journalDirs.value(expected));
        QCOMPARE(journalTexts(journalDirs.value(expected)).size(), 1);
        QVERIFY(journalTexts(journalDirs.value(expected)).constFirst().endsWith(QStringLiteral("行き場のある文")));
        for (const QString &other : journalDirs.keys())
            if (other != expected)
                QVERIFY2(journalTexts(journalDirs.value(other)).isEmpty(), qPrintable(other));
        // A run that ends without a close (kill -9) leaves it; the next start offers it back.
        documents::RecoveryJournal::keepAll();
        QVERIFY(m->document().recovery()->isKept());
        f.messageAnswers = {MsgResult::No};
        QVERIFY(f.closeMain());
        QCOMPARE(journalTexts(journalDirs.value(expected)).size(), 1);
        AppFixture g;
        Environment again;
        again.set("TAGLOOM_APPDIR", roots.value("app"));
        g.messageAnswers = {MsgResult::Yes};
        g.start();
        QCOMPARE(g.editorText(), QStringLiteral("行き場のある文"));
    }

    void theDefaultStateFolderIsInTheHomeFolder()
    {
        QTemporaryDir home;
        Environment env;
        env.set("HOME", home.path());
        env.set("XDG_STATE_HOME", QString());
        env.set("XDG_CACHE_HOME", QString());
        QCOMPARE(documents::RecoveryJournal::candidateFolders(QStringLiteral("/opt/app")),
                 (QStringList{QStringLiteral("/opt/app"), home.path() + QStringLiteral("/.local/state/tagloom"),
                              home.path() + QStringLiteral("/.cache/tagloom")}));
        // A relative XDG_STATE_HOME is ignored, as the XDG rules say.
        env.set("XDG_STATE_HOME", QStringLiteral("relative/state"));
        QCOMPARE(documents::RecoveryJournal::candidateFolders(QStringLiteral("/opt/app")).at(1),
                 home.path() + QStringLiteral("/.local/state/tagloom"));
    }

    // Once kept (the run ends without the user's word), nothing of this run removes the copy:
    // not a save question answered by the ending itself, not the editor going away.
    void aKeptJournalSurvivesTheEndOfTheRun()
    {
        AppFixture f;
        app::Main *m = f.start();
        typeAny(f.editor(), QStringLiteral("最後の二秒"));
        QVERIFY(recoveryFiles(f.dir()).isEmpty());
        documents::RecoveryJournal::keepAll();
        // Written at once, not after the quiet time.
        QCOMPARE(journalTexts(f.dir()).size(), 1);
        QVERIFY(journalTexts(f.dir()).constFirst().endsWith(QStringLiteral("最後の二秒")));
        f.messageAnswers = {MsgResult::No};
        m->windows().window("Browse")->close();
        QTRY_VERIFY(!m->browse());
        QVERIFY(f.closeMain());
        QCOMPARE(journalTexts(f.dir()).size(), 1);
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
        app::Main frame;
        frame.Load(QString());
        frame.show();
        const QString editor = qEnvironmentVariable("TAGLOOM_RECOVERY_CHILD_EDITOR");
        platform::TextBox *target = frame.editor();
        if (!editor.isEmpty()) {
            frame.windows().show(editor);
            auto *side = frame.windows().form<side_editors::SideEditor>(editor);
            QVERIFY(side);
            target = side->Text1;
        }
        // The parent waits for the copy, not for the program's own quiet time.
        for (documents::RecoveryJournal *journal : frame.findChildren<documents::RecoveryJournal *>())
            journal->setIntervals(kShortMs, kShortMs);
        typeAny(target, QStringLiteral("打ったばかりの文 survives"));
        QTest::qWait(60000);
    }
};

TAGLOOM_TEST(RecoveryTest)
TAGLOOM_TEST_HELPER(RecoveryCrashChild)
#include "tst_recovery.moc"
