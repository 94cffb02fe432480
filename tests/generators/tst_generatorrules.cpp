/*
 * Pins the exact text that the frame, table, script and CSV generators return. Most tests come in
 * pairs: a _data slot fills the rows, and the slot of the same name runs once per row and compares
 * the result with expected lines joined by CR LF. The table tests get their TableInput from
 * input(), so a row states only the fields it is about. The CSV tests build on one another: first
 * the cells of one line, then a whole file against literal text, then a file cut into pieces
 * against the whole-file result.
 */
#include "generators/csvtable.h"
#include "generators/framelayouts.h"
#include "generators/snippets.h"
#include "generators/tablebuilder.h"
#include "platform/codec.h"
#include "platform/lines.h"
#include "testmain.h"

#include <QTest>

using namespace generators;

namespace {

// Goes between the expected lines only, since join() adds nothing at the ends. A generator that
// began or ended its text with a line end would therefore fail the comparison.
const QString kCrLf = QStringLiteral("\r\n");

// Height and width keep their defaults here. tableTexts depends on that, because its expected
// opening tag has neither HEIGHT nor WIDTH. The default border of "1" gets a row past the
// empty-border check when only rows and columns matter.
TableInput input(const QString &rows, const QString &columns, const QString &border = QStringLiteral("1"))
{
    TableInput in;
    in.rows = rows;
    in.columns = columns;
    in.border = border;
    in.color = QStringLiteral("#000000");
    return in;
}

} // namespace

