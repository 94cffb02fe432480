/*
 * Prints text through documents::PrintService into PDF files and reads them back with pdftotext
 * and pdfinfo to check page counts, line positions, wrapping and failure messages. The service
 * gets its printer, setup dialog and message box from platform::seams(). init installs a message
 * box and a dialog that only record, and printInto stacks a printer factory on top, so the inner
 * guard has to go before the outer one. The helpers rebuild lines from word boxes in points, which
 * the tests compare with margins and font metrics. The wrapLines tests need no PDF and compare
 * strings and measured widths.
 */
#include "documents/printing.h"
#include "platform/seams.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// One line of printed text as pdftotext -bbox sees it, in points from the paper's corner.
struct PrintedLine {
    // Zero-based index into PrintedDocument::pages.
    int page = 0;
    // The union of the boxes in words.
    QRectF box;
    QString text; // its words joined by single blanks
    // From left to right, in the order the words have in text.
    QList<QRectF> words;
};

// Lines are ordered by page, then from top to bottom. A blank page adds an entry to pages and none
// to lines.
struct PrintedDocument {
    QList<QSizeF> pages;
    QList<PrintedLine> lines;
};

// Returns standard output decoded as UTF-8. A program that can't start, runs longer than a minute,
// crashes or exits with a code other than 0 gives an empty string, which readPdf turns into a
// document without pages and pageCount into 0.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program never started, so a missing tool ends up
    // here too.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString unescapeXml(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand has to come last: "&amp;lt;" stands for the text "&lt;", and replacing "&amp;"
    // first would go on to turn it into "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// The embedded font maps some kanji back to look-alike radicals (日 to ⽇); those are
// turned into the kanji they stand for.
QString readable(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        // Only radicals and compatibility ideographs are touched. Normalizing everything to KC
        // would also turn half-width kana into full-width ones, and the tests that print ｶﾞｷﾞ
        // would no longer find their text.
        if ((u >= 0x2E80 && u <= 0x2FDF) || (u >= 0xF900 && u <= 0xFAFF)) {
            const QString plain = QString(c).normalized(QString::NormalizationForm_KC);
            // The loop writes in place, one code unit for one, so a character whose plain form
            // needs more than one code unit stays as it is.
            if (plain.size() == 1)
                c = plain.front();
        }
    }
    return text;
}

// With -layout the text keeps its arrangement on the page, and the final "-" sends it to standard
// output, where runTool picks it up.
QString layoutText(const QString &path)
{
    return readable(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
}

// pdftotext lists words in its own reading order; lines are put back together by height.
PrintedDocument readPdf(const QString &path)
{
    struct Word {
        QRectF box;
        QString text;
    };
    PrintedDocument document;
    QList<QList<Word>> pageWords;
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // One pattern with two alternatives keeps pages and words in the order of the output: groups 1
    // and 2 are the size of a page, groups 3 to 7 the box and text of a word.
    static const QRegularExpression item(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([-\d.]+)" yMin="([-\d.]+)" )re"
                       R"re(xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>)re"));
    for (const QRegularExpressionMatch &m : item.globalMatch(html)) {
        // Group 1 is filled only by the page alternative. A word belongs to the page opened last;
        // one before the first page is dropped.
        if (!m.captured(1).isEmpty()) {
            document.pages << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
            pageWords.append(QList<Word>());
        } else if (!pageWords.isEmpty()) {
            pageWords.last() << Word{QRectF(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                                            QPointF(m.captured(5).toDouble(), m.captured(6).toDouble())),
                                     readable(unescapeXml(m.captured(7)))};
        }
    }
    for (int page = 0; page < pageWords.size(); ++page) {
        QList<Word> words = pageWords[page];
        // Sorting by top edge puts the words of one line next to each other, which the grouping
        // below relies on.
        std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) { return a.box.top() < b.box.top(); });
        for (qsizetype first = 0; first < words.size();) {
            qsizetype end = first + 1;
            // The distance is taken from the topmost word of the group, not from the previous
            // word, so a group can't creep down the page: tops of 100.0, 100.8 and 101.2 give one
            // line of two words and a new line for the third.
            while (end < words.size() && words[end].box.top() - words[first].box.top() < 1.0)
                ++end;
            // Words of one line may differ slightly in height, so the first sort leaves them in no
            // useful order across the line.
            std::sort(words.begin() + first, words.begin() + end,
                      [](const Word &a, const Word &b) { return a.box.left() < b.box.left(); });
            PrintedLine line{page, words[first].box, words[first].text, {words[first].box}};
            for (qsizetype i = first + 1; i < end; ++i) {
                line.box = line.box.united(words[i].box);
                line.text += QLatin1Char(' ') + words[i].text;
                line.words << words[i].box;
            }
            document.lines << line;
            first = end;
        }
    }
    return document;
}

