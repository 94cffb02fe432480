#include "codec.h"

#include "unencodablescan.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace platform {
namespace {

constexpr const char *kDefaultCodec = "windows-31j";

// CP932 and UTF-8 are decoded and encoded here, by tables and rules that keep every byte;
// any other code page goes through Qt/ICU as well as it can.
enum class Family { ShiftJis, Utf8, Other };

struct ShiftJisTables;
struct ProbeCache;

struct CodecState {
    QByteArray name;
    Family family = Family::ShiftJis;
    const ShiftJisTables *tables = nullptr; // built on first use
    std::shared_ptr<ProbeCache> probes;     // Other: which characters the code page can write
};

CodecState &codecState()
{
    static CodecState state;
    return state;
}

bool codecKnown(const QByteArray &name)
{
    QStringEncoder probe(name.constData());
    return probe.isValid();
}

Family familyOf(const QByteArray &name)
{
    if (const auto builtin = QStringConverter::encodingForName(name.constData()))
        return *builtin == QStringConverter::Utf8 ? Family::Utf8 : Family::Other;
    // ICU gives the MIME name "Shift_JIS" for windows-31j and its aliases.
    const QByteArray icuName = QStringDecoder(name.constData()).name();
    if (icuName.compare("Shift_JIS", Qt::CaseInsensitive) == 0 || icuName.compare(kDefaultCodec, Qt::CaseInsensitive) == 0)
        return Family::ShiftJis;
    return Family::Other;
}

const CodecState &currentCodec()
{
    if (codecState().name.isEmpty())
        reloadAnsiCodec();
    return codecState();
}

// ---- UTF-16 pieces

constexpr char16_t kMarkerHigh = 0xDBFF;    // high surrogate of every byte marker
constexpr char16_t kMarkerLowFirst = 0xDF00; // low surrogate of the marker of byte 0x00

constexpr bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool isMarkerPair(char16_t high, char16_t low) { return high == kMarkerHigh && low >= kMarkerLowFirst; }
static_assert(byteMarker(0x00) == 0x10000 + ((kMarkerHigh - 0xD800) << 10) + (kMarkerLowFirst - 0xDC00));
static_assert(reservedLiteral(0x10FFFF) == 0xDEFF && literalCodePoint(0xDE41) == 0x10FF41);

// What an unpaired unit reached while walking a text stands for: a literal's character, or
// the surrogate itself (which no code page writes).
constexpr char32_t unpairedCharacter(char16_t unit)
{
    return isReservedLiteral(unit) ? literalCodePoint(unit) : char32_t(unit);
}

// A growing output buffer written through a raw pointer that the caller keeps in a local
// (a member pointer would be reloaded after every byte written).
template <typename String, typename Unit>
class Output
{
public:
    explicit Output(qsizetype capacity) : m_text(capacity, Qt::Uninitialized) {}
    Unit *begin() { return base(); }
    Unit *end() { return base() + m_text.size(); }
    // Room for units more after at; gives at again, wherever the buffer moved.
    Unit *reserve(Unit *at, qsizetype units)
    {
        if (end() - at >= units)
            return at;
        const qsizetype used = at - base();
        m_text.resize(std::max(used + units, m_text.size() + m_text.size() / 2));
        return base() + used;
    }
    String take(Unit *at)
    {
        const qsizetype used = at - base();
        m_text.resize(used);
        // A generous first guess would otherwise stay allocated with the text.
        if (m_text.capacity() > used + used / 4 + 64)
            m_text.squeeze();
        return std::move(m_text);
    }

private:
    Unit *base() { return reinterpret_cast<Unit *>(m_text.data()); }
    String m_text;
};
using TextOutput = Output<QString, char16_t>;
using ByteOutput = Output<QByteArray, char>;

inline void putMarker(char16_t *&out, unsigned char byte)
{
    *out++ = kMarkerHigh;
    *out++ = char16_t(kMarkerLowFirst + byte);
}

// What a character that cannot be written becomes, in the mode asked for.
char *putUnencodable(ByteOutput &out, char *o, char32_t c, Unencodable mode)
{
    const QByteArray text = unencodableText(c, mode);
    o = out.reserve(o, text.size());
    std::memcpy(o, text.constData(), size_t(text.size()));
    return o + text.size();
}

// ---- CP932

constexpr bool isLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isTrailByte(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
constexpr int kLeadCount = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);
constexpr uint16_t kNoForm = 0xFFFF; // in the encode table: the code page cannot write it

// What ICU says each byte, each lead/trail pair and each BMP character is, reduced to the forms
// that read and write back as themselves.
struct ShiftJisTables {
    std::array<uint8_t, 256> leadIndex{};  // for lead bytes: the row in pairs
    std::array<char16_t, 256> single{};    // a byte on its own
    std::array<bool, 256> singleOk{};      // ... is a character
    std::vector<char16_t> pairs;            // kLeadCount x 256; 0: not a character
    std::vector<uint16_t> encode;           // 0x10000: a byte, lead << 8 | trail, or kNoForm
    std::vector<bool> twoForms;             // 0x10000: some pair other than encode's reads as it

