/*
 * Drives the tool palette with real clicks, keys and wheel events, and checks what reaches the
 * document. The first tests cover the palette itself: position, captions, tips and pictures. The
 * next ones insert through the buttons and the three lists, and make sure that merely browsing a
 * list changes nothing. The last ones cover state that must outlive the palette window: the
 * commands behind its buttons, the two switches and the line count. Tests that close windows or
 * replace commands start their own application, so the shared one stays as it was.
 */
#include "app/childwindows.h"
#include "markup/tool.h"
#include "platform/actions.h"
#include "platform/flatlook.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

using platform::twipsToPixels;
using testsupport::AppFixture;

namespace {

// Entries of a shipped word list, in file order.
int shippedEntries(const char *name)
{
    // Reads the list from the source tree and counts its CR LF pairs, so each entry has to end
    // with one, the last included. A file that cannot be opened gives -1, which no list's entry
    // count can equal.
    QFile file(QStringLiteral(TAGLOOM_SOURCE_DIR "/data/Text/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("\r\n")) : -1;
}

// A failed QVERIFY returns from this helper only. The calling test goes on with its next line,
// although it is already marked as failed.
void closePalette(AppFixture &f)
{
    QVERIFY(f.main()->windows().window(QStringLiteral("Tool")));
    f.closeForm(QStringLiteral("Tool"));
}

// Looks the list up again on every call, so the result belongs to the palette that is open now.
// After the palette has been closed and made anew, an older pointer must not be used.
QComboBox *combo(const AppFixture &f, const QString &name)
{
    return f.find<QComboBox>(QStringLiteral("Tool"), name);
}

// Picks an entry of the open list with the mouse, as a user does.
void chooseWithMouse(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    // The list ignores a release that comes right after it opened (the press that opened it).
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // Built from the box's own column and root, so the index names the same entry that the box
    // shows.
    const QModelIndex item = view->model()->index(index, box->modelColumn(), box->rootModelIndex());
    // Scrolls before the position is taken: an entry further down a long list would otherwise have
    // its centre outside the viewport, and the click would miss it.
    view->scrollTo(item);
    const QPoint at = view->visualRect(item).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY(!view->isVisible());
}

// Opens the list, moves to the entry with the arrow keys and takes it with Enter.
void chooseInListWithEnter(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    // Starts from the first entry whatever was current before, so that pressing Down index times
    // lands on index: for entry 3, three presses.
    view->setCurrentIndex(view->model()->index(0, box->modelColumn(), box->rootModelIndex()));
    for (int i = 0; i < index; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

} // namespace

// Most tests share the application f of the base class, including what earlier rows left in the
// lists' fields. They therefore set the editor first and do not count on a field's old text.
class PaletteTest : public testsupport::WindowTest
{
    Q_OBJECT

    markup::Tool *tool() const { return f.main()->tool(); }

    // The palette fills its lists from these files, so they have to be in place before the
    // application starts.
    void beforeStart() override { f.copyWordLists(); }
    // A row that failed half-way leaves no switch on for the next one.
    void afterEach() override
    {
        // Sets the state directly instead of clicking, because a click would turn on a switch that
        // is already off.
        for (QCheckBox *check : {tool()->Check1, tool()->Check2})
            check->setChecked(false);
    }

private slots:
    // One row per control with its class, place, caption and tip. A size of -1 leaves that measure
    // to the toolkit, as with the height of the lists, which depends on the style and font.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // Window coordinates in twips; -1: the toolkit's own.
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tip");
        // The four buttons below lie inside this frame: the lowest ends at 1680 + 375 = 2055,
        // within its 2200. Their places are still given from the window's corner, not from the
        // frame's.
        QTest::newRow("Frame1") << "Frame1" << "QGroupBox" << 80 << 0 << 1815 << 2200 << "" << "";
        QTest::newRow("Command80") << "Command80" << "QPushButton" << 200 << 240 << 1575 << 375 << "タグ登録" << "タグ登録ができます";
        QTest::newRow("Command81") << "Command81" << "QPushButton" << 200 << 720 << 1575 << 375 << "楽々シリーズ" << "ＨＰ作成を簡単にします";
        QTest::newRow("Command68") << "Command68" << "QPushButton" << 200 << 1200 << 1575 << 375 << "カラーオプション" << "色の参照が出来ます";
        QTest::newRow("Command1") << "Command1" << "QPushButton" << 200 << 1680 << 1575 << 375 << "イメージビューア" << "";
        // These seven buttons show a picture and no text, so the caption is empty. The pictures
        // are checked in pictures().
        QTest::newRow("Command2") << "Command2" << "QPushButton" << 100 << 2280 << 350 << 350 << "" << "選択範囲を太字にします";
        QTest::newRow("Command3") << "Command3" << "QPushButton" << 490 << 2280 << 350 << 350 << "" << "選択範囲を斜め字にします";
        QTest::newRow("Command4") << "Command4" << "QPushButton" << 880 << 2280 << 350 << 350 << "" << "選択範囲を下線にします";
        QTest::newRow("Command5") << "Command5" << "QPushButton" << 1270 << 2280 << 350 << 350 << "" << "選択範囲を取り消し線にします";
        QTest::newRow("Command6") << "Command6" << "QPushButton" << 100 << 2760 << 350 << 350 << "" << "選択範囲を左寄せにします";
        QTest::newRow("Command7") << "Command7" << "QPushButton" << 490 << 2760 << 350 << 350 << "" << "選択範囲を中央揃えにします";
        QTest::newRow("Command8") << "Command8" << "QPushButton" << 880 << 2760 << 350 << 350 << "" << "選択範囲を右寄せにします";
        QTest::newRow("Command70") << "Command70" << "QPushButton" << 100 << 3240 << 430 << 350 << "BR" << "改行します";
        QTest::newRow("Command79") << "Command79" << "QPushButton" << 580 << 3240 << 330 << 350 << "P" << "選択範囲を改行させます";
        QTest::newRow("Command77") << "Command77" << "QPushButton" << 970 << 3240 << 600 << 350 << "IMG" << "画像を表示させます";
        QTest::newRow("Command78") << "Command78" << "QPushButton" << 1615 << 3240 << 350 << 350 << "A" << "ハイパーリンクを作成します";
        // For the lists the caption column holds the text in the field at the start. On the window
        // Combo4 stands between Combo1 and Combo2.
        QTest::newRow("Combo1") << "Combo1" << "QComboBox" << 120 << 3720 << 1815 << -1 << "（＾＾" << "顔文字などを追加します";
        QTest::newRow("Combo4") << "Combo4" << "QComboBox" << 120 << 4200 << 1815 << -1 << "black" << "選択範囲のテキストの色を変えます";
        QTest::newRow("Combo2") << "Combo2" << "QComboBox" << 120 << 4680 << 1815 << -1 << "ＭＳ Ｐゴシック" << "選択範囲のフォント名を変えます";
        QTest::newRow("Check1") << "Check1" << "QCheckBox" << 120 << 5160 << -1 << 255 << "改行時にＢＲ追加" << "改行時にＢＲタグを追加します";
        QTest::newRow("Check2") << "Check2" << "QCheckBox" << 120 << 5520 << -1 << 255 << "空白時に空白追加"
                                << "スペースを押したときにスペースタグを追加します";
        QTest::newRow("Label1") << "Label1" << "QLabel" << 600 << 5880 << -1 << -1 << "文字行数：0" << "";
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, caption);
        QFETCH(QString, tip);
        // An empty document is needed for the Label1 row, which expects a line count of 0.
        f.setEditor(QString());
        markup::Tool *t = tool();
        QWidget *control = f.find<QWidget>("Tool", name);
        QVERIFY(control);
        QVERIFY(control->inherits(type.toLatin1()));
        QVERIFY(control->isVisible());
        // Some controls may have the frame as their parent, so the place is converted to window
        // coordinates before it is compared.
        const QRect at(control->mapTo(t, QPoint(0, 0)), control->size());
        // A negative value means not checked. One pixel of difference is allowed for rounding: a
        // twip is 1/1440 inch, so at 96 dpi 375 twips make 25 pixels, but 350 twips do not come
        // out whole.
        auto near = [](int actual, int twips) { return twips < 0 || qAbs(actual - twipsToPixels(twips)) <= 1; };
        QVERIFY2(near(at.x(), left) && near(at.y(), top) && near(at.width(), width) && near(at.height(), height),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(name).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
        // Inside the window, and the pointer reaches it at its middle (nothing lies over it).
        QVERIFY(t->rect().contains(at));
        // childAt returns the innermost widget. For an editable list that can be the line edit
        // inside it, so a child of the control counts as a hit too.
        QWidget *hit = t->childAt(at.center());
        QVERIFY2(hit == control || control->isAncestorOf(hit), qPrintable(name));
        QCOMPARE(control->toolTip(), tip);
        // QCheckBox is also a QAbstractButton, so this first branch compares the captions of both
        // push buttons and check boxes.
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            QCOMPARE(button->text(), caption);
        else if (auto *box = qobject_cast<QComboBox *>(control))
            QCOMPARE(box->currentText(), caption);
        else if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->text(), caption);
        else if (auto *frame = qobject_cast<QGroupBox *>(control))
            QCOMPARE(frame->title(), caption);
        if (auto *check = qobject_cast<QCheckBox *>(control)) {
            QVERIFY(!check->isChecked());
            // The whole caption shows.
            QVERIFY(check->width() >= check->sizeHint().width());
        }
    }

    void pictures()
    {
        // Seven pictures of their own, each one visible and none the same as another.
        QList<QImage> seen;
        for (const char *name : {"Command2", "Command3", "Command4", "Command5", "Command6", "Command7", "Command8"}) {
            auto *button = f.find<QPushButton>("Tool", QLatin1String(name));
            QVERIFY(button);
            QVERIFY2(!button->icon().isNull(), name);
            QVERIFY(button->iconSize().width() >= 16 && button->iconSize().width() <= 20);
            QVERIFY(button->iconSize().width() < button->width());
            // Draws the icon at the size the button uses, so the checks see what the user sees and
            // not the source picture.
            const QImage image = button->icon().pixmap(button->iconSize()).toImage();
            // Counts the pixels that are more than half opaque. More than a tenth must be: for 16
            // x 16 = 256 pixels that is at least 26, which an empty or almost empty picture does
            // not reach.
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += qAlpha(image.pixel(x, y)) > 128;
            QVERIFY2(inked > image.width() * image.height() / 10, name);
            // QImage compares contents, not identity, so two buttons that were given the same
            // drawing are caught here.
            QVERIFY2(!seen.contains(image), name);
            seen << image;
        }
    }

    // The rows are made from a table of opening and closing texts: 11 buttons with four kinds of
    // selection each, and two rows written out by hand, 46 in all.
    void buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("after");
        // With an empty opening text the tag simply follows the selection, as for Command70.
        // Command77 opens inside the quotes, so the selected text becomes the address.
        const struct {
            const char *name;
            const char16_t *open, *close;
        } buttons[] = {
            {"Command2", u"<B>", u"</B>"},
            {"Command3", u"<I>", u"</I>"},
            {"Command4", u"<U>", u"</U>"},
            {"Command5", u"<S>", u"</S>"},
            {"Command6", u"<DIV ALIGN=\"LEFT\">", u"</DIV>"},
            {"Command7", u"<DIV ALIGN=\"CENTER\">", u"</DIV>"},
            {"Command8", u"<DIV ALIGN=\"RIGHT\">", u"</DIV>"},
            {"Command70", u"", u"<BR>"},
            {"Command79", u"<P>", u"</P>"},
            {"Command77", u"<IMG SRC=\"", u"\">"},
            {"Command78", u"<A HREF=\"\">", u"</A>"},
        };
        for (const auto &b : buttons) {
            const QString open = QString::fromUtf16(b.open), close = QString::fromUtf16(b.close);
            QTest::addRow("%s, text selected", b.name) << b.name << "x text y" << 2 << 4 << "x " + open + "text" + close + " y";
            QTest::addRow("%s, nothing selected", b.name) << b.name << "abc" << 3 << 0 << "abc" + open + close;
            QTest::addRow("%s, caret in the middle", b.name) << b.name << "abcd" << 2 << 0 << "ab" + open + close + "cd";
            // Starts inside the first line and ends inside the third. The nine characters include
            // both line ends, which must come through unchanged.
            QTest::addRow("%s, over several lines", b.name)
                << b.name << "one\r\ntwo\r\nthree" << 2 << 9 << "on" + open + "e\r\ntwo\r\nt" + close + "hree";
        }
        QTest::newRow("Command77, the selection is the address") << "Command77" << "pic.gif" << 0 << 7 << "<IMG SRC=\"pic.gif\">";
        QTest::newRow("Command70 keeps the selection") << "Command70" << "line" << 0 << 4 << "line<BR>";
    }
    void buttons()
    {
        QFETCH(QString, name);
        QFETCH(QString, before);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, after);
        f.setEditor(before, selStart, selLength);
        // Puts the focus in a list first, so that the last check shows the button handing it back
        // to the editor.
        tool()->Combo4->setFocus();
        f.click("Tool", name);
        QCOMPARE(f.editorText(), after);
        // The caret goes behind the closing text. For Command2 on the word text in the first kind
        // of row, that is 15 - 8 + 2 + 4 = 13, right after the closing B tag.
        const int end = int(after.size()) - int(before.size()) + selStart + selLength;
        QCOMPARE(f.editor()->selStart(), end);
        QCOMPARE(f.editor()->selLength(), 0);
        // Typing goes on in the document.
        QTRY_VERIFY(f.editor()->hasFocus());
    }

