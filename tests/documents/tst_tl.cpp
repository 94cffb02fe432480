#include "documents/tl.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "files.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class DocumentLibraryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &bytes)
    {
        return testsupport::writeBytes(dir.filePath(name), bytes);
    }

private slots:
    void loadDecodesAndAcceptsEveryLineEnd()
    {
        platform::TextBox editor;
        QSignalSpy changes(&editor, &platform::TextBox::changed);
        const QString path = write("mixed.html", platform::toAnsi(QStringLiteral("一\r\n二\n三\r四～①ｶﾞ")));
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 0);
        QCOMPARE(editor.text(), QStringLiteral("一\r\n二\r\n三\r\n四～①ｶﾞ"));
        QCOMPARE(editor.lineCount(), 4);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(TL::CheckFlag(&editor), 0);
    }

    void failedLoadKeepsTheText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty path") << QString();
        QTest::newRow("missing") << dir.filePath("nothing.html");
        QTest::newRow("folder") << dir.path();
    }
    void failedLoadKeepsTheText()
    {
        QFETCH(QString, path);
        platform::TextBox editor;
        editor.setText(QStringLiteral("keep me"));
        QCOMPARE(TL::CheckFlag(&editor), 1);
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 1);
        QCOMPARE(editor.text(), QStringLiteral("keep me"));
        QCOMPARE(TL::CheckFlag(&editor), 1);
    }

    void unreadableFileFails()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = write("locked.html", "secret");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        platform::TextBox editor;
        editor.setText(QStringLiteral("keep me"));
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 1);
        QCOMPARE(editor.text(), QStringLiteral("keep me"));
    }

    void modifiedFlag()
    {
        platform::TextBox editor;
        QCOMPARE(TL::CheckFlag(&editor), 0);
        const QString path = write("a.html", "abc");
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 0);
        QCOMPARE(TL::CheckFlag(&editor), 0);
        QTest::keyClicks(&editor, "x");
        QCOMPARE(TL::CheckFlag(&editor), 1);
        TL::SendFalseFlag(&editor);
        QCOMPARE(TL::CheckFlag(&editor), 0);
        editor.replaceSelection(QStringLiteral("<B></B>"));
        QCOMPARE(TL::CheckFlag(&editor), 1);
        // A new load makes the text unchanged again.
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 0);
        QCOMPARE(TL::CheckFlag(&editor), 0);
        QCOMPARE(editor.text(), QStringLiteral("abc"));
    }
};

TAGLOOM_TEST(DocumentLibraryTest)
#include "tst_tl.moc"
