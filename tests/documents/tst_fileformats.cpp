#include "documents/document.h"
#include "documents/fileformat.h"
#include "editor/preview.h"
#include "generators/csvimport.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "platform/textencoding.h"
#include "testmain.h"
#include "tools/finder.h"
#include "windowtest.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using platform::Encoding;
using platform::MsgResult;
using platform::TextEncoding;
using testsupport::AppFixture;

namespace {

QByteArray corpusFile(const QString &name)
{
    QFile file(QStringLiteral(TAGLOOM_SOURCE_DIR "/tests/data/encodings/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing corpus file %s", qPrintable(name));
    return file.readAll();
}

// Where the first line ends in the file's bytes: its first CR or LF, in units of the encoding.
qsizetype firstLineEnd(const QByteArray &bytes, TextEncoding encoding)
{
    int unit = 1;
    bool bigEndian = false;
    qsizetype from = 0;
    switch (encoding.encoding) {
    case Encoding::Utf16LE: unit = 2; break;
    case Encoding::Utf16BE: unit = 2; bigEndian = true; break;
    case Encoding::Utf32LE: unit = 4; break;
    case Encoding::Utf32BE: unit = 4; bigEndian = true; break;
    default: break;
    }
    if (encoding.byteOrderMark)
        from = unit == 1 ? 3 : unit;
    for (qsizetype i = from; i + unit <= bytes.size(); i += unit) {
        const qsizetype low = bigEndian ? i + unit - 1 : i;
        bool onlyLow = true;
        for (int k = 0; k < unit; ++k)
            if (i + k != low && bytes[i + k] != 0)
                onlyLow = false;
        if (onlyLow && (bytes[low] == '\r' || bytes[low] == '\n'))
            return i;
    }
    return bytes.size();
}

QString panel4(const AppFixture &f)
{
    return f.main()->statusPanel(4)->text();
}

// Puts the caret at the end of a line of the editor.
void caretToLineEnd(const AppFixture &f, int line)
{
    platform::TextBox *e = f.editor();
    e->setSelStart(e->offsetOf(line, e->lineText(line).size()));
}

// A file with every kind of line end, LF the most common: CR LF, LF, CR, LF, LF, none.
const QByteArray kMixed = "a1\r\nb2\nc3\rd4\ne5\nf6";

} // namespace

// Files of every encoding through the program: open, what the status bar says, one character
// typed, saved: the bytes are the file's with that character in its encoding.
class FileFormatTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    FileFormatTest() : WindowTest(Frame::ByTest) {}

private slots:
    void corpusOpenEditSave_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("snippet");
        // Empty: the file's bytes with "x" at its first line end, in its encoding.
        QTest::addColumn<QByteArray>("saved");
        const auto row = [](const char *name, const char *panel, const QString &snippet, const QByteArray &saved = {}) {
            QTest::newRow(name) << QString::fromUtf8(panel) << snippet << saved;
        };
        const QString ja = QStringLiteral("日本語のテキスト");
        row("utf8-bom.html", "UTF-8 (BOM 付き) · CR LF", ja);
        row("utf8-plain-lf.html", "UTF-8 · LF", ja);
        row("utf8-meta-charset.html", "UTF-8 · LF", ja);
        row("utf8-meta-UTF8-quoted.html", "UTF-8 · LF", ja);
        row("utf8-meta-http-equiv.html", "UTF-8 · LF", ja);
        row("utf8-meta-single-quotes.html", "UTF-8 · LF", ja);
        row("utf8-meta-after-comment.html", "UTF-8 · LF", ja);
        row("utf8-meta-utf16-means-utf8.html", "UTF-8 · LF", ja);
        row("utf8-invalid-byte.html", "UTF-8 · LF", QStringLiteral("壊れた"));
        row("utf16le-bom.txt", "UTF-16LE (BOM 付き) · CR LF", QStringLiteral("ABC 日本語"));
        row("utf16be-bom.txt", "UTF-16BE (BOM 付き) · LF", QStringLiteral("テスト"));
        row("utf16le-bom-odd-last-byte.txt", "UTF-16LE (BOM 付き) · CR LF", QStringLiteral("日本語"));
        row("utf16be-bom-lone-surrogate.txt", "UTF-16BE (BOM 付き) · LF", QStringLiteral("AB"));
        row("utf32le-bom.txt", "UTF-32LE (BOM 付き) · LF", QStringLiteral("ABC 日本語"));
        row("cp932-meta-shift_jis.html", "Shift_JIS · CR LF", ja);
        row("cp932-plain-crlf.txt", "Shift_JIS · CR LF", QStringLiteral("漢字とひらがな"));
        row("cp932-cr.txt", "Shift_JIS · CR", QStringLiteral("二行目"));
        row("cp932-invalid-byte.txt", "Shift_JIS · CR LF", QStringLiteral("テ"));
        row("cp932-css-charset.css", "Shift_JIS · LF", QStringLiteral("ＭＳ ゴシック"));
        row("cp932-meta-unsupported-latin1.html", "Shift_JIS · LF（宣言 iso-8859-1 は読めません）", ja);
        row("eucjp-plain-lf.txt", "EUC-JP · LF", QStringLiteral("漢字とひらがな"));
        row("eucjp-meta-x-euc-jp.html", "EUC-JP · LF", ja);
        row("eucjp-xml-declaration.xml", "EUC-JP · LF", ja);
        row("eucjp-invalid-byte.html", "EUC-JP · LF", QStringLiteral("日本語の"));
        row("iso2022jp-plain.txt", "ISO-2022-JP · LF", QStringLiteral("日本語のテキストです。"));
        // Its LF in two-byte mode is a kept byte, no line end: the one line ends with the file, where
        // "x" needs the return to ASCII the file never made.
        row("iso2022jp-old-escape-no-return.txt", "ISO-2022-JP · CR LF", QStringLiteral("日本語"),
            QByteArray("\x1b$@F|K\\8l\n\x1b(Bx"));
        row("declares-sjis-but-utf8.html", "UTF-8 · LF（宣言は Shift_JIS）", ja);
        row("ascii-mixed-no-final-eol.txt", "Shift_JIS · 混在（CR LF が最多）", QStringLiteral("third line"));
        row("ascii-plain.txt", "Shift_JIS · CR LF", QStringLiteral("plain ASCII"));
    }
    void corpusOpenEditSave()
    {
        QFETCH(QString, panel);
        QFETCH(QString, snippet);
        QFETCH(QByteArray, saved);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const QByteArray bytes = corpusFile(name);
        f.writeFile(name, bytes);
        f.start();
        f.fileAnswers = {f.path(name)};
        f.trigger("Open");
        QCOMPARE(f.main()->document().path(), f.path(name));
        QCOMPARE(panel4(f), panel);
        QVERIFY2(f.editorText().contains(snippet), qPrintable(f.editorText()));

        caretToLineEnd(f, 0);
        f.typeText(QStringLiteral("x"));
        const int shown = int(f.messages.size());
        f.trigger("SaveAttachment");
        QCOMPARE(int(f.messages.size()), shown); // nothing to ask about
        const TextEncoding encoding = f.main()->document().format().encoding;
        QByteArray expected = saved;
        if (expected.isEmpty()) {
            expected = bytes;
            expected.insert(firstLineEnd(bytes, encoding),
                            platform::encodeText(QStringLiteral("x"), {encoding.encoding, false}));
        }
        QCOMPARE(f.readFile(name), expected);
    }

    // A file with mixed line ends keeps each line's end along every path text takes; a new line
    // takes the most common end (LF here).
    void mixedLineEndsFollowEdits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("typing") << "typing" << QByteArray("a1\r\nb2X\nc3\rd4\ne5\nf6");
        QTest::newRow("Enter") << "enter" << QByteArray("a1\r\nb2\nc3\n\rd4\ne5\nf6");
        QTest::newRow("Backspace joins lines") << "backspace" << QByteArray("a1\r\nb2\nc3d4\ne5\nf6");
        QTest::newRow("paste") << "paste" << QByteArray("a1P\nQ\r\nb2\nc3\rd4\ne5\nf6");
        QTest::newRow("tag bar button") << "button" << QByteArray("a1\r\n<HTML>b2</HTML>\nc3\rd4\ne5\nf6");
        QTest::newRow("undo") << "undo" << QByteArray("a1\r\nb2\nc3X\rd4\ne5\nf6");
        QTest::newRow("redo") << "redo" << QByteArray("a1\r\nb2\nc3X\rd4\ne5\nYf6");
        QTest::newRow("Replace All") << "replaceAll" << QByteArray("a1\r\nbZ\nc3\rd4\neZ\nf6");
        QTest::newRow("Replace All across lines") << "replaceAcross" << QByteArray("a1\r\nb2\nc3-d4\ne5\nf6");
    }
    void mixedLineEndsFollowEdits()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, saved);
        f.writeFile("mixed.txt", kMixed);
        f.start(f.path("mixed.txt"));
        QCOMPARE(panel4(f), QStringLiteral("Shift_JIS · 混在（LF が最多）"));
        platform::TextBox *e = f.editor();
        if (path == u"typing") {
            caretToLineEnd(f, 1);
            f.typeText(QStringLiteral("X"));
        } else if (path == u"enter") {
            caretToLineEnd(f, 2);
            f.pressKey(Qt::Key_Return);
        } else if (path == u"backspace") {
            e->setSelStart(e->lineStart(3));
            f.pressKey(Qt::Key_Backspace);
        } else if (path == u"paste") {
            QApplication::clipboard()->setText(QStringLiteral("P\r\nQ"));
            caretToLineEnd(f, 0);
            f.trigger("Paste");
        } else if (path == u"button") {
            e->setSelStart(e->lineStart(1));
            e->setSelLength(2);
            f.click(QStringLiteral("HTMLBar"), QStringLiteral("Command1"));
        } else if (path == u"undo" || path == u"redo") {
            // The first change after a load goes with the load; the second is undone alone.
            caretToLineEnd(f, 2);
            f.typeText(QStringLiteral("X"));
            e->setSelStart(e->lineStart(5));
            f.typeText(QStringLiteral("Y"));
            QCOMPARE(f.editorText(), QStringLiteral("a1\r\nb2\r\nc3X\r\nd4\r\ne5\r\nYf6"));
            f.trigger("Undo");
            QCOMPARE(f.editorText(), QStringLiteral("a1\r\nb2\r\nc3X\r\nd4\r\ne5\r\nf6"));
            if (path == u"redo")
                f.trigger("Redo");
        } else if (path == u"replaceAll" || path == u"replaceAcross") {
            f.trigger("Find");
            auto *finder = f.find<tools::Finder>(QStringLiteral("Finder"));
            QVERIFY(finder);
            const bool across = path == u"replaceAcross";
            finder->Text1->setText(across ? QStringLiteral("3\r\nd") : QStringLiteral("5"));
            finder->Text2->setText(across ? QStringLiteral("3-d") : QStringLiteral("Z"));
            if (!across) {
                finder->Text1->setText(QStringLiteral("2"));
            }
            e->setSelStart(0);
            f.click(QStringLiteral("Finder"), QStringLiteral("Command4"));
            if (!across) {
                // A second run over another line: each run keeps every line's end.
                finder->Text1->setText(QStringLiteral("5"));
                f.click(QStringLiteral("Finder"), QStringLiteral("Command4"));
            }
        }
        f.messages.clear();
        f.trigger("SaveAttachment");
        QCOMPARE(f.messageTexts(), QStringList());
        QCOMPARE(f.readFile("mixed.txt"), saved);
    }

    // An imported table's lines take the file's most common end; the lines around it keep theirs.
    void mixedLineEndsAroundACsvImport()
    {
        f.writeFile("mixed.txt", kMixed);
        f.writeFile("t.csv", "x,y\r\n1,2\r\n");
        f.start(f.path("mixed.txt"));
        caretToLineEnd(f, 4);
        auto *import = f.main()->findChild<generators::CsvImport *>(QStringLiteral("CsvImport"));
        QVERIFY(import);
        f.fileAnswers.push_back(f.path("t.csv"));
        f.trigger("ReadCSV");
        QTRY_VERIFY(!import->isRunning());
        QVERIFY(f.editorText().contains(QStringLiteral("<TABLE")));
        f.messages.clear();
        f.trigger("SaveAttachment");
        QCOMPARE(f.messageTexts(), QStringList());
        const QByteArray bytes = f.readFile("mixed.txt");
        const QByteArray before = "a1\r\nb2\nc3\rd4\ne5";
        QVERIFY2(bytes.startsWith(before), bytes.constData());
        QVERIFY2(bytes.endsWith("\nf6"), bytes.constData());
        const QByteArray table = bytes.mid(before.size(), bytes.size() - before.size() - 3);
        QVERIFY(table.contains("<TABLE"));
        QVERIFY(table.count('\n') >= 3);
        QVERIFY2(!table.contains('\r'), table.constData());
    }
};

TAGLOOM_TEST(FileFormatTest)

#include "tst_fileformats.moc"
