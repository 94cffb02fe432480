/*
 * Checks what an ActionCollection does with a name it does not know and with a name added twice.
 * With checking on, the process ends, so the first test starts its own executable again as a child
 * and judges the exit state and the output. With checking off, the calls warn and go on, which the
 * second test follows in its own process. Checking is one static setting for the whole process, so
 * it is switched back on after each test.
 */
#include "platform/actions.h"
#include "testmain.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>

// A name the collection does not know is a fault of the program, not a silent no-op.
class ActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { platform::ActionCollection::setChecking(true); }

    // Run in a child process: a checking build stops at the first unknown name.
    void stopsAtAnUnknownName()
    {
        // The child runs this same function, and the variable tells it to make the faulty call.
        // Without this branch each child would start children of its own.
        if (qEnvironmentVariableIsSet("TAGLOOM_ACTIONS_CHILD")) {
            const QString name = qEnvironmentVariable("TAGLOOM_ACTIONS_CHILD");
            platform::ActionCollection actions;
            actions.add(QStringLiteral("Known"), QStringLiteral("known"));
            if (name == QLatin1String("twice"))
                actions.add(QStringLiteral("Known"), QStringLiteral("again"));
            else if (name == QLatin1String("bind"))
                actions.bind(nullptr, QStringLiteral("Unknown"));
            else
                actions.setCommand(QStringLiteral("Unknown"), [] {});
            return; // not reached
        }
        for (const char *kind : {"command", "bind", "twice"}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TAGLOOM_TEST_CLASS"), QStringLiteral("ActionsTest"));
            env.insert(QStringLiteral("TAGLOOM_ACTIONS_CHILD"), QLatin1String(kind));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("stopsAtAnUnknownName")});
            QVERIFY(child.waitForFinished(20000));
            const QByteArray said = child.readAllStandardError() + child.readAllStandardOutput();
            QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, kind);
            // Wrapping the literal in a QByteArray compares the characters; two plain char
            // pointers would be compared by address.
            QVERIFY2(said.contains(kind == QByteArray("twice") ? "made twice \"Known\"" : "\"Unknown\""), said.constData());
        }
    }

    // A release build warns and goes on; the known actions are untouched.
    void warnsAndGoesOnWithoutChecking()
    {
        platform::ActionCollection::setChecking(false);
        platform::ActionCollection actions;
        int ran = 0;
        QAction *known = actions.add(QStringLiteral("Known"), QStringLiteral("known"), [&ran] { ++ran; });
        // The expected message has to be announced before the call that prints it. The test also
        // fails if an announced message never comes.
        QTest::ignoreMessage(QtWarningMsg, "actions: no such action to give a command \"Unknown\"");
        actions.setCommand(QStringLiteral("Unknown"), [] {});
        QTest::ignoreMessage(QtWarningMsg, "actions: no such action to bind \"Unknown\"");
        QPushButton button;
        actions.bind(&button, QStringLiteral("Unknown"));
        QTest::ignoreMessage(QtWarningMsg, "actions: made twice \"Known\"");
        // The second add returns the first action and drops its own text and command, so the
        // trigger below runs the first lambda and ran becomes 1.
        QCOMPARE(actions.add(QStringLiteral("Known"), QStringLiteral("again"), [] {}), known);
        QCOMPARE(known->text(), QStringLiteral("known"));
        known->trigger();
        QCOMPARE(ran, 1);
        QVERIFY(!actions.action(QStringLiteral("Unknown")));
    }
};

TAGLOOM_TEST(ActionsTest)
#include "tst_actions.moc"
