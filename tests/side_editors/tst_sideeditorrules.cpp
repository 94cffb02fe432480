/*
 * Checks the rules behind the side editors without opening an editor window: the sort key of a
 * word, the order of a word list, the reading of list files, the wrapping of a selection and the
 * table of keyword buttons. Where a slot has a partner ending in _data, QtTest calls the partner
 * first to fill a table and then runs the slot once per row. The rows therefore hold the rules,
 * and the slots only feed them through the functions under test. The order tests build on the key
 * tests, since a list is sorted by that key alone.
 */
#include "files.h"
#include "platform/textbox.h"
#include "side_editors/sideeditorrules.h"
#include "testmain.h"

#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The return type turns the encoder's lazy result into real bytes while the local encoder still
// exists. An auto return type would hand out a proxy to a destroyed object.
QByteArray cp932(const QString &text)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

} // namespace

class SideEditorRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void sortKey_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");
        QTest::newRow("upper-case ASCII") << QStringLiteral("Array") << 65;
        QTest::newRow("lower-case ASCII") << QStringLiteral("alert") << 97;
        QTest::newRow("digit") << QStringLiteral("3D") << 51;
        QTest::newRow("half-width katakana is a byte above 127") << QStringLiteral("ｱｲ") << 0xB1;
        // The two bytes 82 A0 are read as one signed 16-bit number: 33440 - 65536 = -32096. That
        // sign is what puts double-byte words ahead of ASCII.
        QTest::newRow("hiragana: its two bytes, negative") << QStringLiteral("あい") << int(qint16(quint16(0x82A0)));
        QTest::newRow("kanji") << QStringLiteral("漢字") << int(qint16(quint16(0x8ABF)));
        QTest::newRow("full-width letter") << QStringLiteral("Ａ") << int(qint16(quint16(0x8260)));
        QTest::newRow("an IBM extension") << QStringLiteral("髙") << int(qint16(quint16(0xFBFC)));
        QTest::newRow("no CP932 form: written as ?") << QStringLiteral("😀x") << int('?');
        QTest::newRow("only the first character counts") << QStringLiteral("a漢") << 97;
    }
    void sortKey()
    {
        QFETCH(QString, entry);
        QFETCH(int, key);
        QCOMPARE(int(side_editors::wordSortKey(entry)), key);
    }

    void order_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("capitals before small letters, only the first character compared")
            << QStringList{"write", "Date", "window", "alert", "Array"}
            << QStringList{"Array", "Date", "alert", "write", "window"};
        // The keys run あ -32096, A 65, D 68, a 97, w 119, ｱ 177. Array and A share 65 and keep
        // their file order, although A alone would come first in a full string comparison.
        QTest::newRow("double-byte, then ASCII, then half-width katakana")
            << QStringList{"write", "Date", "window", "alert", "Array", "あ", "ｱ", "A"}
            << QStringList{"あ", "Array", "A", "Date", "alert", "write", "window", "ｱ"};
        QTest::newRow("equal initials keep their file order")
            << QStringList{"b3", "a1", "b1", "a2", "b2", "a3"} << QStringList{"a1", "a2", "a3", "b3", "b1", "b2"};
        QTest::newRow("double-byte initials by their code")
            << QStringList{"漢字", "アイ", "あい", "Ａ", "亜"} << QStringList{"Ａ", "あい", "アイ", "亜", "漢字"};
        // Keys 126, 176, 177 and 221: single bytes above 127 stay positive, so they follow the
        // last ASCII character.
        QTest::newRow("half-width katakana by byte") << QStringList{"ﾝ", "~", "ｱ", "ｰ"} << QStringList{"~", "ｰ", "ｱ", "ﾝ"};
        QTest::newRow("already in order") << QStringList{"A", "B", "a"} << QStringList{"A", "B", "a"};
        QTest::newRow("reversed") << QStringList{"c", "b", "a", "C", "B", "A"} << QStringList{"A", "B", "C", "a", "b", "c"};
        QTest::newRow("one entry") << QStringList{"x"} << QStringList{"x"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void order()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, shown);
        side_editors::SortWordLists(file);
        QCOMPARE(file, shown);
    }

    // Thousands of entries with few distinct initials: the order of a stable sort on the key.
    void aLongListIsSortedStably()
    {
        QStringList entries;
        // Five initials take turns, which gives 4000 entries each. The number after the initial
        // records the file position, so stability can be checked after the sort.
        for (int i = 0; i < 20000; ++i)
            entries << QStringLiteral("%1%2").arg(QChar(u"zAあｱm"[i % 5])).arg(i);
        QStringList sorted = entries;
        side_editors::SortWordLists(sorted);
        QCOMPARE(sorted.size(), entries.size());
        // One below the smallest signed 16-bit value, so the first key passes whatever it is.
        int last = -32769;
        QHash<QChar, int> lastIndex;
        for (const QString &entry : sorted) {
            const int key = side_editors::wordSortKey(entry);
            QVERIFY(key >= last);
            last = key;
            const int index = entry.mid(1).toInt();
            // Within one initial the numbers must rise strictly. The default of -1 lets an entry
            // numbered 0 pass as the first of its kind.
            QVERIFY2(index > lastIndex.value(entry[0], -1), qPrintable(entry));
            lastIndex[entry[0]] = index;
        }
        // あ is taken when i % 5 is 2, so its first entry is あ2. ｱ is taken at remainder 3, so the
        // last one below 20000 is ｱ19998.
        QCOMPARE(sorted.constFirst(), QStringLiteral("あ2"));
        QCOMPARE(sorted.constLast(), QStringLiteral("ｱ19998"));
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("lines in file order") << QByteArray("window\r\nDate\r\n") << QStringList{"window", "Date"};
        QTest::newRow("an empty line is skipped") << QByteArray("window\r\n\r\nDate\r\n") << QStringList{"window", "Date"};
        QTest::newRow("empty lines at both ends") << QByteArray("\r\n\r\nwindow\r\n\r\n") << QStringList{"window"};
        // Only a line without any characters is dropped; blanks are part of the entry and are not
        // trimmed.
        QTest::newRow("blanks are kept") << QByteArray(" a \r\n") << QStringList{" a "};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("Japanese in the code page") << cp932(QStringLiteral("文字列\r\nｶﾅ\r\n")) << QStringList{"文字列", "ｶﾅ"};
    }
    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        const side_editors::WordListFile list =
            side_editors::readEditorWordList(testsupport::writeBytes(dir.filePath(QStringLiteral("L.txt")), bytes));
        // An empty file still counts as found, which sets it apart from a missing one that also
        // yields no words.
        QVERIFY(list.found);
        QCOMPARE(list.entries, entries);
    }

    void missingOrNotAFile()
    {
        QTemporaryDir dir;
        QVERIFY(!side_editors::readEditorWordList(dir.filePath(QStringLiteral("missing.txt"))).found);
        // A path that exists but names a folder is reported the same way as a missing file.
        QVERIFY(!side_editors::readEditorWordList(dir.path()).found);
    }

    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("result");
        // The selection covers a==1, so the text becomes x, if(, a==1, ), y. The caret ends at 1 +
        // 3 + 4 + 1 = 9, just before the y.
        QTest::newRow("around a selection") << QStringLiteral("xa==1y") << 1 << 4 << QStringLiteral("if(")
                                            << QStringLiteral(")") << QStringLiteral("xif(a==1)y");
        QTest::newRow("at the caret") << QStringLiteral("ab") << 1 << 0 << QStringLiteral("do") << QStringLiteral(" while()")
                                      << QStringLiteral("ado while()b");
        QTest::newRow("after the selection") << QStringLiteral("div#") << 0 << 4 << QString() << QStringLiteral("id")
                                             << QStringLiteral("div#id");
        // The line end counts as two characters, so this selection is 4 long and the caret ends at
        // 0 + 1 + 4 + 1 = 6.
        QTest::newRow("over a line end") << QStringLiteral("a\r\nb") << 0 << 4 << QStringLiteral("<")
                                         << QStringLiteral(">") << QStringLiteral("<a\r\nb>");
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(QString, result);
        platform::TextBox box;
        box.setText(text);
        box.setSelStart(selStart);
        box.setSelLength(selLength);
        int changes = 0;
        // Connected after setText, so that only the wrapping is counted. It has to arrive as one
        // change, not as separate ones for the opening and closing parts.
        connect(&box, &platform::TextBox::changed, this, [&changes] { ++changes; });
        side_editors::WrapScriptSelection(&box, open, close);
        QCOMPARE(box.text(), result);
        QCOMPARE(changes, 1);
        QCOMPARE(box.selLength(), 0);
        QCOMPARE(box.selStart(), selStart + open.size() + selLength + close.size());
    }

    void keywordTable()
    {
        const auto buttons = side_editors::scriptKeywordButtons();
        QCOMPARE(int(buttons.size()), 24);
        // Page and corner together identify a place. 2 pages with 4 columns and 3 rows give
        // exactly 24 places, so 24 different entries mean that no button covers another and no
        // place is left free.
        QSet<QPair<int, QPoint>> places;
        for (int i = 0; i < 24; ++i) {
            const side_editors::InsertButton &b = buttons[size_t(i)];
            QCOMPARE(b.name, QStringLiteral("Command%1").arg(i + 1));
            QCOMPARE(b.page, i < 12 ? 0 : 1);
            QCOMPARE(b.twips.size(), QSize(975, 255));
            QVERIFY(QList<int>({120, 1200, 2280, 3360}).contains(b.twips.x()));
            QVERIFY(QList<int>({480, 840, 1200}).contains(b.twips.y()));
            places.insert({b.page, b.twips.topLeft()});
            // Lower case where JavaScript needs it; the event names keep their HTML spelling.
            if (i >= 1 && i < 12)
                QCOMPARE(b.open, b.open.toLower());
        }
        QCOMPARE(places.size(), 24);
        QCOMPARE(buttons[0].twips.topLeft(), QPoint(120, 480));
        // Buttons fill a page row by row: index 5 is the second column of the second row, and
        // index 23 the last place on the second page.
        QCOMPARE(buttons[5].twips.topLeft(), QPoint(1200, 840));
        QCOMPARE(buttons[23].twips.topLeft(), QPoint(3360, 1200));
    }
};

TAGLOOM_TEST(SideEditorRulesTest)
#include "tst_sideeditorrules.moc"
