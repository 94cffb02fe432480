#include "platform/packedtext.h"
#include "testmain.h"

#include <QRandomGenerator>
#include <QTest>

using platform::PackedText;

namespace {

QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Japanese HTML with now and then a character outside the two-byte ranges, about size units.
QString japanesePage(qsizetype size, quint32 seed)
{
    static const QStringList words{QStringLiteral("<p class=\"body\">"), QStringLiteral("</p>\n"),
                                   QStringLiteral("日本語の文章です。"), QStringLiteral("ひらがな"),
                                   QStringLiteral("カタカナ、"), QStringLiteral("鬱蒼"), QStringLiteral("ｶﾀｶﾅ"),
                                   QStringLiteral("１２３円"), QStringLiteral("<a href=\"x.html\">"),
                                   QStringLiteral("\U0001F600"), QStringLiteral("\u3000")};
    QRandomGenerator random(seed);
    QString text;
    while (text.size() < size)
        text += words[random.bounded(int(words.size()))];
    return text;
}

// Runs of 1 to 40 units of one kind: ASCII, the two-byte ranges, any unit at all, the units at the
// edges of the kinds. Every way a run of one kind can meet another.
QString mixedRuns(qsizetype size, quint32 seed)
{
    static const char16_t edges[] = {0x0000, 0x007F, 0x0080, 0x2FFF, 0x3000, 0x6FFF, 0x7000,
                                     0x9FFF, 0xA000, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFF};
    QRandomGenerator random(seed);
    QString text;
    while (text.size() < size) {
        const int kind = random.bounded(4);
        for (int n = random.bounded(1, 41); n > 0; --n) {
            switch (kind) {
            case 0: text += QChar(char16_t(random.bounded(0x80))); break;
            case 1: text += QChar(char16_t(0x3000 + random.bounded(0x7000))); break;
            case 2: text += QChar(char16_t(random.bounded(0x10000))); break;
            default: text += QChar(edges[random.bounded(int(std::size(edges)))]); break;
            }
        }
    }
    return text;
}

// The pieces' lengths and bytes, to compare two packings of one text.
QList<QByteArray> bytesOf(const PackedText &packed)
{
    QList<QByteArray> out;
    for (const PackedText::Piece &piece : packed.pieces())
        out << QByteArray::number(piece.size) + ':' + piece.bytes;
    return out;
}

} // namespace

class PackedTextTest : public QObject
{
    Q_OBJECT
private slots:
    // Every text comes back unit for unit, in one piece and as a text of pieces; a piece takes
    // one byte an ASCII character, two a kana or kanji, and stays UTF-16 where that is smaller.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pieceBytes"); // of pack(text), or -1 where the text is long

        const QString pair = QStringLiteral("\U0001F600");
        QTest::newRow("empty") << QString() << 1;
        QTest::newRow("ASCII") << QStringLiteral("<p class=\"a\">x</p>\n\t\x7f") << 1 + 21;
        QTest::newRow("kana and CJK punctuation") << QStringLiteral("\u3000あいう、カタカナ。") << 1 + 2 * 10;
        QTest::newRow("kanji below U+7000") << QStringLiteral("漢字日本") << 1 + 2 * 4;
        QTest::newRow("kanji from U+7000") << QStringLiteral("語鬱\u7000\u9fff") << 1 + 2 * 4;
        // Three bytes a character outside the two ranges: more than UTF-16, so these stay UTF-16.
        QTest::newRow("the edges of the two-byte ranges")
            << QStringLiteral("\u2fff\u3000\u6fff\u7000\u9fff\ua000") << 1 + 2 * 6;
        QTest::newRow("Latin-1, half-width and full-width forms") << QStringLiteral("é\u0080ｶ１") << 1 + 2 * 4;
        QTest::newRow("Hangul goes wide") << QStringLiteral("한국어 텍스트") << 1 + 2 * 7;
        QTest::newRow("wide and ASCII, narrow still") << QStringLiteral("a한b국c어d") << 1 + 4 + 3 * 3;
        QTest::newRow("edges inside ASCII") << QStringLiteral("ab\u2fff\u3000\u6fff\u7000\u9fff\ua000cd")
                                            << 1 + 4 + 3 + 2 * 4 + 3;
        QTest::newRow("surrogate pair") << pair << 1 + 2 * 2;
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") << 1 + 5;
        QTest::newRow("lone low surrogate at the start") << QString(QChar(0xDC00)) + QStringLiteral("xyz") << 1 + 6;
        QTest::newRow("high surrogate at the end") << QStringLiteral("あいう") + QChar(0xDBFF) << 1 + 2 * 4;
        QTest::newRow("private use") << QStringLiteral("\ue000\uf8ff<\uf8f0>") << 1 + 2 * 5;
        QTest::newRow("byte mark U+10FF41") << QStringLiteral("<") + fromUcs4(0x10FF41) + QStringLiteral(">") << 1 + 8;
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << 1 + 9;
        QTest::newRow("byte order mark and U+FFFF") << QStringLiteral("\ufeffx\uffffxy") << 1 + 3 + 1 + 3 + 2;
        QTest::newRow("NUL") << QString(3, QChar(0)) << 1 + 3;