    char16_t pair(unsigned lead, unsigned trail) const { return pairs[leadIndex[lead] * 256 + trail]; }
};

bool isCharacter(char16_t c) { return c != 0xFFFD && c != 0x001A && !isSurrogate(c); }

// Appends a byte (code < 0x100) or a lead/trail pair.
void appendCode(QByteArray &bytes, uint16_t code)
{
    if (code >= 0x100)
        bytes += char(code >> 8);
    bytes += char(code & 0xFF);
}

// Decodes each byte or pair with ICU: its one UTF-16 unit, or 0 when it reads as anything else.
std::vector<char16_t> decodeCodes(const QByteArray &codec, const std::vector<uint16_t> &codes)
{
    std::vector<char16_t> units(codes.size(), 0);
    // All at once with a line end after each (no trail byte is 0x0A, so ICU resyncs there);
    // one at a time when the line ends do not come out where they should.
    QByteArray batch;
    batch.reserve(qsizetype(codes.size()) * 3);
    for (uint16_t code : codes) {
        appendCode(batch, code);
        batch += '\n';
    }
    QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless);
    const QString all = decoder.decode(batch);
    if (all.count(u'\n') == qsizetype(codes.size())) {
        qsizetype at = 0;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const qsizetype nl = all.indexOf(u'\n', at);
            if (nl == at + 1)
                units[i] = all.at(at).unicode();
            at = nl + 1;
        }
        return units;
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        QByteArray one;
        appendCode(one, codes[i]);
        QStringDecoder alone(codec.constData(), QStringConverter::Flag::Stateless);
        const QString s = alone.decode(one + '\n');
        if (s.size() == 2)
            units[i] = s.at(0).unicode();
    }
    return units;
}

