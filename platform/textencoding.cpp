/*
 * Turns a file's bytes into the editor's UTF-16 text and back, working out the encoding when the
 * caller names none. Reading runs from detect through a decoder to finish, which decides whether
 * the bytes are text and records their line ends; writing runs from writeText through withLineEnds
 * to encodeText. What ties the two directions together is the byte marker: a byte that no
 * character accounts for is held in the text as a surrogate pair, and walkText hands it back to
 * the encoder as that byte. The EUC-JP tables, built on first use, also serve ISO-2022-JP and the
 * scoring of Japanese text.
 */
#include "textencoding.h"

#include "unencodablescan.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// ---- pieces shared by the decoders and encoders written here

constexpr bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool isHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A marker is one code point above U+FFFF, so each kept byte takes two UTF-16 units. Buffers sized
// for kept bytes count on that, and walkText gets the byte back by subtracting kFirstByteMarker.
void appendMarker(QString &text, uchar byte)
{
    const char32_t m = byteMarker(byte);
    text += QChar(QChar::highSurrogate(m));
    text += QChar(QChar::lowSurrogate(m));
}

void appendMarkers(QString &text, const uchar *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        appendMarker(text, p[i]);
}

// A character read from a file: one in the markers' range is held as its literal.
void appendCharacter(QString &text, char32_t c)
{
    // Stored as it is, such a character would be taken for a marker on writing and come out as a
    // single byte. Its literal is one lone surrogate unit, which walkText turns back into the
    // character through literalCodePoint.
    if (isByteMarker(c)) {
        text += QChar(reservedLiteral(c));
    } else if (c >= 0x10000) {
        text += QChar(QChar::highSurrogate(c));
        text += QChar(QChar::lowSurrogate(c));
    } else {
        text += QChar(char16_t(c));
    }
}

// Walks a text as the encoders read it: onByte(b) for a byte marker; onChar(i, c) for a
// character (a literal as its character), which says whether it could be written; onBad(i, c)
// for one that could not, and for a lone surrogate that is no literal.
template <typename OnChar, typename OnByte, typename OnBad>
void walkText(QStringView text, OnChar onChar, OnByte onByte, OnBad onBad)
{
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i];
        if (!isSurrogate(u)) {
            if (!onChar(i, char32_t(u)))
                onBad(i, char32_t(u));
        } else if (isHigh(u) && i + 1 < n && isLow(in[i + 1])) {
            const char32_t c = QChar::surrogateToUcs4(u, in[i + 1]);
            // Markers are picked out before onChar sees the pair, so an encoder is not asked
            // whether it can write one.
            if (isByteMarker(c))
                onByte(uchar(c - kFirstByteMarker));
            else if (!onChar(i, c))
                onBad(i, c);
            // Steps over the low half whichever callback took the pair. The index the callbacks
            // get is therefore that of the high half.
            ++i;
        } else if (isReservedLiteral(u)) {
            // Comes after the test for a pair: a literal is a single surrogate unit, and a unit
            // that pairs with its neighbour is read as half of that pair instead.
            if (!onChar(i, literalCodePoint(u)))
                onBad(i, literalCodePoint(u));
        } else {
            onBad(i, char32_t(u));
        }
    }
}


const uchar *bytesOf(QByteArrayView bytes) { return reinterpret_cast<const uchar *>(bytes.data()); }

// ---- UTF-16 and UTF-32

DecodedText decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    DecodedText out;
    const uchar *p = bytesOf(bytes);
    qsizetype n = bytes.size(), i = 0;
    // Needs at + 1 < n; each call below is guarded by a test of the length.
    const auto unitAt = [&](qsizetype at) -> char16_t {
        return bigEndian ? char16_t(p[at] << 8 | p[at + 1]) : char16_t(p[at + 1] << 8 | p[at]);
    };
    // The mark is taken out of the text and kept as a flag. encodeText puts it back when the flag
    // is set, so leaving it in the text as well would write it twice.
    if (n >= 2 && unitAt(0) == 0xFEFF) {
        out.byteOrderMark = true;
        i = 2;
    }
    out.text.reserve((n - i) / 2 + 2);
    qsizetype undecoded = 0, nuls = 0;
    for (; i + 1 < n; i += 2) {
        const char16_t u = unitAt(i);
        if (!isSurrogate(u)) {
            // Counts units of value zero, not zero bytes: plain ASCII in UTF-16 has a zero in
            // every second byte, and counting those would make ordinary text look like binary
            // data.
            nuls += u == 0;
            out.text += QChar(u);
        } else if (isHigh(u) && i + 3 < n && isLow(unitAt(i + 2))) {
            appendCharacter(out.text, QChar::surrogateToUcs4(u, unitAt(i + 2)));
            i += 2;
        } else {
            // An unpaired surrogate is no character: its two bytes stay.
            appendMarkers(out.text, p + i, 2);
            undecoded += 2;
        }
    }
    // An odd length leaves one byte over. As a marker it is written back as one byte, so the file
    // keeps its odd length.
    if (i < n) {
        nuls += p[i] == 0;
        appendMarker(out.text, p[i]);
        ++undecoded;
    }
    out.report = {undecoded, nuls};
    return out;
}

DecodedText decodeUtf32(QByteArrayView bytes, bool bigEndian)
{
    DecodedText out;
    const uchar *p = bytesOf(bytes);
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    const auto valueAt = [&](qsizetype at) -> char32_t {
        return bigEndian ? char32_t(p[at]) << 24 | char32_t(p[at + 1]) << 16 | char32_t(p[at + 2]) << 8 | p[at + 3]
                         : char32_t(p[at + 3]) << 24 | char32_t(p[at + 2]) << 16 | char32_t(p[at + 1]) << 8 | p[at];
    };
    if (n >= 4 && valueAt(0) == 0xFEFF) {
        out.byteOrderMark = true;
        i = 4;
    }
    out.text.reserve((n - i) / 4 + 4);
    qsizetype undecoded = 0, nuls = 0;
    for (; i + 3 < n; i += 4) {
        const char32_t c = valueAt(i);
        // Neither kind of value can be held as a UTF-16 character. For example 00 11 00 00 in
        // big-endian order is 0x110000, so it becomes four markers (eight units), adds 4 to
        // undecoded and, for its three zero bytes, 3 to nuls.
        if (c > 0x10FFFF || isSurrogate(c)) {
            appendMarkers(out.text, p + i, 4);
            undecoded += 4;
            nuls += std::count(p + i, p + i + 4, 0);
        } else {
            nuls += c == 0;
            appendCharacter(out.text, c);
        }
    }
    // One to three bytes left over when the length is no multiple of four; each is kept
    // separately.
    for (; i < n; ++i) {
        nuls += p[i] == 0;
        appendMarker(out.text, p[i]);
        ++undecoded;
    }
    out.report = {undecoded, nuls};
    return out;
}

// Writes one unit in the byte order asked for: 0xFEFF becomes FE FF in big-endian order and FF FE
// in little-endian order, which is how encodeText makes its byte order marks too.
void putUnit16(QByteArray &out, char16_t u, bool bigEndian)
{
    if (bigEndian) {
        out += char(u >> 8);
        out += char(u & 0xFF);
    } else {
        out += char(u & 0xFF);
        out += char(u >> 8);
    }
}

void putChar16(QByteArray &out, char32_t c, bool bigEndian)
{
    if (c >= 0x10000) {
        putUnit16(out, QChar::highSurrogate(c), bigEndian);
        putUnit16(out, QChar::lowSurrogate(c), bigEndian);
    } else {
        putUnit16(out, char16_t(c), bigEndian);
    }
}

// Takes the four bytes from the top down or from the bottom up. U+3042 in little-endian order uses
// shifts 0, 8, 16 and 24 and gives 42 30 00 00; in big-endian order the shifts run the other way
// and give 00 00 30 42.
void putChar32(QByteArray &out, char32_t c, bool bigEndian)
{
    for (int k = 0; k < 4; ++k) {
        const int shift = bigEndian ? 24 - 8 * k : 8 * k;
        out += char(c >> shift & 0xFF);
    }
}

// ---- EUC-JP, and JIS X 0208 for ISO-2022-JP

// What ICU reads each EUC-JP code as, kept only where ICU writes that character back as the
// same code: any other code stays bytes, so a file comes back byte for byte.
struct EucTables {
    std::vector<char16_t> pairs = std::vector<char16_t>(94 * 94, 0);   // A1-FE A1-FE (JIS X 0208)
    std::vector<char16_t> triples = std::vector<char16_t>(94 * 94, 0); // 8F A1-FE A1-FE (JIS X 0212)
    std::array<char16_t, 63> kana{};                                    // 8E A1-DF
    // Indexed by UTF-16 unit, so callers must rule out characters of 0x10000 and above before
    // looking one up. A code is held as a number with its first byte highest: A4 A2 is 0xA4A2, 8F
    // B0 A1 is 0x8FB0A1.
    std::vector<uint32_t> encode = std::vector<uint32_t>(0x10000, 0);  // the code's bytes, 0: none

