/*
 * Checks how stored text becomes layout numbers, switches and colours, and how a layout number
 * becomes text again. Qt Test runs each test once per row of the _data slot that shares its name,
 * and QFETCH reads the row's cells by column name. The functions are called directly, so no window
 * or settings file is needed.
 */
#include "app/settings.h"
#include "testmain.h"

#include <QTest>

class SettingsRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void layoutValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "2100" << true << 2100;
        QTest::newRow("negative") << "-135" << true << -135;
        QTest::newRow("blanks around") << "  42 " << true << 42;
        // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding halves up
        // would give 3 for the first.
        QTest::newRow("half rounds to even, down") << "2.5" << true << 2;
        QTest::newRow("half rounds to even, up") << "3.5" << true << 4;
        QTest::newRow("fraction") << "10.7" << true << 11;
        QTest::newRow("largest") << "32767" << true << 32767;
        QTest::newRow("smallest") << "-32768" << true << -32768;
        // 32767.5 rounds to 32768, one above the largest 16-bit value, so it is refused and not
        // clamped. The 0 in refused rows is a filler that layoutValue() does not compare.
        QTest::newRow("rounds out of range") << "32767.5" << false << 0;
        QTest::newRow("too large") << "99999" << false << 0;
        QTest::newRow("exponent too small") << "-1e9" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("text") << "abc" << false << 0;
        QTest::newRow("number then text") << "12px" << false << 0;
        QTest::newRow("only a sign") << "-" << false << 0;
    }
    void layoutValue()
    {
        QFETCH(QString, stored);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto parsed = app::settings::parseLayoutValue(stored);
        // A failed QCOMPARE returns from the test, so the optional is read below only when it
        // holds a value.
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(int(*parsed), value);
    }

    void switches_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("exactlyOne");
        QTest::addColumn<bool>("numberOne");
        QTest::newRow("1") << "1" << true << true;
        // The two functions differ here: isExactlyOne wants the single character "1", while
        // isNumberOne goes by the numeric value and also takes "01" and "1.0".
        QTest::newRow("01") << "01" << false << true;
        QTest::newRow("1.0") << "1.0" << false << true;
        QTest::newRow("blank 1") << " 1" << false << true;
        QTest::newRow("0") << "0" << false << false;
        QTest::newRow("2") << "2" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("yes") << "yes" << false << false;
        QTest::newRow("1 with text") << "1abc" << false << false;
    }
    void switches()
    {
        QFETCH(QString, stored);
        QFETCH(bool, exactlyOne);
        QFETCH(bool, numberOne);
        QCOMPARE(app::settings::isExactlyOne(stored), exactlyOne);
        QCOMPARE(app::settings::isNumberOne(stored), numberOne);
    }

    void colorValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<quint32>("rgb");
        QTest::newRow("white") << "16777215" << quint32(16777215);
        QTest::newRow("red") << "255" << quint32(255);
        // A layout value refuses "12px", but a colour keeps its leading digits, and text without a
        // leading number gives 0.
        QTest::newRow("number then text") << "255abc" << quint32(255);
        QTest::newRow("leading blanks") << "  65280" << quint32(65280);
        QTest::newRow("not a number") << "blue" << quint32(0);
        QTest::newRow("empty") << "" << quint32(0);
        QTest::newRow("beyond white is kept white") << "99999999999" << quint32(16777215);
        QTest::newRow("negative") << "-5" << quint32(0);
    }
    void colorValue()
    {
        QFETCH(QString, stored);
        QFETCH(quint32, rgb);
        QCOMPARE(app::settings::parseColorValue(stored), rgb);
    }

    void layoutText_data()
    {
        QTest::addColumn<double>("twips");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << 2100.0 << "2100";
        QTest::newRow("half to even") << 2.5 << "2";
        QTest::newRow("negative") << -30.0 << "-30";
        // Writing clamps where reading refuses: 40000 is written as 32767, while the stored text
        // "99999" is no value at all.
        QTest::newRow("clamped high") << 40000.0 << "32767";
        QTest::newRow("clamped low") << -99999.0 << "-32768";
    }
    void layoutText()
    {
        QFETCH(double, twips);
        QFETCH(QString, written);
        QCOMPARE(app::settings::layoutText(twips), written);
    }
};

TAGLOOM_TEST(SettingsRulesTest)
#include "tst_settings.moc"
