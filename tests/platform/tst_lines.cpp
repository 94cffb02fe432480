/*
 * Checks that text is split at CR LF, LF and a lone CR, and that line ends can be rewritten to one
 * kind. A table of rows drives one test, which splits each text as UTF-16 and then as its UTF-8
 * bytes, expecting the same lines and ended flags, and finally normalizes those bytes in two ways.
 * A second test compares addresses to show where the line views point.
 */
#include "platform/lines.h"
#include "testmain.h"

#include <QTest>

// The same splitting on text and on bytes, so each row runs on both.
class LinesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with splitting() by the _data suffix and runs that once per row. Values
    // in a row must follow the order and types of the columns.
    void splitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("lastEnded");
        QTest::addColumn<QString>("withLf");        // line ends made LF, the last line as it was
        QTest::addColumn<QString>("withCrLfEnded"); // every line ended by CR LF

        // Empty text has no lines, so the callback must not run, and even LastLine::Ended adds no
        // CR LF.
        QTest::newRow("empty") << QString() << QStringList() << true << QString() << QString();
        QTest::newRow("no line end") << "abc" << QStringList{"abc"} << false << "abc" << "abc\r\n";
        QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"} << false << "a\nb" << "a\r\nb\r\n";
        QTest::newRow("LF") << "a\nb" << QStringList{"a", "b"} << false << "a\nb" << "a\r\nb\r\n";
        QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"} << false << "a\nb" << "a\r\nb\r\n";
        // Only CR followed by LF pairs up: here LF ends "a", and the CR after it ends an empty
        // line.
        QTest::newRow("LF CR is two ends") << "a\n\rb" << QStringList{"a", "", "b"} << false << "a\n\nb"
                                           << "a\r\n\r\nb\r\n";
        // The first CR has no LF after it and ends "a" alone; the second pairs with the LF and
        // ends an empty line.
        QTest::newRow("CR before CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"} << false << "a\n\nb"
                                         << "a\r\n\r\nb\r\n";
        QTest::newRow("a final end adds no line") << "a\r\n" << QStringList{"a"} << true << "a\n" << "a\r\n";
        QTest::newRow("a final lone CR") << "a\r" << QStringList{"a"} << true << "a\n" << "a\r\n";
        QTest::newRow("only line ends") << "\r\n\n\r" << QStringList{"", "", ""} << true << "\n\n\n"
                                        << "\r\n\r\n\r\n";
        QTest::newRow("mixed, blank last line") << "x\r\ny\nz\rw\r\n\r\n" << QStringList{"x", "y", "z", "w", ""}
                                                << true << "x\ny\nz\nw\n\n" << "x\r\ny\r\nz\r\nw\r\n\r\n";
        QTest::newRow("Japanese") << QStringLiteral("日本語\r\nｶﾞ\rテキスト")
                                  << QStringList{QStringLiteral("日本語"), QStringLiteral("ｶﾞ"),
                                                 QStringLiteral("テキスト")}
                                  << false << QStringLiteral("日本語\nｶﾞ\nテキスト")
                                  << QStringLiteral("日本語\r\nｶﾞ\r\nテキスト\r\n");
    }
    void splitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(bool, lastEnded);
        QFETCH(QString, withLf);
        QFETCH(QString, withCrLfEnded);
        // Only the last line can lack an end, so "a\nb" expects {true, false}. With no lines there
        // is no last element to set.
        QList<bool> endings(lines.size(), true);
        if (!lines.isEmpty())
            endings.last() = lastEnded;

        QStringList seen;
        QList<bool> seenEndings;
        platform::forEachLine(text, [&](QStringView line, bool ended) {
            seen << line.toString();
            seenEndings << ended;
        });
        QCOMPARE(seen, lines);
        QCOMPARE(seenEndings, endings);

        const QByteArray bytes = text.toUtf8();
        QList<QByteArray> byteLines;
        for (const QString &line : lines)
            byteLines << line.toUtf8();
        QList<QByteArray> seenBytes;
        // The list is shared with the text pass; without clearing, the flags would pile up twice.
        seenEndings.clear();
        platform::forEachLine(bytes, [&](QByteArrayView line, bool ended) {
            seenBytes << line.toByteArray();
            seenEndings << ended;
        });
        QCOMPARE(seenBytes, byteLines);
        QCOMPARE(seenEndings, endings);
        QCOMPARE(platform::normalizeLineEnds(bytes, "\n"), withLf.toUtf8());
        QCOMPARE(platform::normalizeLineEnds(bytes, "\r\n", platform::LastLine::Ended), withCrLfEnded.toUtf8());
    }

    // The views point into the text itself: nothing is copied per line.
    void linesAreViewsIntoTheText()
    {
        // CR LF fills offsets 2 and 3 and the lone CR offset 6, so the lines start at 0, 4 and 7.
        const QString text = QStringLiteral("ab\r\ncd\ref");
        QList<QStringView> lines;
        platform::forEachLine(text, [&](QStringView line, bool) { lines << line; });
        // A failed QCOMPARE returns from the test, so the indexing below runs only with three
        // lines.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].data(), text.constData());
        QCOMPARE(lines[1].data(), text.constData() + 4);
        QCOMPARE(lines[2].data(), text.constData() + 7);
    }
};

TAGLOOM_TEST(LinesTest)
#include "tst_lines.moc"
