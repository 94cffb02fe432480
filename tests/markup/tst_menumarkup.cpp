/*
 * Runs the markup menu commands in the real main window and compares the whole document text
 * afterwards. A row names a menu item and gives the text and selection before it and the text
 * after it. items() loads these into the editor, moves the focus away, triggers the item, and then
 * checks the text, the caret and the focus. A second test pins the order of the entries in several
 * menus and a few captions, finding menus and actions by object name.
 */
#include "platform/textbox.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAction>
#include <QMenu>
#include <QTest>

// The running application f comes from the WindowTest base. Rows work on the same editor, so
// items() has to set text and selection afresh each time.
class MenuMarkupTest : public testsupport::WindowTest
{
    Q_OBJECT

private slots:
    // Item is the object name of the action, not its caption. Selection start and length count
    // characters, with CR LF as two. Most items wrap the selection, and with nothing selected both
    // tags are written at the caret.
    void items_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("after");
        const QString crlf = QStringLiteral("\r\n");
        QTest::newRow("Bold, nothing selected") << "Bold" << "abc" << 3 << 0 << "abc<B></B>";
        QTest::newRow("Bold, text selected") << "Bold" << "text" << 0 << 4 << "<B>text</B>";
        QTest::newRow("Italic") << "Italic" << "a" << 0 << 1 << "<I>a</I>";
        QTest::newRow("UnderLine") << "UnderLine" << "a" << 0 << 1 << "<U>a</U>";
        QTest::newRow("Strike") << "Strike" << "a" << 0 << 1 << "<S>a</S>";
        QTest::newRow("EM") << "EM" << "a" << 0 << 1 << "<EM>a</EM>";
        QTest::newRow("Strong") << "Strong" << "a" << 0 << 1 << "<STRONG>a</STRONG>";
        QTest::newRow("Sup") << "Sup" << "a" << 0 << 1 << "<SUP>a</SUP>";
        QTest::newRow("Sub") << "Sub" << "a" << 0 << 1 << "<SUB>a</SUB>";
        QTest::newRow("Center") << "Center" << "a" << 0 << 1 << "<DIV ALIGN=\"CENTER\">a</DIV>";
        QTest::newRow("Right") << "Right" << "a" << 0 << 1 << "<DIV ALIGN=\"RIGHT\">a</DIV>";
        QTest::newRow("Left") << "Left" << "a" << 0 << 1 << "<DIV ALIGN=\"LEFT\">a</DIV>";
        QTest::newRow("P") << "P" << "a" << 0 << 1 << "<P>a</P>";
        for (int i = 1; i <= 6; ++i)
            QTest::addRow("midasi%d", i) << QStringLiteral("midasi%1").arg(i) << "a" << 0 << 1
                                         << QStringLiteral("<H%1>a</H%1>").arg(i);
        // Three families share the numbers 1 to 7: size sets an absolute font size, sizeh a step
        // up with a plus sign, and sizem a step down with a minus sign.
        for (int i = 1; i <= 7; ++i) {
            QTest::addRow("size%d", i) << QStringLiteral("size%1").arg(i) << "a" << 0 << 1
                                       << QStringLiteral("<FONT SIZE=\"%1\">a</FONT>").arg(i);
            QTest::addRow("sizeh%d", i) << QStringLiteral("sizeh%1").arg(i) << "a" << 0 << 1
                                        << QStringLiteral("<FONT SIZE=\"+%1\">a</FONT>").arg(i);
            QTest::addRow("sizem%d", i) << QStringLiteral("sizem%1").arg(i) << "a" << 0 << 1
                                        << QStringLiteral("<FONT SIZE=\"-%1\">a</FONT>").arg(i);
        }
        QTest::newRow("Link") << "Link" << "here" << 0 << 4 << "<A HREF=\"\">here</A>";
        // The selection becomes the address inside the quotes here, not text between two tags.
        // With nothing selected the quotes stay empty.
        QTest::newRow("Image") << "Image" << "pic.gif" << 0 << 7 << "<IMG SRC=\"pic.gif\">";
        QTest::newRow("Image, nothing selected") << "Image" << "" << 0 << 0 << "<IMG SRC=\"\">";
        // HR and BR have no opening part, so the tag goes behind the selected text and the text is
        // kept.
        QTest::newRow("HR keeps the selection") << "HR" << "line" << 0 << 4 << "line<HR>";
        QTest::newRow("BR keeps the selection") << "BR" << "line" << 0 << 4 << "line<BR>";
        QTest::newRow("Elect_Mail") << "Elect_Mail" << "me" << 0 << 2 << "<A HREF=\"mailto:メールアドレス\">me</A>";
        QTest::newRow("Jogye, nothing selected")
            << "Jogye" << "" << 0 << 0
            << "<FRAMESET ROWS=\"50%,50%\">" + crlf + "<FRAME SRC=\"TOP\">" + crlf + "<FRAME SRC=\"UNDER\">" + crlf + "</FRAMESET>";
        // The block follows the selection directly. No line end is put between the x and the
        // FRAMESET tag.
        QTest::newRow("Sayuu after a selection")
            << "Sayuu" << "x" << 0 << 1
            << "x<FRAMESET COLS=\"50%,50%\">" + crlf + "<FRAME SRC=\"LEFT\">" + crlf + "<FRAME SRC=\"RIGHT\">" + crlf + "</FRAMESET>";
        // The blank after the closing bracket belongs to the expected text. The other META rows
        // end at the bracket.
        QTest::newRow("Meta_HTML ends with a blank")
            << "Meta_HTML" << "" << 0 << 0 << "<META http-equiv=\"Content-type\"content=\"text/html charset=Shift_JIS\"> ";
        QTest::newRow("Meta_CSS") << "Meta_CSS" << "" << 0 << 0 << "<META http-equiv=\"Content-Style-type\"content=\"text/css\">";
        QTest::newRow("Meta_JavaScript") << "Meta_JavaScript" << "" << 0 << 0
                                         << "<META http-equiv=\"Content-Script-type\"content=\"text/javascript\">";
        QTest::newRow("Meta_Creater") << "Meta_Creater" << "" << 0 << 0 << "<META name=\"author\"content=\"作者名\">";
        QTest::newRow("Meta_Keyword") << "Meta_Keyword" << "" << 0 << 0 << "<META name=\"keywords\"content=\"検索キーワード\">";
        QTest::newRow("Recture") << "Recture" << "" << 0 << 0 << "<META name=\"Description\"content=\"検索説明\">";
        const char *types[][2] = {{"Form_Text", "text"},     {"Form_Radio", "radio"}, {"Form_Check", "checkbox"},
                                  {"Form_Submit", "submit"}, {"Form_Reset", "reset"}, {"Form_Button", "button"},
                                  {"Form_Hidden", "hidden"}};
        for (const auto &t : types)
            QTest::newRow(t[0]) << QString::fromLatin1(t[0]) << "" << 0 << 0
                                << QStringLiteral("<INPUT TYPE=\"%1\">").arg(QLatin1String(t[1]));
        // The selection runs from the e of one to the first t of three: 1 + 2 + 3 + 2 + 1 = 9
        // characters, both line ends included. The tags go at its two ends only, not on each line.
        QTest::newRow("selection over several lines")
            << "Bold" << "one\r\ntwo\r\nthree" << 2 << 9 << "on<B>e\r\ntwo\r\nt</B>hree";
        QTest::newRow("caret in the middle") << "Strong" << "abcd" << 2 << 0 << "ab<STRONG></STRONG>cd";
    }
    void items()
    {
        QFETCH(QString, item);
        QFETCH(QString, before);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, after);
        f.setEditor(before, selStart, selLength);
        // Takes the focus out of the editor first. Otherwise the focus check at the end would pass
        // even if the command did not give the focus back.
        f.find<QWidget>("Tool")->setFocus();
        f.trigger(item);
        QCOMPARE(f.editorText(), after);
        // The caret stands after the closing text, nothing selected, and typing goes on in the document.
        const int end = int(after.size()) - int(before.size()) + selStart + selLength;
        // The text grows by after minus before, and all of it goes in at or around the selection.
        // For the caret in abcd with Strong that is 21 - 4 + 2 + 0 = 19, just behind the closing
        // tag and in front of cd.
        QCOMPARE(f.editor()->selStart(), end);
        QCOMPARE(f.editor()->selLength(), 0);
        QVERIFY(f.editor()->hasFocus());
    }

    // Compares whole lists, so an added, missing or moved entry fails as well as a renamed one.
    void menusHoldTheItemsInOrder()
    {
        // Turns a menu into names: a dash for a separator, the submenu's own object name for an
        // entry that opens one, and the action's object name otherwise. A submenu's action is not
        // asked for its name, since the name looked up with find() is the menu's.
        auto names = [this](const char *menu) {
            QStringList list;
            for (QAction *a : f.find<QMenu>(QLatin1String(menu))->actions())
                list << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
            return list;
        };
        QCOMPARE(names("Font_Style"), (QStringList{"Bold", "Italic", "UnderLine", "Strike", "-", "EM", "Strong", "-", "Sup", "Sub"}));
        QCOMPARE(names("font_size_create"),
                 (QStringList{"sizeh1", "sizeh2", "sizeh3", "sizeh4", "sizeh5", "sizeh6", "sizeh7", "-", "sizem1",
                              "sizem2", "sizem3", "sizem4", "sizem5", "sizem6", "sizem7"}));
        QCOMPARE(names("Text"), (QStringList{"Font_Style", "font_align", "font_valign", "font_size", "font_size_create", "Choice_Field"}));
        QCOMPARE(names("Sonyu"), (QStringList{"Link", "Image", "HR", "BR", "Elect_Mail", "Frame", "Meta", "FormObject"}));
        QCOMPARE(f.find<QMenu>("Text")->title(), QStringLiteral("テキスト(&T)"));
        // The captions use full-width digits and signs, while the object names used for lookup are
        // plain ASCII.
        QCOMPARE(f.action("sizem1")->text(), QStringLiteral("－１(&A)"));
        QCOMPARE(f.action("midasi3")->text(), QStringLiteral("見出し３(&3)"));
        QCOMPARE(f.find<QMenu>("Meta")->title(), QStringLiteral("メタ(&M)"));
    }
};

TAGLOOM_TEST(MenuMarkupTest)
#include "tst_menumarkup.moc"
