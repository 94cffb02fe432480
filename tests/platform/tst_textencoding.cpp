/*
 * Checks how bytes become text and text becomes bytes: encoding detection, decoding, line ends,
 * and the way back. The central demand is that a file written after reading equals its bytes
 * exactly, even where they are invalid in their encoding; such bytes travel through the text as
 * marker characters. The usual path is readText, then asEditorText to imitate the editor's CR LF
 * lines, then writeText with the encoding and line ends that the reading returned. The program's
 * code page is shared state taken from an environment variable, so init resets it before each
 * test. Small helpers build expected bytes with the encoders themselves, while other rows pin
 * literal bytes.
 */
#include "platform/codec.h"
#include "platform/textencoding.h"
#include "testmain.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

using platform::Declaration;
using platform::DetectedBy;
using platform::Encoding;
using platform::LineEndStyle;
using platform::TextEncoding;
using platform::Unencodable;

// These enums are used as columns of the data tables, which carry values as meta types. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(platform::Encoding)
Q_DECLARE_METATYPE(platform::Declaration)
Q_DECLARE_METATYPE(platform::DetectedBy)
Q_DECLARE_METATYPE(platform::LineEndStyle)
Q_DECLARE_METATYPE(platform::Unencodable)

namespace {

// The source directory is a string literal joined at compile time, so the tests find the files
// from any working directory. A missing file stops the run, because empty bytes would pass as a
// plain file and give misleading failures.
QByteArray corpusFile(const char *name)
{
    QFile file(QStringLiteral(TAGLOOM_SOURCE_DIR "/tests/data/encodings/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing corpus file %s", name);
    return file.readAll();
}

// What the editor holds: one CR LF a line, whatever the file had.
QString asEditorText(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            // CR LF is taken as one line end by stepping over its LF. So "a\r\nb\rc\n" becomes
            // three lines with CR LF, while LF followed by CR counts as two line ends.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray sjis(const QString &s)
{
    // Characters outside CP932 would become question marks, so callers should pass only text that
    // the encoding has.
    return platform::toCp932(s, Unencodable::QuestionMark, nullptr);
}

QByteArray euc(const QString &s)
{
    // The second member is the byte order mark flag, false because EUC-JP has none.
    return platform::encodeText(s, {Encoding::EucJp, false});
}

QString marker(uchar b)
{
    // A marker is the character that stands in the text for a byte that could not be read. It is
    // made from a code point, so it may take two UTF-16 units and is held as a string.
    const char32_t c = platform::byteMarker(b);
    return QString::fromUcs4(&c, 1);
}

} // namespace

// Most tests are pairs, a _data function filling a table and a function of the same name checking
// one row of it. Columns are fetched by name and type, so a change to one half needs the same
// change in the other.
class TextEncodingTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. It keeps a code page set by
    // names(), or by the environment the tests were started in, from reaching the others. The
    // variable is cleared first because the reload is what picks it up.
    void init()
    {
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }

    // Each file of the corpus: what it is found to be, what it reads as, its line ends, and that
    // it comes back byte for byte, unchanged and with one character changed.
    void corpus_data()
    {
        // A row's name is also the name of its file, which corpus() loads. "from" and "to" are the
        // one-character edit in the text, and "fromBytes" and "toBytes" the same edit in the
        // file's encoding.
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<DetectedBy>("by");
        QTest::addColumn<Declaration>("declaration");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<LineEndStyle>("lineEnds");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("fromBytes");
        QTest::addColumn<QByteArray>("toBytes");

        // Plain literals in this source are UTF-8 bytes, so they serve directly as expected bytes
        // for the UTF-8 rows.
        const auto u8 = [](const char *s) { return QByteArray(s); };
        const QString ja = QStringLiteral("日本語のテキスト");
        const QString ka = QStringLiteral("カ");
        const QString ta = QStringLiteral("タ");
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        const auto decl = Declaration::Followed;
        const auto none = Declaration::None;

        row("utf8-bom.html") << Encoding::Utf8 << true << DetectedBy::ByteOrderMark << none << ja
                             << LineEndStyle::CrLf << ka << ta << u8("カ") << u8("タ");
        row("utf8-plain-lf.html") << Encoding::Utf8 << false << DetectedBy::Utf8Bytes << none << ja
                                  << LineEndStyle::Lf << ka << ta << u8("カ") << u8("タ");
        row("utf8-meta-charset.html") << Encoding::Utf8 << false << DetectedBy::Declaration << decl << ja
                                      << LineEndStyle::Lf << ka << ta << u8("カ") << u8("タ");
        row("utf8-meta-UTF8-quoted.html") << Encoding::Utf8 << false << DetectedBy::Declaration << decl << ja
                                          << LineEndStyle::Lf << QStringLiteral("p") << QStringLiteral("b")
                                          << u8("p") << u8("b");
        row("utf8-meta-http-equiv.html") << Encoding::Utf8 << false << DetectedBy::Declaration << decl << ja
                                         << LineEndStyle::Lf << ka << ta << u8("カ") << u8("タ");
        row("utf8-meta-single-quotes.html") << Encoding::Utf8 << false << DetectedBy::Declaration << decl << ja
                                            << LineEndStyle::Lf << ka << ta << u8("カ") << u8("タ");
        row("utf8-meta-after-comment.html") << Encoding::Utf8 << false << DetectedBy::Declaration << decl << ja
                                            << LineEndStyle::Lf << ka << ta << u8("カ") << u8("タ");
        // HTML takes a meta label of UTF-16 to mean UTF-8, because a tag that can be read byte by
        // byte cannot be in a UTF-16 page. So the label counts as followed although the result is
        // UTF-8.
        row("utf8-meta-utf16-means-utf8.html") << Encoding::Utf8 << false << DetectedBy::Declaration << decl << ja
                                               << LineEndStyle::Lf << ka << ta << u8("カ") << u8("タ");
        // The byte 0xFF is valid nowhere in UTF-8. It does not overturn the declaration; it
        // becomes a marker in the middle of the text, and the characters around it are read as
        // usual.
        row("utf8-invalid-byte.html") << Encoding::Utf8 << false << DetectedBy::Declaration << decl
                                      << (QStringLiteral("壊れた") + marker(0xFF) + QStringLiteral("バイト"))
                                      << LineEndStyle::Lf << QStringLiteral("バ") << QStringLiteral("パ")
                                      << u8("バ") << u8("パ");
        // UTF-16 bytes contain zeros, so the length is given; without it the array would end at
        // the first one.
        row("utf16le-bom.txt") << Encoding::Utf16LE << true << DetectedBy::ByteOrderMark << none
                               << QStringLiteral("ABC 日本語") << LineEndStyle::CrLf << QStringLiteral("B")
                               << QStringLiteral("X") << QByteArray("B\0", 2) << QByteArray("X\0", 2);
        // The bytes come in the order of the code unit: 語 is U+8A9E, so 8A 9E, and A is 00 41. The
        // same edit in the little-endian row has its zero last.
        row("utf16be-bom.txt") << Encoding::Utf16BE << true << DetectedBy::ByteOrderMark << none
                               << QStringLiteral("テスト") << LineEndStyle::Lf << QStringLiteral("語")
                               << QStringLiteral("A") << QByteArray("\x8a\x9e", 2) << QByteArray("\0A", 2);
        // The file has one byte more than its 16-bit units need. That byte, 0x41, is kept as a
        // marker and not as the letter A; as a letter it would be written back as two bytes.
        row("utf16le-bom-odd-last-byte.txt") << Encoding::Utf16LE << true << DetectedBy::ByteOrderMark << none
                                             << (QStringLiteral("日本語\r\n") + marker('A')) << LineEndStyle::CrLf
                                             << QStringLiteral("C") << QStringLiteral("D") << QByteArray("C\0", 2)
                                             << QByteArray("D\0", 2);
        // A surrogate without its partner is no character, so its two bytes D8 and 00 become two
        // markers, and the C after them is read normally.
        row("utf16be-bom-lone-surrogate.txt") << Encoding::Utf16BE << true << DetectedBy::ByteOrderMark << none
                                              << (QStringLiteral("AB") + marker(0xD8) + marker(0x00) + u'C')
                                              << LineEndStyle::Lf << QStringLiteral("本") << QStringLiteral("b")
                                              << QByteArray("\x67\x2c", 2) << QByteArray("\0b", 2);
        // Here one UTF-16 unit is replaced by a pair: U+1F600 takes two units in the text but a
        // single four-byte unit, 00 F6 01 00, in the file.
        row("utf32le-bom.txt") << Encoding::Utf32LE << true << DetectedBy::ByteOrderMark << none
                               << QStringLiteral("ABC 日本語") << LineEndStyle::Lf << QStringLiteral("A")
                               << QStringLiteral("😀") << QByteArray("A\0\0\0", 4) << QByteArray("\x00\xf6\x01\x00", 4);
        row("cp932-meta-shift_jis.html") << Encoding::ShiftJis << false << DetectedBy::Declaration << decl << ja
                                         << LineEndStyle::CrLf << ka << ta << sjis(ka) << sjis(ta);
        row("cp932-plain-crlf.txt") << Encoding::ShiftJis << false << DetectedBy::JapaneseSniffing << none
                                    << QStringLiteral("漢字とひらがな") << LineEndStyle::CrLf << ka << ta << sjis(ka)
                                    << sjis(ta);
        row("cp932-cr.txt") << Encoding::ShiftJis << false << DetectedBy::JapaneseSniffing << none
                            << QStringLiteral("二行目") << LineEndStyle::Cr << QStringLiteral("二")
                            << QStringLiteral("三") << sjis(QStringLiteral("二")) << sjis(QStringLiteral("三"));
        // With the unreadable byte 0x80 the encoding comes out as the default, not as a result of
        // sniffing. The text on both sides of the byte still reads correctly.
        row("cp932-invalid-byte.txt") << Encoding::ShiftJis << false << DetectedBy::Default << none
                                      << (QStringLiteral("の") + marker(0x80) + QStringLiteral("テ"))
                                      << LineEndStyle::CrLf << QStringLiteral("テ") << QStringLiteral("デ")
                                      << sjis(QStringLiteral("テ")) << sjis(QStringLiteral("デ"));
        row("cp932-css-charset.css") << Encoding::ShiftJis << false << DetectedBy::Declaration << decl
                                     << QStringLiteral("ＭＳ ゴシック") << LineEndStyle::Lf << QStringLiteral("ゴ")
                                     << QStringLiteral("コ") << sjis(QStringLiteral("ゴ"))
                                     << sjis(QStringLiteral("コ"));
        // A declaration naming an encoding that is not supported is reported as such and then has
        // no say: the Japanese bytes decide, as they would in a file without one.
        row("cp932-meta-unsupported-latin1.html") << Encoding::ShiftJis << false << DetectedBy::JapaneseSniffing
                                                  << Declaration::Unsupported << ja << LineEndStyle::Lf << QStringLiteral("テ")
                                                  << QStringLiteral("デ") << sjis(QStringLiteral("テ"))
                                                  << sjis(QStringLiteral("デ"));
        row("eucjp-plain-lf.txt") << Encoding::EucJp << false << DetectedBy::JapaneseSniffing << none
                                  << QStringLiteral("漢字とひらがな") << LineEndStyle::Lf << ka << ta << euc(ka)
                                  << euc(ta);
        row("eucjp-meta-x-euc-jp.html") << Encoding::EucJp << false << DetectedBy::Declaration << decl << ja
                                        << LineEndStyle::Lf << ka << ta << euc(ka) << euc(ta);
        // The bytes are looked for together with their brackets, but they must still mean the same
        // place as the first "a" in the text. The closing tag stays as it is.
        row("eucjp-xml-declaration.xml") << Encoding::EucJp << false << DetectedBy::Declaration << decl << ja
                                         << LineEndStyle::Lf << QStringLiteral("a") << QStringLiteral("b")
                                         << QByteArray("<a>") << QByteArray("<b>");
        row("eucjp-invalid-byte.html") << Encoding::EucJp << false << DetectedBy::Declaration << decl
                                       << (QStringLiteral("日本語の") + marker(0xA1)) << LineEndStyle::Lf
                                       << QStringLiteral("本") << QStringLiteral("日") << euc(QStringLiteral("本"))
                                       << euc(QStringLiteral("日"));
        // ISO-2022-JP writes kanji and kana as pairs of seven-bit bytes between escapes: テ is 25
        // 46, which looks like "%F" in ASCII, and デ is 25 47.
        row("iso2022jp-plain.txt") << Encoding::Iso2022Jp << false << DetectedBy::JapaneseSniffing << none
                                   << QStringLiteral("日本語のテキストです。\nABC かな") << LineEndStyle::Lf
                                   << QStringLiteral("テ") << QStringLiteral("デ") << QByteArray("%F", 2)
                                   << QByteArray("%G", 2);
        // ESC $ @ is read but kept as bytes (the writer writes ESC $ B), and so is the LF that
        // follows without a return to ASCII.
        row("iso2022jp-old-escape-no-return.txt")
            << Encoding::Iso2022Jp << false << DetectedBy::JapaneseSniffing << none
            << (marker(0x1B) + marker('$') + marker('@') + QStringLiteral("日本語") + marker('\n'))
            << LineEndStyle::None << QStringLiteral("本") << QStringLiteral("日") << QByteArray("K\\", 2)
            << QByteArray("F|", 2);
        // The bytes are valid UTF-8 with Japanese in them, and that outweighs the declared
        // Shift_JIS. The declaration is reported as contradicted, not as absent.
        row("declares-sjis-but-utf8.html") << Encoding::Utf8 << false << DetectedBy::Utf8Bytes
                                           << Declaration::Contradicted << ja << LineEndStyle::Lf << ka << ta
                                           << u8("カ") << u8("タ");
        // Pure ASCII gives no evidence for any of the encodings, so the default applies. The file
        // mixes its line ends and has none after the last line, and neither fact may be lost in
        // writing.
        row("ascii-mixed-no-final-eol.txt") << Encoding::ShiftJis << false << DetectedBy::Default << none
                                            << QStringLiteral("third line\rlast line") << LineEndStyle::Mixed
                                            << QStringLiteral("s") << QStringLiteral("S") << u8("s") << u8("S");
        row("ascii-plain.txt") << Encoding::ShiftJis << false << DetectedBy::Default << none
                               << QStringLiteral("plain ASCII") << LineEndStyle::CrLf << QStringLiteral("p")
                               << QStringLiteral("P") << u8("p") << u8("P");
    }
    void corpus()
    {
        QFETCH(Encoding, encoding);
        QFETCH(bool, bom);
        QFETCH(DetectedBy, by);
        QFETCH(Declaration, declaration);
        QFETCH(QString, snippet);
        QFETCH(LineEndStyle, lineEnds);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, fromBytes);
        QFETCH(QByteArray, toBytes);

        const QByteArray bytes = corpusFile(QTest::currentDataTag());
        const platform::Detection detection = platform::detectEncoding(bytes);
        const platform::TextFile file = platform::readText(bytes);
        // The byte order mark is part of the encoding compared here. If it were lost, the text
        // would still be right but the file would come back shorter.
        QCOMPARE(file.encoding, (TextEncoding{encoding, bom}));
        // Detection alone and a full reading must agree, or a caller that only asks for the
        // encoding would get another answer than one that opens the file.
        QCOMPARE(detection.encoding, file.encoding);
        QCOMPARE(file.detection.by, by);
        QCOMPARE(detection.by, by);
        QCOMPARE(file.detection.declaration, declaration);
        QVERIFY2(file.text.contains(snippet), qPrintable(file.text));
        QCOMPARE(file.lineEnds.style(), lineEnds);
        QVERIFY(file.isText);

        const QString editor = asEditorText(file.text);
        // The editor's text has lost the file's own line ends, so they are put back from lineEnds.
        // forms also comes from the reading and has to go with the text it was read with.
        QCOMPARE(platform::writeText(editor, file.encoding, file.lineEnds, Unencodable::QuestionMark, &file.forms),
                 bytes);
        QString changed = editor;
        // Both searches take the first match, so a row works only if the first "from" in the text
        // and the first "fromBytes" in the file are the same place. For two-byte encodings the
        // byte search could also hit across two characters.
        const qsizetype at = changed.indexOf(from);
        QVERIFY(at >= 0);
        changed.replace(at, from.size(), to);
        // Built by editing the raw bytes, not by encoding the changed text, so everything outside
        // the edit has to come back untouched, malformed bytes included.
        QByteArray expected = bytes;
        const qsizetype byteAt = expected.indexOf(fromBytes);
        QVERIFY(byteAt >= 0);
        expected.replace(byteAt, fromBytes.size(), toBytes);
        QCOMPARE(platform::writeText(changed, file.encoding, file.lineEnds, Unencodable::QuestionMark, &file.forms),
                 expected);
    }

