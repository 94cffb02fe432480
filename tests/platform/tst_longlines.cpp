#include "platform/codec.h"
#include "platform/textbox.h"
#include "testmain.h"
#include "textboxprobe.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

using platform::TextBox;

namespace {

// Minified HTML with Japanese text, a byte kept as a private character (a surrogate pair), an
// emoji, a no-break space and U+2029: length characters without a line end.
QString longLine(qsizetype length, int seed = 0)
{
    const QString pieces[] = {
        QStringLiteral("<div class=\"a%1\">"), QStringLiteral("日本語の文章です。"), QStringLiteral("ｶﾀｶﾅ"),
        QStringLiteral("</div>"), QStringLiteral("\U0010FF81"), QStringLiteral("\U0001F600"),
        QStringLiteral("a\u00a0b"), QStringLiteral("\u2029"), QStringLiteral("<a href=\"x%1.html\">link</a>"),
        QStringLiteral("plainwordswithoutanyblankortagforalongstretch"),
    };
    QString text;
    for (int i = seed; text.size() < length; ++i) {
        const QString &piece = pieces[(i * 7 + i / 3) % std::size(pieces)];
        text += piece.contains(QLatin1String("%1")) ? piece.arg(i) : piece;
    }
    text.truncate(length);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = QLatin1Char('z');
    return text;
}

// The rows of the document as the text box shows them.
QStringList rows(const TextBox &box)
{
    QStringList out;
    for (QTextBlock b = testsupport::doc(box)->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// What the text box says is a break agrees with what the document holds, no break parts a
// surrogate pair, and no row is longer than a long line.
QString breaksProblem(const TextBox &box)
{
    if (const QString problem = box.rowsProblem(); !problem.isEmpty())
        return problem;
    for (QTextBlock b = testsupport::doc(box)->begin(); b.isValid(); b = b.next())
        if (b.length() - 1 > 8192)
            return QStringLiteral("row %1 holds %2 characters").arg(b.blockNumber()).arg(b.length() - 1);
    return QString();
}

// Letters only, so that each key moves one character: a line shown in rows.
QString letters()
{
    QString text;
    for (int i = 0; text.size() < 20000; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

// Sets text and deletes the second row's characters with the Delete key: the row stays, empty.
// Its offset in the text and how many characters it had.
std::pair<int, int> emptySecondRow(TextBox &box, const QString &text)
{
    box.setText(text);
    const QTextBlock second = testsupport::doc(box)->findBlockByNumber(1);
    const int offset = testsupport::toModelOffset(box, second.position());
    const int rowLength = second.length() - 1;
    QTextCursor c(testsupport::doc(box));
    c.setPosition(second.position());
    c.setPosition(second.position() + rowLength, QTextCursor::KeepAnchor);
    testsupport::view(box)->setTextCursor(c);
    QTest::keyClick(&box, Qt::Key_Delete);
    if (testsupport::doc(box)->findBlockByNumber(1).length() != 1)
        qWarning("the second row is not empty");
    return {offset, rowLength};
}

// A drop onto the text box, as Qt's own drop handling gives it the dropped data.
void dropInto(TextBox &box, const QMimeData &data)
{
    struct Reach : QPlainTextEdit {
        using QPlainTextEdit::insertFromMimeData;
    };
    static_cast<Reach *>(testsupport::view(box))->insertFromMimeData(&data);
}

// Puts the caret at a break: at the end of the row above it or at the start of the row below.
void caretAtBreak(TextBox &box, int breakIndex, bool belowIt)
{
    QTextCursor c(testsupport::doc(box));
    c.setPosition(testsupport::breaks(box).at(size_t(breakIndex)) + (belowIt ? 1 : 0));
    testsupport::view(box)->setTextCursor(c);
}

} // namespace

class LongLinesTest : public QObject
{
    Q_OBJECT
private slots:
    // A very long line is shown in rows; the text, its length, its lines and a save read it whole.
    void aLongLineIsShownInRowsAndReadWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inRows");
        const QString line = longLine(60000);
        QTest::newRow("one line of 60,000") << line << true;
        QTest::newRow("between short lines") << QStringLiteral("<html>\r\n") + line + QStringLiteral("\r\n</html>\r\n")
                                             << true;
        QTest::newRow("two long lines and an empty one")
            << line + QStringLiteral("\r\n\r\n") + longLine(20000, 3) << true;
        QTest::newRow("8,192 characters stay one row") << longLine(8192) << false;
        QTest::newRow("8,193 do not") << longLine(8193) << true;
        QTest::newRow("a long line of blanks and tags only")
            << QString(30000, QLatin1Char(' ')) + QString(30000, QLatin1Char('>')) << true;
    }
    void aLongLineIsShownInRowsAndReadWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, inRows);
        TextBox box;
        box.setText(text);
        QCOMPARE(box.text(), text);
        QCOMPARE(box.textLength(), int(text.size()));
        QCOMPARE(box.lineCount(), int(text.count(QLatin1String("\r\n"))) + 1);
        QCOMPARE(testsupport::breaks(box).empty(), !inRows);
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        for (const QString &row : rows(box))
            QVERIFY2(row.size() <= 8192, qPrintable(QString::number(row.size())));
        // Read in pieces across the rows as well.
        box.setSelStart(0);
        box.setSelLength(box.textLength());
        QCOMPARE(box.selText(), text);
    }

    // A row ends after the end of a tag or a blank when there is one near its full length.
    void rowsEndAtATagOrABlank()
    {
        TextBox box;
        QString text;
        for (int i = 0; text.size() < 40000; ++i)
            text += QStringLiteral("<td class=\"c%1\">%1</td>").arg(i);
        box.setText(text);
        const QStringList shown = rows(box);
        QVERIFY(shown.size() > 10);
        for (int i = 0; i + 1 < shown.size(); ++i)
            QVERIFY2(shown[i].endsWith(QLatin1Char('>')), qPrintable(shown[i].right(20)));
    }

    // Offsets, selections and plain positions across every break, both sides of it.
    void offsetsAcrossRows()
    {
        TextBox box;
        const QString text = QStringLiteral("ab\r\n") + longLine(30000) + QStringLiteral("\r\nxy");
        box.setText(text);
        const std::vector<int> breaks = testsupport::breaks(box);
        QVERIFY(breaks.size() >= 10);
        for (const int at : breaks) {
            const int offset = testsupport::toModelOffset(box, at);
            QCOMPARE(testsupport::toModelOffset(box, at + 1), offset);
            for (const int start : {offset - 1, offset, offset + 1}) {
                if (text[start].isLowSurrogate())
                    continue;
                box.setSelStart(start);
                QCOMPARE(box.selStart(), start);
                box.setSelLength(3);
                QCOMPARE(box.selLength(), 3);
                QCOMPARE(box.selText(), text.mid(start, 3));
            }
            const int plain = testsupport::toPlainPosition(box, at);
            QCOMPARE(testsupport::toPlainPosition(box, at + 1), plain);
            QCOMPARE(box.plainRange(platform::PlainPosition(plain - 2), 4),
                     QString(text.mid(offset - 2, 4)).replace(u'\u2029', QChar(0xDC00)));
        }
        QCOMPARE(box.plainLength(), int(text.size()) - 2);
        QCOMPARE(box.selStart(), testsupport::toModelOffset(box, testsupport::view(box)->textCursor().selectionStart()));
    }

    // Keys at a break act on the characters either side of it, from either place of the caret.
    void keysAtABreak_data()
    {
        QTest::addColumn<bool>("belowIt");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("removedBefore");
        QTest::addColumn<int>("removedAfter");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("caretMoves");
        for (const bool below : {false, true}) {
            const char *side = below ? "start of the lower row" : "end of the upper row";
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, side))); };
            row("Backspace") << below << "B" << 1 << 0 << "" << -1;
            row("Delete") << below << "D" << 0 << 1 << "" << 0;
            row("typed") << below << "x" << 0 << 0 << "x" << 1;
            row("Return") << below << "R" << 0 << 0 << "\r\n" << 2;
            row("Left, typed") << below << "<x" << 0 << 0 << "" << 0;
            row("Right, typed") << below << ">x" << 0 << 0 << "" << 2;
            row("Shift+Left, typed") << below << "{x" << 1 << 0 << "x" << 0;
            row("Shift+Right, typed") << below << "}x" << 0 << 1 << "x" << 1;
            row("Backspace twice") << below << "BB" << 2 << 0 << "" << -2;
        }
    }
    void keysAtABreak()
    {
        QFETCH(bool, belowIt);
        QFETCH(QString, keys);
        QFETCH(int, removedBefore);
        QFETCH(int, removedAfter);
        QFETCH(QString, inserted);
        QFETCH(int, caretMoves);
        TextBox box;
        const QString text = letters();
        box.setText(text);
        QVERIFY(testsupport::breaks(box).size() >= 3);
        caretAtBreak(box, 1, belowIt);
        const int offset = box.selStart();
        QString expected = text;
        if (keys.startsWith(QLatin1Char('<')))
            expected.insert(offset - 1, QLatin1Char('x'));
        else if (keys.startsWith(QLatin1Char('>')))
            expected.insert(offset + 1, QLatin1Char('x'));
        else
            expected.replace(offset - removedBefore, removedBefore + removedAfter, inserted);
        for (const QChar k : keys) {
            switch (k.unicode()) {
            case 'B': QTest::keyClick(&box, Qt::Key_Backspace); break;
            case 'D': QTest::keyClick(&box, Qt::Key_Delete); break;
            case 'R': QTest::keyClick(&box, Qt::Key_Return); break;
            case '<': QTest::keyClick(&box, Qt::Key_Left); break;
            case '>': QTest::keyClick(&box, Qt::Key_Right); break;
            case '{': QTest::keyClick(&box, Qt::Key_Left, Qt::ShiftModifier); break;
            case '}': QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier); break;
            default: QTest::keyClicks(&box, QString(k));
            }
        }
        QCOMPARE(box.text(), expected);
        QCOMPARE(box.selStart(), offset + caretMoves);
        QCOMPARE(box.lineCount(), int(expected.count(QLatin1String("\r\n"))) + 1);
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A row emptied by deleting its text leaves a caret place whose format is the break's; what is
    // typed there, a line end included, is text.
    void typingInAnEmptiedRow_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("Return") << "R" << "\r\n";
        QTest::newRow("letter, Return") << "xR" << "x\r\n";
        QTest::newRow("Return, letter, Return") << "RxR" << "\r\nx\r\n";
        QTest::newRow("input method commit, Return") << "IR" << "漢\r\n";
    }
    void typingInAnEmptiedRow()
    {
        QFETCH(QString, keys);
        QFETCH(QString, inserted);
        TextBox box;
        const QString text = letters();
        const auto [offset, rowLength] = emptySecondRow(box, text);
        for (const QChar k : keys) {
            if (k == u'R') {
                QTest::keyClick(&box, Qt::Key_Return);
            } else if (k == u'I') {
                QInputMethodEvent compose(QStringLiteral("かん"), {});
                QApplication::sendEvent(&box, &compose);
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("漢"));
                QApplication::sendEvent(&box, &commit);
            } else {
                QTest::keyClicks(&box, QString(k));
            }
        }
        const QString expected = QString(text).replace(offset, rowLength, inserted);
        QCOMPARE(box.text(), expected);
        QCOMPARE(box.lineCount(), int(expected.count(QLatin1String("\r\n"))) + 1);
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Return over a selection that begins in an emptied row is a line end too.
    void returnOverASelectionFromAnEmptiedRow()
    {
        TextBox box;
        const QString text = letters();
        const auto [offset, rowLength] = emptySecondRow(box, text);
        // From the next row's third character back to the empty row: the caret is in the empty row.
        QTextCursor c = testsupport::view(box)->textCursor();
        const int empty = c.position();
        c.setPosition(empty + 3);
        c.setPosition(empty, QTextCursor::KeepAnchor);
        testsupport::view(box)->setTextCursor(c);
        const QString selected = box.selText();
        QCOMPARE(selected.size(), 2);
        QTest::keyClick(&box, Qt::Key_Return);
        QString expected = text;
        expected.remove(offset, rowLength);
        expected.replace(offset, 2, QStringLiteral("\r\n"));
        QCOMPARE(box.text(), expected);
        QCOMPARE(box.lineCount(), 2);
    }

    // Deleting across breaks joins rows; a row that grows far past a row's length is parted again,
    // so that a keystroke in it stays cheap.
    void rowsJoinedByDeletionsArePartedAgain()
    {
        TextBox box;
        QString text;
        for (int i = 0; text.size() < 60000; ++i)
            text += QChar(u'a' + i % 26);
        box.setText(text);
        QString expected = text;
        int longest = 0;
        for (int round = 0; round < 25; ++round) {
            // Two characters either side of the first break, selected with the keys and deleted.
            caretAtBreak(box, 0, false);
            const int offset = box.selStart();
            QTest::keyClick(&box, Qt::Key_Left);
            QTest::keyClick(&box, Qt::Key_Left);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(&box, Qt::Key_Delete);
            expected.remove(offset - 2, 4);
            QCOMPARE(box.text(), expected);
            for (const QString &row : rows(box))
                longest = std::max(longest, int(row.size()));
        }
        QVERIFY2(longest <= 2 * 8192, qPrintable(QString::number(longest)));
        QCOMPARE(box.lineCount(), 1);
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A paste short enough to go in whole, into a row that joins made long: that row is parted
    // at once.
    void aPasteIntoAJoinedRowPartsIt()
    {
        TextBox box;
        QString expected = letters();
        box.setText(expected);
        // Joined by keys, the row under the caret may be long while the caret stays in it.
        for (int round = 0; round < 8; ++round) {
            caretAtBreak(box, 0, false);
            const int offset = box.selStart();
            QTest::keyClick(&box, Qt::Key_Left);
            QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(&box, Qt::Key_Delete);
            expected.remove(offset - 1, 2);
        }
        QVERIFY(testsupport::doc(box)->firstBlock().length() > 9000);
        box.setSelStart(10);
        box.replaceSelection(QString(8000, QLatin1Char('P')));
        expected.insert(10, QString(8000, QLatin1Char('P')));
        QCOMPARE(box.text(), expected);
        for (const QString &row : rows(box))
            QVERIFY2(row.size() <= 8192, qPrintable(QString::number(row.size())));
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Pasted and dropped text gets rows as a loaded text does; a copy or a drag carries no break.
    void pastedAndCopiedText()
    {
        TextBox box;
        box.setText(QStringLiteral("<p></p>"));
        box.setSelStart(3);
        const QString line = longLine(25000, 5);
        QSignalSpy changes(&box, &TextBox::changed);
        box.replaceSelection(line);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(box.text(), QStringLiteral("<p>") + line + QStringLiteral("</p>"));
        QVERIFY(testsupport::breaks(box).size() >= 10);
        QCOMPARE(box.selStart(), 3 + int(line.size()));

        QMimeData dropped;
        dropped.setText(QStringLiteral("\r\n") + line);
        box.setSelStart(0);
        dropInto(box, dropped);
        // From another program a byte mark is a character like any other, not a byte.
        const QString outside = platform::outsideText(line);
        QVERIFY(outside != line);
        QCOMPARE(box.text(), QStringLiteral("\r\n") + outside + QStringLiteral("<p>") + line + QStringLiteral("</p>"));

        box.setSelStart(1000);
        box.setSelLength(30000);
        const std::unique_ptr<QMimeData> copied(TextBox::mimeDataFor(box.selText()));
        // Other programs get the characters; a paste here gets the exact text back.
        QCOMPARE(copied->text(), platform::textForOutside(box.text().mid(1000, 30000)));
        QCOMPARE(TextBox::textFromMimeData(copied.get()), box.text().mid(1000, 30000));
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Edits in plain positions, as the undo history makes them, across rows.
    void replacePlainAcrossRows()
    {
        TextBox box;
        const QString line = longLine(30000, 2);
        box.setText(line);
        const int caret = box.selStart();
        QSignalSpy plain(&box, &TextBox::plainChange);
        QString expected = QString(line).replace(u'\u2029', QChar(0xDC00));
        const int breakPlain = testsupport::toPlainPosition(box, testsupport::breaks(box).at(3));
        for (const auto &[at, length, with] : {std::tuple{breakPlain, 0, QStringLiteral("X")},
                                               std::tuple{breakPlain - 5, 10, QStringLiteral("")},
                                               std::tuple{breakPlain - 3, 3, QStringLiteral("a\nb")},
                                               std::tuple{0, 20000, QString()},
                                               std::tuple{100, 0, longLine(20000, 9).replace(u'\u2029', QChar(0xDC00))}}) {
            box.replacePlain(platform::PlainPosition(at), length, with);
            expected.replace(at, length, with);
            QCOMPARE(box.plainLength(), int(expected.size()));
            QCOMPARE(box.plainRange(platform::PlainPosition(0), box.plainLength()), expected);
            const QList<QVariant> last = plain.takeLast();
            QCOMPARE(last.at(0).value<platform::PlainPosition>().value(), at);
            QCOMPARE(last.at(1).toInt(), length);
            QCOMPARE(last.at(2).toInt(), int(with.size()));
        }
        QCOMPARE(box.selStart(), caret);
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Rows only: deleting a break alone, as a tool past the text box may, is no change of the text.
    void aBreakAloneIsNoChange()
    {
        TextBox box;
        const QString line = longLine(20000);
        box.setText(line);
        QSignalSpy changes(&box, &TextBox::changed);
        const int breaks = int(testsupport::breaks(box).size());
        QTextCursor c(testsupport::doc(box));
        c.setPosition(testsupport::breaks(box).front());
        c.deleteChar();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(int(testsupport::breaks(box).size()), breaks - 1);
        QCOMPARE(box.text(), line);
    }

    // Every way text can arrive keeps the rule: no row holds more than a long line. The document
    // starts with short lines only, so that no break is there to begin with.
    void everyPathKeepsRowsShort_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("40 pastes with Ctrl+V at a line's start") << "ctrl+v";
        QTest::newRow("40 pastes through replaceSelection") << "replace";
        QTest::newRow("40 drops") << "drop";
        QTest::newRow("a paste at the end of a line of 8,000") << "end of 8000";
        QTest::newRow("line ends taken out of short lines") << "join";
        QTest::newRow("an input method committing long text") << "input method";
    }
    void everyPathKeepsRowsShort()
    {
        QFETCH(QString, path);
        TextBox box;
        QString expected;
        for (int i = 0; i < 1000; ++i)
            expected += QStringLiteral("<li>%1</li>\r\n").arg(i);
        box.setText(expected);
        QVERIFY(testsupport::breaks(box).empty());
        const QString piece = QString(8000, QLatin1Char('p'));
        const auto insertAt = [&](int at, const QString &text) {
            box.setSelStart(at);
            expected.insert(at, text);
            if (path == QLatin1String("ctrl+v")) {
                QApplication::clipboard()->setText(text);
                QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
            } else if (path == QLatin1String("drop")) {
                QMimeData dropped;
                dropped.setText(text);
                dropInto(box, dropped);
            } else if (path == QLatin1String("input method")) {
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(&box, &commit);
            } else {
                box.replaceSelection(text);
            }
        };
        if (path == QLatin1String("end of 8000")) {
            box.setText(expected = QString(8000, QLatin1Char('a')));
            insertAt(8000, QString(500, QLatin1Char('b')));
        } else if (path == QLatin1String("join")) {
            // Selecting everything and putting it back without its line ends: one line.
            const QString joined = QString(expected).remove(QLatin1String("\r\n"));
            box.setSelStart(0);
            box.setSelLength(box.textLength());
            box.replaceSelection(joined);
            expected = joined;
        } else {
            const int second = box.lineStart(1);
            for (int i = 0; i < 40; ++i)
                insertAt(second, piece);
        }
        QCOMPARE(box.text(), expected);
        QCOMPARE(box.lineCount(), int(expected.count(QLatin1String("\r\n"))) + 1);
        // Committed text is typed text: its row is parted once typing pauses.
        if (path == QLatin1String("input method"))
            QTRY_VERIFY(!testsupport::breaks(box).empty());
        QVERIFY(!testsupport::breaks(box).empty());
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A row typed past the limit stays as it is under the caret, and is parted once typing
    // pauses or the caret goes to another row.
    void aRowTypedLongIsPartedLater_data()
    {
        QTest::addColumn<bool>("caretLeaves");
        QTest::newRow("typing pauses") << false;
        QTest::newRow("the caret leaves the row") << true;
    }
    void aRowTypedLongIsPartedLater()
    {
        QFETCH(bool, caretLeaves);
        TextBox box;
        QString expected = QString(8192, QLatin1Char('a')) + QStringLiteral("\r\nnext");
        box.setText(expected);
        QVERIFY(testsupport::breaks(box).empty());
        box.setSelStart(8192);
        QTest::keyClicks(&box, QString(300, QLatin1Char('t')));
        expected.insert(8192, QString(300, QLatin1Char('t')));
        QCOMPARE(box.text(), expected);
        // Still one row where the caret is.
        QVERIFY(testsupport::breaks(box).empty());
        QCOMPARE(box.selStart(), 8492);
        if (caretLeaves)
            QTest::keyClick(&box, Qt::Key_Down);
        else
            QTRY_VERIFY(!testsupport::breaks(box).empty());
        QVERIFY(!testsupport::breaks(box).empty());
        QCOMPARE(box.text(), expected);
        QCOMPARE(box.lineCount(), 2);
        QCOMPARE(box.selStart(), caretLeaves ? 8492 + 2 + 4 : 8492);
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Home and End go to the row's start and end, and on a second press to the line's; a double
    // click and the word keys act on the whole word across a break.
    void lineAndWordKeysActOnTheWholeLine_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("removed"); // characters taken out before selStart
        // "<p> " then 20,000 letters then " tail</p>", the caret in the fourth row of letters.
        const int word = 4, end = 4 + 20000 + 9;
        QTest::newRow("Home twice") << "HH" << 0 << 0 << 0;
        QTest::newRow("End twice") << "EE" << end << 0 << 0;
        QTest::newRow("Home, End, End") << "HEE" << end << 0 << 0;
        QTest::newRow("Shift+End twice") << "ss" << 7000 << end - 7000 << 0;
        QTest::newRow("double click") << "C" << word << 20000 << 0;
        QTest::newRow("Ctrl+Backspace") << "b" << word << 0 << 7000 - word;
        QTest::newRow("Ctrl+Delete") << "d" << 7000 << 0 << 0;
        QTest::newRow("Ctrl+Left") << "<" << word << 0 << 0;
        QTest::newRow("Ctrl+Shift+Left") << "{" << word << 7000 - word << 0;
    }
    void lineAndWordKeysActOnTheWholeLine()
    {
        QFETCH(QString, keys);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, removed);
        TextBox box;
        box.resize(400, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QString text = QStringLiteral("<p> ") + QString(20000, QLatin1Char('w')) + QStringLiteral(" tail</p>");
        box.setText(text);
        QVERIFY(testsupport::breaks(box).size() >= 5);
        box.setSelStart(7000);
        const int rowStart = testsupport::toModelOffset(box, testsupport::view(box)->textCursor().block().position());
        QVERIFY(rowStart > 4 && rowStart < 7000);
        QString expected = text;
        for (int i = 0; i < keys.size(); ++i) {
            switch (keys[i].unicode()) {
            case 'H':
                QTest::keyClick(&box, Qt::Key_Home);
                if (i == 0)
                    QCOMPARE(box.selStart(), rowStart);
                break;
            case 'E': QTest::keyClick(&box, Qt::Key_End); break;
            case 's': QTest::keyClick(&box, Qt::Key_End, Qt::ShiftModifier); break;
            case 'b': QTest::keyClick(&box, Qt::Key_Backspace, Qt::ControlModifier); break;
            case 'd': QTest::keyClick(&box, Qt::Key_Delete, Qt::ControlModifier); break;
            case '<': QTest::keyClick(&box, Qt::Key_Left, Qt::ControlModifier); break;
            case '{': QTest::keyClick(&box, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier); break;
            case 'C': {
                const QRect caret = testsupport::view(box)->cursorRect();
                QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, caret.center());
                break;
            }
            }
        }
        if (keys == QLatin1String("b"))
            expected.remove(selStart, removed);
        if (keys == QLatin1String("d"))
            expected.remove(7000, 20004 - 7000);
        QCOMPARE(box.text(), expected);
        QCOMPARE(box.selStart(), selStart);
        QCOMPARE(box.selLength(), selLength);
        const QString problem = breaksProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

TAGLOOM_TEST(LongLinesTest)
#include "tst_longlines.moc"