std::unique_ptr<ShiftJisTables> buildShiftJisTables(const QByteArray &codec)
{
    auto t = std::make_unique<ShiftJisTables>();
    t->pairs.assign(std::size_t(kLeadCount) * 256, 0);
    t->encode.assign(0x10000, kNoForm);

    // ASCII stands for itself, as on Windows (ICU's IBM table swaps 0x1A, 0x1C and 0x7F).
    for (unsigned b = 0; b < 0x80; ++b) {
        t->single[b] = char16_t(b);
        t->singleOk[b] = true;
        t->encode[b] = uint16_t(b);
    }
    // The other single bytes, then every lead byte with every trail byte.
    std::vector<uint16_t> codes;
    std::vector<unsigned> singles;
    int row = 0;
    for (unsigned b = 0x80; b < 0x100; ++b) {
        if (isLeadByte(b)) {
            t->leadIndex[b] = uint8_t(row++);
        } else {
            singles.push_back(b);
            codes.push_back(uint16_t(b));
        }
    }
    std::vector<uint16_t> pairCodes;
    for (unsigned lead = 0x81; lead < 0x100; ++lead) {
        if (!isLeadByte(lead))
            continue;
        for (unsigned trail = 0x40; trail < 0x100; ++trail) {
            if (isTrailByte(trail)) {
                pairCodes.push_back(uint16_t(lead << 8 | trail));
                codes.push_back(pairCodes.back());
            }
        }
    }
    const std::vector<char16_t> decoded = decodeCodes(codec, codes);

    // What ICU writes for each character a byte or pair reads as, one line a character. Any
    // other character can have no form that reads back as itself.
    std::vector<char16_t> chars;
    std::vector<bool> seen(0x10000, false);
    for (char16_t c : decoded) {
        if (c >= 0x80 && isCharacter(c) && !seen[c]) {
            seen[c] = true;
            chars.push_back(c);
        }
    }
    QString batch;
    batch.reserve(qsizetype(chars.size()) * 2);
    for (char16_t c : chars) {
        batch += QChar(c);
        batch += u'\n';
    }
    std::vector<uint16_t> written(0x10000, kNoForm);
    QStringEncoder encoder(codec.constData(),
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInvalidToNull);
    const QByteArray bytes = encoder.encode(batch);
    const auto form = [](QByteArrayView piece) -> uint16_t {
        if (piece.size() == 1 && piece[0] != '\0')
            return uint8_t(piece[0]);
        if (piece.size() == 2 && isLeadByte(uint8_t(piece[0])) && isTrailByte(uint8_t(piece[1])))
            return uint16_t(uint8_t(piece[0]) << 8 | uint8_t(piece[1]));
        return kNoForm;
    };
    if (bytes.count('\n') == qsizetype(chars.size())) {
        qsizetype at = 0;
        for (char16_t c : chars) {
            const qsizetype nl = bytes.indexOf('\n', at);
            written[c] = form(QByteArrayView(bytes).sliced(at, nl - at));
            at = nl + 1;
        }
    } else {
        for (char16_t c : chars) {
            QStringEncoder one(codec.constData(),
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInvalidToNull);
            const QChar ch(c);
            written[c] = form(QByteArray(one.encode(QStringView(&ch, 1))));
        }
    }

    // A byte or pair is a character when what it reads as is written back as a form that reads
    // the same; anything else is kept as byte markers.
    std::vector<char16_t> rawPair(0x10000, 0);
    for (std::size_t i = 0; i < pairCodes.size(); ++i)
        rawPair[pairCodes[i]] = decoded[singles.size() + i];
    for (std::size_t i = 0; i < singles.size(); ++i) {
        const char16_t c = decoded[i];
        if (c && isCharacter(c) && written[c] == singles[i]) {
            t->single[singles[i]] = c;
            t->singleOk[singles[i]] = true;
        }
    }
    for (uint16_t code : pairCodes) {
        const char16_t c = rawPair[code];
        if (!c || !isCharacter(c) || c < 0x80)
            continue;
        const uint16_t back = written[c];
        if (back != kNoForm && back >= 0x100 && rawPair[back] == c)
            t->pairs[t->leadIndex[code >> 8] * 256 + (code & 0xFF)] = c;
    }
    for (char16_t c : chars) {
        const uint16_t w = written[c];
        if (w == kNoForm)
            continue;
        const bool readsBack = w < 0x100 ? t->singleOk[w] && t->single[w] == c : t->pair(w >> 8, w & 0xFF) == c;
        if (readsBack)
            t->encode[c] = w;
    }
    t->twoForms.assign(0x10000, false);
    for (uint16_t code : pairCodes)
        if (const char16_t c = t->pair(code >> 8, code & 0xFF); c && t->encode[c] != code)
            t->twoForms[c] = true;
    return t;
}

const ShiftJisTables &shiftJisTables(const QByteArray &codec)
{
    static std::map<QByteArray, std::unique_ptr<ShiftJisTables>> built;
    auto &slot = built[codec];
    if (!slot)
        slot = buildShiftJisTables(codec);
    return *slot;
}

// One pass. For each character with two forms, seen gets the first form met, and mixed is set when
// one of them is met in another form too. keep, when given, holds the one form each such character
// reads as; its other forms stay byte markers, as do, with AsBytes, all forms Windows does not write.
QString decodeShiftJisPass(const ShiftJisTables &t, QByteArrayView bytes, DecodeReport *report, TwoForms twoForms,
                           QHash<char16_t, quint16> *seen, bool *mixed, const QHash<char16_t, quint16> *keep)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    TextOutput out(bytes.size() + 4);
    char16_t *o = out.begin();
    char16_t *room = out.end();
    qsizetype undecoded = 0, nuls = 0;
    while (p < end) {
        // A step writes at most two markers.
        if (room - o < 4) {
            o = out.reserve(o, 4 + 2 * (end - p));
            room = out.end();
        }
        const unsigned b = *p;
        if (b < 0x80) {
            nuls += b == 0;
            *o++ = char16_t(b);
            ++p;
        } else if (isLeadByte(b)) {
            if (end - p >= 2) {
                const unsigned trail = p[1];
                if (const char16_t c = t.pair(b, trail)) {
                    const quint16 code = quint16(b << 8 | trail);
                    bool asBytes = false;
                    if (t.twoForms[c]) {
                        if (keep) {
                            const auto it = keep->constFind(c);
                            asBytes = it == keep->cend() ? t.encode[c] != code : *it != code;
                            undecoded += asBytes ? 2 : 0;
                        } else if (twoForms == TwoForms::AsBytes) {
                            asBytes = t.encode[c] != code;
                        } else if (seen) {
                            const auto it = seen->constFind(c);
                            if (it == seen->cend())
                                seen->insert(c, code);
                            else if (*it != code)
                                *mixed = true;
                        }
                    }
                    if (asBytes) {
                        putMarker(o, uint8_t(b));
                        putMarker(o, uint8_t(trail));
                    } else {
                        *o++ = c;
                    }
                    p += 2;
                    continue;
                }
                // A pair that is no character: both bytes kept. After a byte that cannot be a
                // trail the lead byte stands alone and the next byte is read afresh.
                if (isTrailByte(trail)) {
                    putMarker(o, uint8_t(b));
                    putMarker(o, uint8_t(trail));
                    undecoded += 2;
                    p += 2;
                    continue;
                }
            }
            putMarker(o, uint8_t(b));
            ++undecoded;
            ++p;
        } else if (t.singleOk[b]) {
            *o++ = t.single[b];
            ++p;
        } else {
            putMarker(o, uint8_t(b));
            ++undecoded;
            ++p;
        }
    }
    if (report)
        *report = {undecoded, nuls};
    return out.take(o);
}