    // Both bytes must lie in A1-FE, or the index leaves the table. A4 A2 is row 3, cell 1, so
    // index 3 * 94 + 1 = 283. Zero means that the code has no character that survives the round
    // trip.
    char16_t pair(uint b1, uint b2) const { return pairs[(b1 - 0xA1) * 94 + (b2 - 0xA1)]; }
    char16_t triple(uint b2, uint b3) const { return triples[(b2 - 0xA1) * 94 + (b3 - 0xA1)]; }
};

constexpr const char *kEucCodec = "EUC-JP";

// Leading zero bytes are dropped, so the size of the number decides the length: 0x41 gives one
// byte, 0xA4A2 two, 0x8FB0A1 three.
QByteArray codeBytes(uint32_t code)
{
    QByteArray b;
    if (code > 0xFFFF)
        b += char(code >> 16);
    if (code > 0xFF)
        b += char(code >> 8 & 0xFF);
    b += char(code & 0xFF);
    return b;
}

// Each piece through the converter with a line end after it (no EUC-JP trail byte is 0x0A, so
// ICU resyncs there); one at a time when the line ends do not come out where they should.
std::vector<QString> decodeEach(const std::vector<uint32_t> &codes)
{
    QByteArray batch;
    for (uint32_t code : codes)
        batch += codeBytes(code) + '\n';
    QStringDecoder decoder(kEucCodec, QStringConverter::Flag::Stateless);
    const QString all = decoder.decode(batch);
    std::vector<QString> pieces;
    const QStringList lines = all.split(u'\n');
    // Every code is followed by one line end, so a good batch splits into one piece more than
    // there are codes, the last one empty. Any other count means that pieces have shifted and can
    // no longer be matched to their codes by index.
    if (lines.size() == qsizetype(codes.size()) + 1) {
        for (qsizetype i = 0; i < qsizetype(codes.size()); ++i)
            pieces.push_back(lines[i]);
        return pieces;
    }
    for (uint32_t code : codes) {
        QStringDecoder one(kEucCodec, QStringConverter::Flag::Stateless);
        QString s = one.decode(codeBytes(code) + '\n');
        // Removes the line end that was put in to close the code.
        s.chop(1);
        pieces.push_back(s);
    }
    return pieces;
}

std::vector<QByteArray> encodeEach(const std::vector<char16_t> &chars)
{
    QString batch;
    for (char16_t c : chars) {
        batch += QChar(c);
        batch += u'\n';
    }
    // With ConvertInvalidToNull a character the converter cannot write comes out as NUL.
    // buildEucTables throws out pieces holding a NUL, whereas a substitute character would look
    // like a code that was really written.
    QStringEncoder encoder(kEucCodec, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInvalidToNull);
    const QByteArray all = encoder.encode(batch);
    std::vector<QByteArray> pieces;
    const QList<QByteArray> lines = all.split('\n');
    if (lines.size() == qsizetype(chars.size()) + 1) {
        for (qsizetype i = 0; i < qsizetype(chars.size()); ++i)
            pieces.push_back(lines[i]);
        return pieces;
    }
    for (char16_t c : chars) {
        QStringEncoder one(kEucCodec, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInvalidToNull);
        const QChar ch(c);
        pieces.push_back(one.encode(QStringView(&ch, 1)));
    }
    return pieces;
}

// Works in three passes: read every candidate code as a character, write each distinct character
// back, then keep the codes whose character was written as the same code. The vectors codes, read
// and readAs share one index, and chars and written share another.
EucTables buildEucTables()
{
    EucTables t;
    std::vector<uint32_t> codes;
    for (uint b1 = 0xA1; b1 <= 0xFE; ++b1)
        for (uint b2 = 0xA1; b2 <= 0xFE; ++b2)
            codes.push_back(b1 << 8 | b2);
    for (uint b2 = 0xA1; b2 <= 0xFE; ++b2)
        for (uint b3 = 0xA1; b3 <= 0xFE; ++b3)
            codes.push_back(0x8F0000 | b2 << 8 | b3);
    // With these 63 the list holds 8,836 + 8,836 + 63 = 17,735 codes, which is why they go through
    // the converter in one batch.
    for (uint b = 0xA1; b <= 0xDF; ++b)
        codes.push_back(0x8E00 | b);
    const std::vector<QString> read = decodeEach(codes);

    std::vector<char16_t> chars;
    std::vector<uint32_t> readAs(codes.size(), 0);
    std::vector<bool> seen(0x10000, false);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A code read as nothing or as several units has no single table entry to go into, so it
        // stays without a character.
        if (read[i].size() != 1)
            continue;
        const char16_t c = read[i].at(0).unicode();
        // Drops what shows a failed reading, such as the replacement character U+FFFD, and
        // anything that would clash with ASCII, which is filled in separately at the end.
        if (c < 0x80 || c == 0xFFFD || c == 0x1A || isSurrogate(c))
            continue;
        readAs[i] = c;
        // Several codes may read as the same character. It is written back once, and the
        // comparison further down then lets at most one of those codes through.
        if (!seen[c]) {
            seen[c] = true;
            chars.push_back(c);
        }
    }
    const std::vector<QByteArray> written = encodeEach(chars);
    std::vector<uint32_t> writtenAs(0x10000, 0);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const QByteArray &w = written[i];
        if (w.isEmpty() || w.size() > 3 || w.contains('\0'))
            continue;
        uint32_t code = 0;
        for (char b : w)
            code = code << 8 | uchar(b);
        writtenAs[chars[i]] = code;
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const char16_t c = char16_t(readAs[i]);
        const uint32_t code = codes[i];
        // The round trip test. If two codes read as the same character, the converter writes one
        // of them; the other differs from writtenAs here, gets no entry, and the decoders keep its
        // bytes as markers.
        if (!c || writtenAs[c] != code)
            continue;
        t.encode[c] = code;
        // The size and the first byte tell the tables apart. 0x8E is below 0xA1 and so cannot
        // start a pair; 0x8EB1, for example, goes to kana[0xB1 - 0xA1], index 16.
        if (code > 0xFFFF)
            t.triples[((code >> 8 & 0xFF) - 0xA1) * 94 + ((code & 0xFF) - 0xA1)] = c;
        else if ((code >> 8) == 0x8E)
            t.kana[(code & 0xFF) - 0xA1] = c;
        else
            t.pairs[((code >> 8) - 0xA1) * 94 + ((code & 0xFF) - 0xA1)] = c;
    }
    // ASCII is itself, whatever ICU's table says of 0x5C and 0x7E.
    for (char16_t c = 0; c < 0x80; ++c)
        t.encode[c] = c;
    return t;
}

// Building runs thousands of codes through a converter, so it is done on the first call and the
// result kept until the program ends. C++ makes other threads wait while a function's static is
// being initialised, and the tables are constant afterwards.
const EucTables &eucTables()
{
    static const EucTables tables = buildEucTables();
    return tables;
}

constexpr bool isEucByte(uint b) { return b >= 0xA1 && b <= 0xFE; }

// Writes through a raw pointer into a text sized beforehand, and cuts the text to what was written
// at the end. Each round of the loop takes one to three bytes: a character with an entry in the
// tables, or markers for the bytes.
DecodedText decodeEucJp(QByteArrayView bytes)
{
    const EucTables &t = eucTables();
    DecodedText out;
    const uchar *p = bytesOf(bytes);
    const qsizetype n = bytes.size();
    out.text.resize(n + 4);
    char16_t *o = reinterpret_cast<char16_t *>(out.text.data());
    char16_t *base = o;
    qsizetype undecoded = 0, nuls = 0;
    // At most two units a byte (a marker); the text is sized for one and grows when needed.
    const auto room = [&](qsizetype units) {
        // The position is saved as a distance because resize may move the data. Both base and o
        // have to be set again afterwards, or later writes would go to the old buffer.
        const qsizetype used = o - base;
        if (out.text.size() - used < units) {
            out.text.resize(std::max(used + units, out.text.size() + out.text.size() / 2));
            base = reinterpret_cast<char16_t *>(out.text.data());
            o = base + used;
        }
    };
    const auto marker = [&](uchar b) {
        const char32_t m = byteMarker(b);
        *o++ = QChar::highSurrogate(m);
        *o++ = QChar::lowSurrogate(m);
        ++undecoded;
    };
    for (qsizetype i = 0; i < n;) {
        // Six units are the most one round writes: three markers of two units each, for a
        // three-byte code without an entry. The writes below do no check of their own.
        room(6);
        const uint b = p[i];
        if (b < 0x80) {
            nuls += b == 0;
            *o++ = char16_t(b);
            ++i;
            continue;
        }
        const qsizetype left = n - i;
        if (b == 0x8E && left >= 2 && isEucByte(p[i + 1])) {
            const uint b2 = p[i + 1];
            // isEucByte lets second bytes up to 0xFE through, but kana has entries up to 0xDF. The
            // test of b2 comes first so that 8E E0, say, becomes two markers without reading past
            // the array.
            if (b2 <= 0xDF && t.kana[b2 - 0xA1]) {
                *o++ = t.kana[b2 - 0xA1];
            } else {
                marker(uchar(b));
                marker(uchar(b2));
            }
            i += 2;
        } else if (b == 0x8F && left >= 3 && isEucByte(p[i + 1]) && isEucByte(p[i + 2])) {
            if (const char16_t c = t.triple(p[i + 1], p[i + 2])) {
                *o++ = c;
            } else {
                marker(uchar(b));
                marker(p[i + 1]);
                marker(p[i + 2]);
            }
            i += 3;
        } else if (isEucByte(b) && left >= 2 && isEucByte(p[i + 1])) {
            if (const char16_t c = t.pair(b, p[i + 1])) {
                *o++ = c;
            } else {
                marker(uchar(b));
                marker(p[i + 1]);
            }
            i += 2;
        } else {
            // Reached for a lead byte without its trail, a code cut off by the end, or a byte that
            // starts nothing. One byte is given up and reading resumes at the next, so A4 41
            // yields a marker for A4 and then the letter A.
            marker(uchar(b));
            ++i;
        }
    }
    out.text.resize(o - base);
    out.report = {undecoded, nuls};
    return out;
}