        QTest::newRow("pair across the first piece's end") << QString(4095, QLatin1Char('a')) + pair + "b" << -1;
        QTest::newRow("pair just after it") << QString(4096, QLatin1Char('a')) + pair + "b" << -1;
        QTest::newRow("lone high surrogate at the piece's end")
            << QString(4095, QLatin1Char('a')) + QChar(0xD800) + QStringLiteral("b") << -1;
        QTest::newRow("lone low surrogate at the next piece's start")
            << QString(4096, QLatin1Char('a')) + QChar(0xDC00) + QStringLiteral("b") << -1;
        QTest::newRow("pairs only") << pair.repeated(5000) << -1;
        QTest::newRow("a wide piece between narrow ones")
            << QString(5000, QLatin1Char('x')) + QStringLiteral("한").repeated(5000) + QStringLiteral("日").repeated(5000)
            << -1;
        QTest::newRow("a Japanese page") << japanesePage(100000, 1) << -1;
        QTest::newRow("runs of every kind") << mixedRuns(100000, 1) << -1;
        QTest::newRow("runs of every kind, another") << mixedRuns(100000, 2) << -1;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, pieceBytes);
        const PackedText::Piece piece = PackedText::pack(text);
        QCOMPARE(piece.size, text.size());
        QCOMPARE(PackedText::unpack(piece), text);
        if (pieceBytes >= 0)
            QCOMPARE(piece.bytes.size(), pieceBytes);

        const PackedText packed(text);
        QCOMPARE(packed.size(), text.size());
        QCOMPARE(packed.isEmpty(), text.isEmpty());
        QCOMPARE(packed.toString(), text);
        qsizetype total = 0;
        for (size_t i = 0; i < packed.pieces().size(); ++i) {
            const PackedText::Piece &p = packed.pieces()[i];
            QVERIFY(p.size > 0 && p.size <= PackedText::kPieceChars);
            total += p.size;
            // No piece ends inside a pair.
            const QString unpacked = PackedText::unpack(p);
            if (total < text.size())
                QVERIFY2(!(unpacked.back().isHighSurrogate() && text[total].isLowSurrogate()),
                         qPrintable(QStringLiteral("piece %1 ends inside a pair").arg(i)));
        }
        QCOMPARE(total, text.size());
    }

    // However the text comes, the pieces are those of packing it at once.
    void builderFedInPieces_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        const QString pair = QStringLiteral("\U0001F600");
        // Pairs at and near every boundary the steps make, and a page of every kind of character.
        QString pairs;
        for (int i = 0; i < 12; ++i)
            pairs += QString(4095 - i % 3, QLatin1Char('a')) + pair;
        const QString page = japanesePage(150000, 2);
        const QString runs = mixedRuns(120000, 3);
        for (const int step : {1, 2, 4095, 4096, 4097, 100000}) {
            QTest::addRow("pairs at the boundaries, %d at a time", step) << step << pairs;
            QTest::addRow("a Japanese page, %d at a time", step) << step << page;
            QTest::addRow("runs of every kind, %d at a time", step) << step << runs;
        }
        QTest::newRow("less than a piece, 7 at a time") << 7 << japanesePage(3000, 3);
        QTest::newRow("exactly two pieces, 4095 at a time") << 4095 << QString(8192, QLatin1Char('z'));
    }
    void builderFedInPieces()
    {
        QFETCH(int, step);
        QFETCH(QString, text);
        PackedText::Builder builder;
        for (qsizetype at = 0; at < text.size(); at += step)
            builder.append(QStringView(text).mid(at, step));
        builder.append(QStringView()); // an empty piece changes nothing
        const PackedText fed = builder.finish();
        const PackedText once(text);
        QCOMPARE(fed.size(), text.size());
        QCOMPARE(bytesOf(fed), bytesOf(once));
        QCOMPARE(fed.toString(), text);
        // A builder begins again after finish.
        builder.append(u"abc");
        QCOMPARE(builder.finish().toString(), QStringLiteral("abc"));
    }

    // Through zlib in groups, as the loader builds the history's copy: the same text, read
    // anywhere, in far less memory; the pieces of a group share its bytes.
    void compressedBuilder_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        QString pairs;
        for (int i = 0; i < 12; ++i)
            pairs += QString(4095 - i % 3, QLatin1Char('a')) + QStringLiteral("\U0001F600");
        for (const int step : {4097, 100000}) {
            QTest::addRow("a Japanese page, %d at a time", step) << step << japanesePage(150000, 8);
            QTest::addRow("runs of every kind, %d at a time", step) << step << mixedRuns(120000, 9);
            QTest::addRow("pairs at the boundaries, %d at a time", step) << step << pairs;
            QTest::addRow("Hangul, kept wide, %d at a time", step) << step << QStringLiteral("한국어").repeated(20000);
        }
        QTest::newRow("less than a group") << 1000 << japanesePage(9000, 10);
        QTest::newRow("exactly one group") << 4096 << QString(8 * 4096, QLatin1Char('q'));
        QTest::newRow("one character") << 1 << QStringLiteral("x");
    }
    void compressedBuilder()
    {
        QFETCH(int, step);
        QFETCH(QString, text);
        PackedText::Builder builder(true);
        for (qsizetype at = 0; at < text.size(); at += step)
            builder.append(QStringView(text).mid(at, step));
        const PackedText packed = builder.finish();
        const PackedText plain(text);
        QCOMPARE(packed.size(), text.size());
        QCOMPARE(packed.pieces().size(), plain.pieces().size());
        QCOMPARE(packed.toString(), text);
        // Read backwards too, so that no piece is read right after the one before it.
        qsizetype start = text.size();
        for (auto piece = packed.pieces().rbegin(); piece != packed.pieces().rend(); ++piece) {
            start -= piece->size;
            QCOMPARE(PackedText::unpack(*piece), text.mid(start, piece->size));
            QCOMPARE(packed.mid(start + 3, 5000), text.mid(start + 3, 5000));
        }
        QVERIFY(packed.byteSize() <= plain.byteSize());
        // A page of text compresses well; random runs need not.
        if (QByteArray(QTest::currentDataTag()).startsWith("a Japanese page")) {
            QVERIFY2(packed.byteSize() * 2 < plain.byteSize(), qPrintable(QString::number(packed.byteSize())));
            QCOMPARE(packed.pieces()[0].bytes.constData(), packed.pieces()[1].bytes.constData());
        }
        // A text made of its pieces reads the same.
        QCOMPARE(PackedText::fromPieces(packed.pieces()).mid(4000, 9000), text.mid(4000, 9000));
    }

    // Any stretch, across pieces of any form, clamped to the text.
    void midAcrossPieces_data()
    {
        QTest::addColumn<bool>("fromEnd"); // pos counts from the end of the text
        QTest::addColumn<qsizetype>("pos");
        QTest::addColumn<qsizetype>("len");
        const qsizetype all = qsizetype(1) << 40;
        QTest::newRow("nothing") << false << qsizetype(0) << qsizetype(0);
        QTest::newRow("all") << false << qsizetype(0) << all;
        QTest::newRow("one character") << false << qsizetype(5) << qsizetype(1);
        QTest::newRow("across the first boundary") << false << qsizetype(4090) << qsizetype(20);
        QTest::newRow("one whole piece") << false << qsizetype(4096) << qsizetype(4096);
        QTest::newRow("into the wide pieces") << false << qsizetype(8000) << qsizetype(300);
        QTest::newRow("across three pieces") << false << qsizetype(3000) << qsizetype(10000);
        QTest::newRow("from the middle of a narrow piece") << false << qsizetype(15000) << qsizetype(2);
        QTest::newRow("starting before the text") << false << qsizetype(-3) << qsizetype(10);
        QTest::newRow("a negative length") << false << qsizetype(10) << qsizetype(-4);
        QTest::newRow("running past the end") << true << qsizetype(-2) << qsizetype(100);
        QTest::newRow("at the end") << true << qsizetype(0) << qsizetype(5);
        QTest::newRow("past the end") << true << qsizetype(5) << all;
    }
    void midAcrossPieces()
    {
        QFETCH(bool, fromEnd);
        QFETCH(qsizetype, pos);
        QFETCH(qsizetype, len);
        // Narrow, wide (Hangul) and narrow again, each kind in more than one piece.
        const QString text = japanesePage(8100, 4) + QStringLiteral("한국").repeated(2000) + japanesePage(9000, 5)
                             + mixedRuns(9000, 6);
        const PackedText packed(text);
        QVERIFY(packed.pieces().size() >= 5);
        if (fromEnd)
            pos += text.size();
        const qsizetype from = std::clamp<qsizetype>(pos, 0, text.size());
        const QString expected = text.mid(from, std::clamp<qsizetype>(len, 0, text.size() - from));
        QCOMPARE(packed.mid(pos, len), expected);
    }

    void midOfEveryPieceStart()
    {
        const QString text = japanesePage(30000, 6) + mixedRuns(30000, 7);
        const PackedText packed(text);
        qsizetype start = 0;
        for (const PackedText::Piece &piece : packed.pieces()) {
            for (const qsizetype at : {start - 1, start, start + 1, start + 17, start + piece.size - 1})
                for (const qsizetype len : {3, 40})
                    QCOMPARE(packed.mid(at, len), QStringView(text).mid(std::max<qsizetype>(at, 0), len).toString());
            start += piece.size;
        }
    }

    // A text made of another's pieces shares their bytes, and leaves out empty ones.
    void fromPiecesShares()
    {
        const QString text = japanesePage(20000, 7);
        const PackedText packed(text);
        std::vector<PackedText::Piece> pieces = packed.pieces();
        pieces.insert(pieces.begin() + 1, PackedText::Piece{});
        const PackedText again = PackedText::fromPieces(pieces);
        QCOMPARE(again.toString(), text);
        QCOMPARE(again.pieces().size(), packed.pieces().size());
        for (size_t i = 0; i < packed.pieces().size(); ++i)
            QCOMPARE(again.pieces()[i].bytes.constData(), packed.pieces()[i].bytes.constData());
        QCOMPARE(again.mid(4000, 200), text.mid(4000, 200));
    }

    // The point of the form: a Japanese page in much less than its UTF-16, each piece allocated
    // to the byte.
    void byteSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("atMost"); // of the UTF-16 size
        QTest::newRow("a Japanese page") << japanesePage(200000, 8) << 0.85;
        QTest::newRow("ASCII") << QString(100000, QLatin1Char('a')) << 0.52;
        QTest::newRow("Hangul") << QStringLiteral("한").repeated(100000) << 1.01;
    }
    void byteSize()
    {
        QFETCH(QString, text);
        QFETCH(double, atMost);
        const PackedText packed(text);
        const qsizetype bytes = packed.byteSize();
        QVERIFY2(double(bytes) <= atMost * 2.0 * double(text.size()),
                 qPrintable(QStringLiteral("%1 bytes for %2 units").arg(bytes).arg(text.size())));
        for (const PackedText::Piece &piece : packed.pieces())
            QCOMPARE(piece.bytes.capacity(), piece.bytes.size());
    }
};

TAGLOOM_TEST(PackedTextTest)
#include "tst_packedtext.moc"