    // Every byte string, read in each encoding and written back unchanged, is the same bytes,
    // through the editor's line ends too.
    void randomBytesComeBack_data()
    {
        QTest::addColumn<Encoding>("encoding");
        QTest::newRow("CP932") << Encoding::ShiftJis;
        QTest::newRow("UTF-8") << Encoding::Utf8;
        QTest::newRow("UTF-16LE") << Encoding::Utf16LE;
        QTest::newRow("UTF-16BE") << Encoding::Utf16BE;
        QTest::newRow("UTF-32LE") << Encoding::Utf32LE;
        QTest::newRow("UTF-32BE") << Encoding::Utf32BE;
        QTest::newRow("EUC-JP") << Encoding::EucJp;
        QTest::newRow("ISO-2022-JP") << Encoding::Iso2022Jp;
    }
    void randomBytesComeBack()
    {
        QFETCH(Encoding, encoding);
        // Bytes drawn from pieces that matter to some encoding: escapes, line ends, lead and
        // trail bytes, BOMs, surrogates, the markers' own range, as well as any byte.
        const QList<QByteArray> pieces = {
            "\x1B$B", "\x1B$@", "\x1B(B", "\x1B(J", "\x1B(I", "\x1B", "\x1B$", "\r", "\n", "\r\n", "\x8E", "\x8F",
            "\xA4\xA2", "\x82\xA0", "\xED\x40", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xD8\x00", "\xDC\x00",
            "\xF4\x8F\xBC\x80", "\x00\xFF\x10\x00", QByteArray(1, '\0'), "\x5C", "\x7E", "!", "$B", "\x21\x21",
            "\x4F\x7E", "\x7E\x7E", "A", " ", "\xC3\xA9", "\xE3\x81\x82"};
        // A fixed start value, different for each encoding, gives the same inputs on every run, so
        // a failure can be repeated.
        QRandomGenerator rng(20240601 + int(encoding));
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes;
            // From 0 to 23 pieces, so empty input occurs as well. Short strings bring the pieces
            // often to the very start or end, where sequences are cut off.
            const int length = int(rng.bounded(24));
            for (int k = 0; k < length; ++k) {
                // About a third of the steps add an arbitrary byte, which breaks up the
                // well-formed pieces around it.
                if (rng.bounded(3) == 0)
                    bytes += char(rng.bounded(256));
                else
                    bytes += pieces.at(rng.bounded(int(pieces.size())));
            }
            // First the codec alone, then below the whole path with line ends. The two failure
            // messages differ, so it is clear which stage lost the bytes.
            const platform::DecodedText decoded = platform::decodeText(bytes, encoding);
            // Whether the bytes began with a byte order mark is known only after decoding. It is
            // not in the text, so the encoder has to be told to write it again.
            const TextEncoding as{encoding, decoded.byteOrderMark};
            const QByteArray back = platform::encodeText(decoded.text, as, Unencodable::QuestionMark, &decoded.forms);
            if (back != bytes)
                QFAIL(qPrintable(QStringLiteral("decoded and encoded: %1 -> %2")
                                     .arg(QString::fromLatin1(bytes.toHex(' ')), QString::fromLatin1(back.toHex(' ')))));
            // The encoding is given here, because random bytes would seldom be detected as the one
            // under test.
            const platform::TextFile file = platform::readText(bytes, encoding);
            const QByteArray saved = platform::writeText(asEditorText(file.text), file.encoding, file.lineEnds,
                                                         Unencodable::QuestionMark, &file.forms);
            if (saved != bytes)
                QFAIL(qPrintable(QStringLiteral("read and written: %1 -> %2")
                                     .arg(QString::fromLatin1(bytes.toHex(' ')), QString::fromLatin1(saved.toHex(' ')))));
        }
    }

    // What each encoding cannot write, and what it writes instead in each mode.
    void unencodable_data()
    {
        // "count" is the number of characters the encoding lacks, not of UTF-16 units: the emoji
        // counts once. It is 0 where everything can be written, whatever the mode.
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Unencodable>("mode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");

        const QString emoji = QStringLiteral("a😀b");
        const QString hangul = QStringLiteral("漢한");
        QTest::newRow("CP932 reference") << Encoding::ShiftJis << emoji << Unencodable::CharacterReference
                                         << QByteArray("a&#x1F600;b") << 1;
        // JavaScript escapes name UTF-16 units, so U+1F600 becomes the two escapes D83D and DE00,
        // while the reference above names the whole code point.
        QTest::newRow("CP932 JavaScript") << Encoding::ShiftJis << emoji << Unencodable::JavaScriptEscape
                                          << QByteArray("a\\uD83D\\uDE00b") << 1;
        // The blank after D55C belongs to the CSS escape and ends it; otherwise a following
        // hexadecimal digit would be taken into the number.
        QTest::newRow("CP932 CSS") << Encoding::ShiftJis << hangul << Unencodable::CssEscape
                                   << QByteArray("\x8A\xBF\\D55C ") << 1;
        QTest::newRow("EUC-JP question mark") << Encoding::EucJp << hangul << Unencodable::QuestionMark
                                              << QByteArray("\xB4\xC1?") << 1;
        QTest::newRow("EUC-JP JavaScript") << Encoding::EucJp << hangul << Unencodable::JavaScriptEscape
                                           << QByteArray("\xB4\xC1\\uD55C") << 1;
        // The reference is ASCII, so the writer returns to ASCII for it.
        QTest::newRow("ISO-2022-JP reference") << Encoding::Iso2022Jp << hangul << Unencodable::CharacterReference
                                               << QByteArray("\x1B$B4A\x1B(B&#xD55C;") << 1;
        QTest::newRow("ISO-2022-JP yen and kana") << Encoding::Iso2022Jp << QStringLiteral("¥ｱ\\")
                                                  << Unencodable::QuestionMark
                                                  << QByteArray("\x1B(J\\\x1B(I1\x1B(B\\") << 0;
        // A reference to a surrogate is not valid, so it names U+FFFD instead. The escape is
        // itself text in the file's encoding: nine characters with "a", two bytes each, make 18.
        QTest::newRow("UTF-16LE lone surrogate") << Encoding::Utf16LE << (QStringLiteral("a") + QChar(0xD800))
                                                 << Unencodable::CharacterReference
                                                 << QByteArray("a\0&\0#\0x\0F\0F\0F\0D\0;\0", 18) << 1;
        // The literal is split before "b", because b is a hexadecimal digit and would be read into
        // the escape \x80.
        QTest::newRow("UTF-8 emoji") << Encoding::Utf8 << emoji << Unencodable::QuestionMark
                                     << QByteArray("a\xF0\x9F\x98\x80" "b") << 0;
        // As with the reference, CSS gets U+FFFD for a lone surrogate. UTF-8 can write every real
        // character, so this is the sort of text it refuses.
        QTest::newRow("UTF-8 CSS lone surrogate") << Encoding::Utf8 << (QStringLiteral("a") + QChar(0xDC00))
                                                  << Unencodable::CssEscape << QByteArray("a\\FFFD ") << 1;
    }
    void unencodable()
    {
        QFETCH(Encoding, encoding);
        QFETCH(QString, text);
        QFETCH(Unencodable, mode);
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QCOMPARE(platform::encodeText(text, {encoding, false}, mode), bytes);
        // The count comes from a separate function that a caller can ask before saving, so it has
        // to agree with what the encoder really replaces.
        QCOMPARE(platform::findUnencodable(text, encoding).count, qsizetype(count));
    }

    // The side editors' files are in the program's code page: the new escapes work there too.
    void programCodePageEscapes()
    {
        // 한 is one UTF-16 unit and the emoji two, hence one escape and then two. In CSS below both
        // take one escape, each with its closing blank.
        QCOMPARE(platform::toAnsi(QStringLiteral("x한😀"), Unencodable::JavaScriptEscape),
                 QByteArray("x\\uD55C\\uD83D\\uDE00"));
        QCOMPARE(platform::toAnsi(QStringLiteral("x한😀"), Unencodable::CssEscape), QByteArray("x\\D55C \\1F600 "));
        // A JavaScript string may hold a lone surrogate, so here its own value D800 is written and
        // not U+FFFD.
        QCOMPARE(platform::toAnsi(QStringLiteral("x") + QChar(0xD800), Unencodable::JavaScriptEscape),
                 QByteArray("x\\uD800"));
    }

    // The declarations found as browsers find them, and those they pass over.
    void declarations_data()
    {
        // An empty label means that no declaration may be found in the head.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("label");

        QTest::newRow("no quotes") << QByteArray("<meta charset=euc-jp>") << QByteArray("euc-jp");
        QTest::newRow("slash after meta") << QByteArray("<meta/charset=\"sjis\">") << QByteArray("sjis");
        QTest::newRow("blanks around =") << QByteArray("<meta charset = 'ms932' >") << QByteArray("ms932");
        // A label from a meta tag is reported in lower case, so EUC-JP comes back as euc-jp. Those
        // from XML and CSS further down keep the case they were written in.
        QTest::newRow("content before http-equiv")
            << QByteArray("<meta content=\"text/html; charset=EUC-JP\" http-equiv=Content-Type>") << QByteArray("euc-jp");
        // A charset inside content counts only together with http-equiv=content-type; in any other
        // meta tag it is ordinary text.
        QTest::newRow("content without pragma") << QByteArray("<meta content=\"text/html; charset=euc-jp\">")
                                                << QByteArray();
        QTest::newRow("quoted in content") << QByteArray("<meta http-equiv=content-type content='text/html;charset=\"x-sjis\"'>")
                                           << QByteArray("x-sjis");
        QTest::newRow("first charset attribute") << QByteArray("<meta charset=euc-jp charset=utf-8>") << QByteArray("euc-jp");
        QTest::newRow("in a comment") << QByteArray("<!--<meta charset=euc-jp>-->") << QByteArray();
        // In HTML "<!-->" is a complete, empty comment. Searching on for a later "-->" would
        // swallow the tag behind it.
        QTest::newRow("comment <!--> ends at once") << QByteArray("<!--><meta charset=euc-jp>") << QByteArray("euc-jp");
        // The quoted value has to be skipped as a whole, or the tag written inside the title would
        // be taken for a real one.
        QTest::newRow("inside another tag's attribute") << QByteArray("<a title=\"<meta charset=euc-jp>\">")
                                                        << QByteArray();
        QTest::newRow("metal is no meta") << QByteArray("<metal charset=euc-jp>") << QByteArray();
        // The 1024 blanks fill the part that is searched, so the tag begins just past it.
        QTest::newRow("beyond 1024 bytes") << (QByteArray(1024, ' ') + "<meta charset=euc-jp>") << QByteArray();
        // Without its closing bracket the tag is incomplete, and the label might be cut short as
        // well, so it is not used.
        QTest::newRow("cut by the end") << QByteArray("<meta charset=euc-j") << QByteArray();
        QTest::newRow("xml") << QByteArray("<?xml version='1.0' encoding='Shift_JIS'?><a/>") << QByteArray("Shift_JIS");
        QTest::newRow("css") << QByteArray("@charset \"EUC-JP\"; a{}") << QByteArray("EUC-JP");
        // The CSS rule is recognised only as the very first bytes; a single blank in front is
        // enough to void it.
        QTest::newRow("css not at the start") << QByteArray(" @charset \"EUC-JP\"; a{}") << QByteArray();
    }
    void declarations()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, label);
        const platform::Detection d = platform::detectEncoding(head + "\n");
        QCOMPARE(d.declaredLabel, label);
        // The heads are ASCII, so no other evidence speaks against a declaration and any that is
        // found is followed.
        QCOMPARE(d.declaration, label.isEmpty() ? Declaration::None : Declaration::Followed);
        // The result of encodingForLabel is dereferenced, so each label expected in the table has
        // to be one that the function knows.
        if (!label.isEmpty())
            QCOMPARE(d.encoding.encoding, *platform::encodingForLabel(label));
    }

    // Short Japanese texts that both CP932 and EUC-JP can read: each is found in its encoding.
    void japaneseSniffing_data()
    {
        // None of the texts has a declaration or a byte order mark, so the bytes alone must tell.
        // "日本" is the hardest for its length: four bytes in either encoding.
        QTest::addColumn<QString>("text");
        QTest::newRow("sentence") << QStringLiteral("今日は良い天気ですね。");
        QTest::newRow("katakana") << QStringLiteral("コンピュータ");
        QTest::newRow("kanji") << QStringLiteral("東京都千代田区");
        QTest::newRow("title") << QStringLiteral("<title>会社案内</title>");
        QTest::newRow("hiragana") << QStringLiteral("ありがとう");
        QTest::newRow("two characters") << QStringLiteral("日本");
    }
    void japaneseSniffing()
    {
        QFETCH(QString, text);
        QCOMPARE(platform::detectEncoding(euc(text)).encoding.encoding, Encoding::EucJp);
        QCOMPARE(platform::detectEncoding(sjis(text)).encoding.encoding, Encoding::ShiftJis);
    }

    // Only the start of a big file is sniffed; a late byte that only one encoding reads decides.
    void lateEvidenceDecides()
    {
        // Half-width katakana read as much like kanji in EUC-JP, but a CP932 pair 100 KB on
        // that EUC-JP cannot read decides for CP932.
        const QByteArray bytes = sjis(QStringLiteral("ｱｲｳｴ\n")) + QByteArray(100 * 1024, 'a') + sjis(QStringLiteral("日本"));
        // In CP932 the four kana are the single bytes B1 to B4, which EUC-JP reads as two kanji.
        // The first 16 bytes are these, the line feed and eleven letters, so from them alone the
        // answer is EUC-JP.
        QCOMPARE(platform::detectEncoding(bytes.first(16)).encoding.encoding, Encoding::EucJp);
        // 日 begins with 93 in CP932, a byte that EUC-JP cannot read here, so the whole file gives
        // the other answer.
        QCOMPARE(platform::readText(bytes).encoding.encoding, Encoding::ShiftJis);
        // A UTF-8 file whose start is valid but not the rest is not UTF-8.
        const QByteArray utf8Then = QByteArray("\xE6\x97\xA5\n") + QByteArray(100 * 1024, 'a') + "\xFF";
        // The first three bytes are 日 in UTF-8, but the final FF is valid nowhere in it. Which
        // encoding is found instead is left open; below, the bytes must come back in whichever it
        // is.
        QVERIFY(platform::readText(utf8Then).encoding.encoding != Encoding::Utf8);
        QCOMPARE(platform::writeText(asEditorText(platform::readText(utf8Then).text),
                                     platform::readText(utf8Then).encoding, platform::readText(utf8Then).lineEnds),
                 utf8Then);
    }

    // A mixed file's line ends follow its lines through edits; new lines take the common end.
    void lineEndsFollowEdits()
    {
        const QString file = QStringLiteral("a\r\nb\nc\nd\re");
        platform::LineEnds ends = platform::analyzeLineEnds(file);
        QCOMPARE(ends.style(), LineEndStyle::Mixed);
        // Of the four line ends CR LF, LF, LF and CR, LF is the most frequent and becomes the
        // common one. The last line has no end.
        QCOMPARE(ends.common, platform::LineEnd::Lf);
        QCOMPARE(platform::withLineEnds(asEditorText(file), ends), file);
        // A new line after "a": the break ending "a" is new (LF), "a"'s CR LF goes with its rest.
        ends.edit(0, 0, 1);
        // The call gave the break at which the edit starts, then how many breaks went and how many
        // came. The ends are now LF, CR LF, LF, LF, CR, and applied in order they give this text.
        QCOMPARE(platform::withLineEnds(QStringLiteral("a\r\nx\r\nb\r\nc\r\nd\r\ne"), ends),
                 QStringLiteral("a\nx\r\nb\nc\nd\re"));
        // "c" and "d" joined: the joined line keeps d's CR.
        ends.edit(3, 1, 0);
        // Break 3, the LF after "c", is gone, which leaves LF, CR LF, LF, CR. The text has a fifth
        // break after "e" that no recorded end covers, so it gets the common LF.
        QCOMPARE(platform::withLineEnds(QStringLiteral("a\r\nx\r\nb\r\ncd\r\ne\r\nnew"), ends),
                 QStringLiteral("a\nx\r\nb\ncd\re\nnew"));

        // With no line end to learn from, a break added later is written as CR LF.
        const platform::LineEnds none = platform::analyzeLineEnds(QStringLiteral("one line"));
        QCOMPARE(none.style(), LineEndStyle::None);
        QCOMPARE(platform::withLineEnds(QStringLiteral("one line\r\ntwo"), none), QStringLiteral("one line\r\ntwo"));
        // The third break is beyond the two that were recorded and takes the common CR, so a file
        // with one style keeps it when it grows.
        const platform::LineEnds cr = platform::analyzeLineEnds(QStringLiteral("a\rb\r"));
        QCOMPARE(platform::withLineEnds(QStringLiteral("a\r\nb\r\nc\r\n"), cr), QStringLiteral("a\rb\rc\r"));
    }

    // A file that is no text keeps its lone CR and LF as bytes, in the encoding's own bytes.
    void notTextKeepsLoneLineEnds_data()
    {
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The zero byte is what makes this no text. The lone LF becomes a marker, while the CR LF
        // pair stays a real line end.
        QTest::newRow("CP932") << Encoding::ShiftJis << QByteArray("a\0\nb\r\n", 6)
                               << (QStringLiteral("a") + QChar(0) + marker('\n') + QStringLiteral("b\r\n"));
        // The line feed is two bytes in UTF-16LE, 0A and 00, so it becomes two markers. The zero
        // character before it stays a character.
        QTest::newRow("UTF-16LE") << Encoding::Utf16LE << QByteArray("a\0\0\0\n\0", 6)
                                  << (QStringLiteral("a") + QChar(0) + marker('\n') + marker(0));
    }
    void notTextKeepsLoneLineEnds()
    {
        QFETCH(Encoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const platform::TextFile file = platform::readText(bytes, encoding);
        QVERIFY(!file.isText);
        QCOMPARE(file.text, text);
        // The markers are not line ends to asEditorText, so it leaves them alone. A real LF would
        // become CR LF there, which is what a binary file must be kept from.
        QCOMPARE(platform::writeText(asEditorText(file.text), file.encoding, file.lineEnds), bytes);
    }

    // The names shown and declared, and the program's code page as an encoding.
    void names()
    {
        QCOMPARE(platform::displayName({Encoding::ShiftJis, false}), QStringLiteral("Shift_JIS"));
        QCOMPARE(platform::displayName({Encoding::Utf8, true}), QStringLiteral("UTF-8 (BOM 付き)"));
        QCOMPARE(platform::charsetName(Encoding::EucJp), QByteArray("EUC-JP"));
        // Blanks around a label and its case do not matter.
        QCOMPARE(platform::encodingForLabel(" Windows-31J "), std::optional<Encoding>(Encoding::ShiftJis));
        // Asked for by name, UTF-16 without a byte order means little-endian. This differs from a
        // meta tag with that label, which the corpus expects to be read as UTF-8.
        QCOMPARE(platform::encodingForLabel("utf-16"), std::optional<Encoding>(Encoding::Utf16LE));
        // No value for an encoding that is not supported, so callers have to test the result
        // before using it.
        QCOMPARE(platform::encodingForLabel("iso-8859-1"), std::nullopt);
        QCOMPARE(platform::programEncoding(), (TextEncoding{Encoding::ShiftJis, false}));
        qputenv("TAGLOOM_CODEPAGE", "UTF-8");
        // The variable alone changes nothing for a codec already loaded, so the reload has to
        // follow it.
        platform::reloadAnsiCodec();
        QCOMPARE(platform::programEncoding(), (TextEncoding{Encoding::Utf8, false}));
        // A CP932 file is still CP932 when the program's code page is another.
        const QByteArray bytes = sjis(QStringLiteral("日本語のテキストです。"));
        const platform::TextFile file = platform::readText(bytes);
        QCOMPARE(file.encoding.encoding, Encoding::ShiftJis);
        QCOMPARE(file.text, QStringLiteral("日本語のテキストです。"));
        // The text is a single line without a line end, so it can be written as read, without
        // going through asEditorText.
        QCOMPARE(platform::writeText(file.text, file.encoding, file.lineEnds), bytes);
    }
};

// The class is declared in a source file, so the code that moc generates for it is included after
// it, where the full class is known.
TAGLOOM_TEST(TextEncodingTest)
#include "tst_textencoding.moc"
