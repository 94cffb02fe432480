#include "packedtext.h"

#include <algorithm>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// The narrow form, a UTF-16 unit at a time: below 0x80 one byte; 0x3000-0x6FFF (kana, CJK
// punctuation, most kanji) and 0x7000-0x9FFF (the other kanji) two; anything else three. A
// piece whose narrow form would be longer than UTF-16 is kept as UTF-16.
constexpr char kNarrow = 'N';
constexpr char kWide = 'W';
constexpr char kGroup = 'Z';
// Pieces that go through zlib together: one call for each 4 K piece would spend its time
// setting zlib up.
constexpr size_t kGroupPieces = 8;

// The last group inflated, for reading on through its pieces; it holds the group's bytes, so
// they cannot be freed and their address taken by another group meanwhile.
struct Inflated {
    QByteArray group;
    QByteArray bytes;
};

const QByteArray &inflated(const QByteArray &group)
{
    thread_local Inflated last;
    if (last.group.constData() != group.constData() || last.group.size() != group.size()) {
        last.bytes = qUncompress(reinterpret_cast<const uchar *>(group.constData()) + 1, group.size() - 1);
        last.group = group;
    }
    return last.bytes;
}

qsizetype narrowSize(QStringView text)
{
    // Without branches, so that the compiler can take several units at a time.
    qsizetype n = 0;
    const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
    for (const char16_t *const end = in + text.size(); in < end; ++in)
        n += 3 - 2 * (*in < 0x80) - (char16_t(*in - 0x3000) < 0x7000);
    return n;
}

uchar *encodeOne(char16_t u, uchar *out)
{
    const char16_t v = char16_t(u - 0x3000);
    if (u < 0x80) {
        *out++ = uchar(u);
    } else if (v < 0x7000) {
        // 0x3000-0x9FFF: the lead 0x80-0xEF, then the low byte.
        *out++ = uchar(0x80 + (v >> 8));
        *out++ = uchar(v & 0xFF);
    } else {
        *out++ = 0xF0;
        *out++ = uchar(u >> 8);
        *out++ = uchar(u & 0xFF);
    }
    return out;
}

// The narrow form of [in, end) into out, which has room for exactly that.
void encode(const char16_t *in, const char16_t *const end, uchar *out, const uchar *const limit)
{
#if defined(__SSE2__)
    // Eight units at a time while a run of ASCII or of two-byte characters goes on (tags, and
    // the text between them); a block may be written past the run, never past the end.
    const __m128i zero = _mm_setzero_si128();
    const __m128i notAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i base = _mm_set1_epi16(0x3000);
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    const __m128i twoEnd = _mm_set1_epi16(short(0x7000 ^ 0x8000));
    while (end - in >= 8 && limit - out >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        const unsigned ascii = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(x, notAscii), zero)));
        if (ascii & 1) {
            const int run = ascii == 0xFFFF ? 8 : __builtin_ctz(~ascii) / 2;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(x, x));
            in += run;
            out += run;
            continue;
        }
        const __m128i v = _mm_sub_epi16(x, base);
        const unsigned two = unsigned(_mm_movemask_epi8(_mm_cmplt_epi16(_mm_xor_si128(v, flip), twoEnd)));
        if (two & 1) {
            const int run = two == 0xFFFF ? 8 : __builtin_ctz(~two) / 2;
            // The lead is the high byte of v + 0x8000, and comes first.
            const __m128i w = _mm_add_epi16(v, flip);
            const __m128i leadFirst = _mm_or_si128(_mm_srli_epi16(w, 8), _mm_slli_epi16(w, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), leadFirst);
            in += run;
            out += 2 * run;
            continue;
        }
        out = encodeOne(*in++, out);
    }
#endif
    (void)limit;
    for (; in < end; ++in)
        out = encodeOne(*in, out);
}

// A piece never ends between the two halves of a surrogate pair.
qsizetype cutAt(QStringView text, qsizetype at)
{
    if (at < text.size() && at > 1 && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
        --at;
    return at;
}

} // namespace

