/*
 * Checks the four text conversions (to full width, half width, katakana and hiragana) as plain
 * functions from string to string, with no window involved. Tables of examples cover the ordinary
 * text and the special cases. Loops over the 16-bit code units then check two general rules:
 * converting back restores the character, apart from three hiragana, and text that CP932 can hold
 * can still be written afterwards. Small helpers build the input strings and ask the codec whether
 * a text can be encoded.
 */
#include "editor/conversions.h"
#include "platform/codec.h"
#include "testmain.h"

#include <QTest>

namespace {

// Builds the run of code units from first to last, both included. The last one must be below
// 0xFFFF, because the 16-bit counter would wrap to 0 and the loop would not end. If first is
// greater than last, the result is empty.
QString range(char16_t first, char16_t last)
{
    QString text;
    for (char16_t c = first; c <= last; ++c)
        text.append(QChar(c));
    return text;
}

// Makes a string of one UTF-16 unit without checking it, so it can also hold a lone surrogate,
// which the boundary and comeback tests make use of.
QString single(char16_t c)
{
    return QString(QChar(c));
}

// Turns the marker's code point into a string. fromUcs4 writes a code point above U+FFFF as two
// units, so the length of the result must not be taken to be 1.
QString marker(uchar byte)
{
    const char32_t c = platform::byteMarker(byte);
    return QString::fromUcs4(&c, 1);
}

bool writable(const QString &text)
{
    return platform::findUnencodable(text).count == 0;
}

} // namespace

class ConversionsTest : public QObject
{
    Q_OBJECT
private slots:
    // Texts whose half-width and full-width forms convert exactly into each other.
    void widthRoundTrip_data()
    {
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("full");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("letters, blank, digits") << QStringLiteral("ABC 123") << QStringLiteral("ＡＢＣ　１２３");
        // These 94 characters lie 0xFEE0 apart, 0x21 to 0xFF01 and 0x7E to 0xFF5E. The blank does
        // not follow the rule and pairs with U+3000, as the row above shows.
        QTest::newRow("all of ASCII 0x21-0x7E") << range(0x21, 0x7E) << range(0xFF01, 0xFF5E);
        QTest::newRow("backslash and tilde") << QStringLiteral("\\~") << QStringLiteral("＼～");
        // The half-width block has an order of its own, with punctuation and small kana first, so
        // no fixed distance leads to the full-width forms. At its end the two marks follow ﾝ,
        // which has no voiced form, so they must stay separate.
        QTest::newRow("whole half-width katakana block")
            << range(0xFF61, 0xFF9F)
            << QStringLiteral("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
                              "ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜");
        QTest::newRow("voiced ka to to") << QStringLiteral("ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ")
                                         << QStringLiteral("ガギグゲゴザジズゼゾダヂヅデド");
        QTest::newRow("voiced ha row") << QStringLiteral("ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞ") << QStringLiteral("バビブベボ");
        QTest::newRow("semi-voiced ha row") << QStringLiteral("ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ") << QStringLiteral("パピプペポ");
        QTest::newRow("vu") << QStringLiteral("ｳﾞ") << QStringLiteral("ヴ");
        // A mark belongs only to the kana right before it: the first ｶ becomes カ, and the second
        // joins its mark to become ガ.
        QTest::newRow("kana then plain kana") << QStringLiteral("ｶｶﾞ") << QStringLiteral("カガ");
        // No character of its own: the kana and the mark convert separately.
        QTest::newRow("a with voiced mark") << QStringLiteral("ｱﾞ") << QStringLiteral("ア゛");
        QTest::newRow("ka with semi-voiced mark") << QStringLiteral("ｶﾟ") << QStringLiteral("カ゜");
        // Unicode has ヷ and ヺ, but CP932 does not. Joining the marks here would produce text that
        // cannot be saved and would break conversionsKeepTextWritable.
        QTest::newRow("wa and wo with voiced mark") << QStringLiteral("ﾜﾞｦﾞ") << QStringLiteral("ワ゛ヲ゛");
        QTest::newRow("prolonged mark with voiced mark") << QStringLiteral("ｰﾞ") << QStringLiteral("ー゛");
        // A kana takes one mark at most. In ｶﾞﾞ the first mark makes ガ and the second is converted
        // alone to ゛.
        QTest::newRow("second mark after a voiced kana") << QStringLiteral("ｶﾞﾞﾊﾟﾟﾊﾞﾟ") << QStringLiteral("ガ゛パ゜バ゜");
        QTest::newRow("marks alone") << QStringLiteral("ﾞﾞﾟ") << QStringLiteral("゛゛゜");
        // A mark in first place has no kana before it to look at, and one after a letter, as in
        // the next row, has none that it could join.
        QTest::newRow("mark at the start") << QStringLiteral("ﾞｶ") << QStringLiteral("゛カ");
        QTest::newRow("lone mark at the end") << QStringLiteral("ABCﾞ") << QStringLiteral("ＡＢＣ゛");
        QTest::newRow("kana at the end") << QStringLiteral("ｱｲｳ") << QStringLiteral("アイウ");
        QTest::newRow("markup with kanji, CR LF, tab and hiragana")
            << QStringLiteral("<P>漢字ｶﾞ\r\n\tひらがな</P>\r\n") << QStringLiteral("＜Ｐ＞漢字ガ\r\n\tひらがな＜／Ｐ＞\r\n");
        // The first kanji takes two UTF-16 units. Both must pass unchanged while the letter behind
        // them is still converted.
        QTest::newRow("surrogate pair") << QStringLiteral("𠮷野家A") << QStringLiteral("𠮷野家Ａ");
    }
    void widthRoundTrip()
    {
        QFETCH(QString, half);
        QFETCH(QString, full);
        // Each row is checked in both directions, so neither column may hold a text that is
        // already partly converted. Such texts go to widthOneWay.
        QCOMPARE(editor::toFullWidth(half), full);
        QCOMPARE(editor::toHalfWidth(full), half);
        // Converting again changes nothing.
        QCOMPARE(editor::toFullWidth(full), full);
        QCOMPARE(editor::toHalfWidth(half), half);
    }

