/*
 * Describes the controls of a tool palette as data: place, texts, action and editor flag of each.
 * The rows are literals that become one shared list on first use, in the order written, which is
 * also the stacking order. Controls refer to their frame by name, and the fields that count depend
 * on the kind, the rest being left empty. For drop-down lists a second function puts the chosen
 * entry into the markup texts of the row.
 */
#include "palettetable.h"

#include "platform/names.h"

#include <QAnyStringView>

namespace markup {
namespace {

// Literal form of a PaletteControl with the members in the same order; paletteControls copies them
// by position.
struct Row {
    const char16_t *name;
    PaletteKind kind;
    // The name of a Frame row, which has to stand earlier in the table so that it exists before
    // the controls inside it.
    const char16_t *container;
    // Relative to the container, so equal places can have different numbers. Command81 is at 120
    // inside Frame1, which is itself at 80, and so starts at 200 in the window. Command68 sits in
    // the window directly and says 200 to line up with it.
    int left, top, width, height;
    const char16_t *caption, *toolTip, *picture, *open, *close;
    // A view owns no characters: the text behind it must still exist when the first call of
    // paletteControls copies it.
    QAnyStringView action; // one of platform::names, or u"" for none
    PaletteFlag flag;
};

// Short names that keep a table row on one line. The unnamed namespace keeps them, Row and kRows
// apart from the same names in the tag bar's table.
constexpr auto F = PaletteKind::Frame;
constexpr auto W = PaletteKind::WindowButton;
constexpr auto P = PaletteKind::PictureButton;
constexpr auto T = PaletteKind::TextButton;
constexpr auto L = PaletteKind::List;
constexpr auto S = PaletteKind::Switch;
constexpr auto N = PaletteKind::LineCount;
constexpr auto none = PaletteFlag::None;
namespace names = platform::names;
// Combo boxes keep the height the toolkit gives a one-line edit field.
constexpr int kListHeight = 315;

// clang-format off
const Row kRows[] = {
    {u"Frame1", F, u"", 80, 0, 1815, 2200, u"", u"", u"", u"", u"", u"", none},
    {u"Command80", W, u"Frame1", 120, 240, 1575, 375, u"タグ登録", u"タグ登録ができます", u"", u"", u"", names::kShowTagEntry, none},
    {u"Command81", W, u"Frame1", 120, 720, 1575, 375, u"楽々シリーズ", u"ＨＰ作成を簡単にします", u"", u"", u"", names::kRakurakuSerease, none},
    {u"Command68", W, u"", 200, 1200, 1575, 375, u"カラーオプション", u"色の参照が出来ます", u"", u"", u"", names::kShowColor, none},
    {u"Command1", W, u"Frame1", 120, 1680, 1575, 375, u"イメージビューア", u"", u"", u"", u"", names::kShowViewer, none},
    {u"Command2", P, u"", 100, 2280, 350, 350, u"", u"選択範囲を太字にします", u":/icons/tool-bold.svg", u"<B>", u"</B>", u"", none},
    {u"Command3", P, u"", 490, 2280, 350, 350, u"", u"選択範囲を斜め字にします", u":/icons/tool-italic.svg", u"<I>", u"</I>", u"", none},
    {u"Command4", P, u"", 880, 2280, 350, 350, u"", u"選択範囲を下線にします", u":/icons/tool-underline.svg", u"<U>", u"</U>", u"", none},
    {u"Command5", P, u"", 1270, 2280, 350, 350, u"", u"選択範囲を取り消し線にします", u":/icons/tool-strike.svg", u"<S>", u"</S>", u"", none},
    {u"Command6", P, u"", 100, 2760, 350, 350, u"", u"選択範囲を左寄せにします", u":/icons/tool-left.svg", u"<DIV ALIGN=\"LEFT\">", u"</DIV>", u"", none},
    {u"Command7", P, u"", 490, 2760, 350, 350, u"", u"選択範囲を中央揃えにします", u":/icons/tool-center.svg", u"<DIV ALIGN=\"CENTER\">", u"</DIV>", u"", none},
    {u"Command8", P, u"", 880, 2760, 350, 350, u"", u"選択範囲を右寄せにします", u":/icons/tool-right.svg", u"<DIV ALIGN=\"RIGHT\">", u"</DIV>", u"", none},
    {u"Command70", T, u"", 100, 3240, 430, 350, u"BR", u"改行します", u"", u"", u"<BR>", u"", none},
    {u"Command79", T, u"", 580, 3240, 330, 350, u"P", u"選択範囲を改行させます", u"", u"<P>", u"</P>", u"", none},
    {u"Command77", T, u"", 970, 3240, 600, 350, u"IMG", u"画像を表示させます", u"", u"<IMG SRC=\"", u"\">", u"", none},
    {u"Command78", T, u"", 1615, 3240, 350, 350, u"A", u"ハイパーリンクを作成します", u"", u"<A HREF=\"\">", u"</A>", u"", none},
    {u"Combo1", L, u"", 120, 3720, 1815, kListHeight, u"（＾＾", u"顔文字などを追加します", u"", u"", u"%1", u"", none},
    {u"Combo4", L, u"", 120, 4200, 1815, kListHeight, u"black", u"選択範囲のテキストの色を変えます", u"", u"<FONT COLOR=\"%1\">", u"</FONT>", u"", none},
    {u"Combo2", L, u"", 120, 4680, 1815, kListHeight, u"ＭＳ Ｐゴシック", u"選択範囲のフォント名を変えます", u"", u"<FONT FACE=\"%1\">", u"</FONT>", u"", none},
    // The check boxes reach to the window's right edge: the captions need more than their
    // designed widths in the fonts a Linux desktop has.
    {u"Check1", S, u"", 120, 5160, 1860, 255, u"改行時にＢＲ追加", u"改行時にＢＲタグを追加します", u"", u"", u"", u"", PaletteFlag::AddBrOnEnter},
    {u"Check2", S, u"", 120, 5520, 1860, 255, u"空白時に空白追加", u"スペースを押したときにスペースタグを追加します", u"", u"", u"", u"", PaletteFlag::AddNbspOnSpace},
    // Sized to its text: it reaches to the window's right edge, so longer counts fit.
    {u"Label1", N, u"", 600, 5880, 1380, 240, u"文字行数：0", u"", u"", u"", u"", u"", none},
};
// clang-format on

QString withEntry(const QString &text, const QString &entry)
{
    // arg() does not look into the entry, so a "%1" in a list entry stays as it is.
    return text.contains(QLatin1String("%1")) ? text.arg(entry) : text;
}

} // namespace

// Row order matters to callers: moving a row changes which control lies on top where two overlap,
// as Command68 does with Frame1.
const std::vector<PaletteControl> &paletteControls()
{
    // The lambda runs once and the finished list is never changed, so references to its elements
    // stay valid.
    static const std::vector<PaletteControl> controls = [] {
        std::vector<PaletteControl> list;
        // Every text becomes a string of its own here. An action given as u"" turns into an empty
        // string, which means that no command is run.
        for (const Row &r : kRows)
            list.push_back({QString::fromUtf16(r.name), r.kind, QString::fromUtf16(r.container), r.left, r.top,
                            r.width, r.height, QString::fromUtf16(r.caption), QString::fromUtf16(r.toolTip),
                            QString::fromUtf16(r.picture), QString::fromUtf16(r.open), QString::fromUtf16(r.close),
                            r.action.toString(), r.flag});
        return list;
    }();
    return controls;
}

// Does not look at the kind: a text without "%1" comes back unchanged. For Combo4 and "red" the
// result is <FONT COLOR="red"> and </FONT>. For Combo1 the opening text is empty and the closing
// text is the entry itself.
std::pair<QString, QString> listMarkup(const PaletteControl &list, const QString &entry)
{
    // Each half is checked for "%1" separately, because arg() prints a warning when it finds no
    // place marker, and in the list rows only one half has one.
    return {withEntry(list.open, entry), withEntry(list.close, entry)};
}

} // namespace markup
