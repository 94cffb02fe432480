/*
 * Loads byte files into a TextBox through TL::OpenMyFiles and checks the text, the DecodeReport,
 * the modified flag and the bytes platform::toAnsi gives back. Bytes that do not decode become
 * marker characters on a red ground, and toAnsi turns them into the same bytes again. In a text a
 * lone CR or LF becomes CR LF; in a file that looksLikeText rejects it is kept as a marker.
 * Marking runs from the event loop after a load, so slots that look at it then call processEvents
 * first.
 */
#include "documents/tl.h"
#include "platform/codec.h"
#include "platform/textbox.h"
#include "bytefiles.h"
#include "files.h"
#include "testmain.h"
#include "textboxprobe.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <unistd.h>

namespace {

// The marker lies outside the 16-bit range, so the string holds a surrogate pair: one character to
// the user, but two positions in the editor's text.
QString marker(uchar byte)
{
    const char32_t c = platform::byteMarker(byte);
    return QString::fromUcs4(&c, 1);
}

// Characters of the editor's text shown on the red ground of a kept byte.
int markedCharacters(const platform::TextBox &editor)
{
    // Lengths are in UTF-16 units, so one kept byte adds 2 to the result. The ranges are the
    // layout's additional formats, which are not part of the document's content.
    int marked = 0;
    for (QTextBlock block = testsupport::doc(editor)->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (range.format.background().color() == QColor(0xD0, 0x10, 0x10))
                marked += range.length;
    return marked;
}

// Pixels of the marking colour in what the editor shows.
int redPixels(platform::TextBox &editor)
{
    // The grab paints the viewport as it stands, so the marking must have run already. Pixels must
    // match the colour exactly; blended glyph edges are not counted.
    const QImage shot = editor.viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(0xD0, 0x10, 0x10))
                ++red;
    return red;
}

} // namespace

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
        // A CR LF, a lone LF and a lone CR separate the four lines, and all three must reach the
        // editor as CR LF.
        const QString path = write("mixed.html", platform::toAnsi(QStringLiteral("一\r\n二\n三\r四～①ｶﾞ")));
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 0);
        QCOMPARE(editor.text(), QStringLiteral("一\r\n二\r\n三\r\n四～①ｶﾞ"));
        QCOMPARE(editor.lineCount(), 4);
        // The whole load counts as one change, yet it leaves the text unmodified.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(TL::CheckFlag(&editor), 0);
    }

    // Any file that is no text comes back through the editor byte for byte, lone CR and LF bytes
    // and the CP932 characters with two forms included.
    void anyFileComesBackThroughTheEditor_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("random megabyte") << QByteArray() << testsupport::randomBytes(1 << 20, 7, false);
        QTest::newRow("random megabyte, CR LF only") << QByteArray() << testsupport::randomBytes(1 << 20, 8, true);
        QTest::newRow("PNG picture") << QByteArray() << testsupport::pngBytes();
        QTest::newRow("UTF-8, random megabyte") << QByteArray("UTF-8") << testsupport::randomBytes(1 << 20, 9, false);
        QTest::newRow("UTF-8, PNG picture") << QByteArray("UTF-8") << testsupport::pngBytes();
    }
    void anyFileComesBackThroughTheEditor()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QByteArray, bytes);
        // Lives to the end of the slot, so that loading and encoding back use the same code page.
        testsupport::CodePage page(codePage);
        // Guards against an empty or tiny fixture, with which the round trip would prove little.
        QVERIFY(bytes.size() > 1000);
        const QString path = write("binary.dat", bytes);
        platform::TextBox editor;
        platform::DecodeReport report;
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path, &report), 0);
        QCOMPARE(report.nulBytes, bytes.count('\0'));
        QVERIFY(report.undecodedBytes > 0);
        // This verdict is what keeps lone CR and LF bytes apart from line ends; for a text they
        // would become CR LF and the bytes would differ.
        QVERIFY(!platform::looksLikeText(report, bytes.size()));
        QCOMPARE(TL::CheckFlag(&editor), 0);
        // Even with character references chosen, kept bytes must come out raw. The count of 0
        // below means that none of them is taken for an unencodable character.
        const QByteArray saved = platform::toAnsi(editor.text(), platform::Unencodable::CharacterReference);
        QCOMPARE(saved, bytes);
        QCOMPARE(platform::findUnencodable(editor.text()).count, 0);
        // CR LF pairs stay line ends.
        QCOMPARE(editor.lineCount(), int(bytes.count("\r\n")) + 1);
    }

    // In a text a lone CR or LF is a line end, however many bytes did not decode; in a file
    // that is no text it is kept as it is.
    void loneLineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("text") << QByteArray("a\nb\rc\r\nd") << QStringLiteral("a\r\nb\r\nc\r\nd")
                              << QByteArray("a\r\nb\r\nc\r\nd");
        // One undecoded byte in six still leaves a text, so the LF and the CR become line ends
        // while 0x80 stays as a marker.
        QTest::newRow("text with a stray byte") << QByteArray("a\nb\x80\rc") << QStringLiteral("a\r\nb") + marker(0x80)
                                                       + QStringLiteral("\r\nc")
                                                << QByteArray("a\r\nb\x80\r\nc");
        // The length of 6 is given because the NUL would end the literal early. A single NUL makes
        // the file no text: the first LF, the first CR and the last CR become markers, the CR LF
        // in between stays a line end, and the NUL itself is an ordinary character without a
        // marker.
        QTest::newRow("NUL") << QByteArray("\n\0\r\r\n\r", 6) << marker('\n') + QChar(0) + marker('\r')
                                                                       + QStringLiteral("\r\n") + marker('\r')
                             << QByteArray("\n\0\r\r\n\r", 6);
        // There is no NUL here, but 8 of the 11 bytes do not decode, which is enough to make it no
        // text. The lone LF is therefore kept, and the final CR LF is still a line end.
        QTest::newRow("mostly undecodable") << QByteArray("\x80\x80\x80\x80\n\xfd\xfd\xfd\xfd\r\n")
                                            << QString(marker(0x80)).repeated(4) + marker('\n')
                                                   + QString(marker(0xFD)).repeated(4) + QStringLiteral("\r\n")
                                            << QByteArray("\x80\x80\x80\x80\n\xfd\xfd\xfd\xfd\r\n");
    }
    void loneLineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        platform::TextBox editor;
        platform::DecodeReport report;
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, write("ends.html", bytes), &report), 0);
        QCOMPARE(editor.text(), text);
        QCOMPARE(platform::toAnsi(editor.text()), saved);
        QCOMPARE(report.nulBytes, bytes.count('\0'));
        QCoreApplication::processEvents();
        // 0xDBFF is the high surrogate of the markers, so its presence in the expected text tells
        // whether red ranges must exist.
        QCOMPARE(markedCharacters(editor) > 0, text.contains(QChar(0xDBFF)));
    }

    void reportTellsWhatDidNotDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("undecoded");
        QTest::addColumn<qsizetype>("nuls");
        QTest::addColumn<bool>("text");
        QTest::newRow("clean") << platform::toAnsi(QStringLiteral("<P>日本語</P>\r\n")) << qsizetype(0) << qsizetype(0)
                               << true;
        QTest::newRow("a stray byte") << QByteArray("<P>\x80</P>") << qsizetype(1) << qsizetype(0) << true;
        QTest::newRow("a NUL") << QByteArray("<P>\0</P>", 8) << qsizetype(0) << qsizetype(1) << false;
        // 0x81 opens a two-byte character, but "<" cannot complete it, so 0x81 alone is kept and
        // the tag survives. With 0x80, 0xA0, 0xFD and 0xFF that makes 5 of 16 bytes, still a text.
        // The literal is split because C, D, E and F would be read as further hex digits.
        QTest::newRow("broken pairs") << QByteArray("A\x81<p>B\x80" "C\xa0" "D\xfd" "E\xff" "F\r\n") << qsizetype(5)
                                      << qsizetype(0) << true;
        // 9 of 12 bytes do not decode, so the file is no text even without a NUL.
        QTest::newRow("mostly broken") << QByteArray("\x80\x80\x80\x80<p>\xfd\xfd\xfd\xfd\xff") << qsizetype(9)
                                       << qsizetype(0) << false;
    }
    void reportTellsWhatDidNotDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, undecoded);
        QFETCH(qsizetype, nuls);
        QFETCH(bool, text);
        platform::TextBox editor;
        // Starts from impossible values, so that a count of 0 must have been written by the load.
        platform::DecodeReport report{-1, -1};
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, write("report.html", bytes), &report), 0);
        QCOMPARE(report.undecodedBytes, undecoded);
        QCOMPARE(report.nulBytes, nuls);
        QCOMPARE(platform::looksLikeText(report, bytes.size()), text);
        QCOMPARE(platform::toAnsi(editor.text()), bytes);
        // Without a report the load is the same.
        platform::TextBox other;
        QCOMPARE(TL::OpenMyFiles(nullptr, &other, write("report.html", bytes)), 0);
        QCOMPARE(other.text(), editor.text());
    }

    void failedLoadLeavesTheReport()
    {
        platform::TextBox editor;
        platform::DecodeReport report{3, 4};
        // The load returns 1 on failure and 0 on success. The caller's 3 and 4 must survive, so a
        // report means something only after a 0.
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, dir.filePath("nothing.html"), &report), 1);
        QCOMPARE(report.undecodedBytes, 3);
        QCOMPARE(report.nulBytes, 4);
    }

    // Kept bytes are shown on a red ground, can be deleted like any character, and are written
    // back as long as they are there; a clean file loaded next is shown plain.
    void keptBytesAreShownAndDeletable()
    {
        platform::TextBox editor;
        editor.resize(400, 200);
        editor.show();
        QSignalSpy changes(&editor, &platform::TextBox::changed);
        // 0x82 0xA0 is あ. 0x80 stands alone, 0x81 lacks its second byte before "<", and 0xFF ends
        // the file: three kept bytes, hence 6 marked units below.
        const QString path = write("kept.html", QByteArray("<P>\x82\xa0\x80\x81</P>\r\n\xff"));
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 0);
        QCOMPARE(editor.text(), QStringLiteral("<P>あ") + marker(0x80) + marker(0x81) + QStringLiteral("</P>\r\n") + marker(0xFF));
        QCoreApplication::processEvents(); // the marking of the whole text comes after the load
        QCOMPARE(markedCharacters(editor), 6);
        // A low bound, enough to show that the ground is really painted and not merely set in the
        // formats.
        QVERIFY(redPixels(editor) > 20);
        // Marking is no change of the text.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(TL::CheckFlag(&editor), 0);

        // The caret steps over a kept byte as over one character; Backspace removes all of it.
        editor.setSelStart(4);
        // Position 4 is just after あ. The marker of 0x80 fills 4 and 5, so one step right must
        // land on 6, and Backspace must take both halves; half a pair left behind could not be
        // written back.
        QTest::keyClick(&editor, Qt::Key_Right);
        QCOMPARE(editor.selStart(), 6);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.text(), QStringLiteral("<P>あ") + marker(0x81) + QStringLiteral("</P>\r\n") + marker(0xFF));
        QCOMPARE(markedCharacters(editor), 4);
        QCOMPARE(platform::toAnsi(editor.text()), QByteArray("<P>\x82\xa0\x81</P>\r\n\xff"));
        // Typed text next to a kept byte is not marked.
        QTest::keyClicks(&editor, "ab");
        QCOMPARE(markedCharacters(editor), 4);
        // The caret was left between あ and the marker of 0x81, so "ab" lands there. The literal is
        // split because a and b would extend the hex escape.
        QCOMPARE(platform::toAnsi(editor.text()), QByteArray("<P>\x82\xa0" "ab\x81</P>\r\n\xff"));

        // Loaded into the same editor, so red left over from the earlier file would show up here.
        const QString clean = write("clean.html", QByteArray("<P>\x82\xa0</P>"));
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, clean), 0);
        QCoreApplication::processEvents();
        QCOMPARE(markedCharacters(editor), 0);
        QCOMPARE(redPixels(editor), 0);
        // Kept bytes again: marked again.
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 0);
        QCoreApplication::processEvents();
        QCOMPARE(markedCharacters(editor), 6);
    }

    void failedLoadKeepsTheText_data()
    {
        QTest::addColumn<QString>("path");
        // Three ways to fail: no name, no such file, and a path that exists but is a folder.
        QTest::newRow("empty path") << QString();
        QTest::newRow("missing") << dir.filePath("nothing.html");
        QTest::newRow("folder") << dir.path();
    }
    void failedLoadKeepsTheText()
    {
        QFETCH(QString, path);
        platform::TextBox editor;
        editor.setText(QStringLiteral("keep me"));
        // Setting the text from code counts as a modification, so the check after the failed load
        // can tell whether the flag was cleared.
        QCOMPARE(TL::CheckFlag(&editor), 1);
        QCOMPARE(TL::OpenMyFiles(nullptr, &editor, path), 1);
        QCOMPARE(editor.text(), QStringLiteral("keep me"));
        QCOMPARE(TL::CheckFlag(&editor), 1);
    }

    void unreadableFileFails()
    {
        // Permission bits do not stop root from reading, so the load would succeed and the test
        // would fail for no fault of the loader.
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
        // Clears the flag without touching the text. The replacement after it shows that an edit
        // made from code sets the flag again, just as typing does.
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

// The moc include has to follow the class, because a class with Q_OBJECT defined in a .cpp file
// needs its generated code in the same file.
TAGLOOM_TEST(DocumentLibraryTest)
#include "tst_tl.moc"