// ---- ISO-2022-JP

enum class JisSet : uint8_t { Ascii, Roman, Jis0208, Katakana };

// The two places where JIS Roman differs from ASCII: its bytes 0x5C and 0x7E are the yen sign and
// the overline.
constexpr char16_t kYen = 0x00A5, kOverline = 0x203E;

// The escape at p: its length and the set it selects, or 0. canonical: it is the one the
// writer uses for that set (ESC $ @ is read, but written as ESC $ B).
int escapeAt(const uchar *p, qsizetype left, JisSet *set, bool *canonical)
{
    // All escapes known here are three bytes long, so a shorter rest of the bytes holds none. The
    // value of set may be used when the result is not 0; on 0 it is left untouched.
    if (left < 3 || p[0] != 0x1B)
        return 0;
    *canonical = true;
    if (p[1] == '(') {
        switch (p[2]) {
        case 'B': *set = JisSet::Ascii; return 3;
        case 'J': *set = JisSet::Roman; return 3;
        case 'I': *set = JisSet::Katakana; return 3;
        default: return 0;
        }
    }
    if (p[1] == '$' && (p[2] == 'B' || p[2] == '@')) {
        *set = JisSet::Jis0208;
        *canonical = p[2] == 'B';
        return 3;
    }
    return 0;
}

// These spellings must agree with what escapeAt calls canonical. The decoder drops an escape from
// the text on the understanding that the writer will produce exactly these bytes again.
QByteArrayView escapeFor(JisSet set)
{
    switch (set) {
    case JisSet::Ascii: return "\x1B(B";
    case JisSet::Roman: return "\x1B(J";
    case JisSet::Jis0208: return "\x1B$B";
    case JisSet::Katakana: return "\x1B(I";
    }
    return "\x1B(B";
}

// The bytes of c in a set (one or two), or 0.
uint jisBytes(const EucTables &t, char32_t c, JisSet set)
{
    switch (set) {
    case JisSet::Ascii:
        // 0x0E, 0x0F and 0x1B are the shift codes and ESC, which would steer a reader instead of
        // standing for themselves, so they are not writable as characters. The decoder then keeps
        // them as markers, and those go out as the plain bytes.
        return c < 0x80 && c != 0x0E && c != 0x0F && c != 0x1B ? (c ? c : 0x100) : 0;
    case JisSet::Roman:
        if (c == kYen)
            return 0x5C;
        if (c == kOverline)
            return 0x7E;
        // 0x5C and 0x7E are refused because those bytes mean the yen sign and the overline in this
        // set. A backslash after a yen sign therefore makes the writer switch to ASCII first.
        return c < 0x80 && c != 0x5C && c != 0x7E && c != 0x0E && c != 0x0F && c != 0x1B ? (c ? c : 0x100) : 0;
    case JisSet::Jis0208: {
        if (c >= 0x10000)
            return 0;
        const uint32_t code = t.encode[c];
        // A JIS X 0208 code is the EUC-JP pair with the top bit of both bytes cleared: 0xA4A2 -
        // 0x8080 = 0x2422. The conditions shut out ASCII and missing entries (up to 0xFF), the
        // three-byte codes (above 0xFFFF) and half-width kana (lead 0x8E).
        return code > 0xFF && code <= 0xFFFF && (code >> 8) != 0x8E ? code - 0x8080 : 0;
    }
    // Half-width katakana run in step with their bytes: U+FF61 is 0x21, U+FF71 is 0x31 and U+FF9F
    // is 0x5F.
    case JisSet::Katakana: return c >= 0xFF61 && c <= 0xFF9F ? c - 0xFF61 + 0x21 : 0;
    }
    return 0;
}
// NUL is a byte of ASCII: 0x100 above stands for it, so that 0 can mean "none".
constexpr uint jisByteValue(uint b) { return b == 0x100 ? 0 : b; }

// The set the writer switches to for c when the one it is in cannot write it.
std::optional<JisSet> setFor(const EucTables &t, char32_t c)
{
    // The order is a preference: letters that both ASCII and Roman can write go to ASCII, and
    // U+00A5 falls to Roman. decodeIso2022Jp asks the same function which escapes the writer would
    // choose, so changing the order also changes which escapes it reads as part of a character.
    for (JisSet set : {JisSet::Ascii, JisSet::Roman, JisSet::Jis0208, JisSet::Katakana})
        if (jisBytes(t, c, set))
            return set;
    return std::nullopt;
}

// The escapes of a byte stream, byte by byte: the writer follows the set its bytes select,
// its own escapes and those of byte markers alike, as the reader does.
class JisTracker
{
public:
    // The starting set of every ISO-2022-JP stream; the decoder starts from the same one.
    JisSet set = JisSet::Ascii;
    void feed(uchar b)
    {
        if (m_pending == 1 && (b == '(' || b == '$')) {
            m_second = b;
            m_pending = 2;
            return;
        }
        if (m_pending == 2) {
            m_pending = 0;
            const uchar seq[3] = {0x1B, m_second, b};
            JisSet s;
            bool canonical;
            if (escapeAt(seq, 3, &s, &canonical)) {
                set = s;
                return;
            }
        }
        // A byte that breaks off one escape can itself begin the next. In ESC $ ESC ( B the second
        // ESC fails as the third byte of the first escape, sets m_pending back to 1, and the
        // stream still ends up in ASCII.
        m_pending = b == 0x1B ? 1 : 0;
    }

private:
    // How much of an escape has gone by: 0 for nothing, 1 for ESC, 2 for ESC and the byte held in
    // m_second.
    int m_pending = 0;
    uchar m_second = 0;
};

// Writes characters and kept bytes into one stream and adds an escape when the selected set cannot
// write the next character. All output goes through put, so the tracker sees each byte and the
// selected set stays right even after an escape that came from markers.
class JisWriter
{
public:
    explicit JisWriter(const EucTables &t) : m_t(t) {}
    void raw(uchar b)
    {
        put(b);
        m_lastWasChar = false;
    }
    bool character(char32_t c)
    {
        // The selected set is tried before the preferred one, which avoids needless escapes. From
        // ASCII, U+3042 followed by A is written as ESC $ B 24 22 ESC ( B 41: each character here
        // needs a set the one before it did not leave selected.
        uint code = jisBytes(m_t, c, m_tracker.set);
        if (!code) {
            const std::optional<JisSet> set = setFor(m_t, c);
            if (!set)
                return false;
            for (char e : escapeFor(*set))
                put(uchar(e));
            code = jisBytes(m_t, c, *set);
        }
        // 0x100 stands for NUL and must go out as a single byte, not as the pair 01 00.
        if (code > 0xFF && code != 0x100)
            put(uchar(code >> 8));
        put(uchar(jisByteValue(code)));
        m_lastWasChar = true;
        return true;
    }
    // A text that ends in another set than ASCII goes back to it, unless it ends in bytes kept.
    QByteArray finish()
    {
        if (m_lastWasChar && m_tracker.set != JisSet::Ascii)
            for (char e : escapeFor(JisSet::Ascii))
                put(uchar(e));
        // Moves the bytes out, so a writer is finished with after this call.
        return std::move(m_out);
    }

private:
    void put(uchar b)
    {
        m_out += char(b);
        m_tracker.feed(b);
    }
    const EucTables &m_t;
    QByteArray m_out;
    JisTracker m_tracker;
    bool m_lastWasChar = false;
};

