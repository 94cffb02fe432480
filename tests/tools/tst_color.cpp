/*
 * Checks how a colour channel becomes two hex digits and how it is rounded to the web-safe steps,
 * first through the plain functions and then through the window's bars, labels, colour field and
 * buttons. All tests share one frame, because the base class is built with its default, so the
 * window is closed and the messages are emptied before each row. The failing copy is tested on a
 * window built directly, whose copy function the test supplies.
 */
#include "testmain.h"
#include "tools/color.h"
#include "tools/colorrules.h"
#include "windowtest.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

class ColorTest : public testsupport::WindowTest
{
    Q_OBJECT

    tools::Color *openColor()
    {
        f.click(QStringLiteral("Tool"), QStringLiteral("Command68"));
        return f.find<tools::Color>(QStringLiteral("Color"));
    }
    void closeColor() { f.closeForm(QStringLiteral("Color")); }

    void beforeEach() override
    {
        // Rows that open no window, such as those of webSafe(), come through here too, so closing
        // has to work with nothing open.
        closeColor();
        f.messages.clear();
    }

private slots:
    void channelHex_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        // 9 and 15 need the leading zero and 16 is the first value with a high digit of its own;
        // 171 is 10 * 16 + 11, hence AB.
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("15") << 15 << "0F";
        QTest::newRow("16") << 16 << "10";
        QTest::newRow("128") << 128 << "80";
        QTest::newRow("171") << 171 << "AB";
        QTest::newRow("255") << 255 << "FF";
    }
    void channelHex()
    {
        QFETCH(int, value);
        QFETCH(QString, label);
        QCOMPARE(tools::channelHex(value), label);
        // The window's label follows its bar, by value and while the thumb is dragged.
        tools::Color *c = openColor();
        QVERIFY(c);
        c->HScroll2->setValue(value);
        QCOMPARE(c->Label6->text(), label);
        // Back to 0 first, so that the label has to change again: the text left by setValue()
        // above would otherwise satisfy the second comparison without the drag doing anything.
        c->HScroll2->setValue(0);
        c->HScroll2->setSliderDown(true);
        c->HScroll2->setSliderPosition(value);
        QCOMPARE(c->Label6->text(), label);
        c->HScroll2->setSliderDown(false);
    }

    void webSafe_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rounded");
        // The steps are multiples of 51, and the pairs sit on both sides of each midpoint: 25 is
        // nearer to 0, 26 nearer to 51. Values outside 0 to 255 give 0 and are not clamped, so 256
        // becomes 0 although 255 is nearest.
        const int rows[][2] = {{0, 0},     {25, 0},    {26, 51},   {76, 51},   {77, 102},  {127, 102},
                               {128, 153}, {178, 153}, {179, 204}, {229, 204}, {230, 255}, {255, 255},
                               {-1, 0},    {256, 0}};
        for (const auto &r : rows)
            QTest::addRow("%d", r[0]) << r[0] << r[1];
    }
    void webSafe()
    {
        QFETCH(int, value);
        QFETCH(int, rounded);
        QCOMPARE(tools::RoundToWebSafe(value), rounded);
    }

    void webSafeButton_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<QString>("code");
        // 25, 26 and 230 round to 0, 51 and 255, which is 00, 33 and FF in hex. The last row shows
        // that rounding a safe colour again leaves it alone.
        QTest::newRow("25 26 230") << QList<int>{25, 26, 230} << QList<int>{0, 51, 255} << "#0033FF";
        QTest::newRow("127 128 178") << QList<int>{127, 128, 178} << QList<int>{102, 153, 153} << "#669999";
        QTest::newRow("179 229 255") << QList<int>{179, 229, 255} << QList<int>{204, 204, 255} << "#CCCCFF";
        QTest::newRow("already safe") << QList<int>{0, 51, 255} << QList<int>{0, 51, 255} << "#0033FF";
    }
    void webSafeButton()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(QString, code);
        tools::Color *c = openColor();
        c->HScroll1->setValue(before[0]);
        c->HScroll2->setValue(before[1]);
        c->HScroll3->setValue(before[2]);
        f.click(QStringLiteral("Color"), QStringLiteral("Command3"));
        // The rounded values are read from the bars themselves: the button moves them, and the
        // copied code and the colour field have to agree with them.
        QCOMPARE(c->HScroll1->value(), after[0]);
        QCOMPARE(c->HScroll2->value(), after[1]);
        QCOMPARE(c->HScroll3->value(), after[2]);
        f.click(QStringLiteral("Color"), QStringLiteral("Command1"));
        QCOMPARE(QApplication::clipboard()->text(), code);
        QCOMPARE(c->Picture1->palette().color(QPalette::Window), QColor(after[0], after[1], after[2]));
    }

    void opensBlackAndCopies()
    {
        // Earlier contents of any kind are replaced.
        auto *mime = new QMimeData;
        mime->setImageData(QImage(4, 4, QImage::Format_RGB32));
        // The clipboard takes ownership of mime, so it is not deleted here. The image in it lets
        // the later hasImage() check show that copying replaces everything.
        QApplication::clipboard()->setMimeData(mime);
        tools::Color *c = openColor();
        QCOMPARE(c->Label5->text(), QStringLiteral("00"));
        QCOMPARE(c->Label6->text(), QStringLiteral("00"));
        QCOMPARE(c->Label7->text(), QStringLiteral("00"));
        QCOMPARE(c->Picture1->palette().color(QPalette::Window), QColor(Qt::black));
        f.click(QStringLiteral("Color"), QStringLiteral("Command1"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#000000"));
        QVERIFY(!QApplication::clipboard()->mimeData()->hasImage());
        QVERIFY(f.messages.isEmpty());
    }

    void orange()
    {
        tools::Color *c = openColor();
        c->HScroll1->setValue(255);
        c->HScroll2->setValue(128);
        c->HScroll3->setValue(0);
        QCOMPARE(c->Label5->text(), QStringLiteral("FF"));
        QCOMPARE(c->Label6->text(), QStringLiteral("80"));
        QCOMPARE(c->Label7->text(), QStringLiteral("00"));
        QCOMPARE(c->Picture1->palette().color(QPalette::Window), QColor(255, 128, 0));
        f.click(QStringLiteral("Color"), QStringLiteral("Command1"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#FF8000"));
        QVERIFY(c->grab().save(testsupport::picturePath("tagloom-color.png")));
        // Opening again while open keeps the values; after closing it starts black.
        QCOMPARE(openColor(), c);
        QCOMPARE(c->HScroll1->value(), 255);
        closeColor();
        // The window is looked up anew, and the pointer from before the closing is not used again.
        c = openColor();
        QCOMPARE(c->HScroll1->value(), 0);
        QCOMPARE(c->Label5->text(), QStringLiteral("00"));
    }

    void stepsOfTheBars()
    {
        tools::Color *c = openColor();
        c->HScroll3->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(c->HScroll3->value(), 1);
        c->HScroll3->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // The page step is 16: 1 + 16 is 17, which is 11 in hex.
        QCOMPARE(c->HScroll3->value(), 17);
        QCOMPARE(c->Label7->text(), QStringLiteral("11"));
        QCOMPARE(c->HScroll3->maximum(), 255);
    }

    void copyThatFailsWarns()
    {
        QString offered;
        // Returning false stands for a clipboard that refuses the text. The text is kept so that
        // the test can see what was offered: 16 in the first bar is hex 10, hence #100000.
        tools::Color c([&offered](const QString &text) {
            offered = text;
            return false;
        });
        c.HScroll1->setValue(16);
        c.Command1->click();
        QCOMPARE(offered, QStringLiteral("#100000"));
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].request.icon, platform::MsgIcon::Warning);
        QCOMPARE(f.messages[0].request.title, QStringLiteral("Tagloom"));
    }
};

TAGLOOM_TEST(ColorTest)
#include "tst_color.moc"
