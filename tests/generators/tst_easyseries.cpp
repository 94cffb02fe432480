/*
 * Drives the Easy series window inside a running main window and checks what its frame, table and
 * script buttons write into the editor. Each test gets the window through openEasySeries. Those
 * about insertion first give the editor a known text and selection, then click the window's
 * controls and compare text, caret, focus or recorded messages exactly. Rows for a data-driven
 * test come from the slot of the same name ending in _data, which Qt Test calls first. Window,
 * editor and messages are all reached through the shared fixture f.
 */
#include "app/childwindows.h"
#include "generators/framelayouts.h"
#include "generators/rakuserease.h"
#include "generators/snippets.h"
#include "platform/flatlook.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "testmain.h"
#include "windowtest.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using platform::twipsToPixels;
using testsupport::AppFixture;

namespace {

// The generated text breaks its lines with CR LF, so n of these separate n + 1 lines.
const QString kCrLf = QStringLiteral("\r\n");

// Opens the window by its menu action, then looks the form up by name once pending events have
// run. Callers check the result before using it. The pointer is borrowed: it dies with the window
// when that is closed.
generators::RakuSerease *openEasySeries(AppFixture &f)
{
    f.trigger("Rakuraku_Serease");
    QApplication::processEvents();
    return f.main()->windows().form<generators::RakuSerease>(QStringLiteral("RakuSerease"));
}

// Fills the table page except for the colour in Text4, which keeps its value. Height comes before
// width, and leaving them out empties Text5 and Text6 rather than keeping what was there.
void fillTable(generators::RakuSerease *w, const QString &rows, const QString &columns, const QString &border,
               const QString &height = QString(), const QString &width = QString())
{
    w->Text1->setText(rows);
    w->Text2->setText(columns);
    w->Text3->setText(border);
    w->Text5->setText(height);
    w->Text6->setText(width);
}

// Opening tag for border 1, the default colour and no size. The doubled space, the space before
// the bracket and the one after it all count, because the tests compare the text exactly.
QString tag1() { return QStringLiteral("<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\" > "); }

} // namespace

// The Easy series window as the user meets it: opened from the menu or the palette, clicked.
class EasySeriesTest : public testsupport::WindowTest
{
    Q_OBJECT
public:
    // Tests rely on starting from a clean frame: tableValidation, for one, expects exactly one
    // recorded message in every row.
    EasySeriesTest() : WindowTest(Frame::PerTest) {}

private slots:
    void opensFromMenuAndPalette()
    {
        QVERIFY(f.action("Rakuraku_Serease")->isEnabled());
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("楽々シリーズ"));
        QMdiSubWindow *sub = f.main()->windows().window(QStringLiteral("RakuSerease"));
        QVERIFY(sub && sub->isVisible());
        QVERIFY(!(sub->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Showing it again brings the same window forward.
        f.click(QStringLiteral("Tool"), QStringLiteral("Command81"));
        QApplication::processEvents();
        QCOMPARE(f.main()->windows().form<generators::RakuSerease>(QStringLiteral("RakuSerease")), w);
        // The lookup by name yields a single form, so counting the children is what would reveal a
        // second instance beside the first.
        QCOMPARE(f.main()->findChildren<generators::RakuSerease *>().size(), 1);
    }

    void closesAndStartsAgain_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Command2") << false;
        QTest::newRow("close box") << true;
    }
    void closesAndStartsAgain()
    {
        QFETCH(bool, closeBox);
        // Closing destroys the form. QPointer turns null at that moment, where a plain pointer
        // would dangle and could not be tested.
        QPointer<generators::RakuSerease> w = openEasySeries(f);
        QVERIFY(w);
        // Alters a text box, the default colour, an option and the current page, so that anything
        // surviving the close would show up in the reopened window.
        w->Text1->setText(QStringLiteral("5"));
        w->Text4->setText(QStringLiteral("red"));
        w->layoutOptions[2]->setChecked(true);
        w->SSTab1->setCurrentIndex(2);
        if (closeBox)
            f.main()->windows().window(QStringLiteral("RakuSerease"))->close();
        else
            w->Command2->click();
        // The form may be deleted only after control returns to the event loop, so this keeps
        // processing events until the pointer clears or the wait times out.
        QTRY_VERIFY(w.isNull());
        generators::RakuSerease *again = openEasySeries(f);
        QVERIFY(again);
        QCOMPARE(again->SSTab1->currentIndex(), 0);
        QCOMPARE(again->Text1->text(), QString());
        QCOMPARE(again->Text4->text(), QStringLiteral("#000000"));
        for (QRadioButton *o : again->layoutOptions)
            QVERIFY(!o->isChecked());
    }