// The character at p read in a set (a byte that is not of the set reads as the ASCII it is,
// which that set cannot write, so that it is kept as a byte), and its length; 0: none.
std::pair<char32_t, int> jisCharacterAt(const EucTables &t, const uchar *p, qsizetype left, JisSet set)
{
    const uint b = p[0];
    switch (set) {
    // 0xFFFFFFFF is the mark for no character; a byte of 0x80 or above has no meaning in a 7-bit
    // encoding. The length returned is at least 1 in every case, which is what keeps the decoder's
    // loop moving.
    case JisSet::Ascii: return {b < 0x80 ? b : 0xFFFFFFFF, 1};
    case JisSet::Roman: return {b == 0x5C ? kYen : b == 0x7E ? kOverline : b < 0x80 ? b : 0xFFFFFFFF, 1};
    case JisSet::Jis0208:
        if (b >= 0x21 && b <= 0x7E) {
            if (left >= 2 && p[1] >= 0x21 && p[1] <= 0x7E) {
                // Adding 0x80 to both bytes gives the EUC-JP form the table is indexed by: 24 22
                // is looked up as A4 A2. A pair without an entry is still consumed as two bytes,
                // so that the next pair starts in the right place.
                const char16_t c = t.pair(b + 0x80, p[1] + 0x80);
                return {c ? char32_t(c) : 0xFFFFFFFF, 2};
            }
            // A lead byte without a valid second byte gives up that one byte; the next may be an
            // escape or a line end and has to be read for itself.
            return {0xFFFFFFFF, 1};
        }
        return {b < 0x80 ? b : 0xFFFFFFFF, 1};
    case JisSet::Katakana:
        if (b >= 0x21 && b <= 0x5F)
            return {0xFF61 + (b - 0x21), 1};
        return {b < 0x80 ? b : 0xFFFFFFFF, 1};
    }
    return {0xFFFFFFFF, 1};
}

// Reads what the writer would write back as the same bytes, given the set the bytes so far
// select: a character whose bytes (and escape before it) are what the writer puts there, else
// the bytes as markers. So every file comes back byte for byte.
// loneLineEndsAsBytes: a CR or LF that is no half of a CR LF is kept as its byte (a file that
// is no text), with the escape before it, which the writer would not write for a byte.
DecodedText decodeIso2022Jp(QByteArrayView bytes, bool loneLineEndsAsBytes = false)
{
    const EucTables &t = eucTables();
    DecodedText out;
    const uchar *p = bytesOf(bytes);
    const qsizetype n = bytes.size();
    out.text.reserve(n);
    // Must match at each point the set JisWriter will have selected after writing the text so far.
    // That is the condition under which an escape can be left out of the text and still come back.
    JisSet set = JisSet::Ascii;
    bool lastWasChar = false;
    qsizetype lastText = 0, lastFrom = 0, lastTo = 0; // the last character: in the text, in the bytes
    qsizetype undecoded = 0;
    const auto keep = [&](qsizetype from, qsizetype to) {
        appendMarkers(out.text, p + from, to - from);
        undecoded += to - from;
        lastWasChar = false;
    };
    // Whether c read at byte at may be a character.
    const auto allowed = [&](char32_t c, qsizetype at) {
        if (!loneLineEndsAsBytes)
            return true;
        if (c == u'\r')
            return at + 1 < n && p[at + 1] == '\n';
        // A line feed counts as half of a CR LF when the text read so far ends in a carriage
        // return. If that return was kept as a byte, the text ends in a surrogate and the line
        // feed is kept too.
        if (c == u'\n')
            return !out.text.isEmpty() && out.text.back() == u'\r';
        return true;
    };
    // Remembers where the character lies in the text and in the bytes, including an escape in
    // front of it, so that the end of the function can turn it back into markers.
    const auto take = [&](char32_t c, qsizetype from, qsizetype to) {
        lastText = out.text.size();
        lastFrom = from;
        lastTo = to;
        appendCharacter(out.text, c);
        lastWasChar = true;
    };
    for (qsizetype i = 0; i < n;) {
        JisSet to;
        bool canonical = false;
        if (const int len = escapeAt(p + i, n - i, &to, &canonical)) {
            const qsizetype after = i + len;
            if (canonical && to != set) {
                if (after < n) {
                    const auto [c, clen] = jisCharacterAt(t, p + after, n - after, to);
                    // The escape vanishes into the character if the writer would put the same one
                    // there: the present set cannot write c, setFor picks the new set, and that
                    // set can write c. A switch the writer would not make, such as one to Roman
                    // before the letter A, fails this test and stays in the text as markers.
                    if (c != 0xFFFFFFFF && !jisBytes(t, c, set) && setFor(t, c) == to && jisBytes(t, c, to)
                        && allowed(c, after)) {
                        take(c, i, after + clen);
                        set = to;
                        i = after + clen;
                        continue;
                    }
                } else if (to == JisSet::Ascii && lastWasChar) {
                    // The writer's own return to ASCII at the end.
                    set = to;
                    i = after;
                    continue;
                }
            }
            // An escape that is doubled, needless or not in the writer's spelling is kept as three
            // markers. The set changes all the same, because the writer's tracker follows those
            // bytes when they are written back.
            keep(i, after);
            set = to;
            i = after;
            continue;
        }
        const auto [c, clen] = jisCharacterAt(t, p + i, n - i, set);
        // A character the present set cannot write is refused even if it was readable. A line feed
        // while JIS X 0208 is selected is an example: the writer would put ESC ( B before it, so
        // the byte is kept instead.
        if (c != 0xFFFFFFFF && jisBytes(t, c, set) && allowed(c, i))
            take(c, i, i + clen);
        else
            keep(i, i + clen);
        i += clen;
    }
    // The writer would add a return to ASCII the file does not have: the last character stays bytes.
    if (lastWasChar && set != JisSet::Ascii) {
        out.text.truncate(lastText);
        keep(lastFrom, lastTo);
    }
    // Zero bytes are counted in the raw input, so it makes no difference whether they were read as
    // characters or kept.
    out.report = {undecoded, qsizetype(std::count(bytes.begin(), bytes.end(), '\0'))};
    return out;
}

QByteArray encodeIso2022Jp(QStringView text, Unencodable mode)
{
    const EucTables &t = eucTables();
    JisWriter writer(t);
    walkText(
        text, [&](qsizetype, char32_t c) { return writer.character(c); }, [&](uchar b) { writer.raw(b); },
        [&](qsizetype, char32_t c) {
            // The substitute goes through character and not raw, so that the writer returns to
            // ASCII first where it has to. As raw bytes in JIS X 0208 it would be read as halves
            // of kanji.
            for (char r : unencodableText(c, mode))
                writer.character(char32_t(uchar(r)));
        });
    return writer.finish();
}

// ---- any encoding

bool shiftJisIsProgramCodePage()
{
    return ansiCodecKind() == CodePageKind::ShiftJis;
}

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

// An encoder of one character a call, for the encodings written here.
template <typename Put>
QByteArray encodeWith(QStringView text, Unencodable mode, QByteArray prefix, qsizetype reserve, Put put)
{
    // The prefix, a byte order mark or nothing, starts the output. put must return false without
    // having written anything when it has no code for a character; walkText then calls the last
    // callback, which writes the substitute through the same put and so in the right width and
    // byte order.
    QByteArray out = std::move(prefix);
    out.reserve(out.size() + reserve);
    walkText(
        text, [&](qsizetype, char32_t c) { return put(out, c); }, [&](uchar b) { out += char(b); },
        [&](qsizetype, char32_t c) {
            for (char r : unencodableText(c, mode))
                put(out, char32_t(uchar(r)));
        });
    return out;
}

bool eucWrite(const EucTables &t, QByteArray &out, char32_t c)
{
    // ASCII is answered before the table is looked at, because the entry for NUL is 0 and would
    // read as having no code.
    if (c < 0x80) {
        out += char(c);
        return true;
    }
    if (c >= 0x10000 || !t.encode[c])
        return false;
    const uint32_t code = t.encode[c];
    if (code > 0xFFFF)
        out += char(code >> 16);
    if (code > 0xFF)
        out += char(code >> 8 & 0xFF);
    out += char(code & 0xFF);
    return true;
}

} // namespace

// ---- names

TextEncoding programEncoding()
{
    switch (ansiCodecKind()) {
    case CodePageKind::ShiftJis: return {Encoding::ShiftJis, false};
    case CodePageKind::Utf8: return {Encoding::Utf8, false};
    case CodePageKind::Other: break;
    }
    return {Encoding::CodePage, false};
}

QString encodingName(Encoding encoding)
{
    if (encoding == Encoding::CodePage)
        return ansiCodecName();
    return QString::fromLatin1(charsetName(encoding));
}

QString displayName(TextEncoding encoding)
{
    const QString name = encodingName(encoding.encoding);
    return encoding.byteOrderMark ? name + QStringLiteral(" (BOM 付き)") : name;
}

QByteArray charsetName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::ShiftJis: return "Shift_JIS";
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Utf16LE: return "UTF-16LE";
    case Encoding::Utf16BE: return "UTF-16BE";
    case Encoding::Utf32LE: return "UTF-32LE";
    case Encoding::Utf32BE: return "UTF-32BE";
    case Encoding::EucJp: return "EUC-JP";
    case Encoding::Iso2022Jp: return "ISO-2022-JP";
    case Encoding::CodePage: return ansiCodecName().toLatin1();
    }
    return "UTF-8";
}

