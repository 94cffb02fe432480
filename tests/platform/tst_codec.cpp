#include "platform/codec.h"
#include "testmain.h"

#include <QTest>

class CodecTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }
    void cleanupTestCase()
    {
        qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Bytes as Japanese Windows writes them.
        QTest::newRow("wave dash") << QStringLiteral("～") << QByteArray("\x81\x60");
        QTest::newRow("circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
        QTest::newRow("half-width katakana") << QStringLiteral("ｶﾞﾊﾟ") << QByteArray("\xb6\xde\xca\xdf");
        QTest::newRow("kanji and kana") << QStringLiteral("日本語のテキスト") << QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67");
        QTest::newRow("ascii with CR LF") << QStringLiteral("<B>\r\n</B>") << QByteArray("<B>\r\n</B>");
        QTest::newRow("full-width tilde") << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
        QTest::newRow("numero sign") << QStringLiteral("№") << QByteArray("\x87\x82");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(platform::ansiCodecName(), QStringLiteral("windows-31j"));
        // Reading gives the text; writing the text read gives the bytes again.
        const QString decoded = platform::fromAnsi(bytes);
        QCOMPARE(platform::toAnsi(decoded), bytes);
        if (text != QStringLiteral("\uFF5E"))
            QCOMPARE(decoded, text);
        QCOMPARE(platform::toAnsi(text), bytes);
    }

    void everyDoubleByteCharacterComesBack()
    {
        // Each character read from a pair is written back as that pair, except where the code page
        // has two forms of it: the NEC-selected IBM rows (0xED, 0xEE) are never written, the NEC row 13
        // signs that JIS X 0208 also has come back in their JIS form, and the IBM extensions that
        // NEC row 13 also has come back in the NEC form.
        int roundTrips = 0, otherForms = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead <= 0xDF)
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                QByteArray pair;
                pair.append(char(lead));
                pair.append(char(trail));
                const QString s = platform::fromAnsi(pair);
                if (s.size() != 1 || s.at(0) == QChar(0xFFFD) || (s.at(0).unicode() >= 0xE000 && s.at(0).unicode() <= 0xF8FF))
                    continue; // unassigned, or a user-defined character
                const QByteArray back = platform::toAnsi(s);
                if (back == pair) {
                    ++roundTrips;
                    continue;
                }
                ++otherForms;
                const QString where = QStringLiteral("%1%2").arg(lead, 2, 16).arg(trail, 2, 16);
                QVERIFY2(lead == 0x87 || lead == 0xED || lead == 0xEE || lead >= 0xFA, qPrintable(where));
                QVERIFY2(back.size() == 2 && platform::fromAnsi(back) == s, qPrintable(where));
                QVERIFY2(uchar(back.at(0)) != 0xED && uchar(back.at(0)) != 0xEE, qPrintable(where));
            }
        }
        QCOMPARE(roundTrips, 7326);
        QCOMPARE(otherForms, 398);
    }

    void unencodableCharactersBecomeQuestionMarks()
    {
        QCOMPARE(platform::toAnsi(QStringLiteral("a\u00e9\U0001F600b")), QByteArray("a??b"));
        QCOMPARE(platform::toAnsi(QStringLiteral("a\u00e9")).size(), 2);
        const QString withNul = QStringLiteral("x") + QChar(u'\0') + QStringLiteral("\u00e9");
        QCOMPARE(platform::toAnsi(withNul), QByteArray("x\0?", 3));
    }

    void truncatedPairIsNotLost()
    {
        // A lead byte at the very end of a file must not vanish silently.
        const QString s = platform::fromAnsi(QByteArray("\x82\xa0\x82"));
        QCOMPARE(s.size(), 2);
        QCOMPARE(s.at(0), QChar(0x3042));
    }

    void otherCodePageFromEnvironment()
    {
        qputenv("TAGLOOM_CODEPAGE", "UTF-8");
        platform::reloadAnsiCodec();
        QCOMPARE(platform::toAnsi(QStringLiteral("あ")), QByteArray("\xe3\x81\x82"));
    }

    void unknownCodePageFallsBackToCp932()
    {
        qputenv("TAGLOOM_CODEPAGE", "no-such-codepage");
        platform::reloadAnsiCodec();
        QCOMPARE(platform::ansiCodecName(), QStringLiteral("windows-31j"));
        QCOMPARE(platform::toAnsi(QStringLiteral("あ")), QByteArray("\x82\xa0"));
    }
};

TAGLOOM_TEST(CodecTest)
#include "tst_codec.moc"