    void designedPlaces()
    {
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        // Sizes are given in twips, 1440 to the inch. At 15 twips to the pixel 4110 by 4440 comes
        // to 274 by 296. Going through twipsToPixels keeps the expected values in step with the
        // window's own scaling.
        QCOMPARE(w->size(), QSize(twipsToPixels(4110), twipsToPixels(4440)));
        QCOMPARE(w->SSTab1->geometry(), QRect(twipsToPixels(120), twipsToPixels(120), twipsToPixels(3855),
                                              twipsToPixels(3855)));
        QCOMPARE(w->SSTab1->count(), 3);
        QCOMPARE(w->SSTab1->tabText(0), QStringLiteral("フレーム"));
        QCOMPARE(w->SSTab1->tabText(1), QStringLiteral("テーブル"));
        QCOMPARE(w->SSTab1->tabText(2), QStringLiteral("JavaScript "));
        QCOMPARE(w->Command2->text(), QStringLiteral("閉じる"));
        QCOMPARE(w->Command2->toolTip(), QStringLiteral("フォームを閉じます"));
        QCOMPARE(w->Command1->text(), QStringLiteral("決定"));
        QCOMPARE(w->Command1->toolTip(), QStringLiteral("選択したフレームを作成します"));
        QCOMPARE(w->Command3->text(), QStringLiteral("挿入"));
        // Page controls stand where they were drawn, measured from the tab control's corner.
        struct Place {
            const char *name;
            int left, top;
        };
        const Place places[] = {{"Image1", 240, 480},    {"Image3", 1440, 480},   {"Image2", 2640, 480},
                                {"Option1", 240, 1680},  {"Option3", 2640, 1680}, {"Image4", 840, 1920},
                                {"Option5", 2040, 3120}, {"Command1", 1560, 3480}, {"Text1", 2040, 600},
                                {"Text6", 2040, 3000},   {"Label4", 480, 1560},   {"Command3", 1440, 3360},
                                {"Command4", 720, 600},  {"Command9", 720, 3000}};
        // A control is visible only while its page is current, so the whole list is walked once
        // per page and hidden entries are skipped. A missing name fails on the first pass,
        // whichever page it belongs to.
        for (int page = 0; page < 3; ++page) {
            w->SSTab1->setCurrentIndex(page);
            QApplication::processEvents();
            for (const Place &p : places) {
                auto *c = w->findChild<QWidget *>(QLatin1String(p.name));
                QVERIFY2(c, p.name);
                if (!c->isVisible())
                    continue;
                // mapTo adds up the offsets of all parents in between, so the result does not
                // depend on how the page widgets are nested inside the tab control.
                QCOMPARE(c->mapTo(w->SSTab1, QPoint(0, 0)), QPoint(twipsToPixels(p.left), twipsToPixels(p.top)));
            }
        }
        for (const char *name : {"Command1", "Command2", "Command3", "Command4", "Command9", "Text1", "Text4", "Text6"})
            QVERIFY2(platform::hasFlatLook(w->findChild<QWidget *>(QLatin1String(name))), name);
    }

    // Each picture is a line drawing of its layout: white with black lines, and all five differ.
    void pictures()
    {
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        QList<QImage> images;
        for (QLabel *label : w->layoutImages) {
            const QImage image = label->pixmap().toImage();
            QVERIFY(!image.isNull());
            // Samples a point near the bottom edge, 10 pixels right of the middle, which has to be
            // background in every layout. The top left corner below has to be part of a line.
            QCOMPARE(image.pixelColor(image.width() / 2 + 10, image.height() - 5), QColor(Qt::white));
            QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
            images << image;
        }
        // Starting j at i + 1 compares each pair once. Pictures of different size already differ,
        // so only equal sizes need their pixels compared.
        for (int i = 0; i < images.size(); ++i)
            for (int j = i + 1; j < images.size(); ++j)
                if (images[i].size() == images[j].size())
                    QVERIFY(images[i] != images[j]);
        w->SSTab1->setCurrentIndex(0);
        // This grabs the top-level window with everything in it, while the two grabs below take
        // the form alone. The page has to be selected before each grab, since only the current one
        // is drawn.
        w->window()->grab().save(testsupport::picturePath("rakuserease-frames.png"));
        w->SSTab1->setCurrentIndex(1);
        w->grab().save(testsupport::picturePath("rakuserease-table.png"));
        w->SSTab1->setCurrentIndex(2);
        w->grab().save(testsupport::picturePath("rakuserease-script.png"));
    }

