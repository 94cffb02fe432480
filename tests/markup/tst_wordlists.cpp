/*
 * Checks how the bytes of a word list file become entries, how entries reach the combo boxes of
 * the tool palette, and whether the lists kept in the source tree follow one strict format. The
 * reader's tests write small files and compare the entries they give. The palette tests start the
 * application on list files written beforehand and look at its boxes and its editor. The last test
 * takes the real lists and compares the reader with a plain split of the decoded text.
 */
#include "files.h"
#include "fixture.h"
#include "markup/tool.h"
#include "markup/wordlist.h"
#include "testmain.h"

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using testsupport::AppFixture;

namespace {

QByteArray cp932(const QString &text)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a caller has
// to check for emptiness before judging the contents, as shippedLists does.
QByteArray shipped(const QString &name)
{
    QFile file(QStringLiteral(TAGLOOM_SOURCE_DIR "/data/Text/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WordListTest : public QObject
{
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        // A line end closes an entry and does not open another: red and blue with a line end each
        // give two entries, while red followed by two line ends gives red and an empty entry.
        QTest::newRow("final CR LF adds no entry") << QByteArray("red\r\nblue\r\n") << QStringList{"red", "blue"};
        QTest::newRow("no final line end") << QByteArray("red\r\nblue") << QStringList{"red", "blue"};
        QTest::newRow("empty line in the middle") << QByteArray("red\r\n\r\nblue\r\n") << QStringList{"red", "", "blue"};
        QTest::newRow("empty last line before the final line end")
            << QByteArray("red\r\n\r\n") << QStringList{"red", ""};
        QTest::newRow("LF line ends") << QByteArray("red\nblue\n") << QStringList{"red", "blue"};
        QTest::newRow("LF, empty line in the middle") << QByteArray("red\n\nblue") << QStringList{"red", "", "blue"};
        QTest::newRow("CR line ends") << QByteArray("red\rblue\r") << QStringList{"red", "blue"};
        // CR LF has to count as one line end. Taken as two, it would put an empty entry between a
        // and b and make five entries of four.
        QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("blanks kept") << QByteArray(" red \r\n\tblue\r\n") << QStringList{" red ", "\tblue"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("one line end only") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("Japanese in the code page")
            << cp932(QStringLiteral("ＭＳ Ｐゴシック\r\n（＾＿＾）\r\nHG丸ｺﾞｼｯｸM-PRO\r\n"))
            << QStringList{"ＭＳ Ｐゴシック", "（＾＿＾）", "HG丸ｺﾞｼｯｸM-PRO"};
        // The second byte of 表 (95 5C) and of ソ (83 5C) is the ASCII code of a backslash, so code
        // that looks at single bytes could take it for one.
        QTest::newRow("a second byte like a backslash") << cp932(QStringLiteral("表示\r\nソ\r\n"))
                                                         << QStringList{"表示", "ソ"};
    }
    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        const QString path = testsupport::writeBytes(dir.filePath(QStringLiteral("List.txt")), bytes);
        QCOMPARE(markup::readWordList(path), entries);
    }

    void unreadable()
    {
        QTemporaryDir dir;
        QCOMPARE(markup::readWordList(dir.filePath(QStringLiteral("missing.txt"))), QStringList());
        // A directory exists but cannot be read as a file; it gives an empty list just as a
        // missing file does.
        QCOMPARE(markup::readWordList(dir.path()), QStringList());
    }

    void paletteLists()
    {
        // Lists written elsewhere read the same; a missing one leaves its list empty.
        AppFixture f;
        f.writeFile("Text/Face.txt", cp932(QStringLiteral("（＾＾）\n\n☆\n")));
        f.writeFile("Text/Color.txt", QByteArray("red\rblue\r"));
        app::Main *m = f.start();
        markup::Tool *t = m->tool();
        QCOMPARE(t->Combo1->count(), 3);
        QCOMPARE(t->Combo1->itemText(0), QStringLiteral("（＾＾）"));
        QCOMPARE(t->Combo1->itemText(1), QString());
        QCOMPARE(t->Combo1->itemText(2), QStringLiteral("☆"));
        QCOMPARE(t->Combo4->count(), 2);
        QCOMPARE(t->Combo4->itemText(1), QStringLiteral("blue"));
        // No Font.txt was written, so Combo2 has no items, yet it still shows a font name: that
        // text does not depend on the list.
        QCOMPARE(t->Combo2->count(), 0);
        QCOMPARE(t->Combo2->currentText(), QStringLiteral("ＭＳ Ｐゴシック"));
    }

    void emptyEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("after");
        QTest::newRow("Combo1 inserts nothing") << "Combo1" << "abc";
        QTest::newRow("Combo4 inserts an empty colour") << "Combo4" << "<FONT COLOR=\"\">abc</FONT>";
        QTest::newRow("Combo2 inserts an empty font name") << "Combo2" << "<FONT FACE=\"\">abc</FONT>";
    }
    void emptyEntry()
    {
        QFETCH(QString, name);
        QFETCH(QString, after);
        AppFixture f;
        // Row 1 is the empty entry in each of these files, so the same steps serve whichever box
        // the test row names.
        for (const char *file : {"Text/Face.txt", "Text/Color.txt", "Text/Font.txt"})
            f.writeFile(QLatin1String(file), QByteArray("one\r\n\r\ntwo\r\n"));
        f.start();
        auto *box = f.find<QComboBox>("Tool", name);
        QVERIFY(box);
        QCOMPARE(box->count(), 3);
        f.setEditor(QStringLiteral("abc"), 0, 3);
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        // Setting the view's index only highlights the entry; the Return key chooses it, as a user
        // would. The waits are there because the popup may need some turns of the event loop to
        // show and to hide.
        box->view()->setCurrentIndex(box->model()->index(1, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(f.editorText(), after);
        // The caret ends behind the text with nothing selected, for example at 25 for the empty
        // colour.
        QCOMPARE(f.editor()->selStart(), int(after.size()));
        QCOMPARE(f.editor()->selLength(), 0);
    }

    void shippedLists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("holds");
        QTest::newRow("Face") << "Face.txt" << QStringList{"（＾＾", "（＾＿＾）", "☆", "&copy;"};
        QTest::newRow("Color") << "Color.txt" << QStringList{"black", "red", "white", "#FF0000"};
        QTest::newRow("Font") << "Font.txt" << QStringList{"ＭＳ Ｐゴシック", "ＭＳ 明朝", "メイリオ", "Arial", "sans-serif"};
        QTest::newRow("Object") << "Object.txt" << QStringList{"window", "document", "Math", "Date"};
        QTest::newRow("Property") << "Property.txt" << QStringList{"alert", "write", "getElementById", "length", "value"};
        QTest::newRow("Tag") << "Tag.txt" << QStringList{"body", "p", "a:hover", ".class", "#id"};
        QTest::newRow("Element") << "Element.txt" << QStringList{"color", "background-color", "font-size", "margin", "border"};
    }
    void shippedLists()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, holds);
        const QByteArray bytes = shipped(name);
        QVERIFY2(!bytes.isEmpty(), qPrintable(name));
        // The code page, byte for byte.
        QStringDecoder decoder("windows-31j");
        const QString text = decoder.decode(bytes);
        QVERIFY(!decoder.hasError());
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        // Decoding without an error is not enough: a character with two byte forms decodes from
        // either but is encoded in one, so bytes in the other form show up here.
        QCOMPARE(cp932(text), bytes);
        // Windows line ends only, the last line ended too, no empty line.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        QVERIFY(bytes.endsWith("\r\n"));
        QVERIFY(!bytes.contains("\r\n\r\n"));
        QVERIFY(!bytes.startsWith("\r\n"));
        // The last line end is cut off first, or split would add an empty entry after the last
        // one.
        const QStringList entries = text.chopped(2).split(QStringLiteral("\r\n"));
        QCOMPARE(markup::readWordList(QStringLiteral(TAGLOOM_SOURCE_DIR "/data/Text/") + name), entries);
        QVERIFY2(entries.size() >= 40, qPrintable(QString::number(entries.size())));
        QSet<QString> seen;
        for (const QString &entry : entries) {
            QVERIFY2(entry == entry.trimmed() && !entry.isEmpty(), qPrintable(entry));
            QVERIFY2(!seen.contains(entry), qPrintable(QStringLiteral("twice: ") + entry));
            seen.insert(entry);
        }
        for (const QString &entry : holds)
            QVERIFY2(seen.contains(entry), qPrintable(entry));
        if (name == QLatin1String("Color.txt")) {
            // What the COLOR attribute takes: a colour name or #RRGGBB.
            static const QRegularExpression form(QStringLiteral("^([a-z]+|#[0-9A-F]{6})$"));
            // Both checks are needed: a misspelt name such as blu fits the pattern but is no
            // colour, and #fff is a colour to Qt but does not fit the pattern.
            for (const QString &entry : entries)
                QVERIFY2(form.match(entry).hasMatch() && QColor::isValidColorName(entry), qPrintable(entry));
        }
    }
};

TAGLOOM_TEST(WordListTest)
#include "tst_wordlists.moc"
