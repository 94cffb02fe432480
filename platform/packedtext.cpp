#include "packedtext.h"

#include <algorithm>

namespace platform {
namespace {

// The narrow form, a UTF-16 unit at a time: below 0x80 one byte; 0x3000-0x6FFF (kana, CJK
// punctuation, most kanji) and 0x7000-0x9FFF (the other kanji) two; anything else three. A
// piece whose narrow form would be longer than UTF-16 is kept as UTF-16.
constexpr char kNarrow = 'N';
constexpr char kWide = 'W';

qsizetype narrowSize(QStringView text)
{
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        n += u < 0x80 ? 1 : (u >= 0x3000 && u < 0xA000) ? 2 : 3;
    }
    return n;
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
    if (narrow > 2 * text.size()) {
        // Exactly this size: resize() would leave room to grow, a third more on average.
        piece.bytes = QByteArray(1 + 2 * text.size(), Qt::Uninitialized);
        piece.bytes[0] = kWide;
        std::copy_n(reinterpret_cast<const char *>(text.utf16()), 2 * text.size(), piece.bytes.data() + 1);
        return piece;
    }
    piece.bytes = QByteArray(1 + narrow, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(piece.bytes.data());
    *out++ = uchar(kNarrow);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *out++ = uchar(u);
        } else if (u >= 0x3000 && u < 0x7000) {
            *out++ = uchar(0x80 | ((u - 0x3000) >> 8));
            *out++ = uchar((u - 0x3000) & 0xFF);
        } else if (u >= 0x7000 && u < 0xA000) {
            *out++ = uchar(0xC0 + ((u - 0x7000) >> 8));
            *out++ = uchar((u - 0x7000) & 0xFF);
        } else {
            *out++ = 0xF0;
            *out++ = uchar(u >> 8);
            *out++ = uchar(u & 0xFF);
        }
    }
    return piece;
}

QString PackedText::unpack(const Piece &piece)
{
    QString text;
    if (piece.bytes.isEmpty() || piece.size <= 0)
        return text;
    text.resize(piece.size);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const uchar *>(piece.bytes.constData());
    const uchar *end = in + piece.bytes.size();
    if (*in++ == uchar(kWide)) {
        std::copy_n(in, std::min<qsizetype>(end - in, 2 * piece.size), reinterpret_cast<uchar *>(out));
        return text;
    }
    char16_t *const last = out + piece.size;
    while (in < end && out < last) {
        const uchar b = *in++;
        if (b < 0x80) {
            *out++ = b;
        } else if (b < 0xC0 && in < end) {
            *out++ = char16_t(0x3000 + ((b - 0x80) << 8) + *in++);
        } else if (b < 0xF0 && in < end) {
            *out++ = char16_t(0x7000 + ((b - 0xC0) << 8) + *in++);
        } else if (end - in >= 2) {
            *out++ = char16_t((in[0] << 8) | in[1]);
            in += 2;
        } else {
            break;
        }
    }
    text.truncate(out - reinterpret_cast<char16_t *>(text.data()));
    return text;
}

void PackedText::Builder::append(QStringView text)
{
    if (!m_tail.isEmpty()) {
        const qsizetype take = std::min(text.size(), kPieceChars - m_tail.size());
        m_tail.append(text.first(take));
        text = text.sliced(take);
        if (m_tail.size() < kPieceChars)
            return;
        const qsizetype cut = cutAt(m_tail, kPieceChars);
        m_pieces.push_back(pack(QStringView(m_tail).first(cut)));
        m_tail = m_tail.sliced(cut);
    }
    while (text.size() >= kPieceChars) {
        const qsizetype cut = cutAt(text, kPieceChars);
        m_pieces.push_back(pack(text.first(cut)));
        text = text.sliced(cut);
    }
    m_tail.append(text);
}

PackedText PackedText::Builder::finish()
{
    if (!m_tail.isEmpty())
        m_pieces.push_back(pack(m_tail));
    m_tail.clear();
    PackedText packed;
    packed.m_pieces = std::move(m_pieces);
    m_pieces.clear();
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
    qsizetype in = pos - m_starts[i];
    while (len > 0 && i < m_pieces.size()) {
        const QString piece = unpack(m_pieces[i++]);
        const qsizetype take = std::min(len, piece.size() - in);
        out.append(QStringView(piece).sliced(in, take));
        len -= take;
        in = 0;
    }
    return out;
}

qsizetype PackedText::byteSize() const
{
    qsizetype bytes = qsizetype(m_pieces.capacity() * sizeof(Piece) + m_starts.capacity() * sizeof(qsizetype));
    for (const Piece &piece : m_pieces)
        bytes += piece.bytes.capacity();
    return bytes;
}

} // namespace platform