QString decodeShiftJis(const ShiftJisTables &t, QByteArrayView bytes, DecodeReport *report, CharacterForms *forms,
                       TwoForms twoForms)
{
    if (!forms || twoForms == TwoForms::AsBytes)
        return decodeShiftJisPass(t, bytes, report, twoForms, nullptr, nullptr, nullptr);
    QHash<char16_t, quint16> seen;
    bool mixed = false;
    QString text = decodeShiftJisPass(t, bytes, report, twoForms, &seen, &mixed, nullptr);
    // A character met in two forms reads as the first; its other form stays bytes, so that
    // both come back as they were.
    if (mixed)
        text = decodeShiftJisPass(t, bytes, report, twoForms, nullptr, nullptr, &seen);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (t.encode[it.key()] != it.value())
            forms->used.insert(it.key(), it.value());
    return text;
}

// Calls onUnencodable(index, character, units) for each character the tables cannot write,
// and onMarker / onFormed for the rest. Shared by the encoder and the scan.
template <typename Formed, typename Marker, typename Bad>
void walkShiftJis(const ShiftJisTables &t, QStringView text, Formed onFormed, Marker onMarker, Bad onUnencodable,
                  const CharacterForms *forms = nullptr)
{
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    const bool remembered = forms && !forms->used.isEmpty();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (!isSurrogate(c)) {
            uint16_t w = t.encode[c];
            if (remembered && w >= 0x100) {
                const auto it = forms->used.constFind(c);
                if (it != forms->used.cend())
                    w = *it;
            }
            if (w != kNoForm)
                onFormed(w);
            else
                onUnencodable(i, char32_t(c), 1);
            continue;
        }
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(in[i + 1])) {
            const char16_t low = in[i + 1];
            if (isMarkerPair(c, low))
                onMarker(uint8_t(low - kMarkerLowFirst));
            else
                onUnencodable(i, QChar::surrogateToUcs4(c, low), 2);
            ++i;
            continue;
        }
        // CP932 has no form for U+10FF00-U+10FFFF either.
        onUnencodable(i, unpairedCharacter(c), 1);
    }
}

QByteArray encodeShiftJis(const ShiftJisTables &t, QStringView text, Unencodable mode, const CharacterForms *forms)
{
    // Two bytes a UTF-16 unit at most; only an unencodable character can need more, and it
    // makes room for the rest again.
    ByteOutput out(text.size() * 2 + 16);
    char *o = out.begin();
    walkShiftJis(
        t, text,
        [&](uint16_t w) {
            if (w < 0x100) {
                *o++ = char(w);
            } else {
                *o++ = char(w >> 8);
                *o++ = char(w & 0xFF);
            }
        },
        [&](uint8_t byte) { *o++ = char(byte); },
        [&](qsizetype i, char32_t c, int) {
            o = putUnencodable(out, o, c, mode);
            o = out.reserve(o, 2 * (text.size() - i) + 16);
        },
        forms);
    return out.take(o);
}

// ---- UTF-8