std::optional<Encoding> encodingForLabel(QByteArrayView label)
{
    // The labels browsers know for the encodings read here.
    static const struct {
        const char *label;
        Encoding encoding;
    } labels[] = {
        {"unicode-1-1-utf-8", Encoding::Utf8}, {"unicode11utf8", Encoding::Utf8}, {"unicode20utf8", Encoding::Utf8},
        {"utf-8", Encoding::Utf8}, {"utf8", Encoding::Utf8}, {"x-unicode20utf8", Encoding::Utf8},
        {"csshiftjis", Encoding::ShiftJis}, {"ms932", Encoding::ShiftJis}, {"ms_kanji", Encoding::ShiftJis},
        {"shift-jis", Encoding::ShiftJis}, {"shift_jis", Encoding::ShiftJis}, {"sjis", Encoding::ShiftJis},
        {"windows-31j", Encoding::ShiftJis}, {"x-sjis", Encoding::ShiftJis},
        {"cseucpkdfmtjapanese", Encoding::EucJp}, {"euc-jp", Encoding::EucJp}, {"x-euc-jp", Encoding::EucJp},
        {"csiso2022jp", Encoding::Iso2022Jp}, {"iso-2022-jp", Encoding::Iso2022Jp},
        {"unicodefffe", Encoding::Utf16BE}, {"utf-16be", Encoding::Utf16BE},
        {"csunicode", Encoding::Utf16LE}, {"iso-10646-ucs-2", Encoding::Utf16LE}, {"ucs-2", Encoding::Utf16LE},
        {"unicode", Encoding::Utf16LE}, {"unicodefeff", Encoding::Utf16LE}, {"utf-16", Encoding::Utf16LE},
        {"utf-16le", Encoding::Utf16LE},
    };
    // The entries are lowercase and compared exactly, so the label is trimmed and lowered first: "
    // Shift_JIS " finds shift_jis. A new entry must be written in lowercase or it will not be
    // found.
    const QByteArray wanted = label.toByteArray().trimmed().toLower();
    for (const auto &entry : labels)
        if (wanted == entry.label)
            return entry.encoding;
    return std::nullopt;
}

bool isAsciiCompatible(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
    case Encoding::Utf32LE:
    case Encoding::Utf32BE: return false;
    default: return true;
    }
}

// ---- decoding and encoding

DecodedText decodeText(QByteArrayView bytes, Encoding encoding, TwoForms twoForms)
{
    // twoForms and the forms in the result concern Shift_JIS; the other branches leave forms as it
    // was initialised. Markers need no special result here, since they are part of the text.
    DecodedText out;
    switch (encoding) {
    case Encoding::ShiftJis:
        out.text = shiftJisIsProgramCodePage() ? fromAnsi(bytes, &out.report, &out.forms, twoForms)
                                               : fromCp932(bytes, &out.report, &out.forms, twoForms);
        return out;
    case Encoding::Utf8:
        // Removed before decoding so that the mark does not become a character at the start of the
        // text.
        if (bytes.startsWith(kUtf8Bom)) {
            out.byteOrderMark = true;
            bytes = bytes.sliced(kUtf8Bom.size());
        }
        out.text = fromUtf8(bytes, &out.report);
        return out;
    case Encoding::Utf16LE: return decodeUtf16(bytes, false);
    case Encoding::Utf16BE: return decodeUtf16(bytes, true);
    case Encoding::Utf32LE: return decodeUtf32(bytes, false);
    case Encoding::Utf32BE: return decodeUtf32(bytes, true);
    case Encoding::EucJp: return decodeEucJp(bytes);
    case Encoding::Iso2022Jp: return decodeIso2022Jp(bytes);
    case Encoding::CodePage: out.text = fromAnsi(bytes, &out.report); return out;
    }
    return out;
}

QByteArray encodeText(QStringView text, TextEncoding encoding, Unencodable mode, const CharacterForms *forms)
{
    // Honoured for UTF-8, UTF-16 and UTF-32. The Japanese encodings and the code page have no such
    // mark, and the flag makes no difference there.
    const bool bom = encoding.byteOrderMark;
    switch (encoding.encoding) {
    case Encoding::ShiftJis:
        return shiftJisIsProgramCodePage() ? toAnsi(text, mode, forms) : toCp932(text, mode, forms);
    case Encoding::Utf8: {
        QByteArray out = toUtf8(text, mode);
        if (bom)
            out.prepend(kUtf8Bom.data(), kUtf8Bom.size());
        return out;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool big = encoding.encoding == Encoding::Utf16BE;
        QByteArray prefix;
        if (bom)
            putUnit16(prefix, 0xFEFF, big);
        return encodeWith(text, mode, prefix, text.size() * 2, [big](QByteArray &out, char32_t c) {
            putChar16(out, c, big);
            return true;
        });
    }
    case Encoding::Utf32LE:
    case Encoding::Utf32BE: {
        const bool big = encoding.encoding == Encoding::Utf32BE;
        QByteArray prefix;
        if (bom)
            putChar32(prefix, 0xFEFF, big);
        return encodeWith(text, mode, prefix, text.size() * 4, [big](QByteArray &out, char32_t c) {
            putChar32(out, c, big);
            return true;
        });
    }
    case Encoding::EucJp: {
        const EucTables &t = eucTables();
        return encodeWith(text, mode, QByteArray(), text.size() * 2,
                          [&t](QByteArray &out, char32_t c) { return eucWrite(t, out, c); });
    }
    case Encoding::Iso2022Jp: return encodeIso2022Jp(text, mode);
    case Encoding::CodePage: return toAnsi(text, mode);
    }
    return QByteArray();
}

UnencodableScan findUnencodable(QStringView text, Encoding encoding, int limit)
{
    switch (encoding) {
    case Encoding::ShiftJis:
        return shiftJisIsProgramCodePage() ? findUnencodable(text, limit) : findUnencodableCp932(text, limit);
    case Encoding::CodePage: return findUnencodable(text, limit);
    default: break;
    }
    // From here the tests must give the same answer as the encoders: the one for EUC-JP mirrors
    // eucWrite, the one for ISO-2022-JP uses the setFor that JisWriter falls back on. If they
    // drift apart, a character is reported that can be saved, or lost without being reported.
    UnencodableCollector found(text, limit);
    const auto bad = [&](qsizetype i, char32_t c) { found.add(i, c); };
    // A byte marker is written as its byte in any encoding, so it is not reported.
    const auto none = [](uchar) {};
    switch (encoding) {
    case Encoding::EucJp: {
        const EucTables &t = eucTables();
        walkText(text, [&](qsizetype, char32_t c) { return c < 0x80 || (c < 0x10000 && t.encode[c] != 0); }, none, bad);
        break;
    }
    case Encoding::Iso2022Jp: {
        const EucTables &t = eucTables();
        walkText(text, [&](qsizetype, char32_t c) { return setFor(t, c).has_value(); }, none, bad);
        break;
    }
    // The Unicode encodings can write every character; what walkText still reports is a lone
    // surrogate that is no literal.
    default: walkText(text, [](qsizetype, char32_t) { return true; }, none, bad); break;
    }
    return found.take();
}

// ---- detection

namespace {

constexpr bool isSpace(uchar b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }
constexpr uchar lower(uchar b) { return b >= 'A' && b <= 'Z' ? uchar(b + 0x20) : b; }

// Lowers the letters of bytes but not those of word, so word has to be given in lowercase. Bytes
// that end before the word does are no match.
bool startsWithNoCase(QByteArrayView bytes, qsizetype at, const char *word)
{
    const qsizetype n = qsizetype(std::strlen(word));
    if (bytes.size() - at < n)
        return false;
    for (qsizetype k = 0; k < n; ++k)
        if (lower(uchar(bytes[at + k])) != uchar(word[k]))
            return false;
    return true;
}

// The prescan of the first bytes of a page, as browsers do it before they parse.
class Prescan
{
public:
    explicit Prescan(QByteArrayView bytes) : m_b(bytes) {}