int pageCount(const QString &path)
{
    // "Pages:" stands at the start of a line inside the output, so ^ needs the multiline option.
    // Without a match the capture is empty and toInt gives 0, a count that no test expects.
    static const QRegularExpression pages(QStringLiteral(R"(^Pages:\s+(\d+))"), QRegularExpression::MultilineOption);
    return pages.match(runTool(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
}

// Lets wrapped text be compared with its source: blanks at a break leave no trace in the PDF, and
// the reader puts single blanks between words whatever stood there.
QString withoutBlanks(QString text)
{
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    return text.remove(blanks);
}

// The length counts UTF-16 code units, and the last piece may be cut: 14 characters repeated to
// 400 take 29 pieces, 406 units, of which 6 are dropped. The piece must not be empty, or the loop
// would not end.
QString repeated(const QString &piece, int length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

std::unique_ptr<QPrinter> pdfPrinter(const QString &path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Set explicitly, because failingPrinterWarns uses a path without a .pdf suffix.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

// The printable area in points from the paper's corner, as the PDF's coordinates have it.
QRectF printableArea(const QPrinter &printer) { return printer.pageRect(QPrinter::Point); }

// Families are tried in order, with the default one last. printsEveryLineInOrder compares printed
// distances with the metrics of this font, so the list has to lead to the same font as the one the
// text is printed in.
QFont japaneseFont(qreal points)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("IPAPGothic"), font.family()});
    font.setPointSizeF(points);
    return font;
}

} // namespace

class PrintingTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<platform::MessageRequest> m_messages;
    // Counts factory calls, including those in noPrinterWarns that return no printer.
    int m_created = 0;
    // Not owned: the unique_ptr goes to the caller of the factory, so this pointer is good only
    // while that owner keeps the printer.
    QPrinter *m_printer = nullptr; // the last printer the factory made
    int m_dialogs = 0;
    std::optional<platform::SeamsGuard> m_seams;   // from init to cleanup
    std::optional<platform::SeamsGuard> m_printTo; // inside m_seams: the printer of printInto

    // The seam makes PDF printers on path, set up by configure.
    void printInto(const QString &path, std::function<void(QPrinter &)> configure = {})
    {
        // Dropped before the current seams are read, so that the copy starts from what init
        // installed and not from an earlier printInto.
        m_printTo.reset();
        platform::Seams seams = platform::seams();
        // path and configure are captured by value because the factory runs later, when the
        // arguments of printInto are gone.
        seams.printerFactory = [this, path, configure] {
            auto printer = pdfPrinter(path);
            // The default is an empty std::function, and calling one throws.
            if (configure)
                configure(*printer);
            ++m_created;
            // Handing the unique_ptr on doesn't move the printer itself, so the address stays
            // right after the return.
            m_printer = printer.get();
            return printer;
        };
        m_printTo.emplace(std::move(seams));
    }

    // Prints text through a fresh service; the area is where the printer could print.
    PrintedDocument print(const QString &text, const QString &name, QRectF *area = nullptr,
                          std::function<void(QPrinter &)> configure = {})
    {
        const QString path = m_dir.filePath(name);
        printInto(path, configure);
        documents::PrintService service;
        service.Print(nullptr, text);
        // Read while service is still in scope, since m_printer is not owned here. The area
        // reflects what configure changed, as the factory applies that before it returns the
        // printer.
        if (area && m_printer)
            *area = printableArea(*m_printer);
        return readPdf(path);
    }