// Length of the well-formed UTF-8 character at p (1-4), or 0 when the byte there starts none.
// Overlong forms, surrogates and code points beyond U+10FFFF are not characters here: their
// bytes are kept as markers and written back unchanged.
int utf8Length(const unsigned char *p, const unsigned char *end, char32_t *cp)
{
    const unsigned b = p[0];
    const qsizetype left = end - p;
    const auto cont = [&](int k) { return left > k && (p[k] & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF) {
        if (!cont(1))
            return 0;
        *cp = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F))
            return 0;
        *cp = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
            return 0;
        *cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

QString decodeUtf8(QByteArrayView bytes, DecodeReport *report)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    TextOutput out(bytes.size() + 4);
    char16_t *o = out.begin();
    char16_t *room = out.end();
    qsizetype undecoded = 0, nuls = 0;
    while (p < end) {
        if (room - o < 2) {
            o = out.reserve(o, 2 + 2 * (end - p));
            room = out.end();
        }
        const unsigned b = *p;
        if (b < 0x80) {
            nuls += b == 0;
            *o++ = char16_t(b);
            ++p;
            continue;
        }
        char32_t cp = 0;
        const int len = utf8Length(p, end, &cp);
        if (len == 0) {
            putMarker(o, uint8_t(b));
            ++undecoded;
            ++p;
        } else if (len == 4 && isByteMarker(cp)) {
            // A real character of the file in the markers' range: its literal, never a marker.
            *o++ = reservedLiteral(cp);
            p += 4;
        } else if (len == 4) {
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
            p += 4;
        } else {
            *o++ = char16_t(cp);
            p += len;
        }
    }
    if (report)
        *report = {undecoded, nuls};
    return out.take(o);
}

QByteArray encodeUtf8(QStringView text, Unencodable mode)
{
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    // Four bytes for a literal, three for any other UTF-16 unit at most, but for an unencodable
    // one, which makes room again.
    ByteOutput out(n * 4 + 16);
    char *o = out.begin();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | c >> 6);
            *o++ = char(0x80 | (c & 0x3F));
        } else if (!isSurrogate(c)) {
            *o++ = char(0xE0 | c >> 12);
            *o++ = char(0x80 | (c >> 6 & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(in[i + 1])) {
            const char16_t low = in[++i];
            if (isMarkerPair(c, low)) {
                *o++ = char(low - kMarkerLowFirst);
                continue;
            }
            const char32_t cp = QChar::surrogateToUcs4(c, low);
            *o++ = char(0xF0 | cp >> 18);
            *o++ = char(0x80 | (cp >> 12 & 0x3F));
            *o++ = char(0x80 | (cp >> 6 & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else if (isReservedLiteral(c)) {
            // Unpaired here, so a literal: F4 8F BC-BF xx.
            const char32_t cp = literalCodePoint(c);
            *o++ = char(0xF4);
            *o++ = char(0x8F);
            *o++ = char(0x80 | (cp >> 6 & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else {
            o = putUnencodable(out, o, c, mode);
            o = out.reserve(o, 4 * (n - i) + 16);
        }
    }
    return out.take(o);
}

// ---- text from and to outside

enum class SurrogateFilter {
    Outside,   // from another program or ICU: reserved pairs become literals, any unpaired unit U+FFFD
    OtherFile, // decoded by us from another file: its markers become literals, its literals stay
};

// One scan that copies nothing until the first unit that changes; then the text is rewritten in
// place (a pair becomes one literal, so it only ever shrinks).
QString filterSurrogates(QString text, SurrogateFilter kind, qsizetype *unpairedCount = nullptr)
{
    const qsizetype n = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const bool literalsStay = kind != SurrogateFilter::Outside;
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = in[i];
        if (!isSurrogate(c))
            continue;
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(in[i + 1])) {
            if (isMarkerPair(c, in[i + 1]))
                break;
            ++i;
            continue;
        }
        if (!(literalsStay && isReservedLiteral(c)))
            break;
    }
    if (i == n)
        return text;
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    in = out;
    qsizetype o = i, unpaired = 0;
    for (; i < n; ++i) {
        const char16_t c = in[i];
        if (!isSurrogate(c)) {
            out[o++] = c;
        } else if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(in[i + 1])) {
            const char16_t low = in[++i];
            if (isMarkerPair(c, low)) {
                out[o++] = char16_t(kFirstReservedLiteral + (low - kMarkerLowFirst));
            } else {
                out[o++] = c;
                out[o++] = low;
            }
        } else if (literalsStay && isReservedLiteral(c)) {
            out[o++] = c;
        } else {
            out[o++] = 0xFFFD;
            ++unpaired;
        }
    }
    text.truncate(o);
    if (unpairedCount)
        *unpairedCount = unpaired;
    return text;
}

// ---- other code pages, through Qt/ICU

// Whether the code page writes a character so that it reads back as itself, asked once a character.
struct ProbeCache {
    explicit ProbeCache(const QByteArray &name) : codec(name) {}

    QByteArray codec;
    std::vector<uint8_t> bmp = std::vector<uint8_t>(0x10000, 0); // 0 not asked, 1 yes, 2 no
    QHash<char32_t, bool> beyond;

    // Fresh converters each time: an ICU converter's error stays with it.
    bool ask(char32_t c) const
    {
        const QString s = QString::fromUcs4(&c, 1);
        QStringEncoder encoder(codec.constData(),
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInvalidToNull);
        const QByteArray bytes = encoder.encode(s);
        if (encoder.hasError() || bytes.isEmpty() || bytes.contains('\0'))
            return false;
        QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless);
        return QString(decoder.decode(bytes)) == s;
    }
    bool encodable(char32_t c)
    {
        if (c < 0x10000) {
            uint8_t &known = bmp[c];
            if (!known)
                known = ask(c) ? 1 : 2;
            return known == 1;
        }
        auto it = beyond.find(c);
        if (it == beyond.end())
            it = beyond.insert(c, ask(c));
        return *it;
    }
};

ProbeCache &probes(const CodecState &state)
{
    CodecState &s = codecState();
    if (!s.probes || s.probes->codec != state.name)
        s.probes = std::make_shared<ProbeCache>(state.name);
    return *s.probes;
}

// Walks code points: NUL and markers are their own bytes, lone surrogates and what the code page
// cannot write are unencodable, the rest is written in runs. A literal the code page can write
// is a run of its own, as its surrogate pair.
template <typename Run, typename Byte, typename Bad>
void walkOther(const CodecState &state, QStringView text, Run onRun, Byte onByte, Bad onUnencodable)
{
    ProbeCache &cache = probes(state);
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype upTo) {
        if (upTo > runStart)
            onRun(text.sliced(runStart, upTo - runStart));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == 0) {
            flush(i);
            onByte(0);
            runStart = i + 1;
            continue;
        }
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(in[i + 1])) {
            const char16_t low = in[i + 1];
            const char32_t cp = QChar::surrogateToUcs4(c, low);
            if (isMarkerPair(c, low) || !cache.encodable(cp)) {
                flush(i);
                if (isByteMarker(cp))
                    onByte(uint8_t(cp - kFirstByteMarker));
                else
                    onUnencodable(i, cp, 2);
                runStart = i + 2;
            }
            ++i;
            continue;
        }
        if (isReservedLiteral(c)) {
            const char32_t cp = literalCodePoint(c);
            flush(i);
            if (cache.encodable(cp)) {
                const char16_t pair[2] = {QChar::highSurrogate(cp), QChar::lowSurrogate(cp)};
                onRun(QStringView(pair, 2));
            } else {
                onUnencodable(i, cp, 1);
            }
            runStart = i + 1;
            continue;
        }
        if (isSurrogate(c) || !cache.encodable(c)) {
            flush(i);
            onUnencodable(i, char32_t(c), 1);
            runStart = i + 1;
        }
    }
    flush(n);
}

