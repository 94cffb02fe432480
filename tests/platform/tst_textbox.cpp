#include "platform/textbox.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTest>

// Offsets count a line end as the two characters CR LF, as the Windows edit control does.
class TextBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void textUsesCrLf()
    {
        platform::TextBox box;
        box.setText(QStringLiteral("a\r\nb\nc\rd"));
        QCOMPARE(box.text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
        QCOMPARE(box.textLength(), 10);
        QCOMPARE(box.lineCount(), 4);
    }

    void offsetsCountCrLfAsTwo_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("readStart");
        QTest::newRow("first line") << 0 << 2 << QStringLiteral("ab") << 0;
        QTest::newRow("over a line end") << 1 << 4 << QStringLiteral("b\r\nc") << 1;
        QTest::newRow("second line") << 4 << 2 << QStringLiteral("cd") << 4;
        QTest::newRow("between CR and LF stays at line end") << 3 << 0 << QString() << 2;
        QTest::newRow("beyond the end") << 99 << 0 << QString() << 8;
        QTest::newRow("third line, after two line ends") << 8 << 0 << QString() << 8;
    }
    void offsetsCountCrLfAsTwo()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, selected);
        QFETCH(int, readStart);
        platform::TextBox box;
        box.setText(QStringLiteral("ab\r\ncd\r\n"));
        box.setSelStart(start);
        QCOMPARE(box.selLength(), 0);
        box.setSelLength(length);
        QCOMPARE(box.selStart(), readStart);
        QCOMPARE(box.selText(), selected);
        QCOMPARE(box.selLength(), int(selected.size()));
    }

    void replaceSelectionIsOneChange()
    {
        platform::TextBox box;
        box.setText(QStringLiteral("xabcy"));
        QSignalSpy changes(&box, &platform::TextBox::changed);
        box.setSelStart(1);
        box.setSelLength(3);
        box.replaceSelection(QStringLiteral("<B>abc</B>\r\nz"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(box.text(), QStringLiteral("x<B>abc</B>\r\nzy"));
        QCOMPARE(box.selStart(), 14);
        QCOMPARE(box.selLength(), 0);
    }

    void setTextIsOneChange()
    {
        platform::TextBox box;
        box.setText(QStringLiteral("old\r\ntext"));
        QSignalSpy changes(&box, &platform::TextBox::changed);
        box.setText(QStringLiteral("one\r\ntwo\r\nthree"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(box.lineCount(), 3);
    }

    void emptyReplacementOfNothingChangesNothing()
    {
        platform::TextBox box;
        box.setText(QStringLiteral("abc"));
        box.setSelStart(1);
        QSignalSpy changes(&box, &platform::TextBox::changed);
        box.replaceSelection(QString());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(box.text(), QStringLiteral("abc"));
    }

    void emptyTextCountsOneLine()
    {
        platform::TextBox box;
        QCOMPARE(box.lineCount(), 1);
        QCOMPARE(box.textLength(), 0);
        QCOMPARE(box.text(), QString());
    }
};

TAGLOOM_TEST(TextBoxTest)
#include "tst_textbox.moc"
