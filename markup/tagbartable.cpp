/*
 * Describes the buttons of a tabbed tag bar as data and works out the texts a button stands for at
 * a given moment. The literal rows become one shared list on first use, and HTMLBar makes a button
 * for each element and keeps pointers into that list. Most texts are fixed in the row, but some
 * depend on the state of the bar: the type in the combo box, the rows or cols choice, or the
 * caption of a user tag. Both pointing at a button and clicking it go through the same function,
 * so the label and the inserted text come from the same rules.
 */
#include "tagbartable.h"

#include <QStringList>
#include <iterator>

namespace markup {
namespace {

using S = TagBarSource;

// Literal form of a TagBarButton. It differs from it in two ways: tagText may be null, and the
// place is four plain numbers instead of a QRect.
struct Row {
    const char16_t *name, *caption, *open, *close;
    const char16_t *tagText; // nullptr: by the rule of tagTextFor
    const char16_t *description;
    // The tab is the index of the page, 0 to 3, in the order in which HTMLBar adds its tabs.
    // HTMLBar does not check it, so a new tab has to be added there before a row uses its number.
    // The other four are twips on that page.
    int tab, left, top, width, height;
    // The last two members have defaults, so an ordinary row can end after its height.
    TagBarSource source = S::Fixed;
    // False keeps both labels as they are while the pointer is over the button. A row that sets it
    // must write its source as well, since the values go by position; that is why Command46 spells
    // out S::Fixed.
    bool hover = true;
};

// Used twice: as the opening text in the row of Command49 and again in tagBarTexts, so the row and
// the computed text cannot drift apart. The rows form is the one in the table because HTMLBar
// starts with Option1 checked.
const char16_t *const kRowsOpen = u"<FRAMESET ROWS=\"50%,50%\">";
const char16_t *const kColsOpen = u"<FRAMESET COLS=\"50%,50%\">";

// clang-format off
const Row kRows[] = {
    // "HTML 基本"
    {u"Command1", u"HTML", u"<HTML>", u"</HTML>", nullptr, u"ＨＴＭＬ宣言をします", 0, 480, 480, 1095, 375},
    {u"Command2", u"HEAD", u"<HEAD>", u"</HEAD>", nullptr, u"ＨＥＡＤ宣言をします", 0, 1920, 480, 1095, 375},
    {u"Command3", u"BODY", u"<BODY>", u"</BODY>", nullptr, u"ＢＯＤＹ宣言します", 0, 3360, 480, 1095, 375},
    {u"Command4", u"TITLE", u"<TITLE>", u"</TITLE>", nullptr, u"タイトルを加えます", 0, 4800, 480, 1095, 375},
    {u"Command11", u"HTML Lang", u"", u"<HTML lang=\"ja\">", nullptr, u"ＨＴＭＬで使用する言語を決めます", 0, 6120, 480, 1095, 375},
    {u"Command5", u"META TEXT", u"", u"<META http-equiv=\"Content-type\"content=\"text/html charset=Shift_JIS\"> ", nullptr, u"ＨＴＭＬテキスト宣言をします", 0, 480, 960, 1095, 375},
    {u"Command6", u"META CSS", u"", u"<META http-equiv=\"Content-Style-type\"content=\"text/css\">", nullptr, u"ＣＳＳ宣言をします", 0, 1920, 960, 1095, 375},
    {u"Command7", u"META JS", u"", u"<META http-equiv=\"Content-Script-type\"content=\"text/javascript\">", nullptr, u"JavaScript宣言をします", 0, 3360, 960, 1095, 375},
    {u"Command8", u"META Auth", u"", u"<META name=\"author\"content=\"作者名\">", nullptr, u"作者名を登録します", 0, 4800, 960, 1095, 375},
    {u"Command9", u"META KEY", u"", u"<META name=\"keywords\"content=\"検索キーワード\">", nullptr, u"検索用キーワードを設定します", 0, 6120, 960, 1095, 375},
    {u"Command10", u"META Desc", u"", u"<META name=\"Description\"content=\"検索説明\">", nullptr, u"検索用の説明を設定します", 0, 7440, 960, 1095, 375},

    // "HTML 普段"
    {u"Command12", u"Font Size", u"<FONT SIZE=\"1\">", u"</FONT>", nullptr, u"文字のサイズを設定します", 1, 240, 480, 1575, 255},
    {u"Command15", u"B", u"<B>", u"</B>", nullptr, u"太字にします", 1, 2040, 480, 375, 255},
    {u"Command16", u"I", u"<I>", u"</I>", nullptr, u"斜体にします", 1, 2520, 480, 375, 255},
    {u"Command17", u"U", u"<U>", u"</U>", nullptr, u"下線に追加します", 1, 3000, 480, 375, 255},
    {u"Command18", u"S", u"<S>", u"</S>", nullptr, u"取り消し線を追加します", 1, 3480, 480, 375, 255},
    {u"Command19", u"ST", u"<STRONG>", u"</STRONG>", nullptr, u"より強調します", 1, 3960, 480, 375, 255},
    {u"Command20", u"EM", u"<EM>", u"</EM>", nullptr, u"強調", 1, 4440, 480, 375, 255},
    {u"Command21", u"P", u"<P>", u"</P>", nullptr, u"段落を設定します", 1, 4920, 480, 375, 255},
    // The two below show the empty tag rather than the split halves.
    {u"Command34", u"IMG", u"<IMG SRC=\"", u"\">", u"<IMG SRC=\"\">", u"画像を追加します", 1, 5520, 480, 735, 255},
    {u"Command35", u"A", u"<A href=\"", u"\"></A>", u"<A href=\"\">", u"リンクを追加します", 1, 6360, 480, 735, 255},
    {u"Command36", u"空白", u"", u"&nbsp;", nullptr, u"空白を追加します", 1, 7200, 480, 735, 255},
    {u"Command13", u"Font Color", u"<FONT COLOR=\"#000000\">", u"</FONT>", nullptr, u"文字のカラーを設定します", 1, 240, 770, 1575, 255},
    {u"Command23", u"H1", u"<H1>", u"</H1>", nullptr, u"見出しを設定", 1, 2040, 770, 375, 255},
    {u"Command24", u"H2", u"<H2>", u"</H2>", nullptr, u"見出しを設定", 1, 2520, 770, 375, 255},
    {u"Command25", u"H3", u"<H3>", u"</H3>", nullptr, u"見出しを設定", 1, 3000, 770, 375, 255},
    {u"Command26", u"H4", u"<H4>", u"</H4>", nullptr, u"見出しを設定", 1, 3480, 770, 375, 255},
    {u"Command27", u"H5", u"<H5>", u"</H5>", nullptr, u"見出しを設定", 1, 3960, 770, 375, 255},
    {u"Command28", u"H6", u"<H6>", u"</H6>", nullptr, u"見出しを設定", 1, 4440, 770, 375, 255},
    {u"Command29", u"DI", u"<DIV>", u"</DIV>", nullptr, u"行揃えなどに使います", 1, 4920, 770, 375, 255},
    {u"Command37", u"XMP", u"<XMP>", u"</XMP>", nullptr, u"ソースのままテキストを表示します", 1, 5520, 770, 735, 255},
    {u"Command38", u"PRE", u"<PRE>", u"</PRE>", nullptr, u"テキストとおりに表示します", 1, 6360, 770, 735, 255},
    {u"Command39", u"EMBED", u"", u"<EMBED SRC=\"曲ファイル\"autostart=\"true\"loop=\"true\">", nullptr, u"曲を鳴らします", 1, 7200, 770, 735, 255},
    {u"Command14", u"Font Face", u"<FONT FACE=\"フォント名\">", u"</FONT>", nullptr, u"文字のフォント名を設定します", 1, 240, 1050, 1575, 255},
    {u"Command22", u"BR", u"", u"<BR>", nullptr, u"改行します", 1, 2040, 1050, 375, 255},
    {u"Command30", u"HR", u"", u"<HR>", nullptr, u"水平線を追加します", 1, 2520, 1050, 375, 255},
    {u"TABLE", u"TABLE", u"<TABLE>", u"</TABLE>", nullptr, u"テーブル宣言をします", 1, 3000, 1050, 855, 255},
    {u"Command31", u"TH", u"<TH>", u"</TH>", nullptr, u"テーブル見出しを設定します", 1, 3960, 1050, 375, 255},
    {u"Command32", u"TR", u"<TR>", u"</TR>", nullptr, u"テーブルの行を設定します", 1, 4440, 1050, 375, 255},
    {u"Command33", u"TD", u"<TD>", u"</TD>", nullptr, u"テーブルの列を設定します", 1, 4920, 1050, 375, 255},
    {u"Command40", u"<!- ->", u"<!--", u"-->", nullptr, u"コメントを追加します", 1, 5520, 1050, 735, 255},
    {u"Command41", u"メール", u"<A HREF=\"mailto:メールアドレス\">", u"</A>", nullptr, u"メールのリンクを追加します", 1, 6360, 1050, 735, 255},
    {u"Command42", u"CENT", u"<CENTER>", u"</CENTER>", nullptr, u"中央寄せにします", 1, 7200, 1050, 735, 255},

    // "HTML 普段２"
    {u"Command58", u"_blank", u"", u"_blank", nullptr, u"新しいウィンドウに表示します", 2, 7800, 360, 735, 255},
    {u"Command43", u"FORM", u"<FORM>", u"</FORM>", nullptr, u"フォーム宣言をします", 2, 120, 480, 1095, 255},
    {u"Command45", u"INPUT", u"", u"<INPUT TYPE=\"text\">", nullptr, u"フォームオブジェクトを追加します", 2, 1320, 480, 1095, 255, S::InputType},
    // A frame set is closed by its own end tag, not by that of a frame.
    {u"Command49", u"FRAME", kRowsOpen, u"</FRAMESET>", nullptr, u"フレームを作成します", 2, 3720, 480, 1095, 255, S::FrameSet},
    {u"Command52", u"WIDTH", u"", u"WIDTH", nullptr, u"横幅を設定します", 2, 5640, 480, 975, 255},
    {u"Command55", u"ALT", u"", u"ALT", nullptr, u"説明を追加します", 2, 6720, 480, 975, 255},
    {u"Command59", u"_top", u"", u"_top", nullptr, u"フレームを解除します", 2, 7800, 600, 735, 255},
    {u"Command44", u"BUTTON", u"<BUTTON TYPE=\"button\">", u"</BUTTON>", nullptr, u"ボタンを追加します", 2, 120, 770, 1095, 255},
    {u"Command47", u"OPTION", u"<OPTION VALUE=\"値\">", u"</OPTION>", nullptr, u"リストボックス作成時に使用します", 2, 1320, 770, 1095, 255},
    {u"Command50", u"FR SRC", u"", u"<FRAME SRC=\"URL\">", nullptr, u"フレーム先のファイルを指定します", 2, 3720, 770, 1095, 255},
    {u"Command53", u"HEIGHT", u"", u"HEIGHT", nullptr, u"縦幅を設定します", 2, 5640, 770, 975, 255},
    {u"Command56", u"BORDER", u"", u"BORDER", nullptr, u"線を追加します", 2, 6720, 770, 975, 255},
    {u"Command60", u"_parent", u"", u"_parent", nullptr, u"親フレームに表示します", 2, 7800, 840, 735, 255},
    {u"Command46", u"SELECT", u"<SELECT SIZE=\"1\">", u"</SELECT>", u"", u"", 2, 120, 1050, 1095, 255, S::Fixed, false},
    {u"Command48", u"TEXTAREA", u"<TEXTAREA cols=\"300\"rows=\"300\">", u"</TEXTAREA>", nullptr, u"テキストエリアを追加します", 2, 1320, 1050, 1095, 255},
    {u"Command51", u"NORESIZE", u"", u"NORESIZE", nullptr, u"フレームのスクロールを無効にします", 2, 3720, 1050, 1095, 255},
    {u"Command54", u"ALIGN", u"", u"ALIGN", nullptr, u"表示位置を設定します", 2, 5640, 1050, 975, 255},
    {u"Command57", u"NAME", u"", u"NAME", nullptr, u"名前を追加します", 2, 6720, 1050, 975, 255},
    {u"Command61", u"_self", u"", u"_self", nullptr, u"リンク元と同じフレームに内容を表示", 2, 7800, 1080, 735, 255},

    // "登録用": the captions are the registered texts.
    {u"Command62", u"", u"", u"", u"", u"", 3, 180, 480, 1215, 255, S::UserTag},
    {u"Command63", u"", u"", u"", u"", u"", 3, 1620, 480, 1215, 255, S::UserTag},
    {u"Command64", u"", u"", u"", u"", u"", 3, 3060, 480, 1215, 255, S::UserTag},
    {u"Command65", u"", u"", u"", u"", u"", 3, 4500, 480, 1215, 255, S::UserTag},
    {u"Command66", u"", u"", u"", u"", u"", 3, 5940, 480, 1215, 255, S::UserTag},
    {u"Command67", u"", u"", u"", u"", u"", 3, 7380, 480, 1215, 255, S::UserTag},
    {u"Command68", u"", u"", u"", u"", u"", 3, 180, 960, 1215, 255, S::UserTag},
    {u"Command69", u"", u"", u"", u"", u"", 3, 1620, 960, 1215, 255, S::UserTag},
    {u"Command70", u"", u"", u"", u"", u"", 3, 3060, 960, 1215, 255, S::UserTag},
    {u"Command71", u"", u"", u"", u"", u"", 3, 4500, 960, 1215, 255, S::UserTag},
    {u"Command72", u"", u"", u"", u"", u"", 3, 5940, 960, 1215, 255, S::UserTag},
    {u"Command73", u"", u"", u"", u"", u"", 3, 7380, 960, 1215, 255, S::UserTag},
};
// clang-format on

} // namespace

// Shows the two halves with a blank where the selection would go: "<B>" and "</B>" give "<B>
// </B>". With no opening half the closing one stands alone, so BR reads "<BR>" without a leading
// blank.
QString tagTextFor(const QString &open, const QString &close)
{
    // Halves that split a tag inside an attribute would show that blank between the quotes, as in
    // <IMG SRC=" ">. Rows of that sort give their own tag text instead.
    return open.isEmpty() ? close : open + QLatin1Char(' ') + close;
}

// HTMLBar stores the address of each element and captures references to them in its click
// handlers. The list must therefore never grow, shrink or be rebuilt after the first call; a copy
// made for each call would leave those pointers dangling.
const std::vector<TagBarButton> &tagBarButtons()
{
    // Built inside a lambda so that the finished list can be const.
    static const std::vector<TagBarButton> buttons = [] {
        std::vector<TagBarButton> list;
        // The number of rows is known, so the elements are not moved about while the list fills.
        list.reserve(std::size(kRows));
        // The order is kept, and HTMLBar creates the buttons in it: of two that overlap on a tab,
        // the later row lies on top.
        for (const Row &r : kRows) {
            TagBarButton b;
            b.name = QString::fromUtf16(r.name);
            b.caption = QString::fromUtf16(r.caption);
            b.open = QString::fromUtf16(r.open);
            b.close = QString::fromUtf16(r.close);
            // Null and empty differ here. A null pointer asks for the text by rule, while u"" is
            // an empty text given on purpose, as in the user tag rows, whose real text is known
            // only when the button is used.
            b.tagText = r.tagText ? QString::fromUtf16(r.tagText) : tagTextFor(b.open, b.close);
            b.description = QString::fromUtf16(r.description);
            b.tab = r.tab;
            // Still in twips, not pixels; HTMLBar converts when it places the button. Read it back
            // through x(), y(), width() and height(), because right() and bottom() of a QRect are
            // one less than the sum.
            b.twips = QRect(r.left, r.top, r.width, r.height);
            b.source = r.source;
            b.hover = r.hover;
            // The strings are moved, not copied; b is not used again in this round.
            list.push_back(std::move(b));
        }
        return list;
    }();
    return buttons;
}

// Suggestions for the editable combo box, not a limit: a typed type is accepted as well. The first
// entry matches both the starting text of the box and the fixed text in the row of Command45. The
// form items of the insert menu offer the same seven types, written out separately.
const QStringList &inputTypes()
{
    static const QStringList types{QStringLiteral("text"),  QStringLiteral("radio"),  QStringLiteral("checkbox"),
                                   QStringLiteral("submit"), QStringLiteral("reset"), QStringLiteral("button"),
                                   QStringLiteral("hidden")};
    return types;
}

// The caller passes the whole state of the bar each time, and only the case that needs a value
// reads it: inputType for the INPUT button, rows for FRAME, caption for user tags. The button
// itself is not changed, so a later call with another state starts again from the texts of the
// row.
TagBarTexts tagBarTexts(const TagBarButton &button, const QString &inputType, bool rows, const QString &caption)
{
    // Copies of the row's texts; the cases below replace only the parts that vary.
    TagBarTexts t{button.open, button.close, button.tagText};
    // There is no default case, so compilers that check switches over an enum can point out a
    // source added later. Without a case of its own, such a source would get the texts of its row.
    switch (button.source) {
    case TagBarSource::Fixed:
        break;
    // With "password" typed in the box, close becomes <INPUT TYPE="password">. An empty box gives
    // <INPUT TYPE="">. The opening text stays empty, so the tag follows the selection.
    case TagBarSource::InputType:
        // Whatever the combo box holds, typed or chosen, even nothing.
        t.close = QStringLiteral("<INPUT TYPE=\"") + inputType + QStringLiteral("\">");
        // Needed because the copied tag text still names the type "text" from the table.
        t.tagText = tagTextFor(t.open, t.close);
        break;
    // Only the opening half depends on the choice; "</FRAMESET>" comes from the row. With rows
    // false the tag text reads <FRAMESET COLS="50%,50%"> </FRAMESET>.
    case TagBarSource::FrameSet:
        t.open = QString::fromUtf16(rows ? kRowsOpen : kColsOpen);
        // Has to come after the new opening text is set, since it is made from it.
        t.tagText = tagTextFor(t.open, t.close);
        break;
    // The caption is the registered text itself, passed on without any change. HTMLBar doubles
    // each "&" only while painting, so "&nbsp;" arrives here as typed. A slot with an empty
    // caption yields three empty texts.
    case TagBarSource::UserTag:
        // The user tag rows have an empty opening text already; clearing it keeps the whole tag
        // after the selection whatever a row holds.
        t.open.clear();
        t.close = caption;
        t.tagText = caption;
        break;
    }
    return t;
}

} // namespace markup