QByteArray encodeOther(const CodecState &state, QStringView text, Unencodable mode)
{
    ByteOutput out(0);
    char *o = out.begin();
    QStringEncoder encoder(state.name.constData(),
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInvalidToNull);
    walkOther(
        state, text,
        [&](QStringView run) {
            QByteArray piece = encoder.encode(run);
            // ICU would write its own substitute; Windows writes '?'.
            piece.replace('\0', '?');
            o = out.reserve(o, piece.size());
            std::memcpy(o, piece.constData(), size_t(piece.size()));
            o += piece.size();
        },
        [&](uint8_t byte) {
            o = out.reserve(o, 1);
            *o++ = char(byte);
        },
        [&](qsizetype, char32_t c, int) { o = putUnencodable(out, o, c, mode); });
    return out.take(o);
}

// What ICU decoded, made fit for the text: a character U+10FF00-U+10FFFF (GB18030 has them)
// becomes its literal, and an unpaired surrogate, which would read as a literal or be lost on
// the next write, becomes U+FFFD. Gives the number of unpaired ones.
qsizetype keepMarkersOut(QString &text)
{
    qsizetype unpaired = 0;
    text = filterSurrogates(std::move(text), SurrogateFilter::Outside, &unpaired);
    return unpaired;
}

QString decodeOther(const CodecState &state, QByteArrayView bytes, DecodeReport *report)
{
    QStringDecoder decoder(state.name.constData(), QStringConverter::Flag::Stateless);
    QString text;
    if (bytes.isEmpty() || uchar(bytes.back()) < 0x80) {
        text = decoder.decode(bytes);
    } else {
        // A lead byte at the very end would be held back and lost; a line end after it makes the
        // decoder give it up as a replacement character.
        QByteArray terminated(bytes.data(), bytes.size());
        terminated.append('\n');
        text = decoder.decode(terminated);
        text.chop(1);
    }
    const qsizetype unpaired = keepMarkersOut(text);
    if (report) {
        report->nulBytes = std::count(bytes.begin(), bytes.end(), '\0');
        report->undecodedBytes = 0;
        if (decoder.hasError() || unpaired) {
            // ICU's substitutes; a real 0x1A byte reads as U+001A too.
            const qsizetype substitutes = text.count(QChar(0xFFFD)) + text.count(QChar(0x1A))
                                          - std::count(bytes.begin(), bytes.end(), '\x1A');
            report->undecodedBytes = std::max<qsizetype>(1, substitutes);
        }
    }
    return text;
}