    void frameLayouts_data()
    {
        QTest::addColumn<int>("option");
        // Expected number of lines in the block, one more than its line breaks: 4 lines means 3 CR
        // LF pairs.
        QTest::addColumn<int>("lines");
        QTest::newRow("Option1") << 0 << 4;
        QTest::newRow("Option2") << 1 << 4;
        QTest::newRow("Option3") << 2 << 7;
        QTest::newRow("Option4") << 3 << 8;
        QTest::newRow("Option5") << 4 << 10;
    }
    void frameLayouts()
    {
        QFETCH(int, option);
        QFETCH(int, lines);
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        // The expected text comes from the generator itself, so this test pins the line count and
        // the way the block is inserted, not its wording.
        const QString block = generators::frameLayoutBlock(option);
        QCOMPARE(block.count(kCrLf) + 1, lines);
        // With "abc" selected the block follows it on the same line.
        f.setEditor(QStringLiteral("xabcy"), 1, 3);
        w->layoutOptions[size_t(option)]->click();
        w->Command1->click();
        QCOMPARE(f.editorText(), QStringLiteral("xabc") + block + QStringLiteral("y"));
        // The caret ends up behind the block with nothing selected: 1 for "x", 3 for "abc", then
        // the length of the block. The second click therefore adds its copy directly after the
        // first.
        QCOMPARE(f.editor()->selStart(), 4 + int(block.size()));
        QCOMPARE(f.editor()->selLength(), 0);
        QVERIFY(f.editor()->hasFocus() || QApplication::focusWidget() == f.editor());
        // Twice inserts twice.
        w->Command1->click();
        QCOMPARE(f.editorText(), QStringLiteral("xabc") + block + block + QStringLiteral("y"));
        // One Undo takes one block away.
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("xabc") + block + QStringLiteral("y"));
    }

    void noOptionChosen()
    {
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        f.setEditor(QStringLiteral("ab"), 1);
        // The focus passing over the options chooses none.
        for (QRadioButton *o : w->layoutOptions) {
            // Radio buttons can become checked merely by receiving focus, so each one gets it as
            // if by the Tab key, and the events are processed to let any such effect happen.
            o->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
        }
        w->Command1->setFocus(Qt::TabFocusReason);
        for (QRadioButton *o : w->layoutOptions)
            QVERIFY(!o->isChecked());
        w->Command1->click();
        QCOMPARE(f.editorText(), QStringLiteral("ab"));
        // The editor gets the focus back even though nothing was inserted. The wait allows for a
        // focus change that arrives with later events.
        QTRY_VERIFY(f.editor()->hasFocus());
    }

    void tableValidation_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("message");
        // The first rows fix the order of the checks: rows, then columns, then border. Here rows
        // and columns are both empty and only the rows are reported; in the next row columns and
        // border are empty and only the columns are.
        QTest::newRow("rows and columns empty") << "" << "" << "1" << "縦の数が書かれていません";
        QTest::newRow("columns empty") << "1" << "" << "" << "横の数が書かれていません";
        QTest::newRow("border empty") << "1" << "1" << "" << "線の太さが書かれていません";
        // An empty message stands for the "too large" warning. The product here, about 10 to the
        // 18th, does not fit into 32 bits, so a size check done in int would overflow.
        QTest::newRow("huge table") << "999999999" << "999999999" << "1" << "";
        QTest::newRow("rows over a million") << "1000001" << "1" << "1" << "";
        QTest::newRow("one row, two million columns") << "1" << "2000000" << "1" << "";
        // The product is 0, yet two million empty rows would still be written, so the number of
        // rows has to be limited by itself. Compare "0 x 2000000" in tables_data, which is
        // accepted.
        QTest::newRow("two million rows, no columns") << "2000000" << "0" << "1" << "";
    }
    void tableValidation()
    {
        QFETCH(QString, rows);
        QFETCH(QString, columns);
        QFETCH(QString, border);
        QFETCH(QString, message);
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        w->SSTab1->setCurrentIndex(1);
        f.setEditor(QStringLiteral("keep"), 4);
        fillTable(w, rows, columns, border);
        w->Command3->click();
        // Exactly one message: checking stops at the first problem.
        QCOMPARE(f.messages.size(), 1);
        const platform::MessageRequest &shown = f.messages.first().request;
        if (!message.isEmpty())
            QCOMPARE(shown.text, message);
        else
            QVERIFY(shown.text.contains(QStringLiteral("大きすぎます")));
        QCOMPARE(shown.title, QStringLiteral("記述エラー"));
        QCOMPARE(shown.icon, platform::MsgIcon::Warning);
        QCOMPARE(shown.buttons, platform::MsgButtons::Ok);
        // A refused table leaves the document alone, and the entered number of rows stays in its
        // box.
        QCOMPARE(f.editorText(), QStringLiteral("keep"));
        QCOMPARE(w->Text1->text(), rows);
    }

    void tables_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("inserted");
        // One row of three cells. It begins with a line break and ends without one, so copies can
        // be appended straight after the opening tag or after each other.
        const QString row3 = QStringLiteral("\r\n<TR>\r\n<TD> </TD>\r\n<TD> </TD>\r\n<TD> </TD>\r\n</TR>");
        QTest::newRow("2 x 3") << "2" << "3" << "#000000" << "" << "" << tag1() + row3 + row3 + "\r\n</TABLE>";
        QTest::newRow("rows 0") << "0" << "3" << "#000000" << "" << "" << tag1() + "\r\n</TABLE>";
        // Text that is not a number counts as 0 and gives an empty table without a message. Only
        // an empty box is reported.
        QTest::newRow("rows abc") << "abc" << "3" << "#000000" << "" << "" << tag1() + "\r\n</TABLE>";
        // An empty table is built whatever its number of columns.
        QTest::newRow("0 x 2000000") << "0" << "2000000" << "#000000" << "" << "" << tag1() + "\r\n</TABLE>";
        // 2.5 gives two rows. Cutting off the fraction and rounding halves to even both lead
        // there, so this row does not tell them apart.
        QTest::newRow("rows 2.5") << "2.5" << "3" << "#000000" << "" << "" << tag1() + row3 + row3 + "\r\n</TABLE>";
        // A full-width digit, as a Japanese input method may type it, is read like the ordinary 3.
        QTest::newRow("rows ３") << "３" << "3" << "#000000" << "" << ""
                                << tag1() + row3 + row3 + row3 + "\r\n</TABLE>";
        // A negative number of columns writes no cells, but both rows still get their opening and
        // closing tags.
        QTest::newRow("columns -1") << "2" << "-1" << "#000000" << "" << ""
                                    << tag1() + "\r\n<TR>\r\n</TR>\r\n<TR>\r\n</TR>\r\n</TABLE>";
        QTest::newRow("colour emptied") << "0" << "1" << "" << "" << ""
                                        << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"\" > \r\n</TABLE>";
        // A height alone is preceded by two spaces, while a width alone and the pair of both are
        // preceded by one. The expected strings hold on to these differences.
        QTest::newRow("height only") << "0" << "1" << "#000000" << "200" << ""
                                     << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\"  HEIGHT=\"200\"> \r\n</TABLE>";
        QTest::newRow("width only") << "0" << "1" << "#000000" << "" << "80%"
                                    << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\" WIDTH=\"80%\"> \r\n</TABLE>";
        QTest::newRow("both") << "0" << "1" << "#000000" << "200" << "80%"
                              << "<TABLE BORDER=\"1\"  BORDERCOLOR=\"#000000\" HEIGHT=\"200\" WIDTH=\"80%\"> "
                                 "\r\n</TABLE>";
    }
    void tables()
    {
        QFETCH(QString, rows);
        QFETCH(QString, columns);
        QFETCH(QString, color);
        QFETCH(QString, height);
        QFETCH(QString, width);
        QFETCH(QString, inserted);
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        w->SSTab1->setCurrentIndex(1);
        // A selection stays in front of the table.
        f.setEditor(QStringLiteral("<abc>"), 1, 3);
        fillTable(w, rows, columns, QStringLiteral("1"), height, width);
        // Set after fillTable, which leaves the colour alone. An emptied box is passed on as an
        // empty attribute.
        w->Text4->setText(color);
        // Calling click() does not move the focus to the button as a mouse click can, so it is
        // placed here first. Otherwise the focus check below would say nothing about the window
        // keeping it.
        w->Command3->setFocus();
        w->Command3->click();
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.editorText(), QStringLiteral("<abc") + inserted + QStringLiteral(">"));
        QCOMPARE(f.editor()->selStart(), 4 + int(inserted.size()));
        QCOMPARE(f.editor()->selLength(), 0);
        // The focus stays in the window.
        QVERIFY(QApplication::focusWidget() != f.editor());
        // The whole table goes with one Undo.
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("<abc>"));
    }

    void bigTableIsOneUndoStep()
    {
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        f.setEditor(QStringLiteral("before"), 6);
        fillTable(w, QStringLiteral("300"), QStringLiteral("300"), QStringLiteral("1"));
        int changes = 0;
        // Connected after setEditor, so the preparation is not counted. Inserting cell by cell
        // would raise many signals; the 300 x 300 = 90000 cells have to arrive as one change,
        // which is also what lets a single Undo remove them.
        connect(f.editor(), &platform::TextBox::changed, this, [&changes] { ++changes; });
        w->Command3->click();
        QCOMPARE(changes, 1);
        QCOMPARE(f.editorText().count(QStringLiteral("<TD> </TD>")), 90000);
        f.trigger("Undo");
        QCOMPARE(f.editorText(), QStringLiteral("before"));
    }

    void snippets_data()
    {
        QTest::addColumn<int>("index");
        // One row per snippet, named after its button so that a failure names the control. Only
        // the index travels as data, and the test looks the snippet up again in the same table.
        for (int i = 0; i < int(generators::scriptSnippets().size()); ++i)
            QTest::newRow(qPrintable(generators::scriptSnippets()[size_t(i)].button)) << i;
    }
    void snippets()
    {
        QFETCH(int, index);
        const generators::ScriptSnippet &snippet = generators::scriptSnippets()[size_t(index)];
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        w->SSTab1->setCurrentIndex(2);
        auto *button = w->findChild<QPushButton *>(snippet.button);
        QVERIFY(button);
        QCOMPARE(button->text(), snippet.caption);
        QCOMPARE(button->size(), QSize(twipsToPixels(2415), twipsToPixels(375)));
        const QString text = generators::snippetText(snippet);

        // Caret at the end of "ab": a new line, then the snippet; the caret after its last line.
        f.setEditor(QStringLiteral("ab\r\ncd"), 2);
        button->click();
        QCOMPARE(f.editorText(), QStringLiteral("ab\r\n") + text + QStringLiteral("\r\ncd"));
        // Two characters of "ab" and two of the line break come before the snippet, hence 4.
        QCOMPARE(f.editor()->selStart(), 4 + int(text.size()));
        const QStringList lines = f.editorText().split(kCrLf);
        QCOMPARE(lines.at(1), snippet.lines.first());
        QCOMPARE(lines.at(snippet.lines.size()), snippet.lines.last());
        QTRY_VERIFY(f.editor()->hasFocus());

        // With "xyz" selected: the line break, "xyz", then the first line on the same line.
        f.setEditor(QStringLiteral("xyz"), 0, 3);
        button->click();
        QCOMPARE(f.editorText(), QStringLiteral("\r\nxyz") + text);
        // Again: another copy.
        button->click();
        // After the previous click the caret stands behind the snippet with nothing selected, so
        // this copy starts with a line break as in the first case.
        QCOMPARE(f.editorText(), QStringLiteral("\r\nxyz") + text + kCrLf + text);
    }

    void clockSnippetWritesFullYear()
    {
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        f.setEditor(QString());
        f.click(QStringLiteral("RakuSerease"), QStringLiteral("Command4"));
        // The line breaks on both sides make this match a complete line. JavaScript's getYear
        // returns the year less 1900, 124 for 2024, so it must not appear; the search for it does
        // not match getFullYear.
        QVERIFY(f.editorText().contains(QStringLiteral("\r\nvar year = days.getFullYear( );\r\n")));
        QVERIFY(!f.editorText().contains(QStringLiteral("getYear")));
    }

    // With the document window closed the generators have nothing to write into.
    void noDocumentWindow()
    {
        generators::RakuSerease *w = openEasySeries(f);
        QVERIFY(w);
        f.closeForm(QStringLiteral("Browse"));
        // An option is chosen here, and valid numbers are filled in below, so the clicks get past
        // their own input checks and reach the point where an editor is needed. Empty boxes would
        // raise a message and fail the last check.
        w->layoutOptions[0]->setChecked(true);
        w->Command1->click();
        fillTable(w, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
        w->Command3->click();
        w->snippetButtons.front()->click();
        // The clicks must not bring the document window back either.
        QVERIFY(!f.main()->browse());
        QVERIFY(f.messages.isEmpty());
    }
};

// The include after this line has to stay below the class: a Q_OBJECT class defined in a source
// file needs its moc output compiled into that same file.
TAGLOOM_TEST(EasySeriesTest)
#include "tst_easyseries.moc"