    // The how column chooses the path in lists(): mouse, Enter in the open list, arrow keys and
    // Enter in the closed box, or typing and Enter. Combo4 and Combo2 wrap the selection in a FONT
    // tag, while Combo1 inserts the entry itself behind the selection.
    void lists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("after");
        QTest::newRow("colour with the mouse, text selected")
            << "Combo4" << "red" << "mouse" << "abc" << 0 << 3 << "<FONT COLOR=\"red\">abc</FONT>";
        QTest::newRow("colour with the mouse, nothing selected")
            << "Combo4" << "red" << "mouse" << "abc" << 3 << 0 << "abc<FONT COLOR=\"red\"></FONT>";
        QTest::newRow("colour value with Enter in the list")
            << "Combo4" << "#FF0000" << "list Enter" << "x" << 0 << 1 << "<FONT COLOR=\"#FF0000\">x</FONT>";
        QTest::newRow("colour with the arrow keys and Enter")
            << "Combo4" << "navy" << "arrows Enter" << "x" << 0 << 1 << "<FONT COLOR=\"navy\">x</FONT>";
        QTest::newRow("colour typed and confirmed with Enter")
            << "Combo4" << "#123456" << "typed Enter" << "x" << 0 << 1 << "<FONT COLOR=\"#123456\">x</FONT>";
        // QString::arg replaces %1 and %2, so an entry holding them would be changed if it became
        // part of a pattern that is filled in later. It has to arrive in the document exactly as
        // typed.
        QTest::newRow("a typed entry that looks like a place marker")
            << "Combo4" << "%1%2" << "typed Enter" << "x" << 0 << 1 << "<FONT COLOR=\"%1%2\">x</FONT>";
        QTest::newRow("a typed snippet with a per cent sign")
            << "Combo1" << "100%1" << "typed Enter" << "x" << 1 << 0 << "x100%1";
        QTest::newRow("face mark with the mouse keeps the selection")
            << "Combo1" << "（＾＿＾）" << "mouse" << "abc" << 0 << 3 << "abc（＾＿＾）";
        QTest::newRow("face mark with the mouse at the caret") << "Combo1" << "★" << "mouse" << "ab" << 1 << 0 << "a★b";
        QTest::newRow("face mark with the arrow keys and Enter")
            << "Combo1" << "ｍ（＿＿）ｍ" << "arrows Enter" << "a" << 1 << 0 << "aｍ（＿＿）ｍ";
        QTest::newRow("snippet with Enter in the list") << "Combo1" << "&copy;" << "list Enter" << "" << 0 << 0 << "&copy;";
        QTest::newRow("font with the mouse")
            << "Combo2" << "ＭＳ 明朝" << "mouse" << "abc" << 0 << 3 << "<FONT FACE=\"ＭＳ 明朝\">abc</FONT>";
        QTest::newRow("font with the arrow keys and Enter")
            << "Combo2" << "Verdana" << "arrows Enter" << "abc" << 1 << 1 << "a<FONT FACE=\"Verdana\">b</FONT>c";
        QTest::newRow("font with Enter in the list, nothing selected")
            << "Combo2" << "HG丸ｺﾞｼｯｸM-PRO" << "list Enter" << "" << 0 << 0 << "<FONT FACE=\"HG丸ｺﾞｼｯｸM-PRO\"></FONT>";
    }
    void lists()
    {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        QFETCH(QString, how);
        QFETCH(QString, before);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, after);
        QComboBox *box = combo(f, name);
        QVERIFY(box);
        const int index = box->findText(entry);
        // Only a typed entry may be absent from the list. For the other ways an index of -1 would
        // make the steps below pick nothing, so the row stops here with a clear failure.
        QVERIFY(how == QLatin1String("typed Enter") || index >= 0);
        f.setEditor(before, selStart, selLength);
        if (how == QLatin1String("mouse")) {
            chooseWithMouse(box, index);
        } else if (how == QLatin1String("list Enter")) {
            chooseInListWithEnter(box, index);
        } else if (how == QLatin1String("arrows Enter")) {
            box->setFocus();
            // Starts at the first entry, so that index presses of Down reach the wanted one. The
            // document must stay unchanged after each of them, and only Return inserts.
            box->setCurrentIndex(0);
            for (int i = 0; i < index; ++i) {
                QTest::keyClick(box, Qt::Key_Down);
                // Looking through the list inserts nothing.
                QCOMPARE(f.editorText(), before);
            }
            QCOMPARE(box->currentText(), entry);
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            box->setFocus();
            // Selects the old text of the field, so that typing replaces it and does not add to
            // it.
            box->lineEdit()->selectAll();
            QTest::keyClicks(box, entry);
            QCOMPARE(f.editorText(), before);
            QTest::keyClick(box, Qt::Key_Return);
        }
        QCOMPARE(f.editorText(), after);
        // The field keeps showing the chosen entry after the insertion and does not fall back to
        // the first text.
        QCOMPARE(box->currentText(), entry);
        const int end = int(after.size()) - int(before.size()) + selStart + selLength;
        QCOMPARE(f.editor()->selStart(), end);
        QCOMPARE(f.editor()->selLength(), 0);
        QTRY_VERIFY(f.editor()->hasFocus());
        // A choice is not added to the list.
        QCOMPARE(box->findText(QStringLiteral("#123456")), -1);
    }

    void openListShowsEntriesWhole()
    {
        for (const char *name : {"Combo1", "Combo4", "Combo2"}) {
            QComboBox *box = combo(f, QLatin1String(name));
            QVERIFY(box->count() > 0);
            // Measured with the font of the open list, which need not be the font of the closed
            // box.
            int widest = 0;
            for (int i = 0; i < box->count(); ++i)
                widest = qMax(widest, box->view()->fontMetrics().horizontalAdvance(box->itemText(i)));
            box->showPopup();
            QTRY_VERIFY(box->view()->isVisible());
            // The viewport does not include a scroll bar, so the widest entry must fit beside one,
            // with some room to spare.
            QVERIFY2(box->view()->viewport()->width() > widest, name);
            QVERIFY(box->view()->width() >= box->width());
            box->hidePopup();
            QTRY_VERIFY(!box->view()->isVisible());
        }
    }

    // Picking the entry that is already current must insert again. A palette that only listened
    // for a change of the current entry would miss the second pick.
    void sameEntryTwice()
    {
        QComboBox *box = tool()->Combo4;
        f.setEditor(QStringLiteral("abc"), 0, 3);
        chooseWithMouse(box, box->findText(QStringLiteral("blue")));
        // The first insertion left the caret behind the closing tag with nothing selected.
        // Selecting the whole text here makes the second tag go round the first.
        f.editor()->setSelStart(0);
        f.editor()->setSelLength(int(f.editorText().size()));
        chooseWithMouse(box, box->findText(QStringLiteral("blue")));
        QCOMPARE(f.editorText(), QStringLiteral("<FONT COLOR=\"blue\"><FONT COLOR=\"blue\">abc</FONT></FONT>"));
    }

    // Each row is one way of using a list without confirming a choice. Every gesture is tried on
    // all three lists.
    void browsingInsertsNothing_data()
    {
        QTest::addColumn<QString>("gesture");
        for (const char *g : {"arrow keys", "page keys", "wheel", "typing", "typing and leaving", "list opened and closed",
                              "list browsed and closed with Escape"})
            QTest::newRow(g) << g;
    }
    void browsingInsertsNothing()
    {
        QFETCH(QString, gesture);
        for (const char *name : {"Combo1", "Combo4", "Combo2"}) {
            QComboBox *box = combo(f, QLatin1String(name));
            // Selects the b in the middle, so that an insertion, a replaced selection or a moved
            // caret would each show up in the checks after the gesture.
            f.setEditor(QStringLiteral("abc"), 1, 1);
            box->setFocus();
            if (gesture == QLatin1String("arrow keys")) {
                for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_Down})
                    QTest::keyClick(box, key);
            } else if (gesture == QLatin1String("page keys")) {
                QTest::keyClick(box, Qt::Key_PageDown);
                QTest::keyClick(box, Qt::Key_PageUp);
            } else if (gesture == QLatin1String("wheel")) {
                const QPoint at = box->rect().center();
                // 120 is one notch of a common wheel, and negative turns towards the user. The
                // event goes straight to the box, which would normally step to another entry.
                for (int delta : {-120, -120, 120}) {
                    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                      Qt::NoScrollPhase, false);
                    QApplication::sendEvent(box, &wheel);
                }
            } else if (gesture == QLatin1String("typing")) {
                box->lineEdit()->selectAll();
                QTest::keyClicks(box, QStringLiteral("red"));
                // Leaves re in the field, an edited text that is not confirmed and must not be
                // inserted.
                QTest::keyClick(box, Qt::Key_Backspace);
            } else if (gesture == QLatin1String("typing and leaving")) {
                box->lineEdit()->selectAll();
                QTest::keyClicks(box, QStringLiteral("blue"));
                // A line edit also reports finished editing when it loses the focus, not only on
                // Enter. Leaving the field must not be taken for a confirmation.
                f.editor()->setFocus();
                QTRY_VERIFY(!box->hasFocus());
            } else if (gesture == QLatin1String("list opened and closed")) {
                box->showPopup();
                QTRY_VERIFY(box->view()->isVisible());
                box->hidePopup();
            } else {
                box->showPopup();
                QTRY_VERIFY(box->view()->isVisible());
                // Moves the highlight inside the open list and then closes it with Escape, which
                // drops the highlighted entry.
                QTest::keyClick(box->view(), Qt::Key_Down);
                QTest::keyClick(box->view(), Qt::Key_Down);
                QTest::keyClick(box->view(), Qt::Key_Escape);
                QTRY_VERIFY(!box->view()->isVisible());
            }
            // Lets queued events run before the check, so that an insertion made with a delay
            // would still be caught.
            QApplication::processEvents();
            QVERIFY2(f.editorText() == QStringLiteral("abc"), name);
            QCOMPARE(f.editor()->selStart(), 1);
            QCOMPARE(f.editor()->selLength(), 1);
        }
    }

    void windowButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::newRow("Command80 registers tags") << "Command80" << "ShowTagEntry";
        QTest::newRow("Command81 opens the Easy series") << "Command81" << "Rakuraku_Serease";
        QTest::newRow("Command68 opens the colour window") << "Command68" << "ShowColor";
        QTest::newRow("Command1 opens the image viewer") << "Command1" << "ShowViewer";
    }
    void windowButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, action);
        // Needs an application of its own, because the commands of the main window are replaced
        // and the palette is closed.
        AppFixture g;
        g.start();
        QAction *command = g.action(action);
        QVERIFY(command);
        auto *button = g.find<QPushButton>("Tool", name);
        QVERIFY(button);
        QVERIFY(platform::hasFlatLook(button));
        // The button is the command's: disabled while it has nothing to open.
        g.main()->actions().setCommand(action, {});
        // An empty function disables the action, and the palette button has to follow it without
        // being told separately.
        QVERIFY(!command->isEnabled());
        QVERIFY(!button->isEnabled());
        int ran = 0;
        g.click("Tool", name);
        QCOMPARE(ran, 0);
        // Counts runs through a reference to ran, which is destroyed before g. The empty command
        // set at the end also lets go of that reference.
        g.main()->actions().setCommand(action, [&ran] { ++ran; });
        QVERIFY(button->isEnabled());
        g.click("Tool", name);
        QCOMPARE(ran, 1);
        // A palette made anew runs the same command.
        closePalette(g);
        // Makes a new palette, so the pointer in button is no longer used from here on. The last
        // check looks the button up by name again.
        g.trigger("Toolbar");
        g.click("Tool", name);
        QCOMPARE(ran, 2);
        g.main()->actions().setCommand(action, {});
        QVERIFY(!g.find<QPushButton>("Tool", name)->isEnabled());
    }

    // Ticked is the text after the key with the switch on, and cleared is the text after the same
    // key with it off. The added tag goes in front of what the key itself types, so Enter gives BR
    // and then the line end.
    void switches_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("cleared");
        QTest::newRow("Check1, Enter at the end of a line")
            << "Check1" << int(Qt::Key_Return) << "a" << 1 << 0 << "a<BR>\r\n" << "a\r\n";
        QTest::newRow("Check1, Enter in the middle")
            << "Check1" << int(Qt::Key_Return) << "ab" << 1 << 0 << "a<BR>\r\nb" << "a\r\nb";
        // The two states differ in more than the tag: with the switch on the selected text is kept
        // and the key's text goes behind it, while a plain Enter replaces the selection.
        QTest::newRow("Check1, Enter keeps the selection")
            << "Check1" << int(Qt::Key_Return) << "abc" << 0 << 3 << "abc<BR>\r\n" << "\r\n";
        QTest::newRow("Check1 leaves Space alone") << "Check1" << int(Qt::Key_Space) << "a" << 1 << 0 << "a " << "a ";
        // The key still types its ordinary blank behind the added one, so the result has both.
        QTest::newRow("Check2, Space") << "Check2" << int(Qt::Key_Space) << "a" << 1 << 0 << "a&nbsp; " << "a ";
        QTest::newRow("Check2, Space keeps the selection")
            << "Check2" << int(Qt::Key_Space) << "ab" << 0 << 1 << "a&nbsp; b" << " b";
        QTest::newRow("Check2 leaves Enter alone") << "Check2" << int(Qt::Key_Return) << "a" << 1 << 0 << "a\r\n" << "a\r\n";
    }
    void switches()
    {
        QFETCH(QString, check);
        QFETCH(int, key);
        QFETCH(QString, before);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, ticked);
        QFETCH(QString, cleared);
        auto *box = f.find<QCheckBox>("Tool", check);
        QVERIFY(box);
        // Clicking ticks the box only if it was clear before, which is what afterEach() provides
        // for.
        f.click("Tool", check);
        QVERIFY(box->isChecked());
        // Loads the text after the click, so the click itself cannot disturb the selection that
        // the key is to work on.
        f.setEditor(before, selStart, selLength);
        f.pressKey(Qt::Key(key));
        QCOMPARE(f.editorText(), ticked);
        // Cleared, the key does its own work only, at once.
        f.click("Tool", check);
        QVERIFY(!box->isChecked());
        // Starts again from the same text, so both results can be compared with a single key
        // press.
        f.setEditor(before, selStart, selLength);
        f.pressKey(Qt::Key(key));
        QCOMPARE(f.editorText(), cleared);
    }

    void recreatedPaletteShowsTheState()
    {
        AppFixture g;
        g.copyWordLists();
        app::Main *m = g.start();
        // The text has 3 + 2 + 3 + 2 + 5 = 15 characters, so the caret stands at its end.
        g.setEditor(QStringLiteral("one\r\ntwo\r\nthree"), 15);
        g.click("Tool", "Check2");
        QVERIFY(m->tool()->Check2->isChecked());
        closePalette(g);
        // The switches keep working while the palette is closed.
        g.typeText(QStringLiteral(" "));
        QCOMPARE(g.editorText(), QStringLiteral("one\r\ntwo\r\nthree&nbsp; "));
        // Only Check2 was ticked, so Enter writes a plain line end. It also adds a fourth, empty
        // line, which the line count below relies on.
        g.pressKey(Qt::Key_Return);
        QCOMPARE(g.editorText(), QStringLiteral("one\r\ntwo\r\nthree&nbsp; \r\n"));

        // Closing and opening twice shows that the new window takes its state from the main window
        // each time, and that the lists are not filled a second time on top of the first.
        for (int round = 0; round < 2; ++round) {
            g.trigger("Toolbar");
            markup::Tool *t = m->tool();
            QVERIFY(t);
            QVERIFY(!t->Check1->isChecked());
            QVERIFY(t->Check2->isChecked());
            QCOMPARE(t->Label1->text(), QStringLiteral("文字行数：4"));
            // The lists come back whole, once, with the first texts in their fields.
            QCOMPARE(t->Combo1->count(), shippedEntries("Face.txt"));
            QCOMPARE(t->Combo4->count(), shippedEntries("Color.txt"));
            QCOMPARE(t->Combo2->count(), shippedEntries("Font.txt"));
            QCOMPARE(t->Combo1->currentText(), QStringLiteral("（＾＾"));
            QCOMPARE(t->Combo4->currentText(), QStringLiteral("black"));
            QCOMPARE(t->Combo2->currentText(), QStringLiteral("ＭＳ Ｐゴシック"));
            QVERIFY(t->isVisible());
            // Closes the palette after the first round only. The second one stays open for the
            // steps below.
            if (round == 0)
                closePalette(g);
        }

        // The new palette drives the flags and inserts as the first one did.
        markup::Tool *t = m->tool();
        // Check2 came back ticked, so this click clears it, and the next one ticks Check1. The
        // following checks read the flags in the main window's state, which is where the switches
        // have to arrive.
        g.click("Tool", "Check2");
        g.click("Tool", "Check1");
        QVERIFY(!m->state().AddNbspOnSpace);
        QVERIFY(m->state().AddBrOnEnter);
        g.setEditor(QStringLiteral("a"), 1);
        g.typeText(QStringLiteral(" "));
        g.pressKey(Qt::Key_Return);
        // The blank is plain now and Enter brings its BR, so both switches have changed places.
        QCOMPARE(g.editorText(), QStringLiteral("a <BR>\r\n"));
        g.setEditor(QStringLiteral("x"), 0, 1);
        g.click("Tool", "Command2");
        QCOMPARE(g.editorText(), QStringLiteral("<B>x</B>"));
        chooseWithMouse(t->Combo4, t->Combo4->findText(QStringLiteral("red")));
        // The button left the caret behind the closing B tag with nothing selected, so the empty
        // FONT pair follows there.
        QCOMPARE(g.editorText(), QStringLiteral("<B>x</B><FONT COLOR=\"red\"></FONT>"));
        QCOMPARE(t->Label1->text(), QStringLiteral("文字行数：1"));
    }

    // With the document window closed, palette buttons and lists must neither insert anything nor
    // open the window again. A switch still takes effect, because its flag does not depend on a
    // document.
    void withoutDocumentNothingHappens()
    {
        AppFixture g;
        g.copyWordLists();
        app::Main *m = g.start();
        g.closeForm(QStringLiteral("Browse"));
        g.click("Tool", "Command2");
        g.click("Tool", "Command70");
        chooseWithMouse(m->tool()->Combo4, 0);
        g.click("Tool", "Check1");
        // Nothing brought the document window back.
        QVERIFY(!m->browse());
        g.trigger("Browser");
        QVERIFY(m->browse());
        // The reopened document is empty, so the clicks made without it were dropped and not kept
        // for later.
        QCOMPARE(g.editorText(), QString());
        // Check1 was ticked while no document was open, and Enter now writes the BR.
        g.pressKey(Qt::Key_Return);
        QCOMPARE(g.editorText(), QStringLiteral("<BR>\r\n"));
    }
};

TAGLOOM_TEST(PaletteTest)
#include "tst_palette.moc"