    // The label found (value of charset, or of the charset in content); empty when none.
    QByteArray run()
    {
        while (m_at < m_b.size()) {
            if (startsWithNoCase(m_b, m_at, "<!--")) {
                // The comment ends at the first "-->", whose dashes may be those of "<!--".
                const qsizetype end = m_b.indexOf("-->", m_at + 2);
                if (end < 0)
                    return {};
                m_at = end + 3;
                continue;
            }
            // The character after the name keeps <metadata> from counting as a meta element; it
            // goes on to the branch for ordinary tags.
            if (startsWithNoCase(m_b, m_at, "<meta") && m_at + 5 < m_b.size()
                && (isSpace(uchar(m_b[m_at + 5])) || m_b[m_at + 5] == '/')) {
                m_at += 5;
                bool found = false;
                QByteArray label = meta(&found);
                if (found)
                    return label;
                // The bytes ended inside the element, so nothing after it is left to look at and
                // its half-read attributes are not used.
                if (m_end)
                    return {};
                continue;
            }
            if (m_b[m_at] == '<' && m_at + 1 < m_b.size()) {
                const uchar next = uchar(m_b[m_at + 1]);
                const bool letter = (lower(next) >= 'a' && lower(next) <= 'z');
                const bool endTag = next == '/' && m_at + 2 < m_b.size() && lower(uchar(m_b[m_at + 2])) >= 'a'
                                    && lower(uchar(m_b[m_at + 2])) <= 'z';
                if (letter || endTag) {
                    m_at += endTag ? 2 : 1;
                    while (m_at < m_b.size() && !isSpace(uchar(m_b[m_at])) && m_b[m_at] != '>')
                        ++m_at;
                    QByteArray name, value;
                    // Attributes of other tags are read just to get past them properly. In <a
                    // title="<meta charset=x>"> the quoted text is consumed as a value and is not
                    // mistaken for a declaration or for the end of the tag.
                    while (attribute(&name, &value)) {
                    }
                    if (m_end)
                        return {};
                    ++m_at;
                    continue;
                }
                if (next == '!' || next == '/' || next == '?') {
                    const qsizetype end = m_b.indexOf('>', m_at + 1);
                    if (end < 0)
                        return {};
                    m_at = end + 1;
                    continue;
                }
            }
            ++m_at;
        }
        return {};
    }

private:
    // The attributes of a meta element; found when they declare an encoding.
    QByteArray meta(bool *found)
    {
        QList<QByteArray> seen;
        bool gotPragma = false;
        // Remembers where the charset came from. One found in content counts only together with
        // http-equiv="content-type", while a charset attribute counts by itself; -1 means that
        // neither was seen.
        int needPragma = -1; // -1 null, 0 false, 1 true
        QByteArray charset;
        bool haveCharset = false;
        QByteArray name, value;
        while (attribute(&name, &value)) {
            // The first of several attributes with the same name counts; later ones are skipped
            // before their value is looked at.
            if (seen.contains(name))
                continue;
            seen.append(name);
            if (name == "http-equiv") {
                if (value == "content-type")
                    gotPragma = true;
            } else if (name == "content") {
                if (!haveCharset) {
                    bool ok = false;
                    const QByteArray fromContent = charsetInContent(value, &ok);
                    if (ok) {
                        charset = fromContent;
                        haveCharset = true;
                        needPragma = 1;
                    }
                }
            } else if (name == "charset") {
                // Replaces a charset found in content, and a content that follows leaves this one
                // alone, so the order of the two attributes does not matter.
                charset = value;
                haveCharset = true;
                needPragma = 0;
            }
        }
        if (m_end)
            return {};
        ++m_at; // the '>' (or whatever ended the attributes)
        if (needPragma == -1 || (needPragma == 1 && !gotPragma) || !haveCharset)
            return {};
        *found = true;
        return charset.trimmed();
    }

    // "Get an attribute": false at '>' or the end of the bytes (m_end set then).
    bool attribute(QByteArray *name, QByteArray *value)
    {
        name->clear();
        value->clear();
        // Gives -1 beyond the end, so the loops below can test for the end and for a character
        // with one call.
        const auto at = [&]() -> int { return m_at < m_b.size() ? int(uchar(m_b[m_at])) : -1; };
        while (at() >= 0 && (isSpace(uchar(at())) || at() == '/'))
            ++m_at;
        if (at() < 0)
            return end();
        if (at() == '>')
            return false;
        for (;;) {
            const int b = at();
            if (b < 0)
                return end();
            // An equals sign as the first character is taken as part of the name; later on it ends
            // the name and starts the value.
            if (b == '=' && !name->isEmpty()) {
                ++m_at;
                break;
            }
            if (isSpace(uchar(b))) {
                while (at() >= 0 && isSpace(uchar(at())))
                    ++m_at;
                if (at() < 0)
                    return end();
                // Something other than an equals sign follows the space: the attribute has no
                // value, and m_at already stands on the next one.
                if (at() != '=')
                    return true;
                ++m_at;
                break;
            }
            // The character is left in place, so that the next call sees the '>' and returns false
            // to end the caller's loop.
            if (b == '/' || b == '>')
                return true;
            *name += char(lower(uchar(b)));
            ++m_at;
        }
        while (at() >= 0 && isSpace(uchar(at())))
            ++m_at;
        int b = at();
        if (b < 0)
            return end();
        if (b == '"' || b == '\'') {
            const int quote = b;
            for (;;) {
                ++m_at;
                b = at();
                if (b < 0)
                    return end();
                if (b == quote) {
                    ++m_at;
                    return true;
                }
                *value += char(lower(uchar(b)));
            }
        }
        if (b == '>')
            return true;
        *value += char(lower(uchar(b)));
        ++m_at;
        for (;;) {
            b = at();
            if (b < 0)
                return end();
            if (isSpace(uchar(b)) || b == '>')
                return true;
            *value += char(lower(uchar(b)));
            ++m_at;
        }
    }

    bool end()
    {
        m_end = true;
        return false;
    }

    // "Extract a character encoding from a meta element": the label after "charset=".
    static QByteArray charsetInContent(const QByteArray &s, bool *ok)
    {
        qsizetype at = 0;
        for (;;) {
            const qsizetype found = s.indexOf("charset", at); // the value is lowercase already
            if (found < 0)
                return {};
            at = found + 7;
            while (at < s.size() && isSpace(uchar(s[at])))
                ++at;
            // The word turned up without an equals sign, so the search goes on behind it. In
            // "charset charset=utf-8" the first occurrence ends here and the second one gives
            // utf-8.
            if (at >= s.size() || s[at] != '=')
                continue;
            ++at;
            while (at < s.size() && isSpace(uchar(s[at])))
                ++at;
            if (at >= s.size())
                return {};
            if (s[at] == '"' || s[at] == '\'') {
                // Without its closing quote the value counts as no declaration at all, rather than
                // running on to the end.
                const qsizetype close = s.indexOf(s[at], at + 1);
                if (close < 0)
                    return {};
                *ok = true;
                return s.mid(at + 1, close - at - 1);
            }
            qsizetype stop = at;
            while (stop < s.size() && !isSpace(uchar(s[stop])) && s[stop] != ';')
                ++stop;
            *ok = true;
            return s.mid(at, stop - at);
        }
    }

    QByteArrayView m_b;
    qsizetype m_at = 0;
    bool m_end = false;
};

// <?xml version="1.0" encoding="…"?> at the very start.
QByteArray xmlEncoding(QByteArrayView bytes)
{
    // Needs the declaration at the very first byte, in lowercase and with a space after the name,
    // so a processing instruction such as <?xml-stylesheet is not taken for it.
    if (!bytes.startsWith("<?xml") || bytes.size() < 6 || !isSpace(uchar(bytes[5])))
        return {};
    const qsizetype close = bytes.indexOf("?>");
    if (close < 0)
        return {};
    const QByteArrayView decl = bytes.first(close);
    qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    while (at < decl.size() && isSpace(uchar(decl[at])))
        ++at;
    if (at >= decl.size() || decl[at] != '=')
        return {};
    ++at;
    while (at < decl.size() && isSpace(uchar(decl[at])))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        return {};
    const qsizetype end = decl.indexOf(decl[at], at + 1);
    return end < 0 ? QByteArray() : decl.sliced(at + 1, end - at - 1).toByteArray();
}

// @charset "…"; at the very start, written exactly so.
QByteArray cssCharset(QByteArrayView bytes)
{
    if (!bytes.startsWith("@charset \""))
        return {};
    // 10 is the length of the opening text up to and including its quote, so the label starts
    // there.
    const qsizetype end = bytes.indexOf("\";", 10);
    return end < 0 ? QByteArray() : bytes.sliced(10, end - 10).toByteArray();
}

// Bounds the search for a declaration of any kind: one that is not complete within the first 1,024
// bytes is not found.
constexpr qsizetype kPrescanBytes = 1024;
constexpr qsizetype kSniffBytes = 64 * 1024;

// The first byte at or after from that is not ASCII; size when none.
qsizetype firstHighByte(QByteArrayView bytes, qsizetype from = 0)
{
    const uchar *p = bytesOf(bytes);
    const qsizetype n = bytes.size();
    qsizetype i = from;
    // Tests eight bytes at once by their top bits. It stops at the group holding a high byte
    // without saying which it is; the loop below finds it and also handles the last few bytes.
    // memcpy is used because p + i need not be aligned for a 64-bit read.
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80)
            return i;
    return n;
}

// Strict UTF-8 (no overlong form, surrogate or code point beyond U+10FFFF); a sequence cut by
// the end counts as valid when cutEnd says the bytes are only a window.
bool validUtf8(QByteArrayView bytes, bool cutEnd)
{
    const uchar *p = bytesOf(bytes);
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uint b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len;
        // Bounds for the second byte, narrowed by the lead byte. E0 80 80 would be an overlong NUL
        // and fails against 0xA0; ED A0 80 would be the surrogate U+D800 and fails against 0x9F.
        // Leads C0 and C1 are in none of the ranges and end in the last branch.
        uint lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        for (int k = 1; k < len; ++k) {
            // The bytes before the cut have been checked by now, so a window ending in E3 81
            // passes while one ending in E3 41 does not.
            if (i + k >= n)
                return cutEnd;
            const uint c = p[i + k];
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
                return false;
        }
        i += len;
    }
    return true;
}

