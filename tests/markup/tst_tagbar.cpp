/*
 * Drives the tag bar of a running application with simulated mouse and keyboard input and compares
 * what it shows and writes with two tables. expectedButtons() feeds the tests of presence,
 * clicking and hovering, and designLayout() feeds the geometry test. The tests share one
 * application, whose user tags are written to the ini before it starts. Before each test the
 * window is activated and the combo box and option buttons are reset, but the current tab, the
 * labels and the editor text carry over, so tests that depend on these set them first. Tests that
 * need an untouched start or other settings create a fixture of their own.
 */
#include "markup/htmlbar.h"
#include "platform/geometry.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "testmain.h"
#include "windowtest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <vector>

using testsupport::AppFixture;

namespace {

// What each button is drawn as and writes, as the design gives it.
struct Expected {
    // The object name the button is looked up by; it also names the data row, so it has to be
    // unique.
    const char *name;
    int tab;
    // UTF-16 literals, converted with QString::fromUtf16, while the name is plain Latin-1. An
    // empty open means that nothing goes before the selection and the whole tag, kept in close,
    // goes behind it.
    const char16_t *caption, *open, *close, *description;
};

// Stands for the user's selection in buttons(); its length is part of the caret position computed
// there.
const QString kSelected = QStringLiteral("x");

// The user-tag captions the fixture starts with.
QString userTag(int slot)
{
    // Slot 3 gives <T3 a="b">, so the blank and the quotes have to come through the ini unchanged.
    // The same function writes the ini and supplies the expected captions, which keeps the two in
    // step.
    return slot == 5 ? QStringLiteral("<HR>") : QStringLiteral("<T%1 a=\"b\">").arg(slot);
}

// Built on the first call and kept until the program ends, so references and pointers into the
// rows stay valid.
const std::vector<Expected> &expectedButtons()
{
    // Two rows depend on the state of the bar: Command45 holds its text for a combo box reading
    // "text", and Command49 for Option1 being checked. beforeEach() restores both. Comparisons are
    // exact, so the blank at the end of the Command5 text counts too.
    static const std::vector<Expected> rows = {
        {"Command1", 0, u"HTML", u"<HTML>", u"</HTML>", u"ＨＴＭＬ宣言をします"},
        {"Command2", 0, u"HEAD", u"<HEAD>", u"</HEAD>", u"ＨＥＡＤ宣言をします"},
        {"Command3", 0, u"BODY", u"<BODY>", u"</BODY>", u"ＢＯＤＹ宣言します"},
        {"Command4", 0, u"TITLE", u"<TITLE>", u"</TITLE>", u"タイトルを加えます"},
        {"Command11", 0, u"HTML Lang", u"", u"<HTML lang=\"ja\">", u"ＨＴＭＬで使用する言語を決めます"},
        {"Command5", 0, u"META TEXT", u"", u"<META http-equiv=\"Content-type\"content=\"text/html charset=Shift_JIS\"> ", u"ＨＴＭＬテキスト宣言をします"},
        {"Command6", 0, u"META CSS", u"", u"<META http-equiv=\"Content-Style-type\"content=\"text/css\">", u"ＣＳＳ宣言をします"},
        {"Command7", 0, u"META JS", u"", u"<META http-equiv=\"Content-Script-type\"content=\"text/javascript\">", u"JavaScript宣言をします"},
        {"Command8", 0, u"META Auth", u"", u"<META name=\"author\"content=\"作者名\">", u"作者名を登録します"},
        {"Command9", 0, u"META KEY", u"", u"<META name=\"keywords\"content=\"検索キーワード\">", u"検索用キーワードを設定します"},
        {"Command10", 0, u"META Desc", u"", u"<META name=\"Description\"content=\"検索説明\">", u"検索用の説明を設定します"},
        {"Command12", 1, u"Font Size", u"<FONT SIZE=\"1\">", u"</FONT>", u"文字のサイズを設定します"},
        {"Command15", 1, u"B", u"<B>", u"</B>", u"太字にします"},
        {"Command16", 1, u"I", u"<I>", u"</I>", u"斜体にします"},
        {"Command17", 1, u"U", u"<U>", u"</U>", u"下線に追加します"},
        {"Command18", 1, u"S", u"<S>", u"</S>", u"取り消し線を追加します"},
        {"Command19", 1, u"ST", u"<STRONG>", u"</STRONG>", u"より強調します"},
        {"Command20", 1, u"EM", u"<EM>", u"</EM>", u"強調"},
        {"Command21", 1, u"P", u"<P>", u"</P>", u"段落を設定します"},
        {"Command34", 1, u"IMG", u"<IMG SRC=\"", u"\">", u"画像を追加します"},
        {"Command35", 1, u"A", u"<A href=\"", u"\"></A>", u"リンクを追加します"},
        {"Command36", 1, u"空白", u"", u"&nbsp;", u"空白を追加します"},
        {"Command13", 1, u"Font Color", u"<FONT COLOR=\"#000000\">", u"</FONT>", u"文字のカラーを設定します"},
        {"Command23", 1, u"H1", u"<H1>", u"</H1>", u"見出しを設定"},
        {"Command24", 1, u"H2", u"<H2>", u"</H2>", u"見出しを設定"},
        {"Command25", 1, u"H3", u"<H3>", u"</H3>", u"見出しを設定"},
        {"Command26", 1, u"H4", u"<H4>", u"</H4>", u"見出しを設定"},
        {"Command27", 1, u"H5", u"<H5>", u"</H5>", u"見出しを設定"},
        {"Command28", 1, u"H6", u"<H6>", u"</H6>", u"見出しを設定"},
        {"Command29", 1, u"DI", u"<DIV>", u"</DIV>", u"行揃えなどに使います"},
        {"Command37", 1, u"XMP", u"<XMP>", u"</XMP>", u"ソースのままテキストを表示します"},
        {"Command38", 1, u"PRE", u"<PRE>", u"</PRE>", u"テキストとおりに表示します"},
        {"Command39", 1, u"EMBED", u"", u"<EMBED SRC=\"曲ファイル\"autostart=\"true\"loop=\"true\">", u"曲を鳴らします"},
        {"Command14", 1, u"Font Face", u"<FONT FACE=\"フォント名\">", u"</FONT>", u"文字のフォント名を設定します"},
        {"Command22", 1, u"BR", u"", u"<BR>", u"改行します"},
        {"Command30", 1, u"HR", u"", u"<HR>", u"水平線を追加します"},
        {"TABLE", 1, u"TABLE", u"<TABLE>", u"</TABLE>", u"テーブル宣言をします"},
        {"Command31", 1, u"TH", u"<TH>", u"</TH>", u"テーブル見出しを設定します"},
        {"Command32", 1, u"TR", u"<TR>", u"</TR>", u"テーブルの行を設定します"},
        {"Command33", 1, u"TD", u"<TD>", u"</TD>", u"テーブルの列を設定します"},
        {"Command40", 1, u"<!- ->", u"<!--", u"-->", u"コメントを追加します"},
        {"Command41", 1, u"メール", u"<A HREF=\"mailto:メールアドレス\">", u"</A>", u"メールのリンクを追加します"},
        {"Command42", 1, u"CENT", u"<CENTER>", u"</CENTER>", u"中央寄せにします"},
        {"Command58", 2, u"_blank", u"", u"_blank", u"新しいウィンドウに表示します"},
        {"Command43", 2, u"FORM", u"<FORM>", u"</FORM>", u"フォーム宣言をします"},
        {"Command45", 2, u"INPUT", u"", u"<INPUT TYPE=\"text\">", u"フォームオブジェクトを追加します"},
        {"Command49", 2, u"FRAME", u"<FRAMESET ROWS=\"50%,50%\">", u"</FRAMESET>", u"フレームを作成します"},
        {"Command52", 2, u"WIDTH", u"", u"WIDTH", u"横幅を設定します"},
        {"Command55", 2, u"ALT", u"", u"ALT", u"説明を追加します"},
        {"Command59", 2, u"_top", u"", u"_top", u"フレームを解除します"},
        {"Command44", 2, u"BUTTON", u"<BUTTON TYPE=\"button\">", u"</BUTTON>", u"ボタンを追加します"},
        {"Command47", 2, u"OPTION", u"<OPTION VALUE=\"値\">", u"</OPTION>", u"リストボックス作成時に使用します"},
        {"Command50", 2, u"FR SRC", u"", u"<FRAME SRC=\"URL\">", u"フレーム先のファイルを指定します"},
        {"Command53", 2, u"HEIGHT", u"", u"HEIGHT", u"縦幅を設定します"},
        {"Command56", 2, u"BORDER", u"", u"BORDER", u"線を追加します"},
        {"Command60", 2, u"_parent", u"", u"_parent", u"親フレームに表示します"},
        {"Command46", 2, u"SELECT", u"<SELECT SIZE=\"1\">", u"</SELECT>", u""},
        {"Command48", 2, u"TEXTAREA", u"<TEXTAREA cols=\"300\"rows=\"300\">", u"</TEXTAREA>", u"テキストエリアを追加します"},
        {"Command51", 2, u"NORESIZE", u"", u"NORESIZE", u"フレームのスクロールを無効にします"},
        {"Command54", 2, u"ALIGN", u"", u"ALIGN", u"表示位置を設定します"},
        {"Command57", 2, u"NAME", u"", u"NAME", u"名前を追加します"},
        {"Command61", 2, u"_self", u"", u"_self", u"リンク元と同じフレームに内容を表示"},
    };
    return rows;
}

// Rows of the design: a page, a top, and the buttons on it with left, width and height.
struct Place {
    // The object name for findChild(); besides buttons the rows place Combo1, Option1 and Option2.
    const char *name;
    // In twips, like the top of the row; onPage() turns them into pixels.
    int left, width, height;
};
// Controls of one page that share a top. The top includes the row of tabs, which is not part of
// the page, so onPage() takes it off.
struct LayoutRow {
    int tab, top;
    std::vector<Place> places;
};

// Some controls overlap on purpose of the table: Option1 runs from 4920 to 4920 + 855 = 5775
// twips, but Command52 in the same row starts at 5640. buttonsLieOnTopOfTheOptions() relies on
// that strip of 135 twips, and on the same one between Option2 and Command53.
const std::vector<LayoutRow> &designLayout()
{
    static const std::vector<LayoutRow> rows = {
        {0, 480, {{"Command1", 480, 1095, 375}, {"Command2", 1920, 1095, 375}, {"Command3", 3360, 1095, 375},
                  {"Command4", 4800, 1095, 375}, {"Command11", 6120, 1095, 375}}},
        {0, 960, {{"Command5", 480, 1095, 375}, {"Command6", 1920, 1095, 375}, {"Command7", 3360, 1095, 375},
                  {"Command8", 4800, 1095, 375}, {"Command9", 6120, 1095, 375}, {"Command10", 7440, 1095, 375}}},
        {1, 480, {{"Command12", 240, 1575, 255}, {"Command15", 2040, 375, 255}, {"Command16", 2520, 375, 255},
                  {"Command17", 3000, 375, 255}, {"Command18", 3480, 375, 255}, {"Command19", 3960, 375, 255},
                  {"Command20", 4440, 375, 255}, {"Command21", 4920, 375, 255}, {"Command34", 5520, 735, 255},
                  {"Command35", 6360, 735, 255}, {"Command36", 7200, 735, 255}}},
        {1, 770, {{"Command13", 240, 1575, 255}, {"Command23", 2040, 375, 255}, {"Command24", 2520, 375, 255},
                  {"Command25", 3000, 375, 255}, {"Command26", 3480, 375, 255}, {"Command27", 3960, 375, 255},
                  {"Command28", 4440, 375, 255}, {"Command29", 4920, 375, 255}, {"Command37", 5520, 735, 255},
                  {"Command38", 6360, 735, 255}, {"Command39", 7200, 735, 255}}},
        {1, 1050, {{"Command14", 240, 1575, 255}, {"Command22", 2040, 375, 255}, {"Command30", 2520, 375, 255},
                   {"TABLE", 3000, 855, 255}, {"Command31", 3960, 375, 255}, {"Command32", 4440, 375, 255},
                   {"Command33", 4920, 375, 255}, {"Command40", 5520, 735, 255}, {"Command41", 6360, 735, 255},
                   {"Command42", 7200, 735, 255}}},
        {2, 360, {{"Command58", 7800, 735, 255}}},
        {2, 480, {{"Command43", 120, 1095, 255}, {"Command45", 1320, 1095, 255}, {"Combo1", 2520, 1095, 300},
                  {"Command49", 3720, 1095, 255}, {"Option1", 4920, 855, 255}, {"Command52", 5640, 975, 255},
                  {"Command55", 6720, 975, 255}}},
        {2, 600, {{"Command59", 7800, 735, 255}}},
        {2, 770, {{"Command44", 120, 1095, 255}, {"Command47", 1320, 1095, 255}, {"Command50", 3720, 1095, 255},
                  {"Option2", 4920, 855, 255}, {"Command53", 5640, 975, 255}, {"Command56", 6720, 975, 255}}},
        {2, 840, {{"Command60", 7800, 735, 255}}},
        {2, 1050, {{"Command46", 120, 1095, 255}, {"Command48", 1320, 1095, 255}, {"Command51", 3720, 1095, 255},
                   {"Command54", 5640, 975, 255}, {"Command57", 6720, 975, 255}}},
        {2, 1080, {{"Command61", 7800, 735, 255}}},
        {3, 480, {{"Command62", 180, 1215, 255}, {"Command63", 1620, 1215, 255}, {"Command64", 3060, 1215, 255},
                  {"Command65", 4500, 1215, 255}, {"Command66", 5940, 1215, 255}, {"Command67", 7380, 1215, 255}}},
        {3, 960, {{"Command68", 180, 1215, 255}, {"Command69", 1620, 1215, 255}, {"Command70", 3060, 1215, 255},
                  {"Command71", 4500, 1215, 255}, {"Command72", 5940, 1215, 255}, {"Command73", 7380, 1215, 255}}},
    };
    return rows;
}

// Label1 for a pair of texts: the opening text, a blank and the closing text; the closing
// text alone when there is no opening text.
QString byTheRule(const QString &open, const QString &close)
{
    // B gives "<B> </B>" and BR gives "<BR>". The blank belongs to the label alone; the text
    // written to the editor has none between the halves.
    return open.isEmpty() ? close : open + QLatin1Char(' ') + close;
}

// The expected geometry in pixels, relative to the tab page. Width and height are converted by
// themselves and not as differences of converted edges, so rounding of the left or top does not
// change the size.
QRect onPage(int left, int top, int width, int height)
{
    using platform::twipsToPixels;
    return QRect(twipsToPixels(left), twipsToPixels(top - platform::kTabRowTwips), twipsToPixels(width),
                 twipsToPixels(height));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test; it fills the rows for the slot of the same name without the ending, which
// reads them with QFETCH.
class TagBarTest : public testsupport::WindowTest
{
    Q_OBJECT

    markup::HTMLBar *bar() const { return f.main()->htmlBar(); }

    // Finds a button by object name and brings its page to the front, because widgets on a hidden
    // page can neither be pointed at nor found by childAt(). The page stays in front afterwards,
    // which also makes Combo1 and the option buttons reachable once Command45 or Command49 has
    // been shown.
    QPushButton *showButton(const QString &name) const
    {
        QPushButton *b = bar()->button(name);
        // An unknown name ends here with null, before isAncestorOf() and without changing the tab.
        if (!b)
            return nullptr;
        // A button lies on one page at most, so the loop can run on after a match without
        // switching again.
        for (int tab = 0; tab < bar()->SSTab1->count(); ++tab)
            if (bar()->SSTab1->widget(tab)->isAncestorOf(b))
                bar()->SSTab1->setCurrentIndex(tab);
        return b;
    }

    // Moves the pointer onto a point of the button, as a user does, from the frame's menu bar
    // (a pointer that does not move makes no move).
    void pointAt(QPushButton *b, QPoint at = QPoint()) const
    {
        QTest::mouseMove(b->window(), QPoint(1, 1));
        // A null point stands for the centre. QPoint(0, 0) is null as well, so the top left corner
        // cannot be asked for.
        QTest::mouseMove(b, at.isNull() ? b->rect().center() : at);
    }

    void beforeStart() override
    {
        // The captions have to be in the ini before the application starts. Slot n belongs to the
        // button Command(61 + n), so Tag1 is the caption of Command62 and Tag12 that of Command73.
        QString ini = QStringLiteral("[TAG]\n");
        for (int slot = 1; slot <= 12; ++slot)
            ini += QStringLiteral("Tag%1=%2\n").arg(slot).arg(userTag(slot));
        f.writeIni(ini);
    }
    // The tests below use bar() without checking it for null, so its existence is settled once
    // here.
    void afterStart() override { QVERIFY(bar()); }
    void beforeEach() override
    {
        // Tests that start a frame of their own take the activation away.
        f.main()->activateWindow();
        // A widget has the focus only while its window is active, so buttons() could not see the
        // focus return to the editor without this wait.
        QVERIFY(QTest::qWaitForWindowActive(f.main()));
        // Tests such as input() and frame() leave other values behind, while the INPUT and
        // FRAMESET rows of expectedButtons() are written for "text" and for rows.
        bar()->Combo1->setEditText(QStringLiteral("text"));
        bar()->Option1->setChecked(true);
    }

private slots:
    // Compares the names as sets in both directions, so a missing button fails just as an
    // unexpected one does.
    void everyButtonIsThere()
    {
        QSet<QString> expected;
        for (const Expected &e : expectedButtons())
            expected << QLatin1String(e.name);
        for (int slot = 1; slot <= 12; ++slot)
            expected << QStringLiteral("Command%1").arg(61 + slot);
        // 62 rows in the table plus 12 user tags. A name entered twice in the table would shrink
        // the set and show up here.
        QCOMPARE(expected.size(), 74);
        QSet<QString> found;
        // findChildren() searches recursively, so buttons on pages that are not in front are found
        // as well.
        for (QPushButton *b : bar()->findChildren<QPushButton *>())
            found << b->objectName();
        QCOMPARE(found, expected);
        QCOMPARE(bar()->windowTitle(), QStringLiteral("タグバー"));
        // The bar and the window it sits in each have a title of their own, and both must carry
        // the caption.
        QCOMPARE(f.main()->windows().window("HTMLBar")->windowTitle(), QStringLiteral("タグバー"));
    }

    void tabs()
    {
        QTabWidget *tabs = bar()->SSTab1;
        QCOMPARE(tabs->count(), 4);
        QStringList captions;
        for (int i = 0; i < 4; ++i)
            captions << tabs->tabText(i);
        QCOMPARE(captions, (QStringList{"HTML 基本", "HTML 普段", "HTML 普段２", "登録用"}));
        using platform::twipsToPixels;
        QCOMPARE(tabs->geometry(), QRect(twipsToPixels(0), twipsToPixels(120), twipsToPixels(8775), twipsToPixels(1455)));
        // The labels are stacked below the tabs: the tabs end at 120 + 1455 = 1575 twips, Label1
        // starts at 1680, and Label2 starts where it ends, at 1680 + 240 = 1920.
        QCOMPARE(bar()->Label1->geometry(), QRect(0, twipsToPixels(1680), twipsToPixels(8775), twipsToPixels(240)));
        QCOMPARE(bar()->Label2->geometry(), QRect(0, twipsToPixels(1920), twipsToPixels(8775), twipsToPixels(240)));
        // alignment() also holds the vertical flags, so just the horizontal bit is tested.
        QVERIFY(bar()->Label1->alignment() & Qt::AlignHCenter);
        QVERIFY(bar()->Label2->alignment() & Qt::AlignHCenter);
    }

    void firstTabAndEmptyLabelsAtStart()
    {
        // The shared application has already been given tags and may have had its tab and labels
        // changed by other tests, so the starting state is read from a fresh one. No ini is
        // written for it, hence the empty captions of the user tags.
        AppFixture g;
        app::Main *m = g.start();
        QCOMPARE(m->htmlBar()->SSTab1->currentIndex(), 0);
        QCOMPARE(m->htmlBar()->Label1->text(), QString());
        QCOMPARE(m->htmlBar()->Label2->text(), QString());
        QVERIFY(m->htmlBar()->Option1->isChecked());
        QVERIFY(!m->htmlBar()->Option2->isChecked());
        for (int slot = 1; slot <= 12; ++slot)
            QCOMPARE(m->htmlBar()->userTagButton(slot)->text(), QString());
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QRect>("rect");
        for (const LayoutRow &row : designLayout())
            for (const Place &p : row.places)
                QTest::newRow(p.name) << QString::fromLatin1(p.name) << row.tab << onPage(p.left, row.top, p.width, p.height);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(int, tab);
        QFETCH(QRect, rect);
        // Looked up as QWidget because the table also names a combo box and two option buttons.
        auto *control = bar()->findChild<QWidget *>(name);
        QVERIFY(control);
        // geometry() is relative to the parent, so the comparison below means something only if
        // the page itself is the direct parent.
        QCOMPARE(control->parentWidget(), bar()->SSTab1->widget(tab));
        QCOMPARE(control->geometry(), rect);
    }

    // Where the design lays a button over an option button, the button is the one clicked.
    void buttonsLieOnTopOfTheOptions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("under");
        QTest::addColumn<QString>("other");
        QTest::newRow("WIDTH over rows") << "Command52" << "Option1" << "Option2";
        QTest::newRow("HEIGHT over cols") << "Command53" << "Option2" << "Option1";
    }
    void buttonsLieOnTopOfTheOptions()
    {
        QFETCH(QString, button);
        QFETCH(QString, under);
        QFETCH(QString, other);
        QPushButton *b = showButton(button);
        QWidget *page = b->parentWidget();
        // Both rectangles are relative to the same page and can be intersected directly. An empty
        // result would mean that the layout no longer has the overlap this test is about.
        const QRect overlap = b->geometry() & bar()->findChild<QRadioButton *>(under)->geometry();
        QVERIFY(!overlap.isEmpty());
        auto *otherOption = bar()->findChild<QRadioButton *>(other);
        // With the other option checked first, a click that fell through to the covered option
        // would change the choice, and the last check would notice it.
        otherOption->setChecked(true);
        f.setEditor(QString());
        // childAt() returns the topmost visible child at the point, which is the widget a user
        // would hit there.
        QWidget *hit = page->childAt(overlap.center());
        QCOMPARE(hit, b);
        // mouseClick() expects a point relative to the clicked widget, so the page position has to
        // be mapped.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(page, overlap.center()));
        // WIDTH and HEIGHT write their own captions, so with an empty editor the caption is the
        // whole text.
        QCOMPARE(f.editorText(), b->text());
        QVERIFY(otherOption->isChecked());
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        for (const Expected &e : expectedButtons())
            QTest::newRow(e.name) << QString::fromLatin1(e.name) << QString::fromUtf16(e.caption)
                                  << QString::fromUtf16(e.open) << QString::fromUtf16(e.close);
        // A user tag has no opening half: its caption is also the text it writes, and that goes
        // behind the selection.
        for (int slot = 1; slot <= 12; ++slot)
            QTest::addRow("Command%d", 61 + slot) << QStringLiteral("Command%1").arg(61 + slot) << userTag(slot)
                                                  << QString() << userTag(slot);
    }
    void buttons()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, open);
        QFETCH(QString, close);
        QPushButton *b = showButton(name);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);

        // A selection is wrapped; the caret ends after the closing text and typing goes on there.
        f.setEditor(QStringLiteral("a") + kSelected + QStringLiteral("b"), 1, 1);
        // Puts the focus outside the editor, so that the check for it further down proves that the
        // click gave it back.
        b->setFocus();
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(f.editorText(), QStringLiteral("a") + open + kSelected + close + QStringLiteral("b"));
        // For Command15 the text becomes a<B>x</B>b and the caret stands at 1 + 3 + 1 + 4 = 9,
        // just before the b.
        QCOMPARE(f.editor()->selStart(), int(1 + open.size() + kSelected.size() + close.size()));
        QCOMPARE(f.editor()->selLength(), 0);
        QVERIFY(f.editor()->hasFocus());

        // Nothing selected: both texts at the caret.
        f.setEditor(QStringLiteral("abc"), 3, 0);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(f.editorText(), QStringLiteral("abc") + open + close);
        // Command22 turns abc into abc<BR> and leaves the caret at 3 + 0 + 4 = 7, the end of the
        // text.
        QCOMPARE(f.editor()->selStart(), int(3 + open.size() + close.size()));
    }

    void selectionOverSeveralLines()
    {
        // A line break counts as two characters. Start 2 and length 9 therefore cover the e, a
        // break, "two", a break and the first t of "three": 1 + 2 + 3 + 2 + 1 = 9.
        f.setEditor(QStringLiteral("one\r\ntwo\r\nthree"), 2, 9);
        showButton(QStringLiteral("Command42"))->click();
        QCOMPARE(f.editorText(), QStringLiteral("on<CENTER>e\r\ntwo\r\nt</CENTER>hree"));
        // The whole text is selected here. A tag without an opening half must keep the selection
        // and go behind it, not replace it.
        f.setEditor(QStringLiteral("one\r\ntwo"), 0, 8);
        showButton(QStringLiteral("Command22"))->click();
        QCOMPARE(f.editorText(), QStringLiteral("one\r\ntwo<BR>"));
    }

    void edgeCasesOfTheDesign_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("after");
        QTest::newRow("A makes the selection the address") << "Command35" << "x.htm" << 0 << 5 << "<A href=\"x.htm\"></A>";
        QTest::newRow("IMG makes the selection the address") << "Command34" << "p.gif" << 0 << 5 << "<IMG SRC=\"p.gif\">";
        // The selected character is the blank at position 1. It stays, and the new text follows
        // it.
        QTest::newRow("空白 after the selection") << "Command36" << "a b" << 1 << 1 << "a &nbsp;b";
        // These captions are also the words the buttons write, so the button name is found through
        // the caption. Each word has to match one row of the table; otherwise the name stays empty
        // and no button is found.
        for (const char *word : {"WIDTH", "HEIGHT", "ALIGN", "ALT", "BORDER", "NAME", "NORESIZE", "_blank", "_top", "_parent", "_self"}) {
            QString button;
            for (const Expected &e : expectedButtons())
                if (QString::fromUtf16(e.caption) == QLatin1String(word))
                    button = QLatin1String(e.name);
            // Position 4 lies between the blank and the closing bracket, so WIDTH gives "<TD
            // WIDTH>". The words bring no blank, equals sign or value of their own.
            QTest::addRow("bare %s", word) << button << "<TD >" << 4 << 0 << QStringLiteral("<TD %1>").arg(QLatin1String(word));
        }
    }
    void edgeCasesOfTheDesign()
    {
        QFETCH(QString, name);
        QFETCH(QString, before);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, after);
        f.setEditor(before, selStart, selLength);
        showButton(name)->click();
        QCOMPARE(f.editorText(), after);
    }

    void hover_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label1");
        QTest::addColumn<QString>("label2");
        const QString button = QStringLiteral("<BUTTON TYPE=\"button\"> </BUTTON>");
        const QString buttonText = QStringLiteral("ボタンを追加します");
        // The labels follow byTheRule() except for IMG, A and SELECT, whose expectations are
        // replaced below.
        for (const Expected &e : expectedButtons()) {
            const QString name = QLatin1String(e.name);
            QString label1 = byTheRule(QString::fromUtf16(e.open), QString::fromUtf16(e.close));
            QString label2 = QString::fromUtf16(e.description);
            // The empty tags, not the halves the buttons write around the selection.
            if (name == QLatin1String("Command34"))
                label1 = QStringLiteral("<IMG SRC=\"\">");
            // The label stops after the opening tag, although the button also writes </A>.
            if (name == QLatin1String("Command35"))
                label1 = QStringLiteral("<A href=\"\">");
            // SELECT has no texts: "BUTTON", pointed at before it, stays.
            if (name == QLatin1String("Command46")) {
                label1 = button;
                label2 = buttonText;
            }
            QTest::newRow(e.name) << name << label1 << label2;
        }
        // A user tag shows its caption; the description of the last button stays.
        for (int slot = 1; slot <= 12; ++slot)
            QTest::addRow("Command%d", 61 + slot) << QStringLiteral("Command%1").arg(61 + slot) << userTag(slot) << buttonText;
    }
    void hover()
    {
        QFETCH(QString, name);
        QFETCH(QString, label1);
        QFETCH(QString, label2);
        // Every row starts from Command44, which gives the labels a known content. Only so can the
        // rows for SELECT and the user tags state which text is left standing.
        QPushButton *before = showButton(QStringLiteral("Command44"));
        pointAt(before);
        QCOMPARE(bar()->Label1->text(), QStringLiteral("<BUTTON TYPE=\"button\"> </BUTTON>"));
        pointAt(showButton(name));
        QCOMPARE(bar()->Label1->text(), label1);
        QCOMPARE(bar()->Label2->text(), label2);
        // The labels are not cleared when the pointer leaves.
        QTest::mouseMove(bar()->SSTab1->currentWidget(), QPoint(2, 2));
        QCOMPARE(bar()->Label1->text(), label1);
        QCOMPARE(bar()->Label2->text(), label2);
    }

    // Command46 lies directly below Command44 with the same left. Command44 ends at 770 + 255 =
    // 1025 twips and Command46 starts at 1050, so the pointer also crosses a narrow strip of bare
    // page.
    void fromButtonStraightDownOntoSelect()
    {
        QPushButton *from = showButton(QStringLiteral("Command44"));
        QPushButton *to = bar()->button(QStringLiteral("Command46"));
        QWidget *page = from->parentWidget();
        const int x = from->geometry().center().x();
        // One pixel at a time in page coordinates, so neither the lower edge of the first button
        // nor the gap is jumped over.
        for (int y = from->geometry().center().y(); y <= to->geometry().center().y(); ++y)
            QTest::mouseMove(page, QPoint(x, y));
        // Confirms that the path really ended on SELECT; without that, unchanged labels would
        // prove nothing.
        QCOMPARE(page->childAt(QPoint(x, to->geometry().center().y())), to);
        QCOMPARE(bar()->Label1->text(), QStringLiteral("<BUTTON TYPE=\"button\"> </BUTTON>"));
        QCOMPARE(bar()->Label2->text(), QStringLiteral("ボタンを追加します"));
    }

    void labelsShowTagsAsText()
    {
        pointAt(showButton(QStringLiteral("Command15")));
        // In its default format QLabel guesses whether a text is rich text and could render the
        // tags instead of showing them. text() returns the same string either way, so the format
        // has to be checked separately.
        QCOMPARE(bar()->Label1->textFormat(), Qt::PlainText);
        QCOMPARE(bar()->Label1->text(), QStringLiteral("<B> </B>"));
    }

    // Every move counts, not only entering: what INPUT writes shows the combo box as it is now.
    void everyMoveUpdatesTheLabels()
    {
        QPushButton *input = showButton(QStringLiteral("Command45"));
        pointAt(input);
        QCOMPARE(bar()->Label1->text(), QStringLiteral("<INPUT TYPE=\"text\">"));
        // Changes the combo box while the pointer rests on the button; the label is read again
        // after the next move.
        bar()->Combo1->setEditText(QStringLiteral("file"));
        // One pixel to the side stays inside the button, so this is a move without leaving or
        // entering.
        QTest::mouseMove(input, input->rect().center() + QPoint(1, 0));
        QCOMPARE(bar()->Label1->text(), QStringLiteral("<INPUT TYPE=\"file\">"));
        QCOMPARE(bar()->Label2->text(), QStringLiteral("フォームオブジェクトを追加します"));
    }

    void combo()
    {
        QComboBox *combo = bar()->Combo1;
        QCOMPARE(combo->parentWidget(), bar()->SSTab1->widget(2));
        // input() types into lineEdit(), which exists only for an editable combo box.
        QVERIFY(combo->isEditable());
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, (QStringList{"text", "radio", "checkbox", "submit", "reset", "button", "hidden"}));
        // beforeEach() has already set the text in the shared bar, so the starting value is read
        // from a fresh application.
        AppFixture g;
        g.start();
        QCOMPARE(g.main()->htmlBar()->Combo1->currentText(), QStringLiteral("text"));
    }

    void input_data()
    {
        QTest::addColumn<QString>("keys");
        // Zero or more is the number of presses of the Down key; -1 means that the field is
        // cleared and the keys are typed instead.
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("as it starts") << QString() << 0 << "<INPUT TYPE=\"text\">";
        // Two steps down from "text" pass "radio" and reach "checkbox". setEditText() in
        // beforeEach() sets the text without moving the current entry, and Down counts from that
        // entry, so a row that steps through the list affects later rows that do the same.
        QTest::newRow("chosen from the list") << QString() << 2 << "<INPUT TYPE=\"checkbox\">";
        QTest::newRow("typed") << "file" << -1 << "<INPUT TYPE=\"file\">";
        // An empty field still gives the attribute, with nothing between its quotes.
        QTest::newRow("emptied") << "" << -1 << "<INPUT TYPE=\"\">";
        // The typed text goes in as it is. Its first quote closes TYPE, and the quote the button
        // adds closes SRC.
        QTest::newRow("typed, not a list entry") << "image\" SRC=\"a" << -1 << "<INPUT TYPE=\"image\" SRC=\"a\">";
    }
    void input()
    {
        QFETCH(QString, keys);
        QFETCH(int, downs);
        QFETCH(QString, inserted);
        QPushButton *b = showButton(QStringLiteral("Command45"));
        QComboBox *combo = bar()->Combo1;
        combo->setFocus();
        if (downs < 0) {
            QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
            QTest::keyClicks(combo->lineEdit(), keys);
        }
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        // The b is selected, and the tag is expected after it because INPUT has no opening half.
        // For the same reason the label below equals the inserted text without an extra blank.
        f.setEditor(QStringLiteral("ab"), 1, 1);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(f.editorText(), QStringLiteral("ab") + inserted);
        pointAt(b);
        QCOMPARE(bar()->Label1->text(), inserted);
    }

    void frame_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("open");
        QTest::newRow("rows") << "Option1" << "<FRAMESET ROWS=\"50%,50%\">";
        QTest::newRow("cols") << "Option2" << "<FRAMESET COLS=\"50%,50%\">";
    }
    void frame()
    {
        QFETCH(QString, option);
        QFETCH(QString, open);
        QPushButton *b = showButton(QStringLiteral("Command49"));
        auto *chosen = bar()->findChild<QRadioButton *>(option);
        // The click goes to the middle of the option, which is clear of the button lying over its
        // right end.
        QTest::mouseClick(chosen, Qt::LeftButton);
        QVERIFY(chosen->isChecked());
        // The two booleans add up to 1 when exactly one option is checked, so choosing one must
        // release the other.
        QCOMPARE(bar()->Option1->isChecked() + bar()->Option2->isChecked(), 1);
        QCOMPARE(chosen->text(), option == QLatin1String("Option1") ? QStringLiteral("rows") : QStringLiteral("cols"));
        f.setEditor(QStringLiteral("a"), 0, 1);
        QTest::mouseClick(b, Qt::LeftButton);
        // The frame set is closed by its own end tag.
        QCOMPARE(f.editorText(), open + QStringLiteral("a</FRAMESET>"));
        pointAt(b);
        // The label has a blank where the editor text has the selection.
        QCOMPARE(bar()->Label1->text(), open + QStringLiteral(" </FRAMESET>"));
        QCOMPARE(bar()->Label2->text(), QStringLiteral("フレームを作成します"));
    }

    // Closes the window the tags would go to and then presses buttons of different kinds: a fixed
    // pair, one that reads the combo box, one that reads the options, and a user tag. None may
    // open a new window or raise a message.
    void nothingHappensWithoutADocumentWindow()
    {
        AppFixture g;
        app::Main *m = g.start();
        g.closeForm(QStringLiteral("Browse"));
        // click() works on buttons of hidden pages too, so no tab has to be brought forward.
        for (const char *name : {"Command1", "Command45", "Command49", "Command62"})
            m->htmlBar()->button(QLatin1String(name))->click();
        QVERIFY(!m->browse());
        QVERIFY(g.messages.isEmpty());
    }

    // The descriptions are shown only when the bar is tall enough for them.
    void heightHidesTheDescriptions_data()
    {
        QTest::addColumn<QString>("demo");
        QTest::addColumn<int>("heightTwips");
        QTest::addColumn<bool>("labelsShown");
        // The setting works in reverse: 0 shows the descriptions and 1 hides them. The labels end
        // at 1920 + 240 = 2160 twips within the bar, which the window of 2520 has to leave room
        // for.
        QTest::newRow("descriptions on") << "0" << 2520 << true;
        QTest::newRow("descriptions off") << "1" << 2000 << false;
    }
    void heightHidesTheDescriptions()
    {
        QFETCH(QString, demo);
        QFETCH(int, heightTwips);
        QFETCH(bool, labelsShown);
        AppFixture g;
        // Has to come before start(), since the height is checked as the application comes up with
        // it.
        g.writeIni(QStringLiteral("[Option]\nHTMLDemo=%1\n").arg(demo));
        app::Main *m = g.start();
        QCOMPARE(m->windows().window("HTMLBar")->height(), platform::twipsToPixels(heightTwips));
        for (QLabel *label : {m->htmlBar()->Label1, m->htmlBar()->Label2}) {
            // visibleRegion() leaves out what the parents clip, so a label pushed below the lower
            // edge counts as unseen even if it was not hidden itself.
            const QRect shown = label->visibleRegion().boundingRect();
            if (labelsShown)
                QCOMPARE(shown.height(), label->height());
            else
                QVERIFY(shown.isEmpty());
        }
        // The tabs must remain usable at both heights.
        QVERIFY(!m->htmlBar()->SSTab1->visibleRegion().isEmpty());
    }
};

// The generated moc code is included after the class because Q_OBJECT is used in a source file,
// and that code needs the full class definition.
TAGLOOM_TEST(TagBarTest)
#include "tst_tagbar.moc"