    // Texts that do not come back unchanged, or that one direction leaves alone.
    void widthOneWay_data()
    {
        // The columns are the input and its two results. The results are not expected to convert
        // into each other.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("half");
        QTest::newRow("mixed widths") << QStringLiteral("Aａｶカ") << QStringLiteral("Ａａカカ") << QStringLiteral("Aaｶｶ");
        // Only the half-width mark joins the kana before it.
        QTest::newRow("half-width kana, full-width mark")
            << QStringLiteral("ｶ゛") << QStringLiteral("カ゛") << QStringLiteral("ｶﾞ");
        // This is why such texts do not come back: カ゛ becomes ｶﾞ at half width, and full width
        // then joins that into the single character ガ.
        QTest::newRow("full-width kana, separate mark") << QStringLiteral("カ゛") << QStringLiteral("カ゛") << QStringLiteral("ｶﾞ");
        // The combining mark U+3099 is a different character from ゛ (U+309B). It is neither joined
        // to the kana nor given a half-width form.
        QTest::newRow("combining voiced mark") << QStringLiteral("カ\u3099") << QStringLiteral("カ\u3099")
                                               << QStringLiteral("ｶ\u3099");
        QTest::newRow("katakana without half-width form")
            << QStringLiteral("ヮヰヱヵヶヷヸヹヺヽヾ") << QStringLiteral("ヮヰヱヵヶヷヸヹヺヽヾ")
            << QStringLiteral("ヮヰヱヵヶヷヸヹヺヽヾ");
        QTest::newRow("hiragana") << QStringLiteral("ひらがなゔぱ") << QStringLiteral("ひらがなゔぱ")
                                  << QStringLiteral("ひらがなゔぱ");
        // The wave dash U+301C in this row must stay, although it looks much like the full-width
        // tilde U+FF5E, which does convert.
        QTest::newRow("brackets without half-width form")
            << QStringLiteral("『』【】〜") << QStringLiteral("『』【】〜") << QStringLiteral("『』【】〜");
        QTest::newRow("currency signs") << QStringLiteral("￥￠￡￢￣￤¥") << QStringLiteral("￥￠￡￢￣￤¥")
                                        << QStringLiteral("￥￠￡￢￣￤¥");
        QTest::newRow("controls") << QStringLiteral("\r\n\t\x01\x7F") << QStringLiteral("\r\n\t\x01\x7F")
                                  << QStringLiteral("\r\n\t\x01\x7F");
    }
    void widthOneWay()
    {
        QFETCH(QString, input);
        QFETCH(QString, full);
        QFETCH(QString, half);
        QCOMPARE(editor::toFullWidth(input), full);
        QCOMPARE(editor::toHalfWidth(input), half);
    }