PackedText::Piece PackedText::pack(QStringView text)
{
    Piece piece;
    piece.size = text.size();
    const qsizetype narrow = narrowSize(text);
    // Allocated to the byte: resize() would round a piece up to a power of two.
    if (narrow > 2 * text.size()) {
        piece.bytes = QByteArray(1 + 2 * text.size(), Qt::Uninitialized);
        piece.bytes[0] = kWide;
        std::copy_n(reinterpret_cast<const char *>(text.utf16()), 2 * text.size(), piece.bytes.data() + 1);
        return piece;
    }
    piece.bytes = QByteArray(1 + narrow, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(piece.bytes.data());
    *out++ = uchar(kNarrow);
    const auto *in = reinterpret_cast<const char16_t *>(text.utf16());
    encode(in, in + text.size(), out, out + narrow);
    return piece;
}

QString PackedText::unpack(const Piece &piece)
{
    QString text;
    text.reserve(piece.size);
    unpackInto(text, piece, 0, piece.size);
    return text;
}

void PackedText::unpackInto(QString &out, const Piece &piece, qsizetype from, qsizetype len)
{
    from = std::clamp<qsizetype>(from, 0, piece.size);
    len = std::clamp<qsizetype>(len, 0, piece.size - from);
    if (len == 0 || piece.bytes.isEmpty())
        return;
    if (piece.bytes.at(0) == kGroup) {
        const QByteArray &group = inflated(piece.bytes);
        if (piece.from < 0 || piece.length <= 0 || piece.from + piece.length > group.size())
            return;
        Piece own;
        own.bytes = QByteArray::fromRawData(group.constData() + piece.from, piece.length);
        own.size = piece.size;
        if (own.bytes.at(0) != kGroup)
            unpackInto(out, own, from, len);
        return;
    }
    const auto *in = reinterpret_cast<const uchar *>(piece.bytes.constData());
    const uchar *const end = in + piece.bytes.size();
    const qsizetype at = out.size();
    out.resize(at + len);
    char16_t *const first = reinterpret_cast<char16_t *>(out.data()) + at;
    if (*in++ == uchar(kWide)) {
        const qsizetype n = std::clamp<qsizetype>((end - in) / 2 - from, 0, len);
        std::copy_n(in + 2 * from, 2 * n, reinterpret_cast<uchar *>(first));
        out.truncate(at + n);
        return;
    }
    // The narrow form has no index: the lead bytes say how far to step.
    for (qsizetype skip = from; skip > 0 && in < end; --skip)
        in += *in < 0x80 ? 1 : *in < 0xF0 ? 2 : 3;
    char16_t *out16 = first;
    char16_t *const last = first + len;
#if defined(__SSE2__)
    // Eight characters at a time while a run of ASCII or of two-byte characters goes on.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i leadFirst = _mm_set1_epi16(0x80);
    const __m128i leadCount = _mm_set1_epi16(0x70);
    const __m128i none = _mm_set1_epi16(-1);
    const __m128i shift = _mm_set1_epi16(0x5000);
    while (last - out16 >= 8 && end - in >= 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        const unsigned high = unsigned(_mm_movemask_epi8(b));
        if (!(high & 1)) {
            const int run = __builtin_ctz(high | 0x100);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out16), _mm_unpacklo_epi8(b, zero));
            in += run;
            out16 += run;
            continue;
        }
        // Pairs of a lead 0x80-0xEF and a low byte: the character is the pair read big-endian,
        // less 0x5000.
        const __m128i lead = _mm_sub_epi16(_mm_and_si128(b, lowByte), leadFirst);
        const unsigned two = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi16(lead, none), _mm_cmplt_epi16(lead, leadCount))));
        if (two & 1) {
            const int run = __builtin_ctz(~two) / 2;
            const __m128i swapped = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out16), _mm_sub_epi16(swapped, shift));
            in += 2 * run;
            out16 += run;
            continue;
        }
        *out16++ = char16_t((in[1] << 8) | in[2]);
        in += 3;
    }
#endif
    while (out16 < last && in < end) {
        const uchar b = *in++;
        if (b < 0x80) {
            *out16++ = b;
        } else if (b < 0xF0 && in < end) {
            *out16++ = char16_t(0x3000 + ((b - 0x80) << 8) + *in++);
        } else if (b >= 0xF0 && end - in >= 2) {
            *out16++ = char16_t((in[0] << 8) | in[1]);
            in += 2;
        } else {
            break;
        }
    }
    out.truncate(at + (out16 - first));
}