// ---- the scan


// Markup, line ends and the program's own files are ASCII: a code page that writes or reads any
// of tab, LF, CR or a printable ASCII character as anything but that one byte would make every
// file it writes garbage. CP932 and UTF-8 do so by their own tables and rules; any other is asked.
bool writesAsciiAsAscii(const CodecState &state)
{
    if (state.family != Family::Other)
        return true;
    QString chars;
    QByteArray bytes;
    for (char16_t c = 0x09; c <= 0x7E; ++c) {
        if (c == 0x09 || c == 0x0A || c == 0x0D || c >= 0x20) {
            chars += QChar(c);
            bytes += char(c);
        }
    }
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QByteArray one = bytes.sliced(i, 1);
        if (encodeOther(state, QStringView(chars).sliced(i, 1), Unencodable::QuestionMark) != one
            || decodeOther(state, one, nullptr) != chars.sliced(i, 1))
            return false;
    }
    return encodeOther(state, chars, Unencodable::QuestionMark) == bytes && decodeOther(state, bytes, nullptr) == chars;
}

} // namespace

QByteArray unencodableText(char32_t c, Unencodable mode)
{
    const auto hex = [](char32_t v, int minDigits) {
        QByteArray digits = QByteArray::number(quint32(v), 16).toUpper();
        if (digits.size() < minDigits)
            digits.prepend(QByteArray(minDigits - digits.size(), '0'));
        return digits;
    };
    switch (mode) {
    case Unencodable::QuestionMark: return QByteArrayLiteral("?");
    case Unencodable::CharacterReference:
        return "&#x" + hex(isSurrogate(c) ? 0xFFFD : c, 1) + ';';
    case Unencodable::JavaScriptEscape:
        // JavaScript strings are UTF-16: a pair as its two units, a lone surrogate as itself.
        if (c >= 0x10000)
            return "\\u" + hex(QChar::highSurrogate(c), 4) + "\\u" + hex(QChar::lowSurrogate(c), 4);
        return "\\u" + hex(c, 4);
    case Unencodable::CssEscape:
        // CSS reads an escaped surrogate as U+FFFD; the space ends the hex digits.
        return '\\' + hex(isSurrogate(c) ? 0xFFFD : c, 1) + ' ';
    }
    return QByteArrayLiteral("?");
}

void reloadAnsiCodec()
{
    CodecState &state = codecState();
    QByteArray wanted = qgetenv("TAGLOOM_CODEPAGE").trimmed();
    if (!wanted.isEmpty() && !codecKnown(wanted)) {
        std::fprintf(stderr,
                     "Tagloom: unknown code page \"%s\" in TAGLOOM_CODEPAGE; using CP932 (windows-31j).\n",
                     wanted.constData());
        wanted.clear();
    }
    const auto use = [&state](const QByteArray &name) {
        state.name = name;
        state.family = familyOf(state.name);
        state.tables = nullptr;
        state.probes.reset();
    };
    use(wanted.isEmpty() ? QByteArray(kDefaultCodec) : wanted);
    if (!writesAsciiAsAscii(state)) {
        std::fprintf(stderr,
                     "Tagloom: code page \"%s\" in TAGLOOM_CODEPAGE does not write ASCII as ASCII; "
                     "using CP932 (windows-31j).\n",
                     wanted.constData());
        use(QByteArray(kDefaultCodec));
    }
}

QString ansiCodecName()
{
    return QString::fromLatin1(currentCodec().name);
}

namespace {
const ShiftJisTables &tablesOf(const CodecState &state)
{
    if (!state.tables)
        codecState().tables = &shiftJisTables(state.name);
    return *codecState().tables;
}
} // namespace

QByteArray toAnsi(QStringView text)
{
    return toAnsi(text, Unencodable::QuestionMark);
}

QByteArray toAnsi(QStringView text, Unencodable mode)
{
    return toAnsi(text, mode, nullptr);
}

