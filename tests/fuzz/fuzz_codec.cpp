// libFuzzer target for the codec in platform/codec.cpp.
// Input: byte 0 picks the code page (0 CP932, 1 UTF-8, 2 GB18030, by its value modulo 3), the rest
// is a file's bytes, and the same bytes read as UTF-16 units and as a recipe for a text (below).
//
// It aborts when a file does not come back byte for byte (in CP932, but for the characters that
// have two forms, which come back in the form Windows writes), when a decode leaves an unpaired
// surrogate that is not a literal, when findUnencodable and the encoder disagree on any character,
// when the filter for text from outside lets a byte marker or a stray surrogate in, or when the
// filters do not undo each other.
//
// Without libFuzzer: build with -DTAGLOOM_FUZZ_MAIN and pass input files (or none, for a few
// built-in inputs).

#include "fuzzcheck.h"
#include "platform/codec.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Page { Cp932, Utf8, Gb18030 };

void usePage(Page page)
{
    static int current = -1;
    if (current == int(page))
        return;
    current = int(page);
    switch (page) {
    case Page::Cp932: qunsetenv("TAGLOOM_CODEPAGE"); break;
    case Page::Utf8: qputenv("TAGLOOM_CODEPAGE", "UTF-8"); break;
    case Page::Gb18030: qputenv("TAGLOOM_CODEPAGE", "GB18030"); break;
    }
    platform::reloadAnsiCodec();
}

bool high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Walks a text by characters as the codec reads it: a high surrogate with a low one after it is
// one character, any other unit is one.
template <typename OnCharacter>
void forEachCharacter(const QString &text, OnCharacter on)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (high(u[i]) && i + 1 < n && low(u[i + 1])) {
            on(i, 2, QChar::surrogateToUcs4(u[i], u[i + 1]));
            ++i;
        } else {
            on(i, 1, char32_t(u[i]));
        }
    }
}

qsizetype markerCount(const QString &text)
{
    qsizetype n = 0;
    forEachCharacter(text, [&](qsizetype, int units, char32_t c) { n += units == 2 && platform::isByteMarker(c); });
    return n;
}

// The only unpaired units a decoded or filtered text may hold are literals.
bool onlyLiteralsUnpaired(const QString &text)
{
    bool ok = true;
    forEachCharacter(text, [&](qsizetype i, int units, char32_t c) {
        if (units == 1 && surrogate(char16_t(c)))
            ok = ok && platform::isLiteralAt(text, i) && platform::isReservedLiteral(char16_t(c));
    });
    return ok;
}

bool holdsMarker(const QString &text)
{
    return markerCount(text) > 0;
}

bool holdsLiteral(const QString &text)
{
    bool found = false;
    forEachCharacter(text, [&](qsizetype, int units, char32_t c) {
        found = found || (units == 1 && platform::isReservedLiteral(char16_t(c)));
    });
    return found;
}

// ---- CP932: what each byte or lead/trail pair is written back as

bool isLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Of the forms one character has, Windows writes the one of the lowest rank: JIS X 0208 rows,
// then NEC row 13 (lead 0x87), then the IBM extensions (0xFA-0xFC); the NEC-selected IBM rows
// (0xED, 0xEE) never.
int formRank(uint8_t lead)
{
    if (lead == 0x87)
        return 1;
    if (lead >= 0xFA && lead <= 0xFC)
        return 2;
    if (lead == 0xED || lead == 0xEE)
        return 3;
    return 0;
}

// A file is read unit by unit (a lead byte and the byte after it when that can be a trail byte,
// else one byte), whatever stands around a unit. Every unit is written back as itself, but for
// a pair that reads as a character with another form of lower rank, which is written as that.
void checkCp932(const QByteArray &bytes, const QString &text)
{
    const QByteArray written = platform::toAnsi(text);
    FUZZ_CHECK(platform::toAnsi(text, platform::Unencodable::CharacterReference) == written);
    FUZZ_CHECK(platform::findUnencodable(text).count == 0);
    QString byUnits;
    QByteArray expected;
    for (qsizetype i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        const qsizetype n = isLead(b) && i + 1 < bytes.size() && isTrail(uint8_t(bytes[i + 1])) ? 2 : 1;
        const QByteArray unit = bytes.mid(i, n);
        const QString read = platform::fromAnsi(unit);
        const QByteArray back = platform::toAnsi(read);
        byUnits += read;
        expected += back;
        if (back != unit) {
            // Only a pair read as one character may change, into a pair of lower rank that reads
            // as the same character and is written as itself.
            FUZZ_CHECK(n == 2 && read.size() == 1 && !surrogate(read.at(0).unicode()));
            FUZZ_CHECK(back.size() == 2 && isLead(uint8_t(back[0])) && isTrail(uint8_t(back[1])));
            FUZZ_CHECK(formRank(uint8_t(back[0])) < formRank(b));
            FUZZ_CHECK(platform::fromAnsi(back) == read);
        }
        i += n;
    }
    FUZZ_CHECK(byUnits == text);
    FUZZ_CHECK(written == expected);
    // What was written once is written again as it is.
    FUZZ_CHECK(platform::toAnsi(platform::fromAnsi(written)) == written);
}