bool hasIso2022JpEscape(QByteArrayView bytes)
{
    const uchar *p = bytesOf(bytes);
    for (qsizetype i = bytes.indexOf('\x1B'); i >= 0; i = bytes.indexOf('\x1B', i + 1)) {
        JisSet set;
        bool canonical;
        // A return to ASCII alone is no evidence, since that is the set a stream starts in; an
        // escape to one of the other sets is asked for.
        if (escapeAt(p + i, bytes.size() - i, &set, &canonical) && set != JisSet::Ascii)
            return true;
    }
    return false;
}

// How much a decoded text reads like Japanese: kana, ideographic punctuation and the kanji of
// JIS level 1 for; half-width katakana (rare in real text, and what EUC-JP bytes read as in
// CP932), user-defined characters, kept bytes and the extension kanji against.
int japaneseScore(QStringView text)
{
    const EucTables &t = eucTables();
    int score = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80)
            continue;
        if (c >= 0x3041 && c <= 0x30FF)
            score += 2;
        else if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E))
            score += 1;
        else if (c >= 0xFF61 && c <= 0xFF9F)
            score -= 2;
        else if ((c >= 0xE000 && c <= 0xF8FF) || isSurrogate(c))
            score -= 4;
        else if (c >= 0x4E00 && c <= 0x9FFF) {
            // The lead byte of the EUC-JP code places a kanji: B0-CF is level 1 and adds a point,
            // D0-F4 is level 2 and changes nothing, and a kanji with a three-byte code or none
            // costs a point. The bytes A4 A2 show the effect: as EUC-JP they are one hiragana for
            // +2, as CP932 two half-width characters for -4.
            const uint32_t code = t.encode[c];
            const uint lead = code >> 8;
            if (code <= 0xFFFF && lead >= 0xB0 && lead <= 0xCF)
                score += 1;
            else if (!(code <= 0xFFFF && lead >= 0xD0 && lead <= 0xF4))
                score -= 1;
        }
    }
    return score;
}

// Carries the decoded text along with the finding, so that readText need not decode a large file a
// second time. decoded stays empty where detection got by without reading the whole file in the
// chosen encoding.
struct Detected {
    Detection detection;
    std::optional<DecodedText> decoded; // the whole file in detection.encoding, when it was decoded
};

Detected found(Encoding encoding, DetectedBy by, std::optional<DecodedText> decoded = std::nullopt)
{
    Detected d;
    d.detection.encoding = {encoding, false};
    d.detection.by = by;
    d.decoded = std::move(decoded);
    return d;
}

Detected detect(QByteArrayView bytes)
{
    // 1. A byte order mark.
    struct Bom {
        QByteArrayView mark;
        Encoding encoding;
    };
    // The UTF-32LE mark begins with the two bytes of the UTF-16LE one, so it has to be tried
    // first. The lengths are given because some marks contain zero bytes, which would end an
    // ordinary C string.
    static const Bom boms[] = {
        {QByteArrayView("\xFF\xFE\x00\x00", 4), Encoding::Utf32LE},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), Encoding::Utf32BE},
        {QByteArrayView("\xEF\xBB\xBF", 3), Encoding::Utf8},
        {QByteArrayView("\xFF\xFE", 2), Encoding::Utf16LE},
        {QByteArrayView("\xFE\xFF", 2), Encoding::Utf16BE},
    };
    for (const Bom &bom : boms) {
        if (bytes.startsWith(bom.mark)) {
            Detected d = found(bom.encoding, DetectedBy::ByteOrderMark, decodeText(bytes, bom.encoding));
            d.detection.encoding.byteOrderMark = true;
            return d;
        }
    }

    // 2. A declaration.
    const QByteArrayView head = bytes.first(std::min(bytes.size(), kPrescanBytes));
    QByteArray label = Prescan(head).run();
    if (label.isEmpty())
        label = xmlEncoding(head).trimmed();
    if (label.isEmpty())
        label = cssCharset(head).trimmed();
    std::optional<Encoding> declared;
    Declaration declaration = Declaration::None;
    if (!label.isEmpty()) {
        // A label that is not in the table leaves declared empty: the search goes on with the
        // bytes themselves, and the result still carries the label and Declaration::Unsupported.
        declared = encodingForLabel(label);
        // A page cannot declare UTF-16 in bytes that read as ASCII: it means UTF-8.
        if (declared == Encoding::Utf16LE || declared == Encoding::Utf16BE)
            declared = Encoding::Utf8;
        declaration = declared ? Declaration::Followed : Declaration::Unsupported;
    }
    // Captures by reference, so it reports the values at the time it is called. The contradicted
    // case below relies on this: it changes declaration first and then calls.
    const auto withDeclaration = [&](Detected d) {
        d.detection.declaration = declaration;
        d.detection.declaredLabel = label;
        d.detection.declared = declared;
        return d;
    };
    if (declared) {
        DecodedText decoded = decodeText(bytes, *declared);
        const bool japanese = *declared == Encoding::ShiftJis || *declared == Encoding::EucJp
                              || *declared == Encoding::Iso2022Jp;
        // A Japanese declaration is overruled when it leaves bytes undecoded and the whole file is
        // strict UTF-8. The test for a high byte is needed because 7-bit bytes are valid UTF-8 as
        // well: an ISO-2022-JP file with a doubled escape has undecoded bytes and would otherwise
        // be called UTF-8.
        if (japanese && decoded.report.undecodedBytes > 0 && firstHighByte(bytes) < bytes.size()
            && validUtf8(bytes, false)) {
            declaration = Declaration::Contradicted;
            return withDeclaration(found(Encoding::Utf8, DetectedBy::Utf8Bytes, decodeText(bytes, Encoding::Utf8)));
        }
        return withDeclaration(found(*declared, DetectedBy::Declaration, std::move(decoded)));
    }

    // Only 7-bit bytes: ISO-2022-JP when it has its escapes, else the program's code page.
    const qsizetype high = firstHighByte(bytes);
    if (high == bytes.size()) {
        if (hasIso2022JpEscape(bytes))
            return withDeclaration(found(Encoding::Iso2022Jp, DetectedBy::JapaneseSniffing));
        return withDeclaration(found(programEncoding().encoding, DetectedBy::Default));
    }

    // A window from the first byte that is not ASCII, ended after a byte that no multibyte
    // character of these encodings holds, so that it cuts none.
    qsizetype windowEnd = bytes.size();
    if (bytes.size() - high > kSniffBytes) {
        windowEnd = high + kSniffBytes;
        // Searches backwards for the last such byte to keep the window as long as possible. When
        // there is none, the window ends at the 64 KiB limit wherever that falls.
        for (qsizetype i = windowEnd - 1; i > high; --i) {
            if (uchar(bytes[i]) < 0x40) {
                windowEnd = i + 1;
                break;
            }
        }
    }
    const bool wholeFile = windowEnd == bytes.size();
    const QByteArrayView window = bytes.sliced(high, windowEnd - high);

    // 3. Strictly valid UTF-8 (with a multibyte character: the window starts with one).
    if (validUtf8(window, !wholeFile)) {
        DecodedText decoded = decodeText(bytes, Encoding::Utf8);
        // The window may be valid while a later part of the file is not. In that case the decoded
        // text is dropped and the Japanese encodings get their turn.
        if (decoded.report.undecodedBytes == 0)
            return withDeclaration(found(Encoding::Utf8, DetectedBy::Utf8Bytes, std::move(decoded)));
    }

    // 4. CP932 or EUC-JP: the one that reads cleanly, or the one more like Japanese.
    const auto sniff = [&](QByteArrayView part) -> std::optional<Encoding> {
        const DecodedText sjis = decodeText(part, Encoding::ShiftJis);
        const DecodedText euc = decodeText(part, Encoding::EucJp);
        const bool sjisClean = sjis.report.undecodedBytes == 0;
        const bool eucClean = euc.report.undecodedBytes == 0;
        // The comparison is strict, so Shift_JIS wins a tie. Scores count only when both readings
        // are free of undecoded bytes; otherwise the one that is free of them wins.
        if (sjisClean && eucClean)
            return japaneseScore(euc.text) > japaneseScore(sjis.text) ? Encoding::EucJp : Encoding::ShiftJis;
        if (sjisClean)
            return Encoding::ShiftJis;
        if (eucClean)
            return Encoding::EucJp;
        return std::nullopt;
    };
    std::optional<Encoding> choice = sniff(window);
    if (choice) {
        DecodedText decoded = decodeText(bytes, *choice);
        // If the window already reached the end, sniffing the file again could bring nothing new,
        // since the bytes before the window are ASCII.
        if (decoded.report.undecodedBytes == 0 || wholeFile)
            return withDeclaration(found(*choice, DetectedBy::JapaneseSniffing, std::move(decoded)));
        // Clean in the window only: the whole file decides.
        choice = sniff(bytes);
        if (choice)
            return withDeclaration(found(*choice, DetectedBy::JapaneseSniffing, decodeText(bytes, *choice)));
    }

    // 5. The program's code page.
    return withDeclaration(found(programEncoding().encoding, DetectedBy::Default));
}