    void kanaCase_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("katakana");
        QTest::addColumn<QString>("hiragana");
        // Each row gives one input and its form in both scripts. A text that is already in the
        // target script must come out as it went in.
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("katakana word") << QStringLiteral("ヒラガナ") << QStringLiteral("ヒラガナ") << QStringLiteral("ひらがな");
        QTest::newRow("hiragana word") << QStringLiteral("ひらがな") << QStringLiteral("ヒラガナ") << QStringLiteral("ひらがな");
        // Hiragana and katakana lie 0x60 apart, so 0x3041 pairs with 0x30A1 and 0x3093 with
        // 0x30F3.
        QTest::newRow("hiragana block up to n") << range(0x3041, 0x3093) << range(0x30A1, 0x30F3) << range(0x3041, 0x3093);
        // ヴヵヶ stay katakana: CP932 has no ゔゕゖ.
        QTest::newRow("whole katakana block") << range(0x30A1, 0x30F6) << range(0x30A1, 0x30F6)
                                              << range(0x3041, 0x3093) + QStringLiteral("ヴヵヶ");
        QTest::newRow("small kana") << QStringLiteral("ぁぃぅぇぉっゃゅょゎ") << QStringLiteral("ァィゥェォッャュョヮ")
                                    << QStringLiteral("ぁぃぅぇぉっゃゅょゎ");
        // The iteration marks lie outside the letter range but keep the same distance of 0x60:
        // U+309D pairs with U+30FD and U+309E with U+30FE.
        QTest::newRow("iteration marks") << QStringLiteral("ゝゞヽヾ") << QStringLiteral("ヽヾヽヾ") << QStringLiteral("ゝゞゝゞ");
        // No counterpart in the other script.
        QTest::newRow("va to vo") << QStringLiteral("ヷヸヹヺ") << QStringLiteral("ヷヸヹヺ") << QStringLiteral("ヷヸヹヺ");
        QTest::newRow("prolonged mark, middle dot") << QStringLiteral("ー・") << QStringLiteral("ー・") << QStringLiteral("ー・");
        // These two are also 0x60 apart, U+309F and U+30FF, yet they stand for different words. A
        // range that ran on past the iteration marks would wrongly swap them.
        QTest::newRow("yori and koto") << QStringLiteral("ゟヿ") << QStringLiteral("ゟヿ") << QStringLiteral("ゟヿ");
        QTest::newRow("voicing marks") << QStringLiteral("゛゜\u3099\u309A") << QStringLiteral("゛゜\u3099\u309A")
                                       << QStringLiteral("゛゜\u3099\u309A");
        // The script conversions do not touch half-width katakana. Only the width conversion
        // changes them.
        QTest::newRow("half-width katakana") << QStringLiteral("ｶﾀｶﾅﾞﾊﾟ") << QStringLiteral("ｶﾀｶﾅﾞﾊﾟ")
                                             << QStringLiteral("ｶﾀｶﾅﾞﾊﾟ");
        QTest::newRow("mixed text, CR LF, tab")
            << QStringLiteral("漢字\r\nひらカタ\tABCｶ") << QStringLiteral("漢字\r\nヒラカタ\tABCｶ")
            << QStringLiteral("漢字\r\nひらかた\tABCｶ");
    }
    void kanaCase()
    {
        QFETCH(QString, input);
        QFETCH(QString, katakana);
        QFETCH(QString, hiragana);
        QCOMPARE(editor::toKatakana(input), katakana);
        QCOMPARE(editor::toHiragana(input), hiragana);
        // The two results must also convert into each other. That fails for ゔゕゖ, so inputs with
        // those letters are kept in kanaWithoutCp932Hiragana.
        QCOMPARE(editor::toKatakana(hiragana), katakana);
        QCOMPARE(editor::toHiragana(katakana), hiragana);
    }

    // Katakana whose hiragana CP932 lacks stay katakana, so the text can still be saved as it reads;
    // the hiragana forms, typed or pasted, still become katakana.
    void kanaWithoutCp932Hiragana_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("katakana");
        QTest::addColumn<QString>("hiragana");
        QTest::newRow("vu, small ka, small ke") << QStringLiteral("ヴヵヶ") << QStringLiteral("ヴヵヶ") << QStringLiteral("ヴヵヶ");
        QTest::newRow("months") << QStringLiteral("3ヶ月") << QStringLiteral("3ヶ月") << QStringLiteral("3ヶ月");
        // The result mixes the scripts on purpose: ヴ stays while the letters around it become
        // hiragana.
        QTest::newRow("word with vu") << QStringLiteral("ヴァイオリン") << QStringLiteral("ヴァイオリン")
                                      << QStringLiteral("ヴぁいおりん");
        QTest::newRow("half-width vu") << QStringLiteral("ｳﾞｶ") << QStringLiteral("ｳﾞｶ") << QStringLiteral("ｳﾞｶ");
        // The one-way case: ゔゕゖ become ヴヵヶ, but toHiragana leaves both forms as they are, so the
        // original letters do not come back.
        QTest::newRow("hiragana vu, ka, ke") << QStringLiteral("ゔゕゖ") << QStringLiteral("ヴヵヶ") << QStringLiteral("ゔゕゖ");
        QTest::newRow("whole hiragana block") << range(0x3041, 0x3096) << range(0x30A1, 0x30F6) << range(0x3041, 0x3096);
    }
    void kanaWithoutCp932Hiragana()
    {
        QFETCH(QString, input);
        QFETCH(QString, katakana);
        QFETCH(QString, hiragana);
        QCOMPARE(editor::toKatakana(input), katakana);
        QCOMPARE(editor::toHiragana(input), hiragana);
        // Both sides end in the same text even for the one-way letters. For ゔゕゖ the left side
        // starts from ヴヵヶ and the right side reaches ヴヵヶ through toKatakana, and toHiragana then
        // leaves it alone.
        QCOMPARE(editor::toHiragana(katakana), editor::toHiragana(editor::toKatakana(hiragana)));
        QVERIFY(writable(editor::toKatakana(input)));
        // An input such as ゔ cannot be written in CP932 to begin with, and toHiragana keeps it, so
        // the rule applies only to inputs that could be saved. The katakana result has to be
        // writable in either case.
        if (writable(input))
            QVERIFY(writable(editor::toHiragana(input)));
    }

    // Byte markers, characters beyond the BMP and lone surrogates pass every conversion as they
    // are, and the characters around them convert as usual.
    void markersAndSupplementaryCharactersStay_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("katakana");
        QTest::addColumn<QString>("hiragana");
        // The bytes 0x00 and 0xFF are the two ends of the byte range.
        const QString m = marker(0x82), last = marker(0xFF), first = marker(0x00);
        QTest::newRow("markers among kana")
            << m + QStringLiteral("ｶﾞ") + last + QStringLiteral("あア") + first + u'A'
            << m + QStringLiteral("ガ") + last + QStringLiteral("あア") + first + QStringLiteral("Ａ")
            << m + QStringLiteral("ｶﾞ") + last + QStringLiteral("あｱ") + first + u'A'
            << m + QStringLiteral("ｶﾞ") + last + QStringLiteral("アア") + first + u'A'
            << m + QStringLiteral("ｶﾞ") + last + QStringLiteral("ああ") + first + u'A';
        // The marker separates the kana from its mark, so the two must not be joined. Full width
        // gives カ and ゛ with the marker still between them.
        QTest::newRow("half-width kana before a marker")
            << QStringLiteral("ｶ") + m + QStringLiteral("ﾞ") << QStringLiteral("カ") + m + QStringLiteral("゛")
            << QStringLiteral("ｶ") + m + QStringLiteral("ﾞ") << QStringLiteral("ｶ") + m + QStringLiteral("ﾞ")
            << QStringLiteral("ｶ") + m + QStringLiteral("ﾞ");
        QTest::newRow("emoji and kanji beyond the BMP")
            << QStringLiteral("😀か𠮷ｶ") << QStringLiteral("😀か𠮷カ") << QStringLiteral("😀か𠮷ｶ")
            << QStringLiteral("😀カ𠮷ｶ") << QStringLiteral("😀か𠮷ｶ");
        // Holds the markers for all 256 byte values in a row, so each one also has other markers
        // as neighbours.
        QString allMarkers;
        for (int b = 0; b < 0x100; ++b)
            allMarkers += marker(uchar(b));
        QTest::newRow("every marker") << allMarkers << allMarkers << allMarkers << allMarkers << allMarkers;
        // A high and a low surrogate with a letter between them do not form a pair. Both halves
        // must stay, and ア must still be converted.
        const QString lone = QString(QChar(0xDBFF)) + QStringLiteral("ア") + QChar(0xDF82);
        QTest::newRow("lone marker halves") << lone << lone << QString(QChar(0xDBFF)) + QStringLiteral("ｱ") + QChar(0xDF82)
                                            << lone << QString(QChar(0xDBFF)) + QStringLiteral("あ") + QChar(0xDF82);
    }
    void markersAndSupplementaryCharactersStay()
    {
        QFETCH(QString, input);
        QFETCH(QString, full);
        QFETCH(QString, half);
        QFETCH(QString, katakana);
        QFETCH(QString, hiragana);
        // All four conversions start from the same input, so a failure in one does not depend on
        // the result of another.
        QCOMPARE(editor::toFullWidth(input), full);
        QCOMPARE(editor::toHalfWidth(input), half);
        QCOMPARE(editor::toKatakana(input), katakana);
        QCOMPARE(editor::toHiragana(input), hiragana);
    }

    // What CP932 can write stays writable through every conversion: a kana and its mark too.
    void conversionsKeepTextWritable()
    {
        QStringList texts;
        // The counter is 32 bits wide so that it can pass 0xFFFF and end the loop. Surrogates are
        // left out because a lone half is not a character.
        for (char32_t code = 0; code <= 0xFFFF; ++code) {
            if (!QChar::isSurrogate(code) && writable(single(char16_t(code))))
                texts << single(char16_t(code));
        }
        // Guards against an empty test: if the codec rejected nearly everything, the loop below
        // would have next to nothing to check and would still pass.
        QVERIFY(texts.size() > 7000);
        // Adds the 63 half-width characters with each of the two marks, 126 pairs, since joining a
        // pair could give a character that CP932 lacks.
        for (char16_t kana = 0xFF61; kana <= 0xFF9F; ++kana)
            for (const char16_t mark : {u'ﾞ', u'ﾟ'})
                texts << single(kana) + QChar(mark);
        for (const QString &text : std::as_const(texts)) {
            // The list holds plain function pointers, so the four functions need the same
            // signature and none of them may be overloaded.
            for (const auto convert : {editor::toFullWidth, editor::toHalfWidth, editor::toKatakana, editor::toHiragana}) {
                // QFAIL leaves the test at the first hit, and the message names the first
                // character only. For a pair that is the kana, without its mark.
                if (!writable(convert(text)))
                    QFAIL(qPrintable(QStringLiteral("U+%1").arg(text.at(0).unicode(), 4, 16, QLatin1Char('0'))));
            }
        }
    }

    // The edges of every converted range, and their neighbours that must stay.
    void boundaries_data()
    {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("katakana");
        QTest::addColumn<QString>("hiragana");
        // The arguments are the character and then its full-width, half-width, katakana and
        // hiragana forms. Each is a single unit, so a letter such as ガ, which needs two at half
        // width, does not fit in this table.
        const auto row = [](const char *name, char16_t c, char16_t full, char16_t half, char16_t kata, char16_t hira) {
            QTest::newRow(name) << single(c) << single(full) << single(half) << single(kata) << single(hira);
        };
        row("U+001F", 0x1F, 0x1F, 0x1F, 0x1F, 0x1F);
        row("blank", 0x20, 0x3000, 0x20, 0x20, 0x20);
        row("!", 0x21, 0xFF01, 0x21, 0x21, 0x21);
        row("~", 0x7E, 0xFF5E, 0x7E, 0x7E, 0x7E);
        row("DEL", 0x7F, 0x7F, 0x7F, 0x7F, 0x7F);
        // The fixed distance of 0xFEE0 would take the blank to this position. The blank pairs with
        // U+3000 instead, so U+FF00 must stay as it is.
        row("U+FF00", 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00);
        row("U+FF01", 0xFF01, 0xFF01, 0x21, 0xFF01, 0xFF01);
        row("U+FF5E", 0xFF5E, 0xFF5E, 0x7E, 0xFF5E, 0xFF5E);
        row("U+FF5F", 0xFF5F, 0xFF5F, 0xFF5F, 0xFF5F, 0xFF5F);
        row("U+FF60", 0xFF60, 0xFF60, 0xFF60, 0xFF60, 0xFF60);
        row("U+FF61", 0xFF61, 0x3002, 0xFF61, 0xFF61, 0xFF61);
        row("U+FF9F", 0xFF9F, 0x309C, 0xFF9F, 0xFF9F, 0xFF9F);
        row("U+FFA0", 0xFFA0, 0xFFA0, 0xFFA0, 0xFFA0, 0xFFA0);
        row("U+3000", 0x3000, 0x3000, 0x20, 0x3000, 0x3000);
        row("U+3040", 0x3040, 0x3040, 0x3040, 0x3040, 0x3040);
        row("U+3041", 0x3041, 0x3041, 0x3041, 0x30A1, 0x3041);
        // U+3096 becomes U+30F6, but the row for U+30F6 below shows no way back to hiragana.
        row("U+3096", 0x3096, 0x3096, 0x3096, 0x30F6, 0x3096);
        // One step past the last converted hiragana. With 0x60 added it would turn into U+30F7,
        // which is not its katakana.
        row("U+3097", 0x3097, 0x3097, 0x3097, 0x3097, 0x3097);
        row("U+30A0", 0x30A0, 0x30A0, 0x30A0, 0x30A0, 0x30A0);
        row("U+30A1", 0x30A1, 0x30A1, 0xFF67, 0x30A1, 0x3041);
        // U+30F3 is the last letter of the katakana range that becomes hiragana. U+30F6 below is
        // already past that edge.
        row("U+30F3", 0x30F3, 0x30F3, 0xFF9D, 0x30F3, 0x3093);
        row("U+30F6", 0x30F6, 0x30F6, 0x30F6, 0x30F6, 0x30F6);
        row("U+30F7", 0x30F7, 0x30F7, 0x30F7, 0x30F7, 0x30F7);
        row("U+30FC", 0x30FC, 0x30FC, 0xFF70, 0x30FC, 0x30FC);
        row("U+30FF", 0x30FF, 0x30FF, 0x30FF, 0x30FF, 0x30FF);
        row("lone high surrogate", 0xD842, 0xD842, 0xD842, 0xD842, 0xD842);
        row("U+FFFF", 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    }
    void boundaries()
    {
        QFETCH(QString, ch);
        QFETCH(QString, full);
        QFETCH(QString, half);
        QFETCH(QString, katakana);
        QFETCH(QString, hiragana);
        QCOMPARE(editor::toFullWidth(ch), full);
        QCOMPARE(editor::toHalfWidth(ch), half);
        QCOMPARE(editor::toKatakana(ch), katakana);
        QCOMPARE(editor::toHiragana(ch), hiragana);
    }

    // Both directions come from one table, so whatever one converts the other brings back.
    void everyCharacterComesBack()
    {
        // Runs over all 65536 units, lone surrogates included. The 32-bit counter is needed
        // because a 16-bit one would wrap at the end and never stop.
        for (char32_t code = 0; code <= 0xFFFF; ++code) {
            const QString ch = single(char16_t(code));
            const QString full = editor::toFullWidth(ch);
            // A character that did not change has nothing to bring back, so only changed ones are
            // converted again.
            if (full != ch && editor::toHalfWidth(full) != ch)
                QFAIL(qPrintable(QStringLiteral("U+%1 via full width").arg(code, 4, 16, QLatin1Char('0'))));
            const QString half = editor::toHalfWidth(ch);
            // A letter such as ガ becomes the two units ｶﾞ here, so coming back also tests the
            // joining of the mark.
            if (half != ch && editor::toFullWidth(half) != ch)
                QFAIL(qPrintable(QStringLiteral("U+%1 via half width").arg(code, 4, 16, QLatin1Char('0'))));
            const QString kata = editor::toKatakana(ch);
            // ゔゕゖ become ヴヵヶ, which stay katakana.
            const bool oneWay = code >= 0x3094 && code <= 0x3096 && editor::toHiragana(kata) == kata;
            if (kata != ch && editor::toHiragana(kata) != ch && !oneWay)
                QFAIL(qPrintable(QStringLiteral("U+%1 via katakana").arg(code, 4, 16, QLatin1Char('0'))));
            // No exception is needed in this direction: ヴヵヶ do not change, so they do not reach
            // the comparison.
            const QString hira = editor::toHiragana(ch);
            if (hira != ch && editor::toKatakana(hira) != ch)
                QFAIL(qPrintable(QStringLiteral("U+%1 via hiragana").arg(code, 4, 16, QLatin1Char('0'))));
        }
    }

    // Some 5 million characters, each conversion in one call.
    void largeTextConverts()
    {
        const QString chunk = QStringLiteral("<P>ｶﾞﾊﾟﾋﾟ漢字 abc\r\nひらがな</P>\t");
        const QString fullChunk = QStringLiteral("＜Ｐ＞ガパピ漢字　ａｂｃ\r\nひらがな＜／Ｐ＞\t");
        // The chunk has 26 units, so 5242880 / 26 gives 201649 whole copies. The full-width chunk
        // has 23, because three marks join their kana, so the output differs in size from the
        // input in both directions.
        const qsizetype count = 5 * 1024 * 1024 / chunk.size();
        const QString text = chunk.repeated(count);
        const QString fullText = fullChunk.repeated(count);
        const QString kataText = QStringLiteral("<P>ｶﾞﾊﾟﾋﾟ漢字 abc\r\nヒラガナ</P>\t").repeated(count);

        const QString full = editor::toFullWidth(text);
        const QString half = editor::toHalfWidth(fullText);
        const QString kata = editor::toKatakana(text);
        // Starts from the katakana result. It can equal the original only because the chunk has no
        // full-width katakana of its own, and the half-width kana are left alone by both script
        // conversions.
        const QString hira = editor::toHiragana(kata);

        QCOMPARE(full, fullText);
        QCOMPARE(half, text);
        QCOMPARE(hira, text);
        QCOMPARE(kata, kataText);
    }
};

// The moc output included below must come after the class it describes, and its name follows the
// name of this source file.
TAGLOOM_TEST(ConversionsTest)
#include "tst_conversions.moc"