void checkDecode(Page page, const QByteArray &bytes)
{
    platform::DecodeReport report;
    const QString text = platform::fromAnsi(bytes, &report);
    FUZZ_CHECK(onlyLiteralsUnpaired(text));
    FUZZ_CHECK(report.nulBytes == bytes.count('\0'));
    switch (page) {
    case Page::Cp932:
        FUZZ_CHECK(report.undecodedBytes == markerCount(text));
        FUZZ_CHECK(!holdsLiteral(text)); // CP932 has no character in the markers' range
        checkCp932(bytes, text);
        {
            // With the forms the file used every byte comes back, mixed forms of one character too;
            // a file that is not text keeps those pairs as bytes and comes back as well.
            platform::CharacterForms forms;
            const QString withForms = platform::fromAnsi(bytes, nullptr, &forms);
            FUZZ_CHECK(platform::toAnsi(withForms, platform::Unencodable::QuestionMark, &forms) == bytes);
            const QString asBytes = platform::fromAnsi(bytes, nullptr, nullptr, platform::TwoForms::AsBytes);
            FUZZ_CHECK(platform::toAnsi(asBytes) == bytes);
        }
        break;
    case Page::Utf8: {
        FUZZ_CHECK(report.undecodedBytes == markerCount(text));
        platform::DecodeReport strict;
        FUZZ_CHECK(platform::fromUtf8(bytes, &strict) == text);
        FUZZ_CHECK(strict.undecodedBytes == report.undecodedBytes);
        FUZZ_CHECK(platform::toAnsi(text) == bytes);
        FUZZ_CHECK(platform::toAnsi(text, platform::Unencodable::CharacterReference) == bytes);
        FUZZ_CHECK(platform::findUnencodable(text).count == 0);
        break;
    }
    case Page::Gb18030:
        // ICU keeps no undecodable byte; a file it read cleanly comes back byte for byte.
        FUZZ_CHECK(!holdsMarker(text));
        if (report.undecodedBytes == 0) {
            FUZZ_CHECK(platform::toAnsi(text) == bytes);
            FUZZ_CHECK(platform::findUnencodable(text).count == 0);
        }
        break;
    }
    // The strict UTF-8 decoder is the same whatever the code page.
    const QString strict = platform::fromUtf8(bytes);
    FUZZ_CHECK(onlyLiteralsUnpaired(strict));
    FUZZ_CHECK(platform::outsideFileText(strict) == platform::outsideText(platform::textForOutside(strict)));
}

// ---- findUnencodable and the encoder, character by character

QByteArray hexReference(char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        c = 0xFFFD;
    return "&#x" + QByteArray::number(uint(c), 16).toUpper() + ";";
}

// The scan reports exactly the characters the encoder cannot write, with their code points, lines
// and columns: each one replaced by "?" gives what the encoder writes in QuestionMark mode, and
// each replaced by its reference and written in QuestionMark mode gives what CharacterReference
// mode writes (a character reported but written, or written as "?" but not reported, would differ).
void checkAgreement(const QString &text)
{
    const platform::UnencodableScan scan = platform::findUnencodable(text, int(text.size()) + 1);
    FUZZ_CHECK(scan.count == scan.first.size());
    const platform::UnencodableScan firstFew = platform::findUnencodable(text, 3);
    FUZZ_CHECK(firstFew.count == scan.count);
    FUZZ_CHECK(firstFew.first.size() == std::min<qsizetype>(3, scan.count));

    QString asMarks, asReferences;
    qsizetype next = 0; // index in scan.first
    int line = 1, column = 1;
    const char16_t *u = reinterpret_cast<const char16_t *>(text.constData());
    forEachCharacter(text, [&](qsizetype i, int units, char32_t c) {
        if (next < scan.first.size() && scan.first[next].offset == i) {
            const platform::UnencodableChar &bad = scan.first[next++];
            const char32_t expected = units == 1 && platform::isReservedLiteral(char16_t(c))
                                          ? platform::literalCodePoint(char16_t(c))
                                          : c;
            FUZZ_CHECK(bad.character == expected);
            FUZZ_CHECK(bad.line == line);
            FUZZ_CHECK(bad.column == column);
            asMarks += u'?';
            asReferences += QString::fromLatin1(hexReference(bad.character));
        } else {
            FUZZ_CHECK(next >= scan.first.size() || scan.first[next].offset > i);
            asMarks += QStringView(text).sliced(i, units);
            asReferences += QStringView(text).sliced(i, units);
        }
        if (c == u'\r' || c == u'\n') {
            // CR LF is one line end, counted at its LF.
            if (!(c == u'\r' && i + 1 < text.size() && u[i + 1] == u'\n')) {
                ++line;
                column = 1;
            }
        } else {
            ++column;
        }
    });
    FUZZ_CHECK(next == scan.first.size());
    const QByteArray marks = platform::toAnsi(text, platform::Unencodable::QuestionMark);
    FUZZ_CHECK(platform::toAnsi(text) == marks);
    FUZZ_CHECK(platform::toAnsi(asMarks) == marks);
    FUZZ_CHECK(platform::toAnsi(asReferences) == platform::toAnsi(text, platform::Unencodable::CharacterReference));
    FUZZ_CHECK(platform::findUnencodable(asMarks).count == 0);
    FUZZ_CHECK(platform::findUnencodable(asReferences).count == 0);
}

