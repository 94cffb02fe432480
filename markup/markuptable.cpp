/*
 * Holds the markup items of two menus, and the submenus they hang in, as constant lists built in
 * memory. An item points to its submenu only by object name, so the keys in the item rows and the
 * names in the submenu lists must stay equal, letter for letter. The item lists start as rows of
 * UTF-16 literals that pass through one converting function, while the submenu lists are written
 * as finished strings. Each list is made on the first call of its accessor and lives until the
 * program ends, so callers may keep references to it and to its elements.
 */
#include "markuptable.h"

namespace markup {
namespace {

// The literal form of one item. Its members stand in the same order as those of MenuMarkupItem,
// and a change to either struct has to be carried over to the other and to build.
struct Row {
    // Five neighbours of one type: the compiler does not notice two swapped texts. With open and
    // close exchanged, the bold item would put "</B>" before the selection and "<B>" after it.
    const char16_t *submenu, *name, *caption, *open, *close;
    // True on the last item of a group inside a submenu. After sizeh7, for example, it parts the
    // sizes +1 to +7 from -1 to -7.
    bool separatorAfter;
};

// Turns the literal rows into items that own their strings. The order of the rows is kept, and it
// is the menu order the accessors promise.
std::vector<MenuMarkupItem> build(std::initializer_list<Row> rows)
{
    // Grows without a reserve, which costs little because build runs once for each list.
    std::vector<MenuMarkupItem> items;
    // The fields are filled by position, not by name, so their order here must follow the
    // declaration of MenuMarkupItem.
    for (const Row &r : rows)
        items.push_back({QString::fromUtf16(r.submenu), QString::fromUtf16(r.name), QString::fromUtf16(r.caption),
                         QString::fromUtf16(r.open), QString::fromUtf16(r.close), r.separatorAfter});
    return items;
}

} // namespace

// Rows of one submenu stand together, and the groups follow the order of textSubmenus. The letter
// or digit after "&" is the access key. It is unique within each submenu here, so a new item needs
// one that its neighbours do not use; the same key in another submenu does no harm.
const std::vector<MenuMarkupItem> &textMenuItems()
{
    // A function-local static is initialized once, even when several threads make the first call.
    // For a selected "2", the Sup row supplies "<SUP>" and "</SUP>", which gives "<SUP>2</SUP>".
    static const std::vector<MenuMarkupItem> items = build({
        {u"Font_Style", u"Bold", u"太字(&B)", u"<B>", u"</B>", false},
        {u"Font_Style", u"Italic", u"斜線(&I)", u"<I>", u"</I>", false},
        {u"Font_Style", u"UnderLine", u"下線(&U)", u"<U>", u"</U>", false},
        {u"Font_Style", u"Strike", u"取り消し線(&S)", u"<S>", u"</S>", true},
        {u"Font_Style", u"EM", u"強調(&E)", u"<EM>", u"</EM>", false},
        {u"Font_Style", u"Strong", u"より強調(&G)", u"<STRONG>", u"</STRONG>", true},
        {u"Font_Style", u"Sup", u"上付け文字(&T)", u"<SUP>", u"</SUP>", false},
        {u"Font_Style", u"Sub", u"下付け文字(&D)", u"<SUB>", u"</SUB>", false},
        {u"font_align", u"Center", u"中央寄せ(&C)", u"<DIV ALIGN=\"CENTER\">", u"</DIV>", false},
        {u"font_align", u"Right", u"右寄せ(&R)", u"<DIV ALIGN=\"RIGHT\">", u"</DIV>", false},
        {u"font_align", u"Left", u"左寄せ(&L)", u"<DIV ALIGN=\"LEFT\">", u"</DIV>", false},
        {u"font_valign", u"P", u"段落(&P)", u"<P>", u"</P>", false},
        {u"font_valign", u"midasi1", u"見出し１(&1)", u"<H1>", u"</H1>", false},
        {u"font_valign", u"midasi2", u"見出し２(&2)", u"<H2>", u"</H2>", false},
        {u"font_valign", u"midasi3", u"見出し３(&3)", u"<H3>", u"</H3>", false},
        {u"font_valign", u"midasi4", u"見出し４(&4)", u"<H4>", u"</H4>", false},
        {u"font_valign", u"midasi5", u"見出し５(&5)", u"<H5>", u"</H5>", false},
        {u"font_valign", u"midasi6", u"見出し６(&6)", u"<H6>", u"</H6>", false},
        {u"font_size", u"size1", u"１(&1)", u"<FONT SIZE=\"1\">", u"</FONT>", false},
        {u"font_size", u"size2", u"２(&2)", u"<FONT SIZE=\"2\">", u"</FONT>", false},
        {u"font_size", u"size3", u"３(&3)", u"<FONT SIZE=\"3\">", u"</FONT>", false},
        {u"font_size", u"size4", u"４(&4)", u"<FONT SIZE=\"4\">", u"</FONT>", false},
        {u"font_size", u"size5", u"５(&5)", u"<FONT SIZE=\"5\">", u"</FONT>", false},
        {u"font_size", u"size6", u"６(&6)", u"<FONT SIZE=\"6\">", u"</FONT>", false},
        {u"font_size", u"size7", u"７(&7)", u"<FONT SIZE=\"7\">", u"</FONT>", false},
        {u"font_size_create", u"sizeh1", u"＋１(&1)", u"<FONT SIZE=\"+1\">", u"</FONT>", false},
        {u"font_size_create", u"sizeh2", u"＋２(&2)", u"<FONT SIZE=\"+2\">", u"</FONT>", false},
        {u"font_size_create", u"sizeh3", u"＋３(&3)", u"<FONT SIZE=\"+3\">", u"</FONT>", false},
        {u"font_size_create", u"sizeh4", u"＋４(&4)", u"<FONT SIZE=\"+4\">", u"</FONT>", false},
        {u"font_size_create", u"sizeh5", u"＋５(&5)", u"<FONT SIZE=\"+5\">", u"</FONT>", false},
        {u"font_size_create", u"sizeh6", u"＋６(&6)", u"<FONT SIZE=\"+6\">", u"</FONT>", false},
        {u"font_size_create", u"sizeh7", u"＋７(&7)", u"<FONT SIZE=\"+7\">", u"</FONT>", true},
        {u"font_size_create", u"sizem1", u"－１(&A)", u"<FONT SIZE=\"-1\">", u"</FONT>", false},
        {u"font_size_create", u"sizem2", u"－２(&B)", u"<FONT SIZE=\"-2\">", u"</FONT>", false},
        {u"font_size_create", u"sizem3", u"－３(&C)", u"<FONT SIZE=\"-3\">", u"</FONT>", false},
        {u"font_size_create", u"sizem4", u"－４(&D)", u"<FONT SIZE=\"-4\">", u"</FONT>", false},
        {u"font_size_create", u"sizem5", u"－５(&E)", u"<FONT SIZE=\"-5\">", u"</FONT>", false},
        {u"font_size_create", u"sizem6", u"－６(&F)", u"<FONT SIZE=\"-6\">", u"</FONT>", false},
        {u"font_size_create", u"sizem7", u"－７(&G)", u"<FONT SIZE=\"-7\">", u"</FONT>", false},
    });
    return items;
}

// An item with an empty open text carries its whole tag in close, so the tag lands after the
// selection and the selected text stays as it is. Image splits its tag inside the attribute
// instead: a selected "a.gif" becomes the value of SRC. The Meta texts also stand in the rows of
// the tag bar as separate copies, so a change meant for both has to be made twice.
const std::vector<MenuMarkupItem> &insertMenuItems()
{
    // The frame items insert a four-line block after the selection.
    static const std::vector<MenuMarkupItem> items = build({
        {u"", u"Link", u"リンク(&L)", u"<A HREF=\"\">", u"</A>", false},
        {u"", u"Image", u"画像(&I)", u"<IMG SRC=\"", u"\">", false},
        {u"", u"HR", u"区切り線(&H)", u"", u"<HR>", false},
        {u"", u"BR", u"改行(&B)", u"", u"<BR>", false},
        {u"", u"Elect_Mail", u"電子メールリンク(&M)", u"<A HREF=\"mailto:メールアドレス\">", u"</A>", false},
        {u"Frame", u"Jogye", u"上下(&U)", u"", u"<FRAMESET ROWS=\"50%,50%\">\r\n<FRAME SRC=\"TOP\">\r\n<FRAME SRC=\"UNDER\">\r\n</FRAMESET>", false},
        {u"Frame", u"Sayuu", u"左右(&S)", u"", u"<FRAMESET COLS=\"50%,50%\">\r\n<FRAME SRC=\"LEFT\">\r\n<FRAME SRC=\"RIGHT\">\r\n</FRAMESET>", false},
        {u"Meta", u"Meta_HTML", u"ＨＴＭＬ(&H)", u"", u"<META http-equiv=\"Content-type\"content=\"text/html charset=Shift_JIS\"> ", false},
        {u"Meta", u"Meta_CSS", u"ＣＳＳ(&C)", u"", u"<META http-equiv=\"Content-Style-type\"content=\"text/css\">", false},
        {u"Meta", u"Meta_JavaScript", u"ＪａｖａＳｃｒｉｐｔ(&J)", u"", u"<META http-equiv=\"Content-Script-type\"content=\"text/javascript\">", false},
        {u"Meta", u"Meta_Creater", u"作者名(&A)", u"", u"<META name=\"author\"content=\"作者名\">", false},
        {u"Meta", u"Meta_Keyword", u"キーワード(&K)", u"", u"<META name=\"keywords\"content=\"検索キーワード\">", false},
        {u"Meta", u"Recture", u"説明(&R)", u"", u"<META name=\"Description\"content=\"検索説明\">", false},
        {u"FormObject", u"Form_Text", u"テキスト(&T)", u"", u"<INPUT TYPE=\"text\">", false},
        {u"FormObject", u"Form_Radio", u"ラジオ(&R)", u"", u"<INPUT TYPE=\"radio\">", false},
        {u"FormObject", u"Form_Check", u"チェック(&C)", u"", u"<INPUT TYPE=\"checkbox\">", false},
        {u"FormObject", u"Form_Submit", u"サブミット(&S)", u"", u"<INPUT TYPE=\"submit\">", false},
        {u"FormObject", u"Form_Reset", u"リセット(&E)", u"", u"<INPUT TYPE=\"reset\">", false},
        {u"FormObject", u"Form_Button", u"ボタン(&B)", u"", u"<INPUT TYPE=\"button\">", false},
        {u"FormObject", u"Form_Hidden", u"ヒデュン(&H)", u"", u"<INPUT TYPE=\"hidden\">", false},
    });
    return items;
}

// Has one entry for each submenu key used in textMenuItems. An item with a new key needs an entry
// here too, because the caption of a submenu is kept nowhere else.
const std::vector<MenuMarkupSubmenu> &textSubmenus()
{
    // QStringLiteral builds the string data at compile time, so these rows need no pass through
    // build.
    static const std::vector<MenuMarkupSubmenu> menus = {
        {QStringLiteral("Font_Style"), QStringLiteral("スタイル(&S)")},
        {QStringLiteral("font_align"), QStringLiteral("位置構成(&I)")},
        {QStringLiteral("font_valign"), QStringLiteral("段落構成(&P)")},
        {QStringLiteral("font_size"), QStringLiteral("サイズ(&Z)")},
        {QStringLiteral("font_size_create"), QStringLiteral("サイズ変更(&C)")},
    };
    return menus;
}

// Covers the three keys that are not empty in insertMenuItems. Link, Image, HR, BR and Elect_Mail
// have an empty key and sit directly in the menu, so they have no entry.
const std::vector<MenuMarkupSubmenu> &insertSubmenus()
{
    static const std::vector<MenuMarkupSubmenu> menus = {
        {QStringLiteral("Frame"), QStringLiteral("フレーム(&F)")},
        {QStringLiteral("Meta"), QStringLiteral("メタ(&M)")},
        {QStringLiteral("FormObject"), QStringLiteral("フォームオブジェクト(&F)")},
    };
    return menus;
}

} // namespace markup
