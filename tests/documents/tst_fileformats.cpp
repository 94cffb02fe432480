#include "app/options.h"
#include "documents/document.h"
#include "documents/fileformat.h"
#include "documents/recovery.h"
#include "editor/preview.h"
#include "generators/csvimport.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "platform/textencoding.h"
#include "leftovers.h"
#include "testmain.h"
#include "tools/finder.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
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

using testsupport::leaveRecoveryFile;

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

    // A page read in the wrong encoding is read again in the right one; the text and the bytes
    // it saves are the file's. A modified text is asked about first.
    void reopenInAnotherEncoding()
    {
        const QString name = QStringLiteral("declares-sjis-but-utf8.html");
        const QByteArray bytes = corpusFile(name);
        f.writeFile(name, bytes);
        f.start(f.path(name));
        f.trigger("Reopen_ShiftJIS");
        QCOMPARE(panel4(f), QStringLiteral("Shift_JIS · LF"));
        QVERIFY(!f.editorText().contains(QStringLiteral("日本語")));
        QVERIFY(f.action("Save_ShiftJIS")->isChecked());
        QVERIFY(!f.main()->document().isModified());

        // Changed, then asked: No keeps the text and its format.
        f.typeText(QStringLiteral("z"));
        const QString typed = f.editorText();
        f.messageAnswers = {MsgResult::No};
        f.trigger("Reopen_UTF8");
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.constFirst().request.text.contains(QStringLiteral("UTF-8")));
        QCOMPARE(f.editorText(), typed);
        QCOMPARE(panel4(f), QStringLiteral("Shift_JIS · LF"));

        f.messageAnswers = {MsgResult::Yes};
        f.trigger("Reopen_UTF8");
        QCOMPARE(panel4(f), QStringLiteral("UTF-8 · LF"));
        QVERIFY(f.editorText().contains(QStringLiteral("日本語のテキスト")));
        QVERIFY(f.action("Save_UTF8")->isChecked());
        QVERIFY(!f.main()->document().isModified());
        f.messages.clear();
        f.trigger("SaveAttachment");
        QCOMPARE(f.messageTexts(), QStringList());
        QCOMPARE(f.readFile(name), bytes);
    }

    // An untitled text has no file to read again.
    void reopenNeedsAFile()
    {
        f.start();
        QVERIFY(!f.action("Reopen_UTF8")->isEnabled());
        f.writeFile("a.txt", "abc");
        f.fileAnswers = {f.path("a.txt")};
        f.trigger("Open");
        QVERIFY(f.action("Reopen_UTF8")->isEnabled());
        f.trigger("New_Create");
        QVERIFY(!f.action("Reopen_UTF8")->isEnabled());
    }

    // The save menu chooses what the next save writes: a CP932 file saved as UTF-8 with LF.
    void saveInAnotherFormat()
    {
        const QString name = QStringLiteral("cp932-plain-crlf.txt");
        const QByteArray bytes = corpusFile(name);
        f.writeFile(name, bytes);
        f.start(f.path(name));
        QVERIFY(f.action("Save_ShiftJIS")->isChecked());
        QVERIFY(f.action("Save_CRLF")->isChecked());
        QVERIFY(!f.action("Save_BOM")->isEnabled());
        f.trigger("Save_UTF8");
        f.trigger("Save_LF");
        QCOMPARE(panel4(f), QStringLiteral("UTF-8 · LF"));
        QVERIFY(f.action("Save_UTF8")->isChecked() && !f.action("Save_ShiftJIS")->isChecked());
        QVERIFY(f.action("Save_LF")->isChecked() && !f.action("Save_CRLF")->isChecked());
        QVERIFY(f.action("Save_BOM")->isEnabled() && !f.action("Save_BOM")->isChecked());
        // For a person to look at: the menu and the status bar.
        for (const char *name : {"Encoding", "Save_Encoding", "Reopen_Encoding"}) {
            QMenu *menu = f.find<QMenu>(QString::fromLatin1(name));
            menu->popup(QPoint(0, 0));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            menu->grab().save(testsupport::picturePath(QStringLiteral("menu-%1.png").arg(QLatin1String(name))));
            menu->hide();
        }
        f.main()->statusBar()->grab().save(testsupport::picturePath(QStringLiteral("statusbar-format.png")));
        const QString text = f.editorText();
        f.trigger("SaveAttachment");
        QCOMPARE(f.messageTexts(), QStringList());
        QCOMPARE(f.readFile(name), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8());

        // With a mark, then in UTF-16BE (which takes its mark) and CR.
        f.trigger("Save_BOM");
        QCOMPARE(panel4(f), QStringLiteral("UTF-8 (BOM 付き) · LF"));
        f.trigger("SaveAttachment");
        QCOMPARE(f.readFile(name), "\xef\xbb\xbf" + QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8());
        f.trigger("Save_UTF16BE");
        f.trigger("Save_CR");
        QCOMPARE(panel4(f), QStringLiteral("UTF-16BE (BOM 付き) · CR"));
        f.trigger("SaveAttachment");
        QCOMPARE(f.readFile(name),
                 platform::encodeText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\r")),
                                      {Encoding::Utf16BE, true}));
        // Read back as it was written (the emptied editor of New counts as changed).
        f.trigger("New_Create");
        f.messageAnswers = {MsgResult::No};
        f.fileAnswers = {f.path(name)};
        f.trigger("Open");
        QCOMPARE(panel4(f), QStringLiteral("UTF-16BE (BOM 付き) · CR"));
        QCOMPARE(f.editorText(), text);
    }

    // A choice that would lose characters asks at the save, naming the encoding.
    void saveInAnEncodingThatCannotHoldTheText()
    {
        f.writeFile("k.html", "<meta charset=\"utf-8\"><p>a\xed\x95\x9c\xe3\x81\x82</p>\n");
        f.start(f.path("k.html"));
        QCOMPARE(panel4(f), QStringLiteral("UTF-8 · LF"));
        f.trigger("Save_ShiftJIS");
        f.messageAnswers = {MsgResult::Yes};
        f.trigger("SaveAttachment");
        QCOMPARE(f.messages.size(), 1);
        const QString question = f.messages.constFirst().request.text;
        QVERIFY2(question.contains(QStringLiteral("Shift_JIS / CP932")), qPrintable(question));
        QVERIFY(question.contains(QStringLiteral("한")));
        QVERIFY(question.contains(QStringLiteral("HTML の文字参照")));
        QCOMPARE(f.readFile("k.html"), QByteArray("<meta charset=\"utf-8\"><p>a&#xD55C;\x82\xa0</p>\n"));
        // In UTF-8 nothing is unencodable: no question.
        f.trigger("Save_UTF8");
        f.editor()->replaceSelection(QStringLiteral("한"));
        f.messages.clear();
        f.trigger("SaveAttachment");
        QCOMPARE(f.messageTexts(), QStringList());
        QVERIFY(f.readFile("k.html").startsWith("\xed\x95\x9c<meta"));
    }

    // The preview file is written in the document's encoding, so that the page's own declaration
    // holds; UTF-16 gets its mark, as a declaration of UTF-16 is read as UTF-8.
    void previewInTheDocumentsEncoding_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::newRow("UTF-8") << QByteArray("<meta charset=\"utf-8\">\n<p>\xe6\x97\xa5\xe6\x9c\xac</p>\n")
                               << int(Encoding::Utf8) << false;
        QTest::newRow("EUC-JP") << QByteArray("<meta charset=\"euc-jp\">\n<p>\xc6\xfc\xcb\xdc</p>\n")
                                << int(Encoding::EucJp) << false;
        QTest::newRow("UTF-16LE") << platform::encodeText(QStringLiteral("<p>日本</p>\r\n"), {Encoding::Utf16LE, true})
                                  << int(Encoding::Utf16LE) << true;
    }
    void previewInTheDocumentsEncoding()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, encoding);
        QFETCH(bool, bom);
        f.writeFile("page.html", file);
        f.start(f.path("page.html"));
        const QString text = f.editorText();
        QVERIFY(text.contains(QStringLiteral("日本")));
        f.trigger("Preview");
        QCOMPARE(f.opened.size(), 1);
        const QByteArray written = f.readFile("Temp.htm");
        QCOMPARE(written, platform::encodeText(text + QStringLiteral("\r\n"), {Encoding(encoding), bom}));
        QCOMPARE(platform::readText(written).encoding, (TextEncoding{Encoding(encoding), bom}));
    }

    // The options set what a new document is: UTF-8 and LF here, kept in set.ini.
    void newDocumentsTakeTheOptionsFormat()
    {
        f.writeIni(QStringLiteral("[Option]\nNewUTF8=1\nNewLF=1\n"));
        app::Main *m = f.start();
        QCOMPARE(panel4(f), QStringLiteral("UTF-8 · LF"));
        QVERIFY(m->options()->check(14)->isChecked());
        QVERIFY(m->options()->check(15)->isChecked());
        f.typeText(QStringLiteral("ab"));
        f.pressKey(Qt::Key_Return);
        f.typeText(QStringLiteral("c"));
        f.editor()->replaceSelection(QStringLiteral("한"));
        f.fileAnswers = {f.path("new.html")};
        f.trigger("Save");
        QCOMPARE(f.messageTexts(), QStringList());
        QCOMPARE(f.readFile("new.html"), QByteArray("ab\nc\xed\x95\x9c"));

        // A file keeps its own format; New comes back to the options'.
        f.writeFile("old.txt", "x\r\ny");
        f.fileAnswers = {f.path("old.txt")};
        f.trigger("Open");
        QCOMPARE(panel4(f), QStringLiteral("Shift_JIS · CR LF"));
        f.trigger("New_Create");
        QCOMPARE(panel4(f), QStringLiteral("UTF-8 · LF"));

        // Unchecked and applied: the program's code page with CR LF again, and set.ini says so.
        f.trigger("Sub_Option");
        m->options()->check(14)->setChecked(false);
        m->options()->check(15)->setChecked(false);
        f.click("Options", "Command2");
        QCOMPARE(f.iniValue("Option", "NewUTF8"), QStringLiteral("0"));
        QCOMPARE(f.iniValue("Option", "NewLF"), QStringLiteral("0"));
        QCOMPARE(panel4(f), QStringLiteral("Shift_JIS · CR LF"));
        m->options()->check(15)->setChecked(true);
        f.click("Options", "Command2");
        QCOMPARE(f.iniValue("Option", "NewLF"), QStringLiteral("1"));
        QCOMPARE(panel4(f), QStringLiteral("Shift_JIS · LF"));

        // For a person to look at.
        m->options()->SSTab1->setCurrentIndex(2);
        m->options()->grab().save(testsupport::picturePath(QStringLiteral("options-new-documents.png")));
    }

    // A text restored after a crash is written as its file is now; without the file, as a new one.
    void restoredTextTakesItsFilesFormat_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("file there") << true << QStringLiteral("UTF-8 · LF")
                                    << QByteArray("<meta charset=\"utf-8\">\n\xe6\x96\xb0\n");
        QTest::newRow("file gone") << false << QStringLiteral("Shift_JIS · CR LF")
                                   << QByteArray("<meta charset=\"utf-8\">\r\n\x90\x56\r\n");
    }
    void restoredTextTakesItsFilesFormat()
    {
        QFETCH(bool, fileThere);
        QFETCH(QString, panel);
        QFETCH(QByteArray, saved);
        if (fileThere)
            f.writeFile("a.html", "<meta charset=\"utf-8\">\n\xe6\x97\xa7\n");
        leaveRecoveryFile(f.dir(), f.path("a.html"), QStringLiteral("<meta charset=\"utf-8\">\r\n新\r\n"));
        f.messageAnswers = {MsgResult::Yes};
        f.start();
        QCOMPARE(f.main()->document().path(), f.path("a.html"));
        QCOMPARE(panel4(f), panel);
        f.messages.clear();
        f.trigger("SaveAttachment");
        if (!fileThere) // said to be written anew
            f.messages.clear();
        QCOMPARE(f.messageTexts(), QStringList());
        QCOMPARE(f.readFile("a.html"), saved);
    }
};

TAGLOOM_TEST(FileFormatTest)

#include "tst_fileformats.moc"
