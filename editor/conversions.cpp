#include "conversions.h"

#include <array>
#include <cstddef>

namespace editor {
namespace {

// One half-width katakana and its full-width forms: plain, with the voiced mark ﾞ,
// with the semi-voiced mark ﾟ (0 where the combination has no character of its own).
struct KanaWidth {
    char16_t half;
    char16_t full;
    char16_t voiced;
    char16_t semiVoiced;
};

constexpr char16_t kHalfFirst = u'\uFF61';
constexpr char16_t kHalfVoicedMark = u'ﾞ';     // U+FF9E
constexpr char16_t kHalfSemiVoicedMark = u'ﾟ'; // U+FF9F

// The whole half-width katakana block in code order. ヷ, ヸ, ヹ and ヺ are left out on
// purpose: they have no half-width form, so ﾜﾞ becomes ワ゛ and ヷ stays full width.
constexpr KanaWidth kKanaWidths[] = {
    {u'｡', u'。', 0, 0},  {u'｢', u'「', 0, 0},  {u'｣', u'」', 0, 0},       {u'､', u'、', 0, 0},
    {u'･', u'・', 0, 0},  {u'ｦ', u'ヲ', 0, 0},  {u'ｧ', u'ァ', 0, 0},       {u'ｨ', u'ィ', 0, 0},
    {u'ｩ', u'ゥ', 0, 0},  {u'ｪ', u'ェ', 0, 0},  {u'ｫ', u'ォ', 0, 0},       {u'ｬ', u'ャ', 0, 0},
    {u'ｭ', u'ュ', 0, 0},  {u'ｮ', u'ョ', 0, 0},  {u'ｯ', u'ッ', 0, 0},       {u'ｰ', u'ー', 0, 0},
    {u'ｱ', u'ア', 0, 0},  {u'ｲ', u'イ', 0, 0},  {u'ｳ', u'ウ', u'ヴ', 0},   {u'ｴ', u'エ', 0, 0},
    {u'ｵ', u'オ', 0, 0},  {u'ｶ', u'カ', u'ガ', 0}, {u'ｷ', u'キ', u'ギ', 0}, {u'ｸ', u'ク', u'グ', 0},
    {u'ｹ', u'ケ', u'ゲ', 0}, {u'ｺ', u'コ', u'ゴ', 0}, {u'ｻ', u'サ', u'ザ', 0}, {u'ｼ', u'シ', u'ジ', 0},
    {u'ｽ', u'ス', u'ズ', 0}, {u'ｾ', u'セ', u'ゼ', 0}, {u'ｿ', u'ソ', u'ゾ', 0}, {u'ﾀ', u'タ', u'ダ', 0},
    {u'ﾁ', u'チ', u'ヂ', 0}, {u'ﾂ', u'ツ', u'ヅ', 0}, {u'ﾃ', u'テ', u'デ', 0}, {u'ﾄ', u'ト', u'ド', 0},
    {u'ﾅ', u'ナ', 0, 0},  {u'ﾆ', u'ニ', 0, 0},  {u'ﾇ', u'ヌ', 0, 0},       {u'ﾈ', u'ネ', 0, 0},
    {u'ﾉ', u'ノ', 0, 0},  {u'ﾊ', u'ハ', u'バ', u'パ'}, {u'ﾋ', u'ヒ', u'ビ', u'ピ'}, {u'ﾌ', u'フ', u'ブ', u'プ'},
    {u'ﾍ', u'ヘ', u'ベ', u'ペ'}, {u'ﾎ', u'ホ', u'ボ', u'ポ'}, {u'ﾏ', u'マ', 0, 0}, {u'ﾐ', u'ミ', 0, 0},
    {u'ﾑ', u'ム', 0, 0},  {u'ﾒ', u'メ', 0, 0},  {u'ﾓ', u'モ', 0, 0},       {u'ﾔ', u'ヤ', 0, 0},
    {u'ﾕ', u'ユ', 0, 0},  {u'ﾖ', u'ヨ', 0, 0},  {u'ﾗ', u'ラ', 0, 0},       {u'ﾘ', u'リ', 0, 0},
    {u'ﾙ', u'ル', 0, 0},  {u'ﾚ', u'レ', 0, 0},  {u'ﾛ', u'ロ', 0, 0},       {u'ﾜ', u'ワ', 0, 0},
    {u'ﾝ', u'ン', 0, 0},  {u'ﾞ', u'゛', 0, 0},  {u'ﾟ', u'゜', 0, 0},
};
constexpr std::size_t kKanaCount = std::size(kKanaWidths);

// The lookups index the table by the half-width code, so it must cover the block without gaps.
constexpr bool coversHalfWidthBlock()
{
    for (std::size_t i = 0; i < kKanaCount; ++i) {
        if (kKanaWidths[i].half != char16_t(kHalfFirst + i))
            return false;
    }
    return kKanaWidths[kKanaCount - 1].half == kHalfSemiVoicedMark;
}
static_assert(coversHalfWidthBlock());

// Every full-width form in the table lies in U+3000–U+30FF.
constexpr char16_t kFullFirst = u'\u3000';
constexpr std::size_t kFullCount = 0x100;

constexpr bool inFullBlock(char16_t c) { return c == 0 || (c >= kFullFirst && c < kFullFirst + kFullCount); }

constexpr bool fullFormsInBlock()
{
    for (const KanaWidth &k : kKanaWidths) {
        if (!inFullBlock(k.full) || k.full == 0 || !inFullBlock(k.voiced) || !inFullBlock(k.semiVoiced))
            return false;
    }
    return true;
}
static_assert(fullFormsInBlock());

struct HalfForm {
    char16_t kana = 0; // 0: the character has no half-width form
    char16_t mark = 0; // the separate ﾞ or ﾟ that follows it, or 0
};

// The full-to-half direction, built once from the same table.
struct FullToHalf {
    std::array<HalfForm, kFullCount> forms{};
    FullToHalf()
    {
        for (const KanaWidth &k : kKanaWidths) {
            forms[k.full - kFullFirst] = {k.half, 0};
            if (k.voiced)
                forms[k.voiced - kFullFirst] = {k.half, kHalfVoicedMark};
            if (k.semiVoiced)
                forms[k.semiVoiced - kFullFirst] = {k.half, kHalfSemiVoicedMark};
        }
    }
};

const FullToHalf &fullToHalf()
{
    static const FullToHalf table;
    return table;
}

// ASCII 0x21–0x7E and U+FF01–U+FF5E lie at the same distance from each other.
constexpr char16_t kAsciiToFullOffset = 0xFEE0;
constexpr char16_t kIdeographicSpace = u'\u3000';

// Hiragana U+3041–U+3096 and katakana U+30A1–U+30F6, plus the iteration marks ゝゞ/ヽヾ.
constexpr char16_t kKanaOffset = 0x60;

bool isConvertibleHiragana(char16_t c)
{
    return (c >= u'\u3041' && c <= u'\u3096') || c == u'ゝ' || c == u'ゞ';
}

// ヴ, ヵ and ヶ stay: CP932 has no ゔ, ゕ or ゖ, so the document could no longer be saved as it reads.
bool isConvertibleKatakana(char16_t c)
{
    return (c >= u'\u30A1' && c <= u'\u30F3') || c == u'ヽ' || c == u'ヾ';
}

} // namespace

QString toFullWidth(const QString &text)
{
    const auto *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    // A kana and its mark fuse into one character, so the text never grows.
    QString result(size, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c >= u'!' && c <= u'~') {
            out[n++] = char16_t(c + kAsciiToFullOffset);
        } else if (c == u' ') {
            out[n++] = kIdeographicSpace;
        } else if (c >= kHalfFirst && c <= kHalfSemiVoicedMark) {
            const KanaWidth &k = kKanaWidths[c - kHalfFirst];
            const char16_t next = i + 1 < size ? in[i + 1] : 0;
            if (next == kHalfVoicedMark && k.voiced) {
                out[n++] = k.voiced;
                ++i;
            } else if (next == kHalfSemiVoicedMark && k.semiVoiced) {
                out[n++] = k.semiVoiced;
                ++i;
            } else {
                out[n++] = k.full;
            }
        } else {
            out[n++] = c;
        }
    }
    result.truncate(n);
    return result;
}

