/*
 * Checks the conversion between the bytes of a file and the text of the editor, for the current
 * code page and for UTF-8. A byte that is no character becomes a marker, the character U+10FF00
 * plus the byte, and is written back as that byte. A real character of that range is held as a
 * literal, a single low surrogate, so that the two are never confused. Characters with two byte
 * forms in CP932 are the exception to an exact round trip, unless the forms read are handed to the
 * encoder. The code page is shared by the whole process and is taken from TAGLOOM_CODEPAGE on
 * reloadAnsiCodec.
 */
#include "platform/codec.h"
#include "bytefiles.h"
#include "testmain.h"

#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {

// A marker lies beyond U+FFFF and so takes two UTF-16 units: byte 0x82 gives U+10FF82, stored as
// DBFF DF82. Offsets and sizes in these tests count both.
QString marker(uchar byte)
{
    const char32_t c = platform::byteMarker(byte);
    return QString::fromUcs4(&c, 1);
}

QString markers(QByteArrayView bytes)
{
    QString out;
    // The cast to uchar matters where char is signed: byte 0x82 would otherwise be a negative
    // number.
    for (char b : bytes)
        out += marker(uchar(b));
    return out;
}

QString ucs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The literal that holds the real character U+10FF00 + low in the text.
QString literal(uchar low)
{
    // The result is one UTF-16 unit, unlike a marker with its two. This is why offsets step by one
    // over a literal although its code point is above U+FFFF.
    return QString(QChar(platform::reservedLiteral(platform::kFirstByteMarker + low)));
}

// What fn writes to stderr.
template <typename Fn>
QByteArray stderrOf(Fn fn)
{
    // Works on file descriptor 2 itself, so it catches what is written through stdio as well as
    // what goes straight to the descriptor. If the temporary file cannot be opened, fn is not run
    // and the text returned makes the caller's comparison fail with a readable reason.
    QTemporaryFile file;
    if (!file.open())
        return "(no temporary file)";
    // Text still buffered from before must go to the real stderr, or it would end up in the file
    // and be taken for output of fn.
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file.handle(), 2);
    fn();
    // Flushed before the descriptor is put back; otherwise output of fn still in the buffer would
    // go to the real stderr and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The duplicated descriptor shares its position with the file, so after fn has written the
    // position is at the end and reading would give nothing.
    file.seek(0);
    return file.readAll();
}

// The two ranges hold 31 and 29 values, 60 lead bytes in all. The gap from 0xA0 to 0xDF holds the
// single-byte half-width katakana.
bool isLead(int b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The ranges hold 63 and 125 values, 188 in all; 0x7F between them never ends a pair. Many trail
// bytes are ASCII letters or lead bytes themselves, so a byte can only be judged by what stands
// before it.
bool isTrail(int b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// What a CP932 byte reads as on its own: ASCII, half-width katakana, or its marker.
QString cp932Single(int b)
{
    // For example 0x41 gives A, and 0xB1 gives U+FF61 + 0x10 = U+FF71, the half-width ｱ. What is
    // left for a marker is 0x80, 0xA0, 0xFD to 0xFF, and a lead byte without its partner.
    if (b < 0x80)
        return QString(QChar(char16_t(b)));
    if (b >= 0xA1 && b <= 0xDF)
        return QString(QChar(char16_t(0xFF61 + b - 0xA1)));
    return marker(uchar(b));
}

qsizetype markerCount(const QString &text)
{
    // Moving on by one unit counts no marker twice, because its second unit is a low surrogate and
    // fails the first test. The bound i + 1 keeps a high surrogate at the very end from reading
    // past the text.
    qsizetype n = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text.at(i).isHighSurrogate() && platform::isByteMarker(QChar::surrogateToUcs4(text.at(i), text.at(i + 1))))
            ++n;
    return n;
}

// "offset line:column U+XXXX" for each character found.
QStringList describe(const QList<platform::UnencodableChar> &found)
{
    // The code point is padded to at least four digits and longer ones stay whole: ü gives U+00FC,
    // an emoji U+1F600. The final toUpper is needed because arg writes hexadecimal digits in lower
    // case.
    QStringList out;
    for (const platform::UnencodableChar &c : found)
        out << QStringLiteral("%1 %2:%3 U+%4")
                   .arg(c.offset)
                   .arg(c.line)
                   .arg(c.column)
                   .arg(uint(c.character), 4, 16, QLatin1Char('0'))
                   .toUpper();
    return out;
}

} // namespace

// Makes the type known to Qt's meta-type system, since looksLikeText_data keeps reports in a
// column of its test table.
Q_DECLARE_METATYPE(platform::DecodeReport)

class CodecTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test, so a code page left set by one test, such as UTF-8 in
    // otherCodePageFromEnvironment, does not reach the next. The variable is removed first because
    // the reload reads it.
    void init()
    {
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }
    // init does nothing after the last test, so the default code page is restored once more here
    // for whatever the process runs next.
    void cleanupTestCase()
    {
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Bytes as Japanese Windows writes them.
        QTest::newRow("wave dash") << QStringLiteral("～") << QByteArray("\x81\x60");
        QTest::newRow("circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
        // Half-width katakana take one byte each, and the voicing mark is a character of its own:
        // four characters, four bytes.
        QTest::newRow("half-width katakana") << QStringLiteral("ｶﾞﾊﾟ") << QByteArray("\xb6\xde\xca\xdf");
        QTest::newRow("kanji and kana") << QStringLiteral("日本語のテキスト") << QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67");
        QTest::newRow("ascii with CR LF") << QStringLiteral("<B>\r\n</B>") << QByteArray("<B>\r\n</B>");
        QTest::newRow("full-width tilde") << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
        QTest::newRow("numero sign") << QStringLiteral("№") << QByteArray("\x87\x82");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // The expected bytes hold for CP932 only, so a wrong default is reported here and not as a
        // puzzling difference in bytes.
        QCOMPARE(platform::ansiCodecName(), QStringLiteral("windows-31j"));
        // Reading gives the text; writing the text read gives the bytes again.
        const QString decoded = platform::fromAnsi(bytes);
        // Encodes what was really decoded, not the text of the table, so this check does not
        // depend on how the table spells a character.
        QCOMPARE(platform::toAnsi(decoded), bytes);
        if (text != QStringLiteral("\uFF5E"))
            QCOMPARE(decoded, text);
        QCOMPARE(platform::toAnsi(text), bytes);
    }

    void everyDoubleByteCharacterComesBack()
    {
        // Each character read from a pair is written back as that pair, except where the code page
        // has two forms of it: the NEC-selected IBM rows (0xED, 0xEE) are never written, the NEC row 13
        // signs that JIS X 0208 also has come back in their JIS form, and the IBM extensions that
        // NEC row 13 also has come back in the NEC form.
        int roundTrips = 0, otherForms = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead <= 0xDF)
                continue;
            // The range takes in 0x7F, which cannot follow a lead byte. Such a pair reads as a
            // marker and a control character, three units, and the size test below drops it.
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                QByteArray pair;
                pair.append(char(lead));
                pair.append(char(trail));
                const QString s = platform::fromAnsi(pair);
                // A pair that is no character reads as two markers, four units, so the size alone
                // sorts it out. User-defined characters lie from U+E000 to U+F8FF and are left to
                // everyPairIsACharacterOrTwoMarkers.
                if (s.size() != 1 || s.at(0) == QChar(0xFFFD) || (s.at(0).unicode() >= 0xE000 && s.at(0).unicode() <= 0xF8FF))
                    continue; // unassigned, or a user-defined character
                const QByteArray back = platform::toAnsi(s);
                if (back == pair) {
                    ++roundTrips;
                    continue;
                }
                ++otherForms;
                const QString where = QStringLiteral("%1%2").arg(lead, 2, 16).arg(trail, 2, 16);
                // A different form is accepted only for the rows known to hold doubles. A changed
                // pair under any other lead byte would be a damaged file.
                QVERIFY2(lead == 0x87 || lead == 0xED || lead == 0xEE || lead >= 0xFA, qPrintable(where));
                // The bytes may differ but not the character: the form written must read as the
                // same text again.
                QVERIFY2(back.size() == 2 && platform::fromAnsi(back) == s, qPrintable(where));
                QVERIFY2(uchar(back.at(0)) != 0xED && uchar(back.at(0)) != 0xEE, qPrintable(where));
            }
        }
        // Together 7326 + 398 = 7724, the number of characters apart from the user-defined ones
        // that everyPairIsACharacterOrTwoMarkers counts. If a codec changes, the two tests have to
        // agree on the new numbers.
        QCOMPARE(roundTrips, 7326);
        QCOMPARE(otherForms, 398);
    }

    void unencodableCharactersBecomeQuestionMarks()
    {
        // One question mark stands for a character, not for a UTF-16 unit: the emoji takes two
        // units in the text but gives a single byte.
        QCOMPARE(platform::toAnsi(QStringLiteral("a\u00e9\U0001F600b")), QByteArray("a??b"));
        QCOMPARE(platform::toAnsi(QStringLiteral("a\u00e9")).size(), 2);
        const QString withNul = QStringLiteral("x") + QChar(u'\0') + QStringLiteral("\u00e9");
        // The length is given because a NUL inside the literal would otherwise end the array after
        // x. The NUL is written as itself and does not stop the encoder.
        QCOMPARE(platform::toAnsi(withNul), QByteArray("x\0?", 3));
    }

    void truncatedPairIsNotLost()
    {
        // A lead byte at the very end of a file must not vanish silently.
        const QString s = platform::fromAnsi(QByteArray("\x82\xa0\x82"));
        // The first two bytes are a whole character; the last one has no partner and stays as its
        // marker, which writes 0x82 again.
        QCOMPARE(s, QStringLiteral("あ") + marker(0x82));
        QCOMPARE(platform::toAnsi(s), QByteArray("\x82\xa0\x82"));
    }

    // Every byte alone, and every lead byte before every byte that cannot follow it: each byte
    // that is no character is kept and written back, and the byte after a lead byte is read afresh.
    void undecodableBytesComeBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("undecoded");
        // All 256 single bytes. A lead byte alone counts here as undecodable, so its row expects
        // one marker.
        for (int b = 0; b < 0x100; ++b) {
            const QString text = cp932Single(b);
            QTest::addRow("%02X alone", b) << QByteArray(1, char(b)) << text << int(markerCount(text));
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLead(lead))
                continue;
            for (int trail = 0; trail < 0x100; ++trail) {
                // What remains is 0x00 to 0x3F, 0x7F and 0xFD to 0xFF: 68 bytes for each of the 60
                // lead bytes, 4080 rows.
                if (isTrail(trail))
                    continue;
                QByteArray bytes(1, char(lead));
                bytes.append(char(trail));
                // Only the lead byte is lost as a character. For 81 3C the text is the marker of
                // 0x81 and then a plain <, so markup behind a stray byte keeps its meaning.
                const QString text = marker(uchar(lead)) + cp932Single(trail);
                QTest::addRow("%02X %02X", lead, trail) << bytes << text << int(markerCount(text));
            }
        }
    }
    void undecodableBytesComeBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, undecoded);
        platform::DecodeReport report;
        QCOMPARE(platform::fromAnsi(bytes, &report), text);
        QCOMPARE(report.undecodedBytes, qsizetype(undecoded));
        QCOMPARE(report.nulBytes, bytes.count('\0'));
        QCOMPARE(platform::fromAnsi(bytes), text);
        QCOMPARE(platform::toAnsi(text), bytes);
        // Asking for character references must not touch markers: they stand for bytes, and a
        // reference in their place would change the file.
        QCOMPARE(platform::toAnsi(text, platform::Unencodable::CharacterReference), bytes);
        QCOMPARE(platform::findUnencodable(text).count, 0);
        // The same in the middle of a text.
        const QByteArray around = QByteArray("<p>\x82\xa0") + bytes + QByteArray("</p>\x82\xa2");
        QCOMPARE(platform::fromAnsi(around), QStringLiteral("<p>あ") + text + QStringLiteral("</p>い"));
        QCOMPARE(platform::toAnsi(platform::fromAnsi(around)), around);
    }

    // Every lead byte before every byte that may follow it reads as one character or as two
    // markers; both come back, but for the characters with two forms.
    void everyPairIsACharacterOrTwoMarkers()
    {
        int characters = 0, userDefined = 0, otherForms = 0, markerPairs = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLead(lead))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!isTrail(trail))
                    continue;
                QByteArray pair(1, char(lead));
                pair.append(char(trail));
                const QString where = QString::fromLatin1(pair.toHex());
                platform::DecodeReport report;
                const QString s = platform::fromAnsi(pair, &report);
                const QByteArray back = platform::toAnsi(s);
                // Neither byte may be read on its own, even when the trail byte is an ASCII
                // letter: an unassigned pair gives two markers.
                if (s == markers(pair)) {
                    ++markerPairs;
                    QCOMPARE(report.undecodedBytes, 2);
                    QVERIFY2(back == pair, qPrintable(where));
                    continue;
                }
                // A pair that is a character gives exactly one UTF-16 unit; no pair of CP932 reads
                // as a character beyond U+FFFF.
                QVERIFY2(s.size() == 1, qPrintable(where));
                QCOMPARE(report.undecodedBytes, 0);
                ++characters;
                if (s.at(0).unicode() >= 0xE000 && s.at(0).unicode() <= 0xF8FF)
                    ++userDefined;
                if (back != pair) {
                    ++otherForms;
                    QVERIFY2(back.size() == 2 && platform::fromAnsi(back) == s, qPrintable(where));
                }
            }
        }
        // 7724 assigned characters and 1880 user-defined ones, the latter being ten lead bytes
        // with 188 trail bytes each.
        QCOMPARE(characters, 7724 + 1880);
        QCOMPARE(userDefined, 1880);
        // The same 398 as in everyDoubleByteCharacterComesBack, although user-defined characters
        // are included here: these come back as their own pairs.
        QCOMPARE(otherForms, 398);
        // There are 60 * 188 = 11280 pairs and 9604 of them are characters, which leaves 1676 that
        // must read as two markers.
        QCOMPARE(markerPairs, 60 * 188 - characters);
    }

    // A character with two forms is written in the one Windows writes: JIS X 0208 first, then
    // NEC row 13, then the IBM extensions; never the NEC-selected rows 0xED-0xEE.
    void otherFormsAreWindowsForms_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("written");
        // Each row reads one form and expects the form written. ED 40 reads as 纊 and is written FA
        // 5C; the not sign can be read from EE F9 and from FA 54 and is written 81 CA both times.
        QTest::newRow("NEC-selected kanji") << QByteArray("\xed\x40") << QByteArray("\xfa\x5c");
        QTest::newRow("NEC-selected last kanji") << QByteArray("\xee\xec") << QByteArray("\xfc\x4b");
        QTest::newRow("NEC-selected small roman one") << QByteArray("\xee\xef") << QByteArray("\xfa\x40");
        QTest::newRow("NEC-selected not sign") << QByteArray("\xee\xf9") << QByteArray("\x81\xca");
        QTest::newRow("NEC-selected broken bar") << QByteArray("\xee\xfa") << QByteArray("\xfa\x55");
        QTest::newRow("NEC row 13 nearly equal") << QByteArray("\x87\x90") << QByteArray("\x81\xe0");
        QTest::newRow("NEC row 13 because") << QByteArray("\x87\x9a") << QByteArray("\x81\xe6");
        QTest::newRow("IBM roman one") << QByteArray("\xfa\x4a") << QByteArray("\x87\x54");
        QTest::newRow("IBM not sign") << QByteArray("\xfa\x54") << QByteArray("\x81\xca");
        QTest::newRow("IBM numero") << QByteArray("\xfa\x59") << QByteArray("\x87\x82");
        QTest::newRow("IBM because") << QByteArray("\xfa\x5b") << QByteArray("\x81\xe6");
        // The last rows already hold the preferred form, so a codec that moved such characters to
        // another row would fail here.
        QTest::newRow("IBM kanji stays") << QByteArray("\xfa\x5c") << QByteArray("\xfa\x5c");
        QTest::newRow("IBM small roman one stays") << QByteArray("\xfa\x40") << QByteArray("\xfa\x40");
        QTest::newRow("NEC row 13 roman one stays") << QByteArray("\x87\x54") << QByteArray("\x87\x54");
    }
    void otherFormsAreWindowsForms()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, written);
        const QString s = platform::fromAnsi(read);
        QCOMPARE(s.size(), 1);
        QCOMPARE(platform::toAnsi(s), written);
        // The form written has to read as the very same character, so a second save changes
        // nothing more.
        QCOMPARE(platform::fromAnsi(written), s);
    }

    // The example of a broken file: every byte comes back under each name of CP932.
    void brokenFileComesBackUnderEveryName_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        // An empty name stands for the default code page, which is CP932.
        QTest::newRow("default") << QByteArray();
        QTest::newRow("windows-31j") << QByteArray("windows-31j");
        QTest::newRow("cp932") << QByteArray("cp932");
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS");
    }
    void brokenFileComesBackUnderEveryName()
    {
        QFETCH(QByteArray, codePage);
        testsupport::CodePage page(codePage);
        // The literal is split after an escape because C++ takes as many hexadecimal digits as it
        // finds: \x80 followed directly by C would be read as one number.
        const QByteArray bytes("A\x81<p>B\x80" "C\xa0" "D\xfd" "E\xff" "F\r\n");
        platform::DecodeReport report;
        const QString text = platform::fromAnsi(bytes, &report);
        QCOMPARE(text, QStringLiteral("A") + marker(0x81) + QStringLiteral("<p>B") + marker(0x80) + u'C' + marker(0xA0)
                           + u'D' + marker(0xFD) + u'E' + marker(0xFF) + QStringLiteral("F\r\n"));
        // 81 is stray because < cannot follow it; 80, A0, FD and FF are no characters by
        // themselves. The count is of bytes, one for each marker.
        QCOMPARE(report.undecodedBytes, 5);
        QCOMPARE(report.nulBytes, 0);
        QCOMPARE(platform::toAnsi(text), bytes);
    }

    // Random bytes decode and encode as their bytes or pairs would one at a time, so the text
    // around a byte never changes it; only characters with two forms change.
    void randomBytesComeBack_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("CP932") << QByteArray() << 1u;
        QTest::newRow("CP932, other seed") << QByteArray() << 2u;
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << 3u;
    }
    void randomBytesComeBack()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(quint32, seed);
        testsupport::CodePage page(codePage);
        // One megabyte made from a fixed seed, so a failing row fails again with the same bytes.
        const QByteArray bytes = testsupport::randomBytes(1 << 20, seed, false);
        platform::DecodeReport report;
        const QString text = platform::fromAnsi(bytes, &report);
        QCOMPARE(report.nulBytes, bytes.count('\0'));
        QCOMPARE(report.undecodedBytes, markerCount(text));
        // Proves that the noise really holds many undecodable bytes; with none of them the round
        // trip below would show little.
        QVERIFY(report.undecodedBytes > 1000);
        QVERIFY(!platform::looksLikeText(report, bytes.size()));
        const QByteArray back = platform::toAnsi(text, platform::Unencodable::CharacterReference);
        if (codePage.isEmpty()) {
            // The expected bytes are worked out one unit at a time, so a decoder whose result
            // depends on where it split its input would differ here.
            QCOMPARE(back, testsupport::cp932UnitByUnit(bytes));
            QVERIFY(back != bytes); // a megabyte of noise holds characters with two forms
            // What was written once is written again as it is.
            QCOMPARE(platform::toAnsi(platform::fromAnsi(back)), back);
        } else {
            // UTF-8 has a single valid form for each character and invalid bytes stay markers, so
            // the bytes must come back exactly.
            QCOMPARE(back, bytes);
        }
        QCOMPARE(platform::findUnencodable(text).count, 0);
    }

    // Any UTF-8 comes back byte for byte. Invalid UTF-8 is kept byte by byte: overlong forms,
    // surrogates, code points beyond U+10FFFF, truncated sequences. The characters U+10FF00-U+10FFFF
    // are characters of the file, held as literals: were they markers, a file holding them would
    // open as undecodable bytes, and their bytes would stand for other bytes once pasted elsewhere.
    void utf8KeepsInvalidBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // For input that is invalid from end to end: the expected text is one marker for each
        // byte, never one replacement for the whole sequence.
        const auto bad = [](const char *name, const QByteArray &bytes) { QTest::newRow(name) << bytes << markers(bytes); };
        QTest::newRow("ASCII") << QByteArray("a\tb\r\n") << QStringLiteral("a\tb\r\n");
        QTest::newRow("two, three and four bytes") << QByteArray("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80")
                                                   << QStringLiteral("é日😀");
        // The byte order mark stays in the text as U+FEFF. Dropped on reading, it would be missing
        // from the file after a save.
        QTest::newRow("byte order mark kept") << QByteArray("\xef\xbb\xbf<p>") << QStringLiteral("\uFEFF<p>");
        // The first and last code points of the sequence lengths, such as U+007F and U+0080, and
        // the two neighbours of the surrogate range, U+D7FF and U+E000. Bounds that are off by one
        // fail here.
        QTest::newRow("edges of the ranges") << QByteArray("\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80"
                                                           "\xef\xbf\xbf\xf0\x90\x80\x80")
                                             << QString(QChar(0x7F)) + QChar(0x80) + QChar(0x7FF) + QChar(0x800)
                                                    + QChar(0xD7FF) + QChar(0xE000) + QChar(0xFFFF) + ucs4(0x10000);
        // U+10FEFF is one below the reserved range, so it must stay an ordinary surrogate pair.
        QTest::newRow("just below the markers") << QByteArray("\xf4\x8f\xbb\xbf") << ucs4(0x10FEFF);
        bad("lone continuation byte", "\x80");
        bad("continuation bytes", "\x80\xbf\xbf");
        bad("overlong two bytes", "\xc0\x80");
        bad("overlong two bytes, C1", "\xc1\xbf");
        bad("overlong three bytes", "\xe0\x80\x80");
        bad("overlong three bytes, top", "\xe0\x9f\xbf");
        bad("overlong four bytes", "\xf0\x80\x80\x80");
        bad("overlong four bytes, top", "\xf0\x8f\xbf\xbf");
        bad("high surrogate", "\xed\xa0\x80");
        bad("low surrogate", "\xed\xbf\xbf");
        bad("beyond U+10FFFF", "\xf4\x90\x80\x80");
        bad("F5 start", "\xf5\x80\x80\x80");
        bad("F8 to FF", "\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff");
        // F4 8F BC 80 is the valid UTF-8 of U+10FF00. It is a character of the file, so it gives a
        // literal and does not count as undecoded.
        QTest::newRow("first reserved character") << QByteArray("\xf4\x8f\xbc\x80") << literal(0x00);
        QTest::newRow("last reserved character") << QByteArray("\xf4\x8f\xbf\xbf") << literal(0xFF);
        QTest::newRow("reserved characters and noncharacters")
            << QByteArray("a\xf4\x8f\xbd\x81" "b\xf4\x8f\xbf\xbd\xef\xb7\x90\xef\xb7\x91\xef\xb7\x92")
            << u'a' + literal(0x41) + u'b' + literal(0xFD) + QChar(0xFDD0) + QChar(0xFDD1) + QChar(0xFDD2);
        // F4 8F BD 81 is U+10FF41 and gives a literal. The 80 behind it belongs to nothing, and
        // the last three bytes are a sequence cut short, so these four become markers.
        QTest::newRow("reserved character before a stray byte")
            << QByteArray("\xf4\x8f\xbd\x81\x80\xf4\x8f\xbd") << literal(0x41) + markers("\x80\xf4\x8f\xbd");
        QTest::newRow("reserved character after an emoji")
            << QByteArray("\xf0\x9f\x98\x80\xf4\x8f\xbd\x81") << QStringLiteral("😀") + literal(0x41);
        bad("truncated at the end", "\xf0\x9f\x98");
        QTest::newRow("truncated before ASCII") << QByteArray("\xe3\x81" "A") << markers("\xe3\x81") + u'A';
        // Decoding starts again right after the first bad byte: the first E3 becomes a marker, and
        // the second E3 begins あ. Skipping more than one byte would lose that character.
        QTest::newRow("truncated before a character")
            << QByteArray("\xe3\xe3\x81\x82") << marker(0xE3) + QStringLiteral("あ");
        QTest::newRow("CP932 bytes") << QByteArray("\x82\xa0\x82\xa2") << markers("\x82\xa0\x82\xa2");
    }
    void utf8KeepsInvalidBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The same whatever the code page (the CSV import reads UTF-8 with it).
        platform::DecodeReport strict;
        // Called while the default code page is still CP932, which shows that fromUtf8 does not
        // depend on the setting.
        QCOMPARE(platform::fromUtf8(bytes, &strict), text);
        QCOMPARE(strict.undecodedBytes, markerCount(text));
        testsupport::CodePage page("UTF-8");
        platform::DecodeReport report;
        QCOMPARE(platform::fromAnsi(bytes, &report), text);
        QCOMPARE(report.undecodedBytes, markerCount(text));
        QCOMPARE(platform::toAnsi(text), bytes);
        QCOMPARE(platform::toAnsi(text, platform::Unencodable::CharacterReference), bytes);
        QCOMPARE(platform::findUnencodable(text).count, 0);
    }

    void utf8EveryOneAndTwoBytesComeBack()
    {
        testsupport::CodePage page("UTF-8");
        // Goes through 256 single bytes and 65536 pairs, valid or not. The inner check reports the
        // failing pair in hexadecimal.
        for (int a = 0; a < 0x100; ++a) {
            const QByteArray one(1, char(a));
            QCOMPARE(platform::toAnsi(platform::fromAnsi(one)), one);
            for (int b = 0; b < 0x100; ++b) {
                QByteArray two = one;
                two.append(char(b));
                if (platform::toAnsi(platform::fromAnsi(two)) != two)
                    QFAIL(two.toHex().constData());
            }
        }
    }

    // What a code page cannot write, in both ways of writing it.
    void unencodableCharacters_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("questionMarks");
        QTest::addColumn<QByteArray>("references");
        // Empty on purpose: the rows below run under the default code page.
        const QByteArray cp932;
        QTest::newRow("emoji") << cp932 << QStringLiteral("a😀b") << QByteArray("a?b") << QByteArray("a&#x1F600;b");
        QTest::newRow("hangul") << cp932 << QStringLiteral("한글") << QByteArray("??") << QByteArray("&#xD55C;&#xAE00;");
        QTest::newRow("u umlaut") << cp932 << QStringLiteral("ü") << QByteArray("?") << QByteArray("&#xFC;");
        QTest::newRow("check mark") << cp932 << QStringLiteral("✓") << QByteArray("?") << QByteArray("&#x2713;");
        // CP932 reads 81 60 as U+FF5E, the full-width tilde, so the look-alike U+301C has no bytes
        // of its own. It is reported as unencodable and not silently exchanged.
        QTest::newRow("wave dash U+301C") << cp932 << QStringLiteral("\u301C") << QByteArray("?") << QByteArray("&#x301C;");
        QTest::newRow("minus sign U+2212") << cp932 << QStringLiteral("\u2212") << QByteArray("?")
                                           << QByteArray("&#x2212;");
        QTest::newRow("yen sign") << cp932 << QStringLiteral("\u00A5") << QByteArray("?") << QByteArray("&#xA5;");
        QTest::newRow("em dash") << cp932 << QStringLiteral("\u2014") << QByteArray("?") << QByteArray("&#x2014;");
        QTest::newRow("kanji beyond the BMP") << cp932 << QStringLiteral("𠮷野家") << QByteArray("?\x96\xec\x89\xc6")
                                              << QByteArray("&#x20BB7;\x96\xec\x89\xc6");
        QTest::newRow("among Japanese") << cp932 << QStringLiteral("日本😀語") << QByteArray("\x93\xfa\x96\x7b?\x8c\xea")
                                        << QByteArray("\x93\xfa\x96\x7b&#x1F600;\x8c\xea");
        // A surrogate alone is no character, so a reference to its own value would be invalid in
        // HTML. The reference names U+FFFD instead.
        QTest::newRow("lone high surrogate") << cp932 << QString(QChar(0xD83D)) + u'x' << QByteArray("?x")
                                             << QByteArray("&#xFFFD;x");
        QTest::newRow("lone low surrogate at the end") << cp932 << QString(u'x') + QChar(0xDD00) << QByteArray("x?")
                                                       << QByteArray("x&#xFFFD;");
        QTest::newRow("low before high") << cp932 << QString(QChar(0xDD00)) + QChar(0xD83D) << QByteArray("??")
                                         << QByteArray("&#xFFFD;&#xFFFD;");
        QTest::newRow("lone surrogate of the editor's range") << cp932 << QString(QChar(0xDC41)) << QByteArray("?")
                                                              << QByteArray("&#xFFFD;");
        // Pasted characters in the markers' range are characters, never the bytes they look like.
        const QString pasted = platform::outsideText(u'A' + ucs4(0x10FF41) + ucs4(0x10FF80) + ucs4(0x10FF2C));
        QTest::newRow("pasted reserved characters") << cp932 << pasted
                                                    << QByteArray("A???")
                                                    << QByteArray("A&#x10FF41;&#x10FF80;&#x10FF2C;");
        // The same low byte in both roles: the literals are characters CP932 cannot write, while
        // the marker between them writes its byte, A.
        QTest::newRow("reserved character beside its marker") << cp932 << literal(0x41) + marker(0x41) + literal(0x41)
                                                              << QByteArray("?A?")
                                                              << QByteArray("&#x10FF41;A&#x10FF41;");
        // D83D DE41 is the emoji U+1F641. A unit that would be a literal by itself must be read as
        // half of a pair when a high surrogate stands before it.
        QTest::newRow("low surrogate of a pair is no literal") << cp932 << QString(QChar(0xD83D)) + QChar(0xDE41)
                                                               << QByteArray("?") << QByteArray("&#x1F641;");
        QTest::newRow("lone high surrogate, then a literal")
            << cp932 << QString(QChar(0xD83D)) + u'x' + literal(0xFF) << QByteArray("?x?")
            << QByteArray("&#xFFFD;x&#x10FFFF;");
        // The marker of byte 0 and a real NUL both write a zero byte. The length of 4 keeps the
        // array from ending at the first of them.
        QTest::newRow("markers and NUL") << cp932 << marker(0x80) + QChar(0) + marker(0xFF) + marker(0)
                                         << QByteArray("\x80\0\xff\0", 4) << QByteArray("\x80\0\xff\0", 4);
        // Both characters share the high surrogate DBFF with the markers, so testing that unit
        // alone would take them for bytes.
        QTest::newRow("next to the markers") << cp932 << ucs4(0x10FEFF) + ucs4(0x10FC00) << QByteArray("??")
                                             << QByteArray("&#x10FEFF;&#x10FC00;");
        QTest::newRow("marker high surrogate alone") << cp932 << QString(QChar(0xDBFF)) << QByteArray("?")
                                                     << QByteArray("&#xFFFD;");
        // The references are six times as long as the text, 30000 bytes for 5000 characters, so an
        // output buffer sized for the text has to grow.
        QTest::newRow("many") << cp932 << QStringLiteral("ü").repeated(5000) << QByteArray(5000, '?')
                              << QByteArray("&#xFC;").repeated(5000);

        const QByteArray utf8("UTF-8");
        QTest::newRow("UTF-8 writes everything") << utf8 << QStringLiteral("😀한글ü✓\u301C\u2212")
                                                 << QStringLiteral("😀한글ü✓\u301C\u2212").toUtf8()
                                                 << QStringLiteral("😀한글ü✓\u301C\u2212").toUtf8();
        // Even UTF-8 has no form for a lone surrogate, so question marks and references are needed
        // there too.
        QTest::newRow("UTF-8 lone surrogates") << utf8 << QString(QChar(0xD83D)) + u'x' + QChar(0xDC00) << QByteArray("?x?")
                                               << QByteArray("&#xFFFD;x&#xFFFD;");
        // C0 80 is invalid UTF-8, yet it must be written raw because the markers stand for exactly
        // these bytes.
        QTest::newRow("UTF-8 markers") << utf8 << marker(0xC0) + marker(0x80) + QStringLiteral("é") << QByteArray("\xc0\x80\xc3\xa9")
                                       << QByteArray("\xc0\x80\xc3\xa9");
        const QByteArray reservedUtf8("A\xf4\x8f\xbd\x81\xf4\x8f\xbe\x80\xf4\x8f\xbc\xac");
        QTest::newRow("UTF-8 pasted reserved characters") << utf8 << pasted
                                                          << reservedUtf8 << reservedUtf8;
        // Room for the rest is made again after a lone surrogate: literals take four bytes each.
        QTest::newRow("UTF-8 lone surrogates before many literals")
            << utf8 << QString(QChar(0xDD00)).repeated(1000) + literal(0x41).repeated(5000)
            << QByteArray(1000, '?') + QByteArray("\xf4\x8f\xbd\x81").repeated(5000)
            << QByteArray("&#xFFFD;").repeated(1000) + QByteArray("\xf4\x8f\xbd\x81").repeated(5000);
        QTest::newRow("UTF-8 lone editor surrogate") << utf8 << QString(QChar(0xDCFF)) + literal(0x00) << QByteArray("?\xf4\x8f\xbc\x80")
                                                     << QByteArray("&#xFFFD;\xf4\x8f\xbc\x80");

        const QByteArray latin9("ISO-8859-15");
        QTest::newRow("Latin-9") << latin9 << QStringLiteral("é€😀ü✓") << QByteArray("\xe9\xa4?\xfc?")
                                 << QByteArray("\xe9\xa4&#x1F600;\xfc&#x2713;");
        QTest::newRow("Latin-9 markers and NUL") << latin9 << marker(0x81) + QChar(0) + QStringLiteral("a")
                                                 << QByteArray("\x81\0a", 3) << QByteArray("\x81\0a", 3);
        QTest::newRow("Latin-9 reserved character") << latin9 << u'a' + literal(0x41) + marker(0x41)
                                                    << QByteArray("a?A") << QByteArray("a&#x10FF41;A");
        const QByteArray gb18030("GB18030");
        // GB18030 has a four-byte form for the reserved characters, so literals are written as
        // characters and both ways of writing agree.
        QTest::newRow("GB18030 reserved characters") << gb18030 << literal(0x41) + u'x' + literal(0xFD) + marker(0x80)
                                                     << QByteArray("\xe3\x32\x87\x35x\xe3\x32\x9a\x33\x80")
                                                     << QByteArray("\xe3\x32\x87\x35x\xe3\x32\x9a\x33\x80");
        QTest::newRow("GB18030 lone surrogates") << gb18030 << QString(QChar(0xD800)) + u'x' + QChar(0xDD00)
                                                 << QByteArray("?x?") << QByteArray("&#xFFFD;x&#xFFFD;");
        const QByteArray latin1("ISO-8859-1");
        QTest::newRow("Latin-1") << latin1 << QStringLiteral("é€😀") << QByteArray("\xe9??")
                                 << QByteArray("\xe9&#x20AC;&#x1F600;");
    }
    void unencodableCharacters()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, questionMarks);
        QFETCH(QByteArray, references);
        testsupport::CodePage page(codePage);
        // Some encodings depend on how Qt was built. When the name is not the one in use, the row
        // would test the fallback, so it is skipped; the default has no name to compare.
        if (!codePage.isEmpty() && platform::ansiCodecName() != QString::fromLatin1(codePage))
            QSKIP("no such code page here");
        QCOMPARE(platform::toAnsi(text), questionMarks);
        QCOMPARE(platform::toAnsi(text, platform::Unencodable::QuestionMark), questionMarks);
        QCOMPARE(platform::toAnsi(text, platform::Unencodable::CharacterReference), references);

        // The scan finds exactly the characters the encoder cannot write: each one it reports,
        // put in the text as "?" or as the reference of what it reports, is what the encoder writes.
        const platform::UnencodableScan scan = platform::findUnencodable(text, int(text.size()) + 1);
        QCOMPARE(scan.count, scan.first.size());
        QString asMarks, asReferences;
        qsizetype at = 0;
        for (const platform::UnencodableChar &c : scan.first) {
            // The offsets have to rise without overlap, because the pieces of text between them
            // are copied in order.
            QVERIFY(c.offset >= at);
            asMarks += QStringView(text).sliced(at, c.offset - at);
            asReferences += QStringView(text).sliced(at, c.offset - at);
            // A code point above U+FFFF normally covers two units. A literal also reports such a
            // code point but covers only one; without the exception the unit after it would be
            // skipped.
            const bool pair = c.character > 0xFFFF && !platform::isReservedLiteral(text.at(c.offset).unicode());
            QCOMPARE(pair ? QChar::surrogateToUcs4(text.at(c.offset), text.at(c.offset + 1))
                          : platform::isReservedLiteral(text.at(c.offset).unicode())
                              ? platform::literalCodePoint(text.at(c.offset).unicode())
                              : char32_t(text.at(c.offset).unicode()),
                     c.character);
            // The scan reports a lone surrogate by its own value, such as U+D83D, while the
            // encoder's reference for it names U+FFFD.
            const bool lone = c.character >= 0xD800 && c.character <= 0xDFFF;
            asMarks += u'?';
            // toUpper makes the digits match the encoder's but also turns the x of the prefix into
            // X, so that one is put back.
            asReferences += QStringLiteral("&#x%1;").arg(uint(lone ? 0xFFFD : c.character), 0, 16).toUpper().replace(u'X', u'x');
            at = c.offset + (pair ? 2 : 1);
        }
        // Copies what follows the last reported character, or the whole text when nothing was
        // reported.
        asMarks += QStringView(text).sliced(at);
        asReferences += QStringView(text).sliced(at);
        QCOMPARE(platform::toAnsi(asMarks), questionMarks);
        QCOMPARE(platform::toAnsi(asReferences), references);
        // After each reported character is replaced, nothing unencodable may be left; a character
        // the scan missed would show up here.
        QCOMPARE(platform::findUnencodable(asMarks).count, 0);
    }

    void findUnencodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("first");
        const QString mixed = QStringLiteral("😀\r\n한글\nü\r✓ \u301C\u2212");
        const QStringList all{"0 1:1 U+1F600", "4 2:1 U+D55C", "5 2:2 U+AE00", "7 3:1 U+00FC",
                              "9 4:1 U+2713",  "11 4:3 U+301C", "12 4:4 U+2212"};
        QTest::newRow("nothing") << QStringLiteral("<p>日本語～①ｶﾞ</p>\r\n") << 5 << 0 << QStringList();
        QTest::newRow("empty") << QString() << 5 << 0 << QStringList();
        QTest::newRow("each kind, every line end") << mixed << 5 << 7 << all.mid(0, 5);
        QTest::newRow("all of them") << mixed << 10 << 7 << all;
        // The limit cuts the list of characters only; the count still covers the whole text.
        QTest::newRow("limit 0 counts only") << mixed << 0 << 7 << QStringList();
        // Offsets count UTF-16 units and columns count characters: the emoji is at offset 3
        // because 𠮷 takes two units, but in column 3 as the third character.
        QTest::newRow("columns count characters") << QStringLiteral("𠮷野😀ü") << 5 << 3
                                                  << QStringList{"0 1:1 U+20BB7", "3 1:3 U+1F600", "5 1:4 U+00FC"};
        QTest::newRow("after markup") << QStringLiteral("<p>日本語ü</p>") << 5 << 1 << QStringList{"6 1:7 U+00FC"};
        QTest::newRow("CR LF is one line end") << QStringLiteral("a\r\n\r\nü") << 5 << 1 << QStringList{"5 3:1 U+00FC"};
        QTest::newRow("lone CRs and LFs") << QStringLiteral("a\r\rü\n\nü\n\rü") << 5 << 3
                                          << QStringList{"3 3:1 U+00FC", "6 5:1 U+00FC", "9 7:1 U+00FC"};
        QTest::newRow("CR right before") << QStringLiteral("ab\rü\r\nü") << 5 << 2
                                         << QStringList{"3 2:1 U+00FC", "6 3:1 U+00FC"};
        QTest::newRow("markers and NUL are written") << marker(0x80) + QChar(0) + marker(0xFD) + QStringLiteral("あ") << 5
                                                     << 0 << QStringList();
        QTest::newRow("lone surrogates") << QString(u'a') + QChar(0xD800) + u'b' + QChar(0xDC00) << 5 << 2
                                         << QStringList{"1 1:2 U+D800", "3 1:4 U+DC00"};
        // Each literal is a single unit at its offset but is reported by its code point. The
        // marker at the end is a byte and is not reported.
        QTest::newRow("reserved characters by their code points")
            << platform::outsideText(u'a' + ucs4(0x10FF41) + QStringLiteral("\r\n") + ucs4(0x10FF80) + ucs4(0x10FF2C))
                   + marker(0x2C)
            << 5 << 3
            << QStringList{"1 1:2 U+10FF41", "4 2:1 U+10FF80", "5 2:2 U+10FF2C"};
        QTest::newRow("many on one line") << QStringLiteral("xü").repeated(1000) << 5 << 1000
                                          << QStringList{"1 1:2 U+00FC", "3 1:4 U+00FC", "5 1:6 U+00FC",
                                                         "7 1:8 U+00FC", "9 1:10 U+00FC"};
        QTest::newRow("far down") << QStringLiteral("あ\r\n").repeated(100000) + QStringLiteral("いü") << 5 << 1
                                  << QStringList{"300001 100001:2 U+00FC"};
    }
    void findUnencodable()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(int, count);
        QFETCH(QStringList, first);
        const platform::UnencodableScan scan = platform::findUnencodable(text, limit);
        QCOMPARE(scan.count, qsizetype(count));
        QCOMPARE(describe(scan.first), first);
        // Five is the default limit, so the call without one must list the same characters.
        if (limit == 5)
            QCOMPARE(describe(platform::findUnencodable(text).first), first);
    }

    // A file that holds characters U+10FF00-U+10FFFF in an encoding that can hold them reads
    // them as literals and writes them back as the same bytes; no decoder leaves an unpaired
    // surrogate in the text (it would read as a literal, or be lost on the next write).
    void reservedCharactersComeBack_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("roundTrip");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("A\xf4\x8f\xbd\x81\xf4\x8f\xbf\xbd\xef\xb7\x90\xef\xb7\x91\xef\xb7\x92")
                               << u'A' + literal(0x41) + literal(0xFD) + QChar(0xFDD0) + QChar(0xFDD1) + QChar(0xFDD2) << true;
        // The first four-byte sequence is U+10FF41 as in the UTF-8 row; the other two are the ends
        // of the range, U+10FF00 and U+10FFFF.
        QTest::newRow("GB18030") << QByteArray("GB18030") << QByteArray("A\xe3\x32\x87\x35\xe3\x32\x81\x30\xe3\x32\x9a\x35")
                                 << u'A' + literal(0x41) + literal(0x00) + literal(0xFF) << true;
        QTest::newRow("GB18030 beside the range") << QByteArray("GB18030") << QByteArray("\xe3\x31\xfe\x39\x94\x39\xfc\x36")
                                                  << ucs4(0x10FEFF) + QStringLiteral("😀") << true;
        // CESU-8 writes a character beyond the BMP as two three-byte surrogates, and reads a
        // surrogate alone as one.
        QTest::newRow("CESU-8 pair") << QByteArray("CESU-8") << QByteArray("\xed\xaf\xbf\xed\xbd\x81")
                                     << literal(0x41) << true;
        // These three bytes decode to DE41 alone, the unit that a literal uses. Left in the text
        // it would be taken for U+10FF41, so it becomes U+FFFD.
        QTest::newRow("CESU-8 lone literal's surrogate") << QByteArray("CESU-8") << QByteArray("a\xed\xb9\x81")
                                                         << QStringLiteral("a\uFFFD") << false;
        QTest::newRow("CESU-8 lone high surrogate") << QByteArray("CESU-8") << QByteArray("\xed\xa0\x80z")
                                                    << QStringLiteral("\uFFFDz") << false;
        // 0F switches SCSU to plain UTF-16, so D8 00 is a lone high surrogate. The length is given
        // because the last byte is NUL.
        QTest::newRow("SCSU lone surrogate") << QByteArray("SCSU") << QByteArray("\x0f\xd8\x00", 3)
                                             << QStringLiteral("\uFFFD") << false;
    }
    void reservedCharactersComeBack()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, roundTrip);
        testsupport::CodePage page(codePage);
        if (platform::ansiCodecName() != QString::fromLatin1(codePage))
            QSKIP("no such code page here");
        platform::DecodeReport report;
        QCOMPARE(platform::fromAnsi(bytes, &report), text);
        if (roundTrip) {
            QCOMPARE(report.undecodedBytes, 0);
            QCOMPARE(platform::toAnsi(text), bytes);
            QCOMPARE(platform::toAnsi(text, platform::Unencodable::CharacterReference), bytes);
            QCOMPARE(platform::findUnencodable(text).count, 0);
        } else {
            // U+FFFD cannot be turned back into the bytes, so the report has to own up to the
            // loss; the round trip is not checked for these rows.
            QVERIFY(report.undecodedBytes > 0);
        }
    }

    // Text from outside: characters in the markers' range become literals and unpaired
    // surrogates U+FFFD, so that nothing from outside is ever taken for a byte of the file.
    // Text going out gives literals back as characters. A file read by another file's decoding
    // keeps its literals and its markers become literals.
    void surrogateFilters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outside");     // outsideText
        QTest::addColumn<QString>("otherFile");   // outsideFileText
        QTest::addColumn<QString>("forOutside");  // textForOutside
        const QString fffd(QChar(0xFFFD));
        const QString high(QChar(0xD83D));
        QTest::newRow("empty") << QString() << QString() << QString() << QString();
        QTest::newRow("plain") << QStringLiteral("<p>日本語～①ｶﾞ</p>\r\n") << QStringLiteral("<p>日本語～①ｶﾞ</p>\r\n")
                               << QStringLiteral("<p>日本語～①ｶﾞ</p>\r\n") << QStringLiteral("<p>日本語～①ｶﾞ</p>\r\n");
        QTest::newRow("emoji pair untouched") << QStringLiteral("a😀🙁𠮷") << QStringLiteral("a😀🙁𠮷")
                                              << QStringLiteral("a😀🙁𠮷") << QStringLiteral("a😀🙁𠮷");
        // Characters of the reserved range coming in become literals under both filters. Going
        // out, the same units are ordinary characters already and stay as they are.
        QTest::newRow("reserved characters") << u'A' + marker(0x41) + marker(0x80) + marker(0x2C)
                                             << u'A' + literal(0x41) + literal(0x80) + literal(0x2C)
                                             << u'A' + literal(0x41) + literal(0x80) + literal(0x2C)
                                             << u'A' + marker(0x41) + marker(0x80) + marker(0x2C);
        QTest::newRow("ends of the range") << marker(0x00) + marker(0xFF) << literal(0x00) + literal(0xFF)
                                           << literal(0x00) + literal(0xFF) << marker(0x00) + marker(0xFF);
        QTest::newRow("just below the range") << ucs4(0x10FEFF) << ucs4(0x10FEFF) << ucs4(0x10FEFF) << ucs4(0x10FEFF);
        // The filters differ here: in text from outside, such a unit is a broken surrogate and
        // becomes U+FFFD; in text decoded from another file, it is a real literal and stays.
        QTest::newRow("literal") << u'a' + literal(0x41) + u'b' << u'a' + fffd + u'b' << u'a' + literal(0x41) + u'b'
                                 << u'a' + marker(0x41) + u'b';
        QTest::newRow("literal at the ends") << literal(0x00) + u'x' + literal(0xFF) << fffd + u'x' + fffd
                                             << literal(0x00) + u'x' + literal(0xFF) << marker(0x00) + u'x' + marker(0xFF);
        QTest::newRow("unpaired high") << u'a' + high + u'b' << u'a' + fffd + u'b' << u'a' + fffd + u'b' << u'a' + high + u'b';
        QTest::newRow("unpaired high at the end") << u'a' + high << u'a' + fffd << u'a' + fffd << u'a' + high;
        QTest::newRow("unpaired marker high") << QString(QChar(0xDBFF)) + u'x' << fffd + u'x' << fffd + u'x'
                                              << QString(QChar(0xDBFF)) + u'x';
        QTest::newRow("unpaired low") << QString(QChar(0xDF41)) << fffd << fffd << QString(QChar(0xDF41));
        QTest::newRow("unpaired low of the editor") << QString(QChar(0xDC41)) + u'x' << fffd + u'x' << fffd + u'x'
                                                    << QString(QChar(0xDC41)) + u'x';
        QTest::newRow("low before high") << QString(QChar(0xDD00)) + QChar(0xD800) << fffd + fffd << fffd + fffd
                                         << QString(QChar(0xDD00)) + QChar(0xD800);
        // A high surrogate followed by another high one is unpaired and becomes U+FFFD. The second
        // one still belongs to the reserved pair, which must be found and turned into a literal.
        QTest::newRow("high before a reserved pair") << high + marker(0x41) << fffd + literal(0x41) << fffd + literal(0x41)
                                                     << high + marker(0x41);
        // Together the two units form a valid emoji, so none of the filters may touch the second
        // one, though alone it would be a literal.
        QTest::newRow("high before a literal is a pair") << high + literal(0x41) << high + literal(0x41)
                                                         << high + literal(0x41) << high + literal(0x41);
        QTest::newRow("many") << (u'a' + marker(0x41) + high).repeated(3000) << (u'a' + literal(0x41) + fffd).repeated(3000)
                              << (u'a' + literal(0x41) + fffd).repeated(3000) << (u'a' + marker(0x41) + high).repeated(3000);
    }
    void surrogateFilters()
    {
        QFETCH(QString, text);
        QFETCH(QString, outside);
        QFETCH(QString, otherFile);
        QFETCH(QString, forOutside);
        QCOMPARE(platform::outsideText(text), outside);
        QCOMPARE(platform::outsideFileText(text), otherFile);
        QCOMPARE(platform::textForOutside(text), forOutside);
        // Defines the file filter by the other two: literals go out as characters and come in
        // again as literals, while markers, which look like characters, become literals on the way
        // in.
        QCOMPARE(platform::outsideFileText(text), platform::outsideText(platform::textForOutside(text)));
        // What comes in holds no marker and no unpaired surrogate but literals.
        for (qsizetype i = 0; i < outside.size(); ++i) {
            const QChar c = outside.at(i);
            if (c.isHighSurrogate() && i + 1 < outside.size() && outside.at(i + 1).isLowSurrogate()) {
                // The increment skips the low half of the pair, which would otherwise be judged as
                // an unpaired surrogate on the next turn.
                QVERIFY(!platform::isByteMarker(QChar::surrogateToUcs4(c, outside.at(++i))));
                continue;
            }
            QVERIFY(!c.isSurrogate() || platform::isLiteralAt(outside, i));
        }
        // Unchanged text is given back as it is, not copied.
        if (outside == text)
            QCOMPARE(platform::outsideText(text).constData(), text.constData());
        // Equal addresses show that both strings share one buffer, so filtering a large plain text
        // costs no copy.
        if (forOutside == text)
            QCOMPARE(platform::textForOutside(text).constData(), text.constData());
    }

    // Every file the program writes is ASCII markup and ASCII line ends: a code page that does
    // not write them as themselves would make garbage of each one, so CP932 is used instead.
    void codePageMustWriteAsciiAsAscii_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<bool>("used");
        QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << false;
        QTest::newRow("UTF-16BE") << QByteArray("UTF-16BE") << false;
        QTest::newRow("UTF-16") << QByteArray("UTF-16") << false;
        QTest::newRow("UTF-32") << QByteArray("UTF-32") << false;
        QTest::newRow("UTF-32LE") << QByteArray("UTF-32LE") << false;
        QTest::newRow("EBCDIC") << QByteArray("IBM037") << false;
        // These two write nearly all of ASCII as itself: UTF-7 writes a plus sign as +- and HZ
        // doubles a tilde. A check with only a few letters would let them through.
        QTest::newRow("UTF-7, plus sign") << QByteArray("UTF-7") << false;
        QTest::newRow("HZ, tilde") << QByteArray("HZ") << false;
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << true;
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << true;
        QTest::newRow("Latin-9") << QByteArray("ISO-8859-15") << true;
        QTest::newRow("EUC-JP") << QByteArray("EUC-JP") << true;
        QTest::newRow("GB18030") << QByteArray("GB18030") << true;
    }
    void codePageMustWriteAsciiAsAscii()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(bool, used);
        QByteArray ascii("\t\n\r");
        // Adds each printable character from space to tilde to the tab and line ends, so that a
        // single special character is enough to show.
        for (char c = 0x20; c < 0x7F; ++c)
            ascii += c;
        QByteArray said;
        {
            // The setting is changed inside stderrOf because the warning has to be caught while
            // the reload prints it.
            said = stderrOf([&] { qputenv("TAGLOOM_CODEPAGE", codePage); platform::reloadAnsiCodec(); });
            QCOMPARE(platform::ansiCodecName(), used ? QString::fromLatin1(codePage) : QStringLiteral("windows-31j"));
            QCOMPARE(platform::toAnsi(QString::fromLatin1(ascii)), ascii);
            QCOMPARE(platform::fromAnsi(ascii), QString::fromLatin1(ascii));
        }
        if (used) {
            // An accepted code page must be taken without a word, since any output here would be a
            // false warning.
            QCOMPARE(said, QByteArray());
        } else {
            QVERIFY2(said.contains("\"" + codePage + "\""), said.constData());
            QVERIFY2(said.contains("does not write ASCII as ASCII"), said.constData());
            QVERIFY2(said.contains("CP932"), said.constData());
        }
    }

    void looksLikeText_data()
    {
        QTest::addColumn<platform::DecodeReport>("report");
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<bool>("text");
        QTest::newRow("clean") << platform::DecodeReport{0, 0} << qsizetype(1000) << true;
        QTest::newRow("empty") << platform::DecodeReport{0, 0} << qsizetype(0) << true;
        // A single NUL decides by itself, even in a megabyte that otherwise decodes without a
        // fault.
        QTest::newRow("one NUL") << platform::DecodeReport{0, 1} << qsizetype(1 << 20) << false;
        // A few strays are accepted whatever their share, so a tiny file is still text with seven
        // bad bytes out of ten.
        QTest::newRow("a few strays in a small file") << platform::DecodeReport{7, 0} << qsizetype(10) << true;
        // 8 of 800 is exactly 1 % and still passes; with 799 bytes the same 8 are over the limit.
        // The comparison has to be inclusive.
        QTest::newRow("1 %") << platform::DecodeReport{8, 0} << qsizetype(800) << true;
        QTest::newRow("just over 1 %") << platform::DecodeReport{8, 0} << qsizetype(799) << false;
        // 100 strays are far below 1 % of 1048576, which shows that a larger count alone does not
        // reject a file.
        QTest::newRow("many strays in a large file") << platform::DecodeReport{100, 0} << qsizetype(1 << 20) << true;
        QTest::newRow("noise") << platform::DecodeReport{400000, 0} << qsizetype(1 << 20) << false;
    }
    void looksLikeText()
    {
        QFETCH(platform::DecodeReport, report);
        QFETCH(qsizetype, total);
        QFETCH(bool, text);
        QCOMPARE(platform::looksLikeText(report, total), text);
    }

    void markersAreTheirBytes()
    {
        for (int b = 0; b < 0x100; ++b) {
            QCOMPARE(platform::byteMarker(uchar(b)), char32_t(0x10FF00 + b));
            QVERIFY(platform::isByteMarker(platform::byteMarker(uchar(b))));
        }
        // The neighbours of the range and the bare byte value must be refused; 0x110000 is one
        // past the last code point of Unicode.
        QVERIFY(!platform::isByteMarker(0x10FEFF));
        QVERIFY(!platform::isByteMarker(0xFF));
        QVERIFY(!platform::isByteMarker(0x110000));
    }

    void otherCodePageFromEnvironment()
    {
        qputenv("TAGLOOM_CODEPAGE", "UTF-8");
        platform::reloadAnsiCodec();
        QCOMPARE(platform::toAnsi(QStringLiteral("あ")), QByteArray("\xe3\x81\x82"));
    }

    void unknownCodePageFallsBackToCp932()
    {
        qputenv("TAGLOOM_CODEPAGE", "no-such-codepage");
        platform::reloadAnsiCodec();
        // A name that no codec has leads back to CP932, so text can still be read and written; the
        // next check shows it with あ as 82 A0.
        QCOMPARE(platform::ansiCodecName(), QStringLiteral("windows-31j"));
        QCOMPARE(platform::toAnsi(QStringLiteral("あ")), QByteArray("\x82\xa0"));
    }

    // CP932 characters with two or three forms come back in the form the file used when the
    // forms read are given to the encoder; one met in two forms keeps the later ones as bytes.
    void twoFormCharactersComeBackAsTheFileHadThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("formsRemembered");
        QTest::addColumn<int>("keptAsBytes");
        QTest::newRow("NEC row 13") << QByteArray("\x87\x90\x87\x91 \x87\x9a") << 3 << 0;
        // FA 40 is the form Windows writes for its character.
        QTest::newRow("IBM extensions") << QByteArray("\xfa\x54\xfa\x5b\xfa\x40") << 2 << 0;
        // 纊, ⅰ and the not sign, each read from the NEC-selected rows that Windows never writes,
        // so three forms have to be remembered.
        QTest::newRow("NEC-selected IBM extensions") << QByteArray("\xed\x40\xee\xef\xee\xf9") << 3 << 0;
        QTest::newRow("the forms Windows writes") << QByteArray("\x81\xe0\x81\xca\xfa\x5c") << 0 << 0;
        // EE F9 and FA 54 are both the not sign, FA 5B and 87 9A both the because sign. The first
        // form met is remembered and the later pair stays two markers, so six forms and four bytes
        // are expected.
        QTest::newRow("one character in two forms")
            << QByteArray("\x87\x90\x87\x91\xed\x40\xee\xef\xee\xf9\xfa\x54\xfa\x5b\x87\x9a") << 6 << 4;
        // 87 90 is met first and becomes the form for ≒. The later 81 E0 must then be kept as two
        // bytes, though Windows prefers it, or it would be saved as 87 90.
        QTest::newRow("the Windows form after another")
            << QByteArray("<p>\x87\x90</p>\r\n<p>\x81\xe0</p>") << 1 << 2;
    }
    void twoFormCharactersComeBackAsTheFileHadThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, formsRemembered);
        QFETCH(int, keptAsBytes);
        // fromAnsi fills this object and toAnsi reads it, so the forms belong to one file and have
        // to be kept beside its text until it is saved.
        platform::CharacterForms forms;
        platform::DecodeReport report;
        const QString text = platform::fromAnsi(bytes, &report, &forms);
        QCOMPARE(int(forms.used.size()), formsRemembered);
        QCOMPARE(int(report.undecodedBytes), keptAsBytes);
        QCOMPARE(platform::toAnsi(text, platform::Unencodable::QuestionMark, &forms), bytes);
        // A character typed besides: the form the file used, or Windows's for one it did not have.
        const QString typed = text + QStringLiteral("≒纊");
        // A typed ≒ follows the file: 87 90 where that form was remembered, otherwise 81 E0. 纊
        // works the same way with ED 40 and FA 5C.
        QByteArray expected = bytes + (forms.used.contains(u'≒') ? QByteArray("\x87\x90") : QByteArray("\x81\xe0"))
                              + (forms.used.contains(u'纊') ? QByteArray("\xed\x40") : QByteArray("\xfa\x5c"));
        QCOMPARE(platform::toAnsi(typed, platform::Unencodable::QuestionMark, &forms), expected);
        // Without the forms, Windows's for all.
        const QByteArray windows = platform::toAnsi(text);
        // With no form remembered the file already holds the Windows forms and comes back without
        // help. With one remembered, leaving out the forms must change the bytes.
        QVERIFY(formsRemembered == 0 ? windows == bytes : windows != bytes);
    }

    // In a file that is not text (a picture), a pair of a character with two forms in the form
    // Windows does not write stays two bytes.
    void twoFormPairsOfABinaryFileStayBytes()
    {
        // The length is given because the data holds NULs. It ends with a NEC-selected pair and
        // with ≒ in both of its forms.
        const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\x00\xed\xd7\x87\x90\x81\xe0", 16);
        const QString text = platform::fromAnsi(bytes, nullptr, nullptr, platform::TwoForms::AsBytes);
        QCOMPARE(platform::toAnsi(text), bytes);
        QVERIFY(text.contains(QChar(0x2252))); // the Windows form reads as ≒
        // DBFF is the first unit of each marker, so four of them mean that ED D7 and 87 90 stayed
        // as bytes, while 81 E0 was read as a character.
        QCOMPARE(text.count(QChar(0xDBFF)), 4);
    }
};

TAGLOOM_TEST(CodecTest)
#include "tst_codec.moc"