void PackedText::Builder::append(QStringView text)
{
    // The tail and the text are one stream. A piece is cut only once the character after its
    // end is known, so that a pair arriving in two appends is not parted either.
    while (!m_tail.isEmpty()) {
        const qsizetype take = std::min(text.size(), kPieceChars + 1 - m_tail.size());
        m_tail.append(text.first(take));
        text = text.sliced(take);
        if (m_tail.size() <= kPieceChars)
            return;
        const qsizetype cut = cutAt(m_tail, kPieceChars);
        add(QStringView(m_tail).first(cut));
        m_tail.remove(0, cut);
        if (text.isEmpty())
            return;
    }
    while (text.size() > kPieceChars) {
        const qsizetype cut = cutAt(text, kPieceChars);
        add(text.first(cut));
        text = text.sliced(cut);
    }
    m_tail.append(text);
}

void PackedText::Builder::add(QStringView text)
{
    m_pieces.push_back(pack(text));
    if (m_compressed && m_pieces.size() - m_pending >= kGroupPieces)
        compressPending();
}

void PackedText::Builder::compressPending()
{
    if (m_pending >= m_pieces.size())
        return;
    QByteArray joined;
    for (size_t i = m_pending; i < m_pieces.size(); ++i)
        joined += m_pieces[i].bytes;
    const QByteArray z = qCompress(joined, 1);
    if (!z.isEmpty() && z.size() + 1 < joined.size()) {
        // Exactly this size: qCompress leaves the room of its worst case.
        QByteArray group(1 + z.size(), Qt::Uninitialized);
        group[0] = kGroup;
        std::copy_n(z.constData(), z.size(), group.data() + 1);
        qsizetype at = 0;
        for (size_t i = m_pending; i < m_pieces.size(); ++i) {
            Piece &piece = m_pieces[i];
            piece.from = at;
            piece.length = piece.bytes.size();
            at += piece.length;
            piece.bytes = group;
        }
    }
    m_pending = m_pieces.size();
}

PackedText PackedText::Builder::finish()
{
    if (!m_tail.isEmpty())
        add(m_tail);
    if (m_compressed)
        compressPending();
    m_tail = QString();
    m_pending = 0;
    return fromPieces(std::exchange(m_pieces, {}));
}

PackedText PackedText::fromPieces(std::vector<Piece> pieces)
{
    PackedText packed;
    packed.m_pieces = std::move(pieces);
    std::erase_if(packed.m_pieces, [](const Piece &piece) { return piece.size <= 0; });
    packed.index();
    return packed;
}

PackedText::PackedText(QStringView text)
{
    Builder builder;
    builder.append(text);
    *this = builder.finish();
}

void PackedText::index()
{
    m_starts.clear();
    m_starts.reserve(m_pieces.size());
    m_size = 0;
    for (const Piece &piece : m_pieces) {
        m_starts.push_back(m_size);
        m_size += piece.size;
    }
}

QString PackedText::mid(qsizetype pos, qsizetype len) const
{
    pos = std::clamp<qsizetype>(pos, 0, m_size);
    len = std::clamp<qsizetype>(len, 0, m_size - pos);
    QString out;
    if (len == 0)
        return out;
    out.reserve(len);
    size_t i = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), pos) - m_starts.begin()) - 1;
    for (qsizetype in = pos - m_starts[i]; out.size() < len && i < m_pieces.size(); ++i, in = 0)
        unpackInto(out, m_pieces[i], in, len - out.size());
    return out;
}

qsizetype PackedText::byteSize() const
{
    qsizetype bytes = qsizetype(m_pieces.capacity() * sizeof(Piece) + m_starts.capacity() * sizeof(qsizetype));
    const char *lastGroup = nullptr;
    for (const Piece &piece : m_pieces) {
        // The pieces of a group share its bytes.
        if (piece.bytes.constData() == lastGroup)
            continue;
        lastGroup = piece.bytes.constData();
        bytes += piece.bytes.capacity();
    }
    return bytes;
}

} // namespace platform