QString toHalfWidth(const QString &text)
{
    const FullToHalf &table = fullToHalf();
    const auto *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    // A voiced kana splits into kana and mark; count them so the result is allocated once.
    qsizetype grown = size;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c >= kFullFirst && c < kFullFirst + kFullCount && table.forms[c - kFullFirst].mark)
            ++grown;
    }
    QString result(grown, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c >= u'！' && c <= u'～') {
            out[n++] = char16_t(c - kAsciiToFullOffset);
        } else if (c == kIdeographicSpace) {
            out[n++] = u' ';
        } else if (c >= kFullFirst && c < kFullFirst + kFullCount && table.forms[c - kFullFirst].kana) {
            const HalfForm &h = table.forms[c - kFullFirst];
            out[n++] = h.kana;
            if (h.mark)
                out[n++] = h.mark;
        } else {
            out[n++] = c;
        }
    }
    Q_ASSERT(n == grown);
    return result;
}

QString toKatakana(const QString &text)
{
    QString result = text;
    for (QChar &ch : result) {
        if (isConvertibleHiragana(ch.unicode()))
            ch = QChar(char16_t(ch.unicode() + kKanaOffset));
    }
    return result;
}

QString toHiragana(const QString &text)
{
    QString result = text;
    for (QChar &ch : result) {
        if (isConvertibleKatakana(ch.unicode()))
            ch = QChar(char16_t(ch.unicode() - kKanaOffset));
    }
    return result;
}

} // namespace editor