// The rules behind the Easy series and the CSV import, without any window.
class GeneratorRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // The index is the position in frameLayouts(), so changing the order of that list means
    // changing these rows too. In nested layouts the inner FRAMESET takes the place of a frame and
    // is closed before the outer one.
    void frameLayoutBlocks_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two columns") << 0 << "Option1"
                                     << QStringList{"<FRAMESET COLS=\"30%,70%\">", "<FRAME SRC=\"LEFT\">",
                                                    "<FRAME SRC=\"RIGHT\">", "</FRAMESET>"};
        QTest::newRow("two rows") << 1 << "Option2"
                                  << QStringList{"<FRAMESET ROWS=\"30%,70%\">", "<FRAME SRC=\"TOP\">",
                                                 "<FRAME SRC=\"UNDER\">", "</FRAMESET>"};
        QTest::newRow("top, two columns")
            << 2 << "Option3"
            << QStringList{"<FRAMESET ROWS=\"30%,70%\">", "<FRAME SRC=\"TOP\">", "<FRAMESET COLS=\"30%,70%\">",
                           "<FRAME SRC=\"LEFT\">", "<FRAME SRC=\"RIGHT\">", "</FRAMESET>", "</FRAMESET>"};
        // The star takes what the two 33% rows leave, 34% of the height, so the three rows fill
        // the frame without a gap.
        QTest::newRow("left, three rows")
            << 3 << "Option4"
            << QStringList{"<FRAMESET COLS=\"30%,70%\">", "<FRAME SRC=\"LEFT\">", "<FRAMESET ROWS=\"33%,33%,*\">",
                           "<FRAME SRC=\"RIGHT1\">", "<FRAME SRC=\"RIGHT2\">", "<FRAME SRC=\"RIGHT3\">",
                           "</FRAMESET>", "</FRAMESET>"};
        // The deepest nesting: three framesets are open after the 60%,40% line, so three closing
        // lines end the block.
        QTest::newRow("top, left, two rows")
            << 4 << "Option5"
            << QStringList{"<FRAMESET ROWS=\"30%,70%\">", "<FRAME SRC=\"TOP\">", "<FRAMESET COLS=\"30%,70%\">",
                           "<FRAME SRC=\"LEFT\">", "<FRAMESET ROWS=\"60%,40%\">", "<FRAME SRC=\"RIGHT1\">",
                           "<FRAME SRC=\"RIGHT2\">", "</FRAMESET>", "</FRAMESET>", "</FRAMESET>"};
    }
    void frameLayoutBlocks()
    {
        QFETCH(int, index);
        QFETCH(QString, option);
        QFETCH(QStringList, lines);
        // Checks the name before the text, so that a reordered list shows up as a wrong option and
        // not as a puzzling difference between two blocks.
        QCOMPARE(frameLayouts().at(size_t(index)).option, option);
        QCOMPARE(frameLayoutBlock(index), lines.join(kCrLf));
        // Already follows from the comparison for these rows, but states the rule by itself: the
        // block brings no line end at either edge.
        QVERIFY(!frameLayoutBlock(index).startsWith(kCrLf));
        QVERIFY(!frameLayoutBlock(index).endsWith(kCrLf));
    }

    // Pairs a text with the number read from its start and with the loop count made from that
    // number. Reading stops at the first character that cannot continue the number, and a text
    // with no number at its start gives 0 and not an error.
    void leadingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("loops");
        QTest::newRow("plain") << "3" << 3.0 << qint64(3);
        QTest::newRow("zero") << "0" << 0.0 << qint64(0);
        QTest::newRow("letters") << "abc" << 0.0 << qint64(0);
        // The loop count drops the fraction and does not round: 2.5 gives 2 loops, and .5 in the
        // next row gives none.
        QTest::newRow("fraction") << "2.5" << 2.5 << qint64(2);
        QTest::newRow("leading point") << ".5" << 0.5 << qint64(0);
        // The value stays -1, and only loopCount turns it into 0. A caller that uses leadingNumber
        // directly has to expect negative values.
        QTest::newRow("negative") << "-1" << -1.0 << qint64(0);
        QTest::newRow("leading blanks") << "   12" << 12.0 << qint64(12);
        QTest::newRow("tab and ideographic blank") << "\t\u30007" << 7.0 << qint64(7);
        QTest::newRow("trailing text") << "4rows" << 4.0 << qint64(4);
        // Blanks are skipped only in front. Here the blank ends the number, so the result is 1 and
        // not 12.
        QTest::newRow("inner blank ends the number") << "1 2" << 1.0 << qint64(1);
        QTest::newRow("full-width digit") << "３" << 3.0 << qint64(3);
        // The full-width point counts as a decimal point, just as the full-width digits count as
        // digits, and both widths may stand in one number, as the next row shows.
        QTest::newRow("full-width number") << "１２．５" << 12.5 << qint64(12);
        QTest::newRow("mixed widths") << "1２" << 12.0 << qint64(12);
        QTest::newRow("plus sign") << "+5" << 5.0 << qint64(5);
        QTest::newRow("exponent") << "1e3" << 1000.0 << qint64(1000);
        // An e with no digits after it is left out of the number, so 2e reads as 2, while 1e3 in
        // the row above is 1000.
        QTest::newRow("bare e") << "2e" << 2.0 << qint64(2);
        QTest::newRow("empty") << "" << 0.0 << qint64(0);
        QTest::newRow("sign alone") << "-" << 0.0 << qint64(0);
        QTest::newRow("point alone") << "." << 0.0 << qint64(0);
        // loopCount sets no upper limit of its own. Refusing such a size is left to
        // tableInputError, which has to run before a table is built.
        QTest::newRow("huge") << "999999999" << 999999999.0 << qint64(999999999);
    }
    void leadingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(qint64, loops);
        // QCOMPARE allows doubles a tiny relative difference, so 12.5 need not match to the last
        // bit. The loop counts on the next line are integers and must match exactly.
        QCOMPARE(leadingNumber(text), value);
        QCOMPARE(loopCount(leadingNumber(text)), loops);
    }

    // Fixes the order of the checks: rows missing, columns missing, border missing, and only then
    // the size. The first failed check supplies the message, so three empty fields report only the
    // rows. An empty error column means that the input is accepted.
    void validationOrder_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("error");
        QTest::newRow("all empty") << "" << "" << "" << "縦の数が書かれていません";
        QTest::newRow("rows and columns empty") << "" << "" << "1" << "縦の数が書かれていません";
        QTest::newRow("columns empty") << "2" << "" << "" << "横の数が書かれていません";
        QTest::newRow("border empty") << "2" << "3" << "" << "線の太さが書かれていません";
        // The size is far over the limit as well, but the missing border is reported because the
        // size is judged last.
        QTest::newRow("empty before huge") << "999999999" << "999999999" << "" << "線の太さが書かれていません";
        // Only an empty field counts as missing. A blank, a letter or a 0 passes, even though each
        // of them reads as 0 rows and 0 columns.
        QTest::newRow("blank passes") << " " << " " << " " << "";
        QTest::newRow("letters pass") << "a" << "b" << "c" << "";
        QTest::newRow("zero passes") << "0" << "0" << "0" << "";
        // 1000 x 1000 = 1,000,000 cells, the largest count these tests see accepted. The same rows
        // with 1001 columns are refused in hugeTablesRefused.
        QTest::newRow("million cells") << "1000" << "1000" << "1" << "";
        // Rows have a limit of their own, even when they hold no cells: 1,000,000 pass here, and
        // 1,000,001 are refused in hugeTablesRefused.
        QTest::newRow("million rows without cells") << "1000000" << "0" << "1" << "";
        // No row: the columns make no cell, however many.
        QTest::newRow("no rows, two million columns") << "0" << "2000000" << "1" << "";
        QTest::newRow("no rows, columns over") << "0" << "1000001" << "1" << "";
        // The rows read as 0, so no column is ever written and even 1e300 columns do no harm. The
        // next row gets the same result from -5, which gives 0 loops.
        QTest::newRow("rows not a number, huge columns") << "abc" << "1e300" << "1" << "";
        QTest::newRow("negative rows, huge columns") << "-5" << "999999999" << "1" << "";
    }
    void validationOrder()
    {
        QFETCH(QString, rows);
        QFETCH(QString, columns);
        QFETCH(QString, border);
        QFETCH(QString, error);
        // An accepted input returns no value. value_or turns that into the empty string that the
        // accepting rows carry, so one comparison serves both outcomes.
        const std::optional<QString> found = tableInputError(input(rows, columns, border));
        QCOMPARE(found.value_or(QString()), error);
    }

    // The counterpart of the accepting rows in validationOrder_data. A table is refused when its
    // cells go over the limit or when its rows alone do.
    void hugeTablesRefused_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("columns");
        QTest::newRow("rows huge") << "999999999" << "1";
        QTest::newRow("cells one over") << "1000" << "1001";
        QTest::newRow("one row, two million columns") << "1" << "2000000";
        QTest::newRow("one row, columns over") << "1" << "1000001";
        // No cell is made, but each row would still write its TR and /TR lines, so the row count
        // has to be limited without looking at the columns.
        QTest::newRow("rows over, no columns") << "1000001" << "0";
        // 1e300 is a valid double but far beyond qint64, so the check must not let a conversion or
        // a product wrap round to a small count.
        QTest::newRow("exponent") << "1e300" << "1e300";
    }
    void hugeTablesRefused()
    {
        QFETCH(QString, rows);
        QFETCH(QString, columns);
        const std::optional<QString> error = tableInputError(input(rows, columns));
        // Has to come before the next line, which reads through the optional. QVERIFY leaves the
        // test when it fails, so an empty one is never dereferenced.
        QVERIFY(error);
        QVERIFY(error->contains(QStringLiteral("大きすぎます")));
    }

    // The blanks inside the tag depend on which sizes are given, and they are part of the expected
    // text. Neither leaves a blank before the closing bracket, height alone has two blanks in
    // front of HEIGHT, and width alone or both have one before each attribute. The tag ends with a
    // blank in each case.
    void openingTags_data()
    {
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("tag");
        QTest::newRow("neither") << "" << "" << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\" > ";
        QTest::newRow("height only") << "200" << "" << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\"  HEIGHT=\"200\"> ";
        QTest::newRow("width only") << "" << "50%" << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\" WIDTH=\"50%\"> ";
        QTest::newRow("both") << "200" << "300"
                              << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\" HEIGHT=\"200\" WIDTH=\"300\"> ";
        // A size is left out only when its field is empty. A single blank counts as given and is
        // written between the quotes unchanged.
        QTest::newRow("blank is given") << " " << "" << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\"  HEIGHT=\" \"> ";
    }
    void openingTags()
    {
        QFETCH(QString, height);
        QFETCH(QString, width);
        QFETCH(QString, tag);
        TableInput in = input(QStringLiteral("1"), QStringLiteral("1"));
        in.height = height;
        in.width = width;
        QCOMPARE(tableOpeningTag(in), tag);
    }

    // Field texts go into the tag without trimming or escaping: the border typed as blank, 2,
    // quote gives BORDER=" 2"", and an empty colour still writes BORDERCOLOR with nothing between
    // its quotes.
    void copiedAsTyped()
    {
        TableInput in = input(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral(" 2\""));
        in.color = QString();
        QCOMPARE(tableOpeningTag(in), QStringLiteral("<TABLE BORDER=\" 2\"\"  BORDERCOLOR=\"\" > "));
    }

    // Every cell has a line of its own. For 2 x 3 that makes 1 + 2 x (1 + 3 + 1) + 1 = 12 lines.
    void tableTexts_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("lines");
        const QString tag = QStringLiteral("<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\" > ");
        QTest::newRow("2 x 3") << "2" << "3"
                               << QStringList{tag,          "<TR>",       "<TD> </TD>", "<TD> </TD>",
                                              "<TD> </TD>", "</TR>",      "<TR>",       "<TD> </TD>",
                                              "<TD> </TD>", "<TD> </TD>", "</TR>",      "</TABLE>"};
        QTest::newRow("rows 0") << "0" << "3" << QStringList{tag, "</TABLE>"};
        QTest::newRow("rows abc") << "abc" << "3" << QStringList{tag, "</TABLE>"};
        QTest::newRow("rows 2.5") << "2.5" << "1"
                                  << QStringList{tag, "<TR>", "<TD> </TD>", "</TR>", "<TR>", "<TD> </TD>", "</TR>",
                                                 "</TABLE>"};
        // A negative column count only empties the rows: both TR pairs are still written. A row
        // count that reads as 0 leaves just the opening and closing table lines, as in the rows
        // above.
        QTest::newRow("columns -1") << "2" << "-1" << QStringList{tag, "<TR>", "</TR>", "<TR>", "</TR>", "</TABLE>"};
        QTest::newRow("full-width rows") << "２" << "1"
                                         << QStringList{tag, "<TR>", "<TD> </TD>", "</TR>", "<TR>", "<TD> </TD>",
                                                        "</TR>", "</TABLE>"};
    }
    void tableTexts()
    {
        QFETCH(QString, rows);
        QFETCH(QString, columns);
        QFETCH(QStringList, lines);
        QCOMPARE(tableText(input(rows, columns)), lines.join(kCrLf));
        // After a selection: the selection stays in front, untouched.
        const QString selected = QStringLiteral("<B>選択</B>\r\n");
        // Starts from text that already ends with a line end. appendTableText has to add the same
        // text that tableText returns, with no separator of its own in front.
        QString text = selected;
        appendTableText(text, input(rows, columns));
        QCOMPARE(text, selected + lines.join(kCrLf));
    }

    // Builds the largest square table that the size check accepts and counts its parts, since
    // spelling out a million lines is not practical. The ending shows that the text was not cut
    // short.
    void bigTableText()
    {
        const QString text = tableText(input(QStringLiteral("1000"), QStringLiteral("1000")));
        QCOMPARE(text.count(QStringLiteral("<TD> </TD>")), 1000000);
        QCOMPARE(text.count(QStringLiteral("<TR>")), 1000);
        QVERIFY(text.endsWith(QStringLiteral("</TR>\r\n</TABLE>")));
    }

    // Each snippet is looked up by its button name and recognised by its caption, line count and
    // outer lines. That catches a swapped or shortened script without repeating the whole script
    // here.
    void snippetTable_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        const QString script = QStringLiteral("<SCRIPT type=\"text/javascript\">");
        QTest::newRow("clock") << "Command4" << "時計を表示させる" << 17 << script << "</SCRIPT>";
        // Not every snippet ends with the script: this one and the link button finish with the tag
        // that starts the script's function.
        QTest::newRow("delay") << "Command5" << "一定時間後に処理" << 9 << script
                               << "<BODY onLoad=\"timer1=setTimeout('Event( )',3000)\">";
        QTest::newRow("last modified") << "Command6" << "最終更新日を自動的に挿入" << 13 << script << "</SCRIPT>";
        QTest::newRow("browser") << "Command7" << "ブラウザを判別" << 7 << script << "</SCRIPT>";
        // A snippet of one line, so the same text is expected as both the first and the last line.
        const QString dialog = QStringLiteral("<input type=\"button\" value=\"ボタンの文字\"Onclick=alert(\"入れたい文字\")>");
        QTest::newRow("dialog") << "Command8" << "ダイアログを開く" << 1 << dialog << dialog;
        QTest::newRow("link button") << "Command9" << "ボタンでリンクを作成" << 7 << script
                                     << "<INPUT TYPE=\"button\" onClick=move()>";
    }
    void snippetTable()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(int, lineCount);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // Points into the list that scriptSnippets() returns, so that list has to live on after
        // the loop. If two entries shared a button name, the later one would be taken.
        const ScriptSnippet *found = nullptr;
        for (const ScriptSnippet &s : scriptSnippets())
            if (s.button == button)
                found = &s;
        QVERIFY(found);
        QCOMPARE(found->caption, caption);
        QCOMPARE(found->lines.size(), lineCount);
        QCOMPARE(found->lines.first(), first);
        QCOMPARE(found->lines.last(), last);
        QCOMPARE(snippetText(*found), found->lines.join(kCrLf));
    }

    // In JavaScript getYear counts from 1900 and gives 124 for 2024, so no snippet may use it. The
    // search does not trip over getFullYear, because that name does not contain getYear.
    void clockWritesFullYear()
    {
        const ScriptSnippet &clock = scriptSnippets().front();
        QCOMPARE(clock.button, QStringLiteral("Command4"));
        // Index 5 is the sixth line. The clock must also stay the first entry of the list, or this
        // check would look at another script.
        QCOMPARE(clock.lines.at(5), QStringLiteral("var year = days.getFullYear( );"));
        for (const ScriptSnippet &s : scriptSnippets())
            QVERIFY2(!snippetText(s).contains(QStringLiteral("getYear")), qPrintable(s.button));
    }

    // A line with n commas gives n + 1 cells. A field with nothing in it becomes a non-breaking
    // space, while other fields are copied as they stand, blanks and markup characters included.
    void csvCells_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("cells");
        QTest::newRow("two fields") << "a,b" << "<TD>a</TD><TD>b</TD>";
        QTest::newRow("empty first and last") << ",c," << "<TD>&nbsp;</TD><TD>c</TD><TD>&nbsp;</TD>";
        QTest::newRow("two commas") << ",," << "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>";
        QTest::newRow("one comma") << "," << "<TD>&nbsp;</TD><TD>&nbsp;</TD>";
        // The exception to the non-breaking space rule: with no comma at all, an empty line gives
        // one cell that is really empty.
        QTest::newRow("empty line") << "" << "<TD></TD>";
        QTest::newRow("no comma") << "abc" << "<TD>abc</TD>";
        // Quotes have no special meaning, so a comma between them still splits the field, and each
        // half keeps its quote.
        QTest::newRow("quotes kept") << "\"x,y\"" << "<TD>\"x</TD><TD>y\"</TD>";
        QTest::newRow("blanks kept") << "a , b" << "<TD>a </TD><TD> b</TD>";
        QTest::newRow("not escaped") << "a<b" << "<TD>a<b</TD>";
        QTest::newRow("blank field") << "a, ,b" << "<TD>a</TD><TD> </TD><TD>b</TD>";
        QTest::newRow("japanese") << "日本,語" << "<TD>日本</TD><TD>語</TD>";
        QTest::newRow("middle empty") << "a,,b" << "<TD>a</TD><TD>&nbsp;</TD><TD>b</TD>";
    }
    void csvCells()
    {
        QFETCH(QString, line);
        QFETCH(QString, cells);
        // The x in front shows that AppendCsvCells adds to the text it is given and does not
        // replace it.
        QString out = QStringLiteral("x");
        AppendCsvCells(line, out);
        QCOMPARE(out, QStringLiteral("x") + cells);
    }

    // Each CSV line gives two lines of output: TR alone, then all the cells together with the
    // closing /TR. CR LF, CR and LF all end a line, and the table always uses CR LF.
    void csvTables_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        const QString start = QStringLiteral("<TABLE border=\"1\">");
        const QString end = QStringLiteral("</TABLE>");
        QTest::newRow("empty file") << QByteArray() << QStringList{start, end};
        QTest::newRow("two lines") << QByteArray("a,b\r\n,c,\r\n")
                                   << QStringList{start, "<TR>", "<TD>a</TD><TD>b</TD></TR>", "<TR>",
                                                  "<TD>&nbsp;</TD><TD>c</TD><TD>&nbsp;</TD></TR>", end};
        // The same table as the row above. A final line end closes the last line and does not
        // start another one.
        QTest::newRow("no final line end") << QByteArray("a,b\r\n,c,")
                                           << QStringList{start, "<TR>", "<TD>a</TD><TD>b</TD></TR>", "<TR>",
                                                          "<TD>&nbsp;</TD><TD>c</TD><TD>&nbsp;</TD></TR>", end};
        QTest::newRow("LF only") << QByteArray("a,b\n,c,\n")
                                 << QStringList{start, "<TR>", "<TD>a</TD><TD>b</TD></TR>", "<TR>",
                                                "<TD>&nbsp;</TD><TD>c</TD><TD>&nbsp;</TD></TR>", end};
        QTest::newRow("CR only") << QByteArray("a,b\r,c,\r")
                                 << QStringList{start, "<TR>", "<TD>a</TD><TD>b</TD></TR>", "<TR>",
                                                "<TD>&nbsp;</TD><TD>c</TD><TD>&nbsp;</TD></TR>", end};
        // An empty line between two others is not skipped: it becomes a row with one empty cell.
        QTest::newRow("empty line inside") << QByteArray("a\r\n\r\nb")
                                           << QStringList{start, "<TR>", "<TD>a</TD></TR>", "<TR>", "<TD></TD></TR>",
                                                          "<TR>", "<TD>b</TD></TR>", end};
        // A file of one line end holds one empty line and gives one row, whereas the empty file
        // above gives none.
        QTest::newRow("one line end only") << QByteArray("\r\n") << QStringList{start, "<TR>", "<TD></TD></TR>", end};
        // Without a UTF-8 mark the bytes are read as CP932. The second byte of a pair can be in
        // the ASCII range, as 7B is here, so bytes cannot be judged one at a time.
        QTest::newRow("CP932") << QByteArray("\x93\xfa\x96\x7b,\x8c\xea\r\n")
                               << QStringList{start, "<TR>", "<TD>日本</TD><TD>語</TD></TR>", end};
        // The mark EF BB BF selects UTF-8 and is dropped, so it does not show up in the first
        // cell.
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC,x\r\n")
                                         << QStringList{start, "<TR>", "<TD>日本</TD><TD>x</TD></TR>", end};
        QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList{start, end};
        // Only the mark at the very start is the file's; U+FEFF anywhere else is a character.
        QTest::newRow("U+FEFF after the mark") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a")
                                               << QStringList{start, "<TR>", "<TD>\uFEFFa</TD></TR>", end};
        // The later marks decode to U+FEFF and stay in their cells, and the last line holds
        // nothing else but still makes a row. The literals are split because \xBF followed
        // directly by a or c would be read as one longer hex escape.
        QTest::newRow("U+FEFF at line starts")
            << QByteArray("\xEF\xBB\xBF" "a,b\r\n\xEF\xBB\xBF" "c\r\n\xEF\xBB\xBF")
            << QStringList{start, "<TR>", "<TD>a</TD><TD>b</TD></TR>", "<TR>", "<TD>\uFEFFc</TD></TR>", "<TR>",
                           "<TD>\uFEFF</TD></TR>", end};
        // The CSV file's own undecodable bytes, and its characters in the markers' range, come in
        // as characters; none of them becomes a byte of the document.
        const auto reserved = [](uchar low) { return QString(QChar(platform::reservedLiteral(platform::byteMarker(low)))); };
        // 80 and FF cannot begin a CP932 pair, and 82 begins one that the end of the file cuts
        // off. Each of them comes in as the single character that reserved() makes from its byte.
        QTest::newRow("CP932 undecodable bytes")
            << QByteArray("\x80,a\xff\r\n\x82")
            << QStringList{start, "<TR>", "<TD>" + reserved(0x80) + "</TD><TD>a" + reserved(0xFF) + "</TD></TR>", "<TR>",
                           "<TD>" + reserved(0x82) + "</TD></TR>", end};
        // F4 8F BD 81 is valid UTF-8 for U+10FF41 and comes in as reserved(0x41). The same
        // sequence without its last byte is undecodable and gives three characters, one per byte.
        QTest::newRow("UTF-8 undecodable bytes and reserved characters")
            << QByteArray("\xEF\xBB\xBF\xC0,\xF4\x8F\xBD\x81\r\n\xF4\x8F\xBD")
            << QStringList{start, "<TR>", "<TD>" + reserved(0xC0) + "</TD><TD>" + reserved(0x41) + "</TD></TR>", "<TR>",
                           "<TD>" + reserved(0xF4) + reserved(0x8F) + reserved(0xBD) + "</TD></TR>", end};
        // CP932 text in a file marked UTF-8: a lone continuation byte and a byte UTF-8 never uses
        // each come in as a character of their own, not as U+FFFD.
        QTest::newRow("CP932 pair in a file marked UTF-8")
            << QByteArray("\xEF\xBB\xBF\xE6\x97\xA5\r\n\x93\xFA\r\n")
            << QStringList{start, "<TR>", "<TD>日</TD></TR>", "<TR>",
                           "<TD>" + QString(QChar(platform::reservedLiteral(platform::byteMarker(0x93)))) +
                               QString(QChar(platform::reservedLiteral(platform::byteMarker(0xFA)))) + "</TD></TR>",
                           end};
    }
    void csvTables()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        QCOMPARE(csvTableText(file), lines.join(kCrLf));
    }

    // Cutting the file into pieces at line ends and converting piece by piece, as the import does,
    // gives every line whole and the same table as the whole file, whatever the piece size.
    void csvChunks_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("CR LF") << QByteArray("ab,c\r\nd\r\n\r\nefg,,\r\nh");
        QTest::newRow("mixed ends") << QByteArray("a\rb\nc\r\nd\n\re");
        // A cut between the two bytes of a pair would give other characters, so this row fails if
        // a piece ends anywhere but at a line end.
        QTest::newRow("CP932 pairs") << QByteArray("\x93\xfa\x96\x7b\r\n\x8c\xea,\x93\xfa\r\n");
        // EF BB BF again where a piece starts, and a last piece of nothing else.
        QTest::newRow("U+FEFF where pieces start")
            << QByteArray("\xEF\xBB\xBF" "a,b\r\n\xEF\xBB\xBF" "c\r\n\xEF\xBB\xBF\r\n\xEF\xBB\xBF");
        // E6 97 and A5 would form one character if they were joined, but a line end stands between
        // them. Both sides must stay undecodable, whether they are converted in one piece or in
        // two.
        QTest::newRow("UTF-8 undecodable bytes") << QByteArray("\xEF\xBB\xBF\xE6\x97\r\n\xA5,\xF4\x8F\xBD\x81\n\xC0");
    }
    void csvChunks()
    {
        QFETCH(QByteArray, file);
        const QString whole = csvTableText(file);
        const bool utf8 = hasUtf8Bom(file);
        // Runs from one byte, which asks for a cut as early as possible, to one more than the
        // file's length, where a single piece takes in everything.
        for (qsizetype size = 1; size <= file.size() + 1; ++size) {
            QString out = kCsvTableStart;
            // The mark is skipped once, here, and the encoding is then passed on as a flag. The
            // pieces are not searched for a mark again, so EF BB BF at the start of a later piece
            // stays a character.
            qsizetype from = utf8 ? 3 : 0;
            while (from < file.size()) {
                const qsizetype to = csvChunkEnd(file, from, size);
                // A piece that did not move forward would keep this loop running for ever, so the
                // test stops here instead.
                QVERIFY(to > from);
                const QString text = decodeCsv(QByteArrayView(file).sliced(from, to - from), utf8);
                // Nothing is joined here, so the start text and appendCsvRow have to supply the
                // line ends themselves for the sum to equal csvTableText.
                platform::forEachLine(QStringView(text), [&out](QStringView line, bool) { appendCsvRow(line, out); });
                from = to;
            }
            out += kCsvTableEnd;
            QCOMPARE(out, whole);
        }
    }
};

TAGLOOM_TEST(GeneratorRulesTest)
#include "tst_generatorrules.moc"