QByteArray toAnsi(QStringView text, Unencodable mode, const CharacterForms *forms)
{
    const CodecState &state = currentCodec();
    switch (state.family) {
    case Family::ShiftJis: return encodeShiftJis(tablesOf(state), text, mode, forms);
    case Family::Utf8: return encodeUtf8(text, mode);
    case Family::Other: break;
    }
    return encodeOther(state, text, mode);
}

QString fromAnsi(QByteArrayView bytes)
{
    return fromAnsi(bytes, nullptr);
}

QString fromAnsi(QByteArrayView bytes, DecodeReport *report)
{
    return fromAnsi(bytes, report, nullptr);
}

QString fromAnsi(QByteArrayView bytes, DecodeReport *report, CharacterForms *forms, TwoForms twoForms)
{
    const CodecState &state = currentCodec();
    if (forms)
        forms->used.clear();
    switch (state.family) {
    case Family::ShiftJis: return decodeShiftJis(tablesOf(state), bytes, report, forms, twoForms);
    case Family::Utf8: return decodeUtf8(bytes, report);
    case Family::Other: break;
    }
    return decodeOther(state, bytes, report);
}

bool looksLikeText(const DecodeReport &report, qsizetype totalBytes)
{
    if (report.nulBytes > 0)
        return false;
    return report.undecodedBytes < 8 || report.undecodedBytes * 100 <= totalBytes;
}

UnencodableScan findUnencodable(QStringView text, int limit)
{
    const CodecState &state = currentCodec();
    UnencodableCollector found(text, std::max(limit, 0));
    const auto bad = [&](qsizetype i, char32_t c, int) { found.add(i, c); };
    switch (state.family) {
    case Family::ShiftJis:
        walkShiftJis(tablesOf(state), text, [](uint16_t) {}, [](uint8_t) {}, bad);
        break;
    case Family::Utf8: {
        const char16_t *in = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!isSurrogate(in[i]))
                continue;
            if (isHighSurrogate(in[i]) && i + 1 < text.size() && isLowSurrogate(in[i + 1]))
                ++i;
            else if (!isReservedLiteral(in[i]))
                found.add(i, in[i]);
        }
        break;
    }
    case Family::Other:
        walkOther(state, text, [](QStringView) {}, [](uint8_t) {}, bad);
        break;
    }
    return found.take();
}

QString fromUtf8(QByteArrayView bytes, DecodeReport *report)
{
    return decodeUtf8(bytes, report);
}

QString outsideText(QString text)
{
    return filterSurrogates(std::move(text), SurrogateFilter::Outside);
}

QString outsideFileText(QString decoded)
{
    return filterSurrogates(std::move(decoded), SurrogateFilter::OtherFile);
}

QString textForOutside(QString text)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype literals = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (isHighSurrogate(in[i]) && i + 1 < n && isLowSurrogate(in[i + 1]))
            ++i;
        else
            literals += isReservedLiteral(in[i]);
    }
    if (!literals)
        return text;
    QString out(n + literals, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(in[i + 1])) {
            *o++ = c;
            *o++ = in[++i];
        } else if (isReservedLiteral(c)) {
            const char32_t cp = literalCodePoint(c);
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
        } else {
            *o++ = c;
        }
    }
    return out;
}

// ---- CP932 and UTF-8 whatever the code page (per-file encodings)

namespace {
const ShiftJisTables &cp932Tables()
{
    return shiftJisTables(QByteArray(kDefaultCodec));
}
} // namespace

QString fromCp932(QByteArrayView bytes, DecodeReport *report, CharacterForms *forms, TwoForms twoForms)
{
    if (forms)
        forms->used.clear();
    return decodeShiftJis(cp932Tables(), bytes, report, forms, twoForms);
}

QByteArray toCp932(QStringView text, Unencodable mode, const CharacterForms *forms)
{
    return encodeShiftJis(cp932Tables(), text, mode, forms);
}

UnencodableScan findUnencodableCp932(QStringView text, int limit)
{
    UnencodableCollector found(text, std::max(limit, 0));
    walkShiftJis(cp932Tables(), text, [](uint16_t) {}, [](uint8_t) {},
                 [&](qsizetype i, char32_t c, int) { found.add(i, c); });
    return found.take();
}

QByteArray toUtf8(QStringView text, Unencodable mode)
{
    return encodeUtf8(text, mode);
}

CodePageKind ansiCodecKind()
{
    switch (currentCodec().family) {
    case Family::ShiftJis: return CodePageKind::ShiftJis;
    case Family::Utf8: return CodePageKind::Utf8;
    case Family::Other: break;
    }
    return CodePageKind::Other;
}

} // namespace platform