void checkFilters(const QString &text)
{
    const QString in = platform::outsideText(text);
    FUZZ_CHECK(!holdsMarker(in));
    FUZZ_CHECK(onlyLiteralsUnpaired(in));
    FUZZ_CHECK(in.size() <= text.size());
    // Text without markers and stray surrogates is taken as it is.
    bool clean = true;
    forEachCharacter(text, [&](qsizetype, int units, char32_t c) {
        clean = clean && !(units == 2 && platform::isByteMarker(c)) && !(units == 1 && surrogate(char16_t(c)));
    });
    FUZZ_CHECK(clean == (in == text));
    // Out and in again gives the same text; out, nothing in it is a literal.
    const QString out = platform::textForOutside(in);
    FUZZ_CHECK(!holdsLiteral(out));
    FUZZ_CHECK(platform::outsideText(out) == in);
    FUZZ_CHECK(platform::outsideFileText(in) == in);
    FUZZ_CHECK(platform::outsideFileText(text) == platform::outsideText(platform::textForOutside(text)));
    checkAgreement(in);
}

// A text from a recipe: each byte picks a kind of unit (its low 3 bits) and the byte after it
// picks which, so that the rare units (surrogates alone, literals, markers, line ends) come often.
QString recipeText(const uint8_t *p, size_t size)
{
    static const char32_t picks[] = {u'a',    u'?',    u'&',    0x3042, 0xFF5E, 0x2460,  0xFF76, 0x00A5, 0x00E9,
                                     0x301C,  0x2212,  0xFFFD,  0xFEFF, 0xFDD0, 0x1F600, 0x20BB7, 0x10FEFF, 0x0000,
                                     0xD55C,  0x5F0C,  0x9AD9,  0x2252, 0x2235, 0xFFE2,  0x2170,  0xFA11};
    QString text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t v = p[i + 1];
        switch (p[i] & 7) {
        case 0: text += QChar(char16_t(0xD800 + v * 4 + (p[i] >> 6))); break;   // a high surrogate
        case 1: text += QChar(char16_t(0xDC00 + v * 4 + (p[i] >> 6))); break;   // a low surrogate
        case 2: text += QChar(platform::reservedLiteral(platform::byteMarker(v))); break;
        case 3: {
            const char32_t c = platform::byteMarker(v);
            text += QString::fromUcs4(&c, 1);
            break;
        }
        case 4: text += QString::fromLatin1(&"\r\n\r\na\t"[v % 6], 1); break;
        case 5: text += QChar(char16_t(v << 8 | p[i] >> 3)); break;
        case 6: {
            const char32_t c = picks[v % (sizeof picks / sizeof *picks)];
            text += QString::fromUcs4(&c, 1);
            break;
        }
        default: text += QChar(char16_t(0x20 + v % 0x5F)); break;
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const Page page = Page(data[0] % 3);
    usePage(page);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    checkDecode(page, bytes);

    // The same bytes as raw UTF-16 units, and as a recipe.
    QString units(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(units.data(), bytes.constData(), size_t(units.size()) * 2);
    const QString recipe = recipeText(data + 1, size - 1);
    for (const QString &text : {units, recipe, platform::fromAnsi(bytes)}) {
        checkAgreement(text);
        checkFilters(text);
    }
    return 0;
}

#ifdef TAGLOOM_FUZZ_MAIN
#include <QFile>

int main(int argc, char **argv)
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const QByteArray input = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ++runs;
    }
    if (argc < 2) {
        static const QByteArray inputs[] = {
            QByteArray("\0\x93\xfa\x96\x7b\x81\x60\x87\x40\xed\x40\xfa\x54\x80\xa0\xfd\x82", 18),
            QByteArray("\1a\xf4\x8f\xbd\x81\xf4\x8f\xbf\xbd\xef\xb7\x90\xc0\xaf\xed\xa0\x80\xf0\x9f\x98\x80", 23),
            QByteArray("\2A\xe3\x32\x87\x35\x81\x30\x81\x30\x80\xff\x0a\x02\xff\x06\x09", 17),
        };
        for (const QByteArray &input : inputs) {
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
            ++runs;
        }
    }
    std::printf("%d inputs checked\n", runs);
    return 0;
}
#endif