private slots:
    // A failure here makes QTest skip the tests. Without the tools runTool would return empty
    // strings, and the tests would fail for reasons hard to recognize.
    void initTestCase()
    {
        for (const char *tool : {"pdftotext", "pdfinfo"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                     "the printed PDFs are read with poppler-utils");
    }

    // QTest calls this before each test function and again for each data row, so the counters and
    // messages start empty for every row.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_messages.clear();
        m_created = 0;
        m_printer = nullptr;
        m_dialogs = 0;
        platform::Seams seams = platform::seams();
        // Answers at once, so that a warning doesn't open a window and wait for a click.
        seams.messageBox = [this](QWidget *, const platform::MessageRequest &request) {
            m_messages << request;
            return platform::MsgResult::Ok;
        };
        // Returning true stands for a dialog the user accepted without changing anything.
        seams.printDialog = [this](QWidget *, QPrinter *) {
            ++m_dialogs;
            return true;
        };
        m_seams.emplace(std::move(seams));
    }

    // Guards are released in the reverse order of their making. Tests that never call printInto
    // have an empty m_printTo, on which reset does nothing.
    void cleanup()
    {
        m_printTo.reset();
        m_seams.reset();
    }

    void printsEveryLineInOrder()
    {
        const QStringList source{QStringLiteral("<HTML>"), QStringLiteral("<BODY>日本語のテキスト</BODY>"),
                                 QStringLiteral("ｶﾞｷﾞ ｸﾞ"), QStringLiteral("a\tb"), QString(),
                                 QStringLiteral("</HTML>")};
        const QString path = m_dir.filePath("order.pdf");
        printInto(path);
        documents::PrintService service;
        service.Print(nullptr, source.join(QStringLiteral("\r\n")));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        QCOMPARE(pageCount(path), 1);

        QStringList printed;
        // simplified turns the gap left by the tab into one blank. The form feed that pdftotext
        // puts after a page counts as white space, so trimmed drops it too.
        for (const QString &line : layoutText(path).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                printed << line.simplified();
        }
        QStringList expected;
        for (const QString &line : source) {
            if (!line.isEmpty())
                expected << QString(line).replace(QLatin1Char('\t'), QLatin1Char(' '));
        }
        QCOMPARE(printed, expected);

        // Lines follow each other a 15-point line apart; the empty one keeps its place.
        const auto device = pdfPrinter(m_dir.filePath("unused.pdf"));
        // Measured for the printer device: metrics for the screen would be in other units and
        // rounded differently.
        const QFontMetricsF metrics(japaneseFont(15), device.get());
        // Turns device units into points, 72 to the inch; at 1200 dots per inch one unit would be
        // 0.06 points.
        const qreal points = 72.0 / device->logicalDpiY();
        const PrintedDocument document = readPdf(path);
        // Six source lines less the empty one, which has no words for the reader to find. So index
        // 3 is the line with the tab and index 4 the closing tag, with the empty line between
        // them.
        QCOMPARE(document.lines.size(), 5);
        const qreal step = document.lines[1].box.top() - document.lines[0].box.top();
        QVERIFY2(qAbs(step - metrics.lineSpacing() * points) < 0.5, qPrintable(QString::number(step)));
        QVERIFY(qAbs(document.lines[4].box.top() - document.lines[3].box.top() - 2 * step) < 1.0);
        // A tab moves what follows to the stop eight blanks from the line's start.
        QCOMPARE(document.lines[3].words.size(), 2);
        // The "a" is narrower than eight blanks, so "b" belongs at the first stop.
        const qreal stop = 8 * metrics.horizontalAdvance(QLatin1Char(' ')) * points;
        QVERIFY2(qAbs(document.lines[3].words[1].left() - document.lines[3].words[0].left() - stop) < 1.0,
                 qPrintable(QString::number(document.lines[3].words[1].left())));
    }

    // wrapLines returns no lines at all for empty text, as its "empty" row shows, yet the job must
    // still have a page.
    void emptyDocumentPrintsOneBlankPage()
    {
        const QString path = m_dir.filePath("empty.pdf");
        printInto(path);
        documents::PrintService service;
        service.Print(nullptr, QString());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(pageCount(path), 1);
        QVERIFY(readPdf(path).lines.isEmpty());
    }

    void longLinesWrapWithinTheMargins_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token"); // when not empty: every printed word is this one
        QTest::addColumn<qreal>("slack");   // how far short of the right edge a full line may end, in points

        // Text without blanks can break after any character, so a full line falls short by little
        // more than one character.
        QTest::newRow("digits") << repeated(QStringLiteral("0123456789"), 400) << QString() << 15.0;
        QTest::newRow("japanese") << repeated(QStringLiteral("日本語のテキストを印刷します"), 400) << QString() << 20.0;
        QTest::newRow("half-width kana") << repeated(QStringLiteral("ｶﾞｷﾞｸﾞｹﾞｺﾞ"), 400) << QString() << 15.0;
        // Here lines break only after a blank, so a line may fall short by a whole word. The final
        // blank is trimmed to keep the text ending in a word.
        QTest::newRow("words") << QStringLiteral("wordy ").repeated(67).trimmed() << QStringLiteral("wordy")
                               << 90.0;
        QTest::newRow("tag soup") << repeated(QStringLiteral("<A HREF=\"x.html\">リンク</A>"), 400) << QString()
                                  << 260.0; // the longest run without a blank
    }
    void longLinesWrapWithinTheMargins()
    {
        QFETCH(QString, text);
        QFETCH(QString, token);
        QFETCH(qreal, slack);
        QRectF area;
        // The marker lines show where the wrapped text starts and ends, and that wrapping leaves
        // its neighbours alone.
        const PrintedDocument document = print(QStringLiteral("before\r\n") + text + QStringLiteral("\r\nafter"),
                                               QStringLiteral("long.pdf"), &area);
        QVERIFY(m_messages.isEmpty());
        // Two markers and at least two pieces; with fewer, the long line would not have been
        // wrapped.
        QVERIFY(document.lines.size() >= 4);
        QCOMPARE(document.lines.first().text, QStringLiteral("before"));
        QCOMPARE(document.lines.last().text, QStringLiteral("after"));

        const QList<PrintedLine> wrapped = document.lines.mid(1, document.lines.size() - 2);
        QString joined;
        for (const PrintedLine &line : wrapped)
            joined += line.text;
        // Proves that no character is lost, doubled or moved at a break.
        QCOMPARE(withoutBlanks(joined), withoutBlanks(text));

        // Text keeps 36 points, half an inch, from the left and right edges of the printable area.
        const qreal left = area.left() + 36;
        const qreal right = area.right() - 36;
        for (qsizetype i = 0; i < wrapped.size(); ++i) {
            const PrintedLine &line = wrapped[i];
            QVERIFY2(qAbs(line.box.left() - left) < 1.5, qPrintable(QString::number(line.box.left())));
            QVERIFY2(line.box.right() <= right + 1.0, qPrintable(QString::number(line.box.right())));
            // The last piece is exempt, as it holds whatever is left over.
            if (i + 1 < wrapped.size())
                QVERIFY2(line.box.right() > right - slack, qPrintable(QString::number(line.box.right())));
            // A word cut in two would show up as a fragment that differs from the token.
            if (!token.isEmpty()) {
                for (const QString &word : line.text.split(QLatin1Char(' ')))
                    QCOMPARE(word, token);
            }
        }
    }

    void pagesKeepTheirMargins_data()
    {
        QTest::addColumn<QMarginsF>("margins"); // millimetres; negative: the printer's own
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<bool>("landscape");

        QTest::newRow("printer's margins") << QMarginsF(-1, -1, -1, -1) << false << false;
        QTest::newRow("no margins") << QMarginsF(0, 0, 0, 0) << false << false;
        QTest::newRow("uneven margins") << QMarginsF(30, 40, 12, 25) << false << false;
        QTest::newRow("landscape") << QMarginsF(15, 10, 5, 20) << false << true;
        // Qt ignores the page margins in full-page mode, so the area that print reports is the
        // whole paper.
        QTest::newRow("full page") << QMarginsF(20, 20, 20, 20) << true << false;
    }
    void pagesKeepTheirMargins()
    {
        QFETCH(QMarginsF, margins);
        QFETCH(bool, fullPage);
        QFETCH(bool, landscape);
        // Two letters number the 120 lines: i = 0 gives "aa", i = 27 gives "bb" and i = 119 gives
        // "ep", from 119 / 26 = 4 and 119 % 26 = 15. No label repeats, so a line lost or printed
        // twice at a page break is noticed.
        QStringList source;
        // Letters, not numbers: Qt's PDF leaves digits after letters out of the text pdftotext sees.
        for (int i = 0; i < 120; ++i)
            source << QStringLiteral("line %1%2 行").arg(QChar(u'a' + i / 26), QChar(u'a' + i % 26));
        QRectF area;
        const PrintedDocument document =
            print(source.join(QStringLiteral("\r\n")), QStringLiteral("pages.pdf"), &area, [&](QPrinter &printer) {
                if (landscape)
                    printer.setPageOrientation(QPageLayout::Landscape);
                if (margins.left() >= 0)
                    printer.setPageMargins(margins, QPageLayout::Millimeter);
                printer.setFullPage(fullPage);
            });
        QVERIFY(m_messages.isEmpty());
        // Three pages guarantee one in the middle, with a page break on both sides.
        QVERIFY(document.pages.size() >= 3);
        QCOMPARE(pageCount(m_dir.filePath("pages.pdf")), int(document.pages.size()));

        QStringList printed;
        for (const PrintedLine &line : document.lines)
            printed << line.text;
        QCOMPARE(printed, source);

        const qreal step = document.lines[1].box.top() - document.lines[0].box.top();
        QVERIFY(step > 10);
        // The bottom margin is 36 points like the side ones, while the text starts 72 points below
        // the top of the area.
        const qreal bottom = area.bottom() - 36;
        for (int page = 0; page < document.pages.size(); ++page) {
            QList<PrintedLine> lines;
            for (const PrintedLine &line : document.lines) {
                if (line.page == page)
                    lines << line;
            }
            // Rules out a blank page at the end and makes first() and last() below valid.
            QVERIFY(!lines.isEmpty());
            QVERIFY2(qAbs(lines.first().box.top() - (area.top() + 72)) < 1.5,
                     qPrintable(QStringLiteral("page %1 starts at %2").arg(page).arg(lines.first().box.top())));
            for (const PrintedLine &line : lines)
                QVERIFY(qAbs(line.box.left() - (area.left() + 36)) < 1.5);
            QVERIFY2(lines.last().box.bottom() <= bottom + 2.0, qPrintable(QString::number(lines.last().box.bottom())));
            // A page ends only when one more line would not have fitted.
            if (page + 1 < document.pages.size())
                QVERIFY(lines.last().box.bottom() + step > bottom - 2.0);
        }
    }

    void tinyPaperStillPrintsEveryCharacter()
    {
        const QString path = m_dir.filePath("tiny.pdf");
        printInto(path, [](QPrinter &printer) {
            // 20 mm are about 56.7 points. The side margins take 36 + 36 = 72 and the top and
            // bottom ones 72 + 36 = 108, so both the width and the height left for text are
            // negative. ExactMatch keeps Qt from replacing the size with a standard one nearby.
            printer.setPageSize(QPageSize(QSizeF(20, 20), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        });
        documents::PrintService service;
        service.Print(nullptr, QStringLiteral("ab\r\n日"));
        QVERIFY(m_messages.isEmpty());
        // Nothing fits; each character still gets a line, and each line a page.
        QCOMPARE(pageCount(path), 3);
    }

    void wrapLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit"); // the width is columns times this one's advance
        QTest::addColumn<qreal>("columns");
        QTest::addColumn<QStringList>("lines");

        const QString x = QStringLiteral("x");
        const QString kanji = QStringLiteral("日");
        QTest::newRow("empty") << QString() << x << 10.0 << QStringList();
        // A line end closes a line and doesn't open another: one CR LF is a single empty line, and
        // the one after "abc" two rows below adds nothing.
        QTest::newRow("one line end") << QStringLiteral("\r\n") << x << 10.0 << QStringList{QString()};
        QTest::newRow("last line without end") << QStringLiteral("abc") << x << 10.0 << QStringList{"abc"};
        QTest::newRow("final end adds nothing") << QStringLiteral("abc\r\n") << x << 10.0 << QStringList{"abc"};
        QTest::newRow("blank lines kept")
            << QStringLiteral("a\r\n\r\n\r\nb\r\n") << x << 10.0 << QStringList{"a", "", "", "b"};
        // CR LF is one end, but LF CR is two, hence the empty line between "d" and "e".
        QTest::newRow("every line end")
            << QStringLiteral("a\nb\rc\r\nd\n\re") << x << 10.0 << QStringList{"a", "b", "c", "d", "", "e"};
        // The first CR ends a line by itself; the second forms a pair with the LF.
        QTest::newRow("CR before CR LF") << QStringLiteral("\r\r\n") << x << 10.0 << QStringList{"", ""};
        QTest::newRow("exact fit") << QStringLiteral("abcd") << x << 4.0 << QStringList{"abcd"};
        QTest::newRow("no blank") << QStringLiteral("abcdefghij") << x << 4.0 << QStringList{"abcd", "efgh", "ij"};
        // "aaa bbb c" would fill the 9 columns exactly, but the break goes back to the last blank,
        // which stays on the upper line.
        QTest::newRow("at the last blank")
            << QStringLiteral("aaa bbb ccc") << x << 9.0 << QStringList{"aaa bbb ", "ccc"};
        // "aaaa " takes 5 columns where 4 are available: blanks at a break may stick out and don't
        // move to the next line.
        QTest::newRow("blank hangs past the edge")
            << QStringLiteral("aaaa bbbb") << x << 4.0 << QStringList{"aaaa ", "bbbb"};
        // The long word starts on a line of its own instead of filling the two columns left after
        // "ab ", and is then cut after every 5 columns.
        QTest::newRow("word longer than the line")
            << QStringLiteral("ab cdefghijk") << x << 5.0 << QStringList{"ab ", "cdefg", "hijk"};
        // Leading blanks are a place to break like any other, even when nothing else is on the
        // line.
        QTest::newRow("leading blanks") << QStringLiteral("   abcdef") << x << 5.0 << QStringList{"   ", "abcde", "f"};
        QTest::newRow("japanese") << QStringLiteral("日本語のテキストです") << kanji << 4.0
                                  << QStringList{"日本語の", "テキスト", "です"};
        // Four kanji would fit, so 語 could stay on the first line; the break comes earlier because
        // U+3000 counts as a blank.
        QTest::newRow("ideographic blank") << QStringLiteral("日本　語テキ") << kanji << 4.0
                                           << QStringList{"日本　", "語テキ"};
        // U+00A0 offers no break, so the text is cut at the fourth column as if it were one word.
        QTest::newRow("no-break space holds") << QStringLiteral("ab\u00A0cd") << x << 4.0 << QStringList{"ab\u00A0c", "d"};
        // A kanji is wider than the single column, but a line takes at least one character;
        // otherwise wrapping would never get ahead.
        QTest::newRow("wide character alone") << QStringLiteral("日a日") << x << 1.0 << QStringList{"日", "a", "日"};
        QTest::newRow("narrower than anything") << QStringLiteral("abc") << x << 0.5 << QStringList{"a", "b", "c"};
        QTest::newRow("negative width") << QStringLiteral("ab\r\nc") << x << -3.0 << QStringList{"a", "b", "c"};
        // The first kanji takes two UTF-16 code units, and a cut between them would leave two
        // broken halves.
        QTest::newRow("surrogate pair whole") << QStringLiteral("𠮷野家") << kanji << 1.0
                                              << QStringList{"𠮷", "野", "家"};
        // Each letter is two code units but one column, so two columns hold four code units, and a
        // mark never starts a line.
        QTest::newRow("marks stay with their letter")
            << QStringLiteral("e\u0301e\u0301e\u0301") << x << 2.0 << QStringList{"e\u0301e\u0301", "e\u0301"};
        // The tab goes from column 1 to the stop at 8 and "b" ends at 9, just inside the width.
        QTest::newRow("tab to the next stop") << QStringLiteral("a\tb") << x << 9.0 << QStringList{"a\tb"};
        // The stop at 8 lies past the width of 7, so the tab hangs over the edge as a blank does.
        QTest::newRow("tab past the edge hangs") << QStringLiteral("ab\tcd") << x << 7.0 << QStringList{"ab\t", "cd"};
        // The eight letters end right on a stop, so the tab moves on to 16 and leaves no room for
        // "x".
        QTest::newRow("tab at a stop goes a whole stop")
            << QStringLiteral("abcdefgh\tx") << x << 16.0 << QStringList{"abcdefgh\t", "x"};
        // On the second line "kl" ends at 2, the tab goes to 8 and "x" ends at 9, within 10.
        // Counted from the start of the source line, the tab would land elsewhere.
        QTest::newRow("tabs after a break count from the new line")
            << QStringLiteral("abcdefghijkl\tx") << x << 10.0 << QStringList{"abcdefghij", "kl\tx"};
        // After the tab 4 of the 12 columns remain. The 9-letter word doesn't fit there, so the
        // line breaks at the tab as it would at a blank.
        QTest::newRow("break after a tab")
            << QStringLiteral("ab\tcdefghijk") << x << 12.0 << QStringList{"ab\t", "cdefghijk"};
    }
    void wrapLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(qreal, columns);
        QFETCH(QStringList, lines);
        const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        const QFontMetricsF metrics(font);
        // The expected lines are worked out in columns, which makes sense only if narrow and wide
        // letters advance equally.
        if (metrics.horizontalAdvance(QLatin1Char('i')) != metrics.horizontalAdvance(QLatin1Char('M')))
            QSKIP("no fixed-pitch font");
        const qreal advance = metrics.horizontalAdvance(unit);
        // Marks take no room in this font, so a letter with them is one column.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("e\u0301")), metrics.horizontalAdvance(QLatin1Char('e')));
        // The extra hundredth of a column keeps rounding in the sums from breaking a line that
        // fits exactly.
        QCOMPARE(documents::wrapLines(text, metrics, columns * advance + advance / 100), lines);
    }

    // Whatever the width, the pieces of a line make up the line, stay inside the width
    // unless they are one character, and end at a blank when they hold one.
    void wrappingKeepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width"); // pixels
        const QString mixed = QStringLiteral("<P>Tagloom は HTML を　書くための エディタです。"
                                             "ｶﾞｷﾞｸﾞ supercalifragilistic 𠮷野家 x</P>");
        // The widths run from less than one character to more than the whole text.
        for (qreal width : {1.0, 15.0, 37.5, 100.0, 333.0, 10000.0})
            QTest::addRow("mixed, %g px", width) << mixed << width;
        QTest::newRow("blanks only") << QStringLiteral("       ") << 20.0;
        QTest::newRow("long word") << repeated(QStringLiteral("abcdefghij"), 1000) << 200.0;
    }
    void wrappingKeepsEveryCharacter()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        const QFontMetricsF metrics(japaneseFont(15));
        const QStringList lines = documents::wrapLines(text, metrics, width);
        // Holds only because these texts contain no line ends, which wrapLines leaves out; blanks
        // stay on the line they end.
        QCOMPARE(lines.join(QString()), text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            QVERIFY(!line.isEmpty());
            // Blanks at the end may hang past the edge, so they are not measured. A line of blanks
            // only becomes empty here and passes with a width of 0.
            QString visible = line;
            while (!visible.isEmpty() && visible.back().isSpace())
                visible.chop(1);
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, visible);
            // The first boundary after the start is the end of the first character as the reader
            // sees it, surrogates and marks included; if nothing follows it, the line may be too
            // wide.
            const bool oneCharacter = clusters.toNextBoundary() >= visible.size();
            QVERIFY2(oneCharacter || metrics.horizontalAdvance(visible) <= width + 1.0,
                     qPrintable(QStringLiteral("%1 is too wide").arg(line)));
            // If a line that isn't the last holds a blank, the break had to come after one, so the
            // line must end in white space.
            if (i + 1 < lines.size() && line.contains(QLatin1Char(' ')))
                QVERIFY2(line.back().isSpace(), qPrintable(line));
        }
    }

    void noPrinterWarns_data()
    {
        QTest::addColumn<bool>("setup");
        QTest::newRow("print") << false;
        QTest::newRow("printer setup") << true;
    }
    void noPrinterWarns()
    {
        QFETCH(bool, setup);
        platform::Seams seams = platform::seams();
        seams.printerFactory = [this] {
            ++m_created;
            return std::unique_ptr<QPrinter>();
        };
        // Copied from the seams of init, so warnings are still recorded. Being local, it is gone
        // before cleanup releases the outer guard.
        const platform::SeamsGuard noPrinter(seams);
        documents::PrintService service;
        // Both attempts use one service, so the second shows that the failure is neither
        // remembered nor kept silent.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            if (setup)
                service.PrinterSetup(nullptr);
            else
                service.Print(nullptr, QStringLiteral("<HTML>"));
            QCOMPARE(m_messages.size(), attempt);
            QCOMPARE(m_messages.last().text, QStringLiteral("印刷できません。プリンタが見つかりません。"));
            QCOMPARE(m_messages.last().icon, platform::MsgIcon::Warning);
            QCOMPARE(m_messages.last().title, QStringLiteral("Tagloom"));
        }
        // Without a printer the setup must warn before any dialog opens.
        QCOMPARE(m_dialogs, 0);
        // A printer installed meanwhile is looked for again.
        QCOMPARE(m_created, 2);
    }

    void failingPrinterWarns_data()
    {
        QTest::addColumn<QString>("output");
        // The first row fails because the parent folders don't exist, the second because a folder
        // already has the name of the output file.
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/out.pdf");
        QTest::newRow("folder in the way") << QStringLiteral("taken");
    }
    void failingPrinterWarns()
    {
        QFETCH(QString, output);
        // mkpath also succeeds when the folder is there already, as it may be for the second row.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken")));
        const QString path = m_dir.filePath(output);
        printInto(path);
        documents::PrintService service;
        service.Print(nullptr, QStringLiteral("<HTML>"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().text, QStringLiteral("印刷できません。プリンタでエラーが起きました。"));
        QCOMPARE(m_messages.first().icon, platform::MsgIcon::Warning);
        // isFile and not exists, because in the second row the path does exist, as a folder.
        QVERIFY(!QFileInfo(path).isFile());

        QString error;
        // Called without the service, the function reports the failure by returning false and
        // filling error with the text the service shows in its warning.
        QVERIFY(!documents::printPlainText(*pdfPrinter(path), QStringLiteral("x"), &error));
        QCOMPARE(error, QStringLiteral("印刷できません。プリンタでエラーが起きました。"));
    }

    void setupChoicesApplyToTheNextPrint()
    {
        const QString first = m_dir.filePath("setup-default.pdf");
        const QString chosen = m_dir.filePath("setup-chosen.pdf");
        printInto(first);
        QList<QPrinter *> shown;
        // Read after printInto, so that the copy contains its factory and only the dialog is
        // replaced.
        platform::Seams seams = platform::seams();
        seams.printDialog = [&](QWidget *, QPrinter *printer) {
            shown << printer;
            // What the user picks in the dialog: another printer, another paper.
            printer->setOutputFileName(chosen);
            printer->setPageSize(QPageSize(QPageSize::A5));
            printer->setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        // Declared after shown and chosen, which the dialog captures by reference, so the guard is
        // destroyed before them.
        const platform::SeamsGuard userChoices(seams);
        documents::PrintService service;
        service.PrinterSetup(nullptr);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first());
        // The dialog has to get the very object the factory made; choices made on a copy would not
        // reach the print.
        QCOMPARE(shown.first(), m_printer);

        service.Print(nullptr, QStringLiteral("<HTML>\r\n日本語\r\n</HTML>"));
        QVERIFY(m_messages.isEmpty());
        // Printing uses the printer made for the setup; a new one from the factory would have the
        // default path and A4 paper again.
        QCOMPARE(m_created, 1);
        QVERIFY(!QFile::exists(first));
        const PrintedDocument document = readPdf(chosen);
        QCOMPARE(document.pages.size(), 1);
        // size() gives A5 upright. The page was turned to landscape, so its width is compared with
        // the height of A5 and its height with the width.
        const QSizeF a5 = QPageSize(QPageSize::A5).size(QPageSize::Point);
        QVERIFY(qAbs(document.pages.first().width() - a5.height()) < 1.0);
        QVERIFY(qAbs(document.pages.first().height() - a5.width()) < 1.0);
        QCOMPARE(document.lines.size(), 3);
        QCOMPARE(document.lines[1].text, QStringLiteral("日本語"));

        // Setup again and print again: still the one printer object.
        service.PrinterSetup(nullptr);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last(), m_printer);
        service.Print(nullptr, QStringLiteral("again"));
        QCOMPARE(m_created, 1);
        // The second print goes to the same chosen path and replaces the first, so "again" is now
        // the first line.
        QCOMPARE(readPdf(chosen).lines.value(0).text, QStringLiteral("again"));
    }
};

// PrintingTest uses Q_OBJECT inside a .cpp file, so the code moc generates for it has to be
// included after the class.
TAGLOOM_TEST(PrintingTest)
#include "tst_printing.moc"
