/*
 * Tests the picture viewer from its size arithmetic up to dropping an IMG tag into the editor. The
 * first half builds its input: small pictures saved by Qt, and PNG and JPEG streams assembled byte
 * by byte, so that a picture of 10000 x 10000 needs neither its pixels in memory nor a large file.
 * A folder of sample pictures becomes the current directory at the start, and the viewer's lists
 * open on it. Tests then choose a file by click, key or showFile and compare the fitted size, the
 * size label, the stored image name and the recorded messages.
 */
#include "platform/textbox.h"
#include "testmain.h"
#include "tools/viewer.h"
#include "tools/viewerrules.h"
#include "windowtest.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>

namespace {

// A 1 x 1 GIF: Qt reads GIF but does not write it.
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// The file format follows from the extension of the path. A failing QVERIFY in here marks the test
// as failed but returns only from this helper, so the caller goes on.
void writePicture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QVERIFY(image.save(path));
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The file is flushed and closed when it goes out of scope, so its bytes are complete for the
    // reader once the function returns.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Pictures of one colour as large as a test wants, made without holding their pixels: deflate
// and JPEG streams written by hand, their data all repeats.

// Deflate with the fixed codes: bits go in from the low end, codes from their top bit.
class BitWriter
{
public:
    // New bits go above those still waiting, and full bytes leave from the low end. At most 7 bits
    // wait between calls, so up to 32 more fit in the accumulator. The value is not masked: it
    // must have no bits set above count. After bits(1, 1) and bits(1, 2) the accumulator holds
    // binary 011.
    void bits(quint32 value, int count)
    {
        m_acc |= quint64(value) << m_count;
        m_count += count;
        for (; m_count >= 8; m_count -= 8, m_acc >>= 8)
            m_out.append(char(m_acc & 0xff));
    }
    // Huffman codes are sent from their top bit while bits() sends the low one first, so the code
    // is turned round: 0x30 in 8 bits, 00110000, goes in as 00001100.
    void code(quint32 code, int length)
    {
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed = (reversed << 1) | ((code >> i) & 1);
        bits(reversed, length);
    }
    // Takes the whole literal and length alphabet, not just bytes: 0 to 255 are data, 256 ends the
    // block and 257 upwards are lengths. The four ranges have the fixed code lengths 8, 9, 7 and
    // 8, which is why no table has to be written to the stream.
    void literal(int value)
    {
        if (value < 144)
            code(0x30 + value, 8);
        else if (value < 256)
            code(0x190 + value - 144, 9);
        else if (value < 280)
            code(value - 256, 7);
        else
            code(0xc0 + value - 280, 8);
    }
    // A copy of the byte before, count (3 to 258) times.
    void repeat(int count)
    {
        // Smallest length of each length symbol, counted from 257, and below it how many extra
        // bits tell the rest.
        static constexpr int base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        int i = 28;
        // Finds the last base not above count. For 100 that is 99 at index 22, so symbol 279 is
        // sent, then 100 - 99 = 1 in 4 extra bits. A count below 3 would run off the front of the
        // table. 258 has an entry of its own without extra bits.
        while (base[i] > count)
            --i;
        literal(257 + i);
        if (extra[i])
            bits(count - base[i], extra[i]);
        code(0, 5); // distance 1
    }
    void zeros(qint64 count)
    {
        // A picture one pixel wide has no bytes left after its first pixel, so zero is an ordinary
        // argument here.
        if (count <= 0)
            return;
        // One real zero has to stand in the output before a copy at distance 1 can repeat it.
        literal(0);
        // The step takes off exactly what the body has just written, as count has not changed in
        // between. For 260 zeros: one literal, a copy of 258, then one literal for the last, since
        // a copy shorter than 3 cannot be expressed.
        for (--count; count >= 3; count -= std::min<qint64>(count, 258))
            repeat(int(std::min<qint64>(count, 258)));
        for (; count > 0; --count)
            literal(0);
    }
    QByteArray finish()
    {
        // The last byte is filled up with zero bits at its high end; a checksum that follows must
        // start on a byte boundary.
        if (m_count > 0)
            m_out.append(char(m_acc & 0xff));
        m_acc = 0;
        m_count = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    quint64 m_acc = 0;
    int m_count = 0;
};

// The CRC that PNG chunks carry, worked bit by bit from the low end. For the four letters IEND
// alone it gives ae426082.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        // The cast stops a negative char from being sign-extended, which would flip the upper 24
        // bits as well.
        crc ^= quint8(c);
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The highest byte first, as PNG and the zlib trailer need it whatever the machine's own order:
// 10000 is 0x2710 and becomes 00 00 27 10.
QByteArray bigEndian(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The checksum covers the type and the data, while the length in front counts the data alone;
    // mixing up the two gives a chunk that readers reject.
    const QByteArray body = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

// An 8-bit RGB PNG: the first row by the left neighbour, the others by the row above, so that
// all but three bytes after the filter bytes are zeros.
QByteArray onePng(int width, int height, QColor colour)
{
    // a and b are the two halves of the Adler-32 sum that closes a zlib stream. It runs over the
    // bytes before compression, so whatever goes to the writer must be added here too, in the same
    // order.
    constexpr quint32 kMod = 65521;
    quint32 a = 1, b = 0;
    const auto add = [&](int byte) {
        a = (a + quint32(byte)) % kMod;
        b = (b + a) % kMod;
    };
    // A zero byte leaves a as it is and adds a to b once, so a run of zeros is one multiplication
    // instead of a loop. Over the roughly 300 million bytes of the largest picture that makes the
    // difference.
    const auto addZeros = [&](qint64 count) { b = quint32((b + quint64(count % kMod) * a) % kMod); };
    BitWriter w;
    w.bits(1, 1); // the last block
    w.bits(1, 2); // fixed codes
    const qint64 rowBytes = qint64(width) * 3;
    for (int y = 0; y < height; ++y) {
        if (y == 0) {
            // Filter 1 stores the difference from the pixel to the left. The first pixel has no
            // such neighbour and stands as it is; the others, of the same colour, come out as
            // zeros.
            const int first[] = {1, colour.red(), colour.green(), colour.blue()};
            for (int byte : first) {
                w.literal(byte);
                add(byte);
            }
            w.zeros(rowBytes - 3);
            addZeros(rowBytes - 3);
        } else {
            // Filter 2 stores the difference from the row above, so a row of one colour is all
            // zeros. At a width of 10000 its 30000 bytes shrink to about 193: two literals, 116
            // copies of 258 and one of 71.
            w.literal(2);
            add(2);
            w.zeros(rowBytes);
            addZeros(rowBytes);
        }
    }
    // End of the block; without it a decoder would read on into the checksum.
    w.literal(256);
    // Both sums are below 65521 and so fit in 16 bits each, b in the upper half. The lengths given
    // to these byte arrays matter wherever a zero byte occurs, since a plain C string would end
    // there.
    const QByteArray zlib = QByteArray("\x78\x01", 2) + w.finish() + bigEndian((b << 16) | a);
    QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
         + pngChunk("IEND", {});
}

// A baseline colour JPEG of middle grey (every coefficient 0), 4:2:0; Huffman tables of one
// code each, so that each block is two zero bits.
QByteArray greyJpeg(int width, int height)
{
    // JPEG keeps its segment lengths and dimensions in two bytes, high byte first, so neither side
    // can be more than 65535.
    const auto word = [](int v) {
        const char bytes[] = {char(v >> 8), char(v)};
        return QByteArray(bytes, 2);
    };
    QByteArray out("\xff\xd8", 2);
    // The quantisation table. A segment length counts its own two bytes but not the marker: 2 + 1
    // + 64 = 67. The steps can all be 1, because zero coefficients stay zero under any step.
    out += QByteArray("\xff\xdb", 2) + word(67) + char(0) + QByteArray(64, char(1));
    // The frame header, with the height before the width. Its length is 2 + 6 + 3 x 3 = 17 for
    // three components.
    out += QByteArray("\xff\xc0", 2) + word(17) + char(8) + word(height) + word(width) + char(3);
    // Three bytes a component: its number, its sampling and its quantisation table. 0x22 gives the
    // brightness two blocks each way, 0x11 gives each colour component one, which makes the six
    // blocks counted below.
    out += QByteArray("\x01\x22\x00\x02\x11\x00\x03\x11\x00", 9);
    QByteArray table(16, char(0));
    // The 16 bytes count the codes of each length from 1 to 16, so this table has a single code of
    // one bit. Its symbol is the zero written after it: no difference for the DC value, end of
    // block for the rest.
    table[0] = 1;
    out += QByteArray("\xff\xc4", 2) + word(38) + char(0x00) + table + char(0) + char(0x10) + table + char(0);
    out += QByteArray("\xff\xda", 2) + word(12) + char(3) + QByteArray("\x01\x00\x02\x00\x03\x00\x00\x3f\x00", 9);
    // Units of 16 x 16 pixels, rounded up to cover the edges: 10000 x 40 takes 625 x 3 = 1875 of
    // them.
    const qint64 mcus = qint64((width + 15) / 16) * ((height + 15) / 16);
    const qint64 bits = mcus * 6 * 2;
    // Six blocks of two bits make 12 bits a unit, so 1875 units are 22500 bits: 2812 whole bytes
    // and 4 bits over, ended by 0x0f. No byte here is 0xff, so none needs the zero that JPEG puts
    // after such a byte in its data.
    out += QByteArray(bits / 8, char(0));
    if (bits % 8)
        out += char(0xff >> (bits % 8)); // padded with ones
    out += QByteArray("\xff\xd9", 2);
    return out;
}

QByteArray svg(int width, int height, const QString &fill)
{
    // The first arg() fills both places marked %1 and the second both marked %2, so the rectangle
    // covers the whole picture.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                          "<rect width=\"%1\" height=\"%2\" fill=\"%3\"/></svg>")
        .arg(width)
        .arg(height)
        .arg(fill)
        .toUtf8();
}

QByteArray saved(int width, int height, QColor colour, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class ViewerTest : public testsupport::WindowTest
{
    Q_OBJECT
    QString pictures;

    tools::Viewer *openViewer()
    {
        f.click(QStringLiteral("Tool"), QStringLiteral("Command1"));
        return f.find<tools::Viewer>(QStringLiteral("Viewer"));
    }
    void drop(const QMimeData *data, QPoint at = QPoint(2, 2))
    {
        QWidget *target = f.editor()->viewport();
        // Events are sent straight to the viewport, so no pointer has to move. The enter event
        // comes first, as in a real drag, and must be accepted. The events only refer to the data;
        // the caller keeps it and has to hold it until this returns.
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        QVERIFY(dropEvent.isAccepted());
    }

    // The pictures, in the current directory, where the viewer's lists start.
    void afterStart() override
    {
        // At 15 twips a pixel the box of 1095 twips is 73 pixels wide. The sizes below are chosen
        // around that: fits.bmp fills it exactly, small.jpg is 150 twips a side and large.bmp
        // 3000.
        pictures = f.path(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(pictures + QStringLiteral("/sub")));
        writePicture(pictures + QStringLiteral("/large.bmp"), 200, 200);
        writePicture(pictures + QStringLiteral("/small.jpg"), 10, 10);
        writePicture(pictures + QStringLiteral("/tall.jpeg"), 33, 200);
        writePicture(pictures + QStringLiteral("/fits.bmp"), 73, 73);
        writePicture(pictures + QStringLiteral("/photo.jpg"), 40, 30);
        writePicture(pictures + QStringLiteral("/notes.png"), 5, 5);
        writeBytes(pictures + QStringLiteral("/dot.gif"), kGif);
        // Has a picture's extension and no picture inside, so the list offers it and loading it
        // fails. readme.txt is the opposite case, which the list must leave out.
        writeBytes(pictures + QStringLiteral("/x.gif"), "no picture here");
        writeBytes(pictures + QStringLiteral("/readme.txt"), "text");
        writePicture(pictures + QStringLiteral("/UPPER.BMP"), 4, 4);
        // The current directory belongs to the whole process, so it must be set before the viewer
        // opens and must not be changed by a test that relies on these files.
        QDir::setCurrent(pictures);
    }
    void beforeEach() override
    {
        // A new viewer starts without a picture, and an empty message list lets tests count their
        // own messages from zero.
        f.closeForm(QStringLiteral("Viewer"));
        f.messages.clear();
    }

private slots:
    void kilobytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // One decimal at most, with a zero dropped on either side of the point while the point
        // stays: 51 / 1024 = 0.0498 rounds to nothing, 52 / 1024 = 0.0508 to .1, and 12500 / 1024
        // = 12.207 to 12.2.
        QTest::newRow("0") << qint64(0) << ".KB";
        QTest::newRow("51") << qint64(51) << ".KB";
        QTest::newRow("52 rounds up") << qint64(52) << ".1KB";
        QTest::newRow("512") << qint64(512) << ".5KB";
        QTest::newRow("1024") << qint64(1024) << "1.KB";
        QTest::newRow("1536") << qint64(1536) << "1.5KB";
        QTest::newRow("12500") << qint64(12500) << "12.2KB";
        QTest::newRow("1126400") << qint64(1126400) << "1100.KB";
    }
    void kilobytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(tools::kilobytesText(bytes), text);
    }

    void fitRule_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("shown");
        QTest::addColumn<bool>("stretch");
        // The longer side is brought to 1095 and the other follows by the same factor: 1095 / 2000
        // = 0.5475 makes 1000 into 547.5. A picture that fits, even exactly, keeps its size and is
        // not enlarged.
        QTest::newRow("wide") << QSizeF(2000, 1000) << QSizeF(1095, 547.5) << true;
        QTest::newRow("tall") << QSizeF(500, 3000) << QSizeF(182.5, 1095) << true;
        QTest::newRow("large both ways keeps proportions") << QSizeF(3000, 2000) << QSizeF(1095, 730) << true;
        QTest::newRow("square large") << QSizeF(3000, 3000) << QSizeF(1095, 1095) << true;
        QTest::newRow("small") << QSizeF(500, 500) << QSizeF(500, 500) << false;
        QTest::newRow("exactly the box") << QSizeF(1095, 1095) << QSizeF(1095, 1095) << false;
        QTest::newRow("one side exactly") << QSizeF(1095, 500) << QSizeF(1095, 500) << false;
        QTest::newRow("one side exact, other too long") << QSizeF(1095, 2190) << QSizeF(547.5, 1095) << true;
    }
    void fitRule()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, shown);
        QFETCH(bool, stretch);
        const tools::PictureFit fit = tools::fitPicture(picture, QSizeF(1095, 1095));
        QCOMPARE(fit.size, shown);
        QCOMPARE(fit.stretch, stretch);
    }

    void listsStartAtTheCurrentDirectory()
    {
        tools::Viewer *v = openViewer();
        QVERIFY(v);
        QCOMPARE(v->directory(), QFileInfo(pictures).canonicalFilePath());
        QStringList files;
        for (int i = 0; i < v->File1->count(); ++i)
            files << v->File1->item(i)->text();
        // The order ignores case, which puts UPPER.BMP between tall.jpeg and x.gif, and its
        // extension counts in capitals too.
        QCOMPARE(files, (QStringList{"dot.gif", "fits.bmp", "large.bmp", "notes.png", "photo.jpg", "small.jpg",
                                     "tall.jpeg", "UPPER.BMP", "x.gif"}));
        QVERIFY(!v->Dir1->findItems(QStringLiteral("sub"), Qt::MatchEndsWith).isEmpty());
        QVERIFY(v->Drive1->count() > 0);
        // The chosen drive is the start of the path shown, so the two lists cannot point to
        // different places.
        QVERIFY(v->directory().startsWith(v->Drive1->currentText()));
        QVERIFY(v->Label1->text().isEmpty());
        QVERIFY(!v->Check1->isChecked());
        QVERIFY(!v->Text1->isEnabled());
        v->Check1->click();
        QVERIFY(v->Text1->isEnabled());
        // A folder that is not there changes nothing.
        QVERIFY(!v->setDirectory(pictures + QStringLiteral("/missing")));
        QCOMPARE(v->directory(), QFileInfo(pictures).canonicalFilePath());
        // Into a subfolder, by its entry.
        QListWidgetItem *sub = v->Dir1->findItems(QStringLiteral("sub"), Qt::MatchEndsWith).value(0);
        // Raised by hand in place of Enter or a double click on the entry, which differ from one
        // platform style to another.
        emit v->Dir1->itemActivated(sub);
        QCOMPARE(v->directory(), QFileInfo(pictures + QStringLiteral("/sub")).canonicalFilePath());
        QCOMPARE(v->File1->count(), 0);
    }

    // Each picture is fitted on its own: a large one before does not stretch a small one.
    void sequenceOfPictures_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<QSizeF>>("shown");
        QTest::addColumn<QList<bool>>("stretched");
        // tall.jpeg is 33 x 200 pixels or 495 x 3000 twips, so its width becomes 495 x 1095 / 3000
        // = 180.675. The small one after a large one, and the large one again at the end, show
        // that neither the stretch nor the size is carried over.
        QTest::newRow("large, small, tall, just fitting")
            << QStringList{"large.bmp", "small.jpg", "tall.jpeg", "fits.bmp", "large.bmp"}
            << QList<QSizeF>{{1095, 1095}, {150, 150}, {495 * 1095.0 / 3000, 1095}, {1095, 1095}, {1095, 1095}}
            << QList<bool>{true, false, true, false, true};
    }
    void sequenceOfPictures()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<QSizeF>, shown);
        QFETCH(QList<bool>, stretched);
        tools::Viewer *v = openViewer();
        for (int i = 0; i < files.size(); ++i) {
            QListWidgetItem *item = v->File1->findItems(files[i], Qt::MatchExactly).value(0);
            QVERIFY(item);
            const QRect r = v->File1->visualItemRect(item);
            // visualItemRect() gives its rectangle in the viewport's coordinates, so the click has
            // to go to the viewport and not to the list itself.
            QTest::mouseClick(v->File1->viewport(), Qt::LeftButton, {}, r.center());
            QVERIFY(f.messages.isEmpty());
            QCOMPARE(f.main()->state().ViewerImageName, files[i]);
            QVERIFY(qAbs(v->pictureTwips().width() - shown[i].width()) < 0.01);
            QVERIFY(qAbs(v->pictureTwips().height() - shown[i].height()) < 0.01);
            QCOMPARE(v->isStretched(), stretched[i]);
            // Never over the size label below the box, and from the same corner.
            QVERIFY(v->Image1->geometry().bottom() <= v->Picture1->geometry().bottom());
            QVERIFY(v->Image1->geometry().right() <= v->Picture1->geometry().right());
            QCOMPARE(v->Image1->pos(), v->Picture1->pos());
            QCOMPARE(v->Label1->text(), tools::kilobytesText(QFileInfo(pictures + u'/' + files[i]).size()));
        }
        QVERIFY(v->grab().save(testsupport::picturePath("tagloom-viewer.png")));
    }

    // Each format the list offers, up to pictures far past what fits in memory whole: shown
    // fitted to the box from their own size, the size label from the file.
    void readsEachFormatAndSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("own");
        QTest::addColumn<QColor>("colour"); // invalid: not looked at
        const QColor blue(40, 120, 200);
        const QColor grey(128, 128, 128);
        QTest::newRow("gif") << "one.gif" << kGif << QSize(1, 1) << QColor();
        QTest::newRow("bmp") << "wide.bmp" << saved(300, 120, blue, "BMP") << QSize(300, 120) << blue;
        QTest::newRow("jpg") << "photo.jpg" << saved(40, 30, blue, "JPG") << QSize(40, 30) << blue;
        QTest::newRow("png small") << "small.png" << saved(5, 5, blue, "PNG") << QSize(5, 5) << blue;
        QTest::newRow("webp") << "page.webp" << saved(300, 150, blue, "WEBP") << QSize(300, 150) << blue;
        QTest::newRow("svg") << "icon.svg" << svg(64, 32, "#2878c8") << QSize(64, 32) << blue;
        QTest::newRow("jpeg 5900 x 5900") << "5900.jpeg" << greyJpeg(5900, 5900) << QSize(5900, 5900) << grey;
        QTest::newRow("jpg 10000 x 10000") << "huge.jpg" << greyJpeg(10000, 10000) << QSize(10000, 10000) << grey;
        // 150000 x 600 twips shrink by 1095 / 150000 to a height of 4.38 twips, less than a third
        // of a pixel. The thread of 3 x 10000 does the same to the width. Both must still yield an
        // image with a pixel to look at.
        QTest::newRow("jpg 10000 x 40") << "banner.jpg" << greyJpeg(10000, 40) << QSize(10000, 40) << grey;
        QTest::newRow("png 10000 x 10000") << "huge.png" << onePng(10000, 10000, blue) << QSize(10000, 10000) << blue;
        QTest::newRow("png 3 x 10000") << "thread.png" << onePng(3, 10000, blue) << QSize(3, 10000) << blue;
        QTest::newRow("svg 10000 x 10000") << "huge.svg" << svg(10000, 10000, "#2878c8") << QSize(10000, 10000) << blue;
    }
    void readsEachFormatAndSize()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, own);
        QFETCH(QColor, colour);
        // A folder for each name, so that the list does not show the files of other rows. The
        // number serves only to tell folders apart and its value does not matter.
        const QString folder = f.path(QStringLiteral("formats/") + QString::number(qHash(name)));
        QVERIFY(QDir().mkpath(folder));
        writeBytes(folder + u'/' + name, bytes);
        tools::Viewer *v = openViewer();
        QVERIFY(v->setDirectory(folder));
        QListWidgetItem *item = v->File1->findItems(name, Qt::MatchExactly).value(0);
        QVERIFY(item);
        QTest::mouseClick(v->File1->viewport(), Qt::LeftButton, {}, v->File1->visualItemRect(item).center());
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.value(0).request.text));
        QVERIFY(v->hasPicture());
        QCOMPARE(f.main()->state().ViewerImageName, name);
        // The bytes were written unchanged, so their count is the file's size.
        QCOMPARE(v->Label1->text(), tools::kilobytesText(bytes.size()));
        const tools::PictureFit fit =
            tools::fitPicture(QSizeF(own.width() * 15, own.height() * 15), QSizeF(tools::Viewer::kBoxTwips, tools::Viewer::kBoxTwips));
        QVERIFY(qAbs(v->pictureTwips().width() - fit.size.width()) < 0.01);
        QVERIFY(qAbs(v->pictureTwips().height() - fit.size.height()) < 0.01);
        QCOMPARE(v->isStretched(), fit.stretch);
        // Read at no more than the box's pixels, and the picture's own colour.
        const QImage shown = v->Image1->pixmap().toImage();
        QVERIFY(shown.width() <= v->Picture1->width() && shown.height() <= v->Picture1->height());
        QCOMPARE(shown.size(), v->Image1->size());
        if (colour.isValid()) {
            // The middle is far from edges that scaling might blend. The margin of 6 a channel
            // leaves room for lossy formats and rounding, but not for a wrong or an empty picture.
            const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            QVERIFY2(qAbs(middle.red() - colour.red()) <= 6 && qAbs(middle.green() - colour.green()) <= 6
                         && qAbs(middle.blue() - colour.blue()) <= 6,
                     qPrintable(middle.name()));
        }
        QVERIFY(v->grab().save(testsupport::picturePath(QStringLiteral("tagloom-viewer-%1.png").arg(name))));
        QVERIFY(QFile::remove(folder + u'/' + name));
    }

    // Broken files of each kind: the message, and the picture before stays.
    void brokenFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text as gif") << "x.gif" << QByteArray("no picture here");
        QTest::newRow("empty png") << "empty.png" << QByteArray();
        // 40 bytes are the 8 of the signature, the 25 of the header chunk and 7 of the data chunk,
        // which stops inside its type. The size of 4000 x 4000 can be read, the pixels cannot.
        QTest::newRow("png header only") << "cut.png" << onePng(4000, 4000, Qt::red).left(40);
        // The segments before the Huffman tables take 2 + 69 + 19 = 90 bytes, so the cut falls 10
        // bytes into those tables, after the dimensions are known.
        QTest::newRow("jpeg cut in its tables") << "cut.jpg" << greyJpeg(6000, 6000).left(100);
        QTest::newRow("svg that is not") << "bad.svg" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"");
        // The length is given because of the zero bytes. What is there announces a lossy WebP and
        // ends before any picture data.
        QTest::newRow("webp that is not") << "bad.webp" << QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16);
    }
    void brokenFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString folder = f.path(QStringLiteral("broken"));
        QVERIFY(QDir().mkpath(folder));
        writeBytes(folder + QStringLiteral("/good.png"), saved(20, 10, Qt::green, "PNG"));
        writeBytes(folder + u'/' + name, bytes);
        tools::Viewer *v = openViewer();
        QVERIFY(v->setDirectory(folder));
        // A good picture has to be on show first; only then can the test tell whether the failure
        // left it alone. 20 x 10 pixels are the 300 x 150 twips compared below.
        v->showFile(QStringLiteral("good.png"));
        QVERIFY(f.messages.isEmpty());
        const QString size = v->Label1->text();
        v->showFile(name);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].request.text, QStringLiteral("画像ファイルの指定が間違っています"));
        QCOMPARE(f.main()->state().ViewerImageName, QStringLiteral("good.png"));
        QCOMPARE(v->Label1->text(), size);
        QCOMPARE(v->pictureTwips(), QSizeF(300, 150));
        // The rows share one folder, so the broken file goes before the next row; good.png is
        // simply written again.
        QVERIFY(QFile::remove(folder + u'/' + name));
    }

    // The arrow keys move through the list and show each picture in turn, a broken one with
    // its message; a click loads once.
    void keyboardShowsEachPicture()
    {
        tools::Viewer *v = openViewer();
        v->File1->setFocus();
        QVERIFY(v->File1->hasFocus());
        // Making a row current by program loads its picture just as a key does, which is what the
        // next line checks.
        v->File1->setCurrentRow(0);
        QCOMPARE(f.main()->state().ViewerImageName, v->File1->item(0)->text());
        for (int row = 1; row < v->File1->count(); ++row) {
            f.messages.clear();
            const QString name = v->File1->item(row)->text();
            QTest::keyClick(v->File1, Qt::Key_Down);
            QCOMPARE(v->File1->currentRow(), row);
            if (name == QLatin1String("x.gif")) {
                QCOMPARE(f.messages.size(), 1);
                // After the failure the stored name is still that of the row before, so the
                // comparisons below do not apply here.
                continue;
            }
            QVERIFY2(f.messages.isEmpty(), qPrintable(name));
            QCOMPARE(f.main()->state().ViewerImageName, name);
            QCOMPARE(v->Label1->text(), tools::kilobytesText(QFileInfo(pictures + u'/' + name).size()));
        }
        QTest::keyClick(v->File1, Qt::Key_Home);
        QCOMPARE(f.main()->state().ViewerImageName, v->File1->item(0)->text());
        // One click, and a double click, on the broken file: one message each.
        QListWidgetItem *broken = v->File1->findItems(QStringLiteral("x.gif"), Qt::MatchExactly).value(0);
        const QPoint at = v->File1->visualItemRect(broken).center();
        f.messages.clear();
        QTest::mouseClick(v->File1->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.messages.size(), 1);
        // Moves away from the broken file so that the next click changes the current row again.
        // The message list is emptied after this, not before, so it counts the clicks alone.
        v->File1->setCurrentRow(0);
        f.messages.clear();
        // As a double click arrives: a click, then the second press as a double click.
        QTest::mouseClick(v->File1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v->File1->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f.messages.size(), 1);
    }

    void gifLoads()
    {
        tools::Viewer *v = openViewer();
        v->showFile(QStringLiteral("dot.gif"));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(v->hasPicture());
        QCOMPARE(f.main()->state().ViewerImageName, QStringLiteral("dot.gif"));
    }

    void notAPicture()
    {
        tools::Viewer *v = openViewer();
        v->showFile(QStringLiteral("photo.jpg"));
        const QString size = v->Label1->text();
        // Kept to compare after the failure: the name, the size label and the drawn size must
        // change together or not at all.
        const QSize picture = v->Image1->size();
        v->showFile(QStringLiteral("x.gif"));
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].request.text, QStringLiteral("画像ファイルの指定が間違っています"));
        QCOMPARE(f.messages[0].request.icon, platform::MsgIcon::Warning);
        QCOMPARE(f.messages[0].request.title, QStringLiteral("Tagloom"));
        QCOMPARE(f.main()->state().ViewerImageName, QStringLiteral("photo.jpg"));
        QCOMPARE(v->Label1->text(), size);
        QCOMPARE(v->Image1->size(), picture);
        QVERIFY(v->hasPicture());
    }

    void dropInsertsAtTheSelection_data()
    {
        QTest::addColumn<bool>("withAlt");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("result");
        // The tag follows the selected abc instead of replacing it. The ALT part depends on the
        // check box and not on the text, so a checked box with no text still writes an empty ALT.
        QTest::newRow("no alternative text") << false << "logo" << "123abc<IMG SRC=\"photo.jpg\">";
        QTest::newRow("alternative text") << true << "logo" << "123abc<IMG SRC=\"photo.jpg\" ALT=\"logo\">";
        QTest::newRow("empty alternative text") << true << "" << "123abc<IMG SRC=\"photo.jpg\" ALT=\"\">";
    }
    void dropInsertsAtTheSelection()
    {
        QFETCH(bool, withAlt);
        QFETCH(QString, alt);
        QFETCH(QString, result);
        tools::Viewer *v = openViewer();
        v->showFile(QStringLiteral("photo.jpg"));
        v->Check1->setChecked(withAlt);
        v->Text1->setText(alt);
        // Selects three characters from position 3, which puts the place for the tag at the end of
        // the text, far from the point of the drop below.
        f.setEditor(QStringLiteral("123abc"), 3, 3);
        // The test owns the drag data; drop() only borrows it, and both events are finished before
        // it is freed.
        std::unique_ptr<QMimeData> data(v->createDragData());
        QVERIFY(data);
        // Let go over the start of the text: the tag still goes to the selection.
        drop(data.get(), QPoint(1, 1));
        QCOMPARE(f.editorText(), result);
        // The caret ends behind the new tag with nothing selected, so typing goes on after it.
        QCOMPARE(f.editor()->selStart(), result.size());
        QCOMPARE(f.editor()->selLength(), 0);
    }

    void noDragWithoutPicture()
    {
        tools::Viewer *v = openViewer();
        QVERIFY(!v->hasPicture());
        QVERIFY(!v->createDragData());
        // Pressing on the empty box starts nothing.
        QTest::mousePress(v->Image1, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(v->Image1, Qt::LeftButton, {}, QPoint(5, 5));
        // A file that fails to load must not count as a picture: there is still nothing to drag
        // afterwards.
        v->showFile(QStringLiteral("x.gif"));
        QVERIFY(!v->createDragData());
    }
};

TAGLOOM_TEST(ViewerTest)
#include "tst_viewer.moc"