// A file that is no text keeps its lone CR and LF as the bytes they are: as line ends they
// would be written back as another line end.
void keepLoneLineEnds(QString &text, Encoding encoding)
{
    const qsizetype n = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
    // Expects i to stand on a CR or LF. It looks at the neighbours in the original text, which is
    // left unchanged until the end, so earlier replacements do not affect the answer.
    const auto lone = [&](qsizetype i) {
        if (in[i] == u'\n')
            return i == 0 || in[i - 1] != u'\r';
        return in[i] == u'\r' && (i + 1 == n || in[i + 1] != u'\n');
    };
    qsizetype count = 0;
    for (qsizetype i = 0; i < n; ++i)
        count += (in[i] == u'\n' || in[i] == u'\r') && lone(i);
    if (!count)
        return;
    QString kept;
    // Eight units is the most one line end can grow to: four bytes in UTF-32, each a marker of two
    // units.
    kept.reserve(n + count * 8);
    for (qsizetype i = 0; i < n; ++i) {
        if ((in[i] == u'\n' || in[i] == u'\r') && lone(i)) {
            // The byte values depend on the encoding: a lone LF in UTF-16LE is 0A 00 and becomes
            // two markers. It is encoded without a byte order mark, which would otherwise be put
            // in at every line end.
            const QByteArray bytes = encodeText(QStringView(in + i, 1), {encoding, false});
            for (char b : bytes)
                appendMarker(kept, uchar(b));
        } else {
            kept += QChar(in[i]);
        }
    }
    text = std::move(kept);
}

// The common last step of both readText functions. It settles the encoding, decides between text
// and binary data, decodes again if every byte has to be kept, and takes the line ends last, from
// the text in its final form.
TextFile finish(QByteArrayView bytes, Detection detection, DecodedText decoded)
{
    TextFile file;
    file.detection = std::move(detection);
    // Whether there is a byte order mark is taken from what the decoder found, which also covers
    // an encoding picked by the caller. Writing with file.encoding then puts back a mark that was
    // there and adds none that was not.
    file.encoding = {file.detection.encoding.encoding, decoded.byteOrderMark};
    file.detection.encoding = file.encoding;
    file.isText = looksLikeText(decoded.report, bytes.size());
    // Stays the report of the first decoding, the one the decision was based on, even if the bytes
    // are decoded again below.
    file.report = decoded.report;
    if (!file.isText) {
        // Every byte comes back as it was, pairs of two-form characters too.
        if (file.encoding.encoding == Encoding::ShiftJis)
            decoded = decodeText(bytes, Encoding::ShiftJis, TwoForms::AsBytes);
        decoded.forms = {};
        // ISO-2022-JP needs its own way: an escape before a lone line end has to be kept along
        // with it, which can be decided while decoding but no longer in the finished text.
        if (file.encoding.encoding == Encoding::Iso2022Jp)
            decoded = decodeIso2022Jp(bytes, true);
        else
            keepLoneLineEnds(decoded.text, file.encoding.encoding);
    }
    file.text = std::move(decoded.text);
    file.forms = std::move(decoded.forms);
    file.lineEnds = analyzeLineEnds(file.text);
    return file;
}

} // namespace

Detection detectEncoding(QByteArrayView bytes)
{
    return detect(bytes).detection;
}

TextFile readText(QByteArrayView bytes)
{
    Detected d = detect(bytes);
    // Uses the text detection already produced, if there is one. A byte order mark needs no care
    // here, because the decoders look for it themselves.
    DecodedText decoded = d.decoded ? std::move(*d.decoded) : decodeText(bytes, d.detection.encoding.encoding);
    return finish(bytes, std::move(d.detection), std::move(decoded));
}

TextFile readText(QByteArrayView bytes, Encoding encoding)
{
    Detection chosen;
    chosen.encoding = {encoding, false};
    chosen.by = DetectedBy::Default;
    return finish(bytes, chosen, decodeText(bytes, encoding));
}

QByteArray writeText(QStringView editorText, TextEncoding encoding, const LineEnds &lineEnds, Unencodable mode,
                     const CharacterForms *forms)
{
    // Line ends are changed while this is still text, so that they are encoded like all other
    // characters: in UTF-16LE a line feed has to come out as 0A 00.
    return encodeText(withLineEnds(editorText, lineEnds), encoding, mode, forms);
}

// ---- line ends

QByteArrayView lineEndText(LineEnd end)
{
    switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    }
    return "\r\n";
}

LineEndStyle LineEnds::style() const
{
    if (!any)
        return LineEndStyle::None;
    if (mixed)
        return LineEndStyle::Mixed;
    switch (common) {
    case LineEnd::CrLf: return LineEndStyle::CrLf;
    case LineEnd::Lf: return LineEndStyle::Lf;
    case LineEnd::Cr: return LineEndStyle::Cr;
    }
    return LineEndStyle::CrLf;
}

void LineEnds::edit(qsizetype line, qsizetype removed, qsizetype inserted)
{
    // Without mixed line ends there is no list to keep in step; withLineEnds then gives common to
    // every break.
    if (!mixed || line < 0)
        return;
    // Breaks beyond the list take common already.
    if (line >= ends.size())
        return;
    // Replaces the entries of the breaks that went by entries for those that came. With the list
    // CrLf, Lf, Lf and common Lf, edit(1, 1, 2) removes the second entry and puts two Lf there,
    // leaving four. The count is limited because breaks past the end of the list have no entry to
    // remove.
    ends.remove(line, std::min(removed, ends.size() - line));
    if (inserted > 0)
        ends.insert(line, QByteArray(inserted, char(common)));
}

LineEnds analyzeLineEnds(QStringView text)
{
    LineEnds result;
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    qsizetype counts[3] = {0, 0, 0};
    qsizetype breaks = 0;
    int first = -1;
    QByteArray ends;
    for (qsizetype i = 0; i < n; ++i) {
        // Four units at a time past those that cannot be a line end (none is below 0x0E).
        while (i + 4 <= n) {
            quint64 word;
            std::memcpy(&word, in + i, 8);
            // Subtracting 0x000E from each unit sets its top bit if the unit was smaller: 0x000D
            // turns into 0xFFFF. The ~word term leaves out units whose top bit was set from the
            // start. A borrow into the next unit, or a tab, may stop the loop for nothing; that
            // costs a look at single units and does not miss a line end.
            if ((word - 0x000E000E000E000EULL) & ~word & 0x8000800080008000ULL)
                break;
            i += 4;
        }
        if (i >= n)
            break;
        const char16_t c = in[i];
        if (c != u'\r' && c != u'\n')
            continue;
        LineEnd kind = LineEnd::Lf;
        if (c == u'\r') {
            kind = i + 1 < n && in[i + 1] == u'\n' ? LineEnd::CrLf : LineEnd::Cr;
            // Steps over the LF, so that a CR LF counts as one break.
            i += kind == LineEnd::CrLf;
        }
        ++counts[int(kind)];
        if (first < 0) {
            first = int(kind);
        } else if (!ends.isEmpty() || int(kind) != first) {
            // The list is kept from the first break that differs on.
            if (ends.isEmpty())
                ends = QByteArray(breaks, char(first));
            ends += char(kind);
        }
        ++breaks;
    }
    result.any = breaks > 0;
    result.mixed = !ends.isEmpty();
    if (result.mixed)
        result.ends = std::move(ends);
    // A tie goes to the kind with the lower enum value, as a later one must have strictly more.
    // With no breaks at all common is still set, to the kind with value 0, so that breaks typed
    // later have a line end to take.
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best])
            best = k;
    result.common = LineEnd(best);
    return result;
}

QString withLineEnds(QStringView text, const LineEnds &ends)
{
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    if (!ends.mixed) {
        // The editor's own CR LF needs no change.
        bool onlyCrLf = true;
        // A CR LF is passed over as a unit; a lone CR or LF ends the check, because it would have
        // to be changed even when CR LF is wanted.
        for (qsizetype i = 0; i < n && onlyCrLf; ++i) {
            if (in[i] == u'\r' && i + 1 < n && in[i + 1] == u'\n')
                ++i;
            else if (in[i] == u'\r' || in[i] == u'\n')
                onlyCrLf = false;
        }
        if (onlyCrLf && ends.common == LineEnd::CrLf)
            return text.toString();
    }
    QString out;
    out.reserve(n + n / 16);
    qsizetype breaks = 0, from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(QStringView(in + from, i - from));
        if (c == u'\r' && i + 1 < n && in[i + 1] == u'\n')
            ++i;
        // Break number n takes entry n of the list, and breaks past its end take common. With the
        // list Lf, Cr the text a CRLF b CRLF c becomes a LF b CR c.
        const LineEnd end = ends.mixed && breaks < ends.ends.size() ? LineEnd(ends.ends[breaks]) : ends.common;
        out += QLatin1StringView(lineEndText(end).data(), lineEndText(end).size());
        ++breaks;
        from = i + 1;
    }
    // Adds what follows the last break, or the whole text if there was none.
    out.append(QStringView(in + from, n - from));
    return out;
}

} // namespace platform
