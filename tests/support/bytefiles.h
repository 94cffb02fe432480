#pragma once
#include "platform/codec.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

namespace testsupport {

// Bytes of every value, the same for a seed. With crLfOnly, CR and LF come only as CR LF pairs,
// the line ends the editor keeps as they are.
inline QByteArray randomBytes(qsizetype size, quint32 seed, bool crLfOnly)
{
    QRandomGenerator rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(rng.bounded(256));
    if (crLfOnly) {
        for (qsizetype i = 0; i < size; ++i) {
            if (bytes[i] == '\r' || bytes[i] == '\n') {
                if (i + 1 < size) {
                    bytes[i] = '\r';
                    bytes[++i] = '\n';
                } else {
                    bytes[i] = 'x';
                }
            }
        }
    }
    return bytes;
}

// A real PNG picture: signature, chunks, compressed data.
inline QByteArray pngBytes()
{
    QImage image(96, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 91) % 256, (x * y) % 256, 200 + (x + y) % 56));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawText(4, 40, QStringLiteral("Tagloom"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every lone CR and lone LF made CR LF, as the editor reads line ends.
inline QByteArray withCrLf(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 64);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// CP932 bytes as the codec writes them back, found one byte or lead/trail pair at a time: the same
// bytes except the characters with two forms. Comparing it with a whole decode and encode shows
// that the bytes around a unit never change how it is read or written.
inline QByteArray cp932UnitByUnit(QByteArrayView bytes)
{
    const auto lead = [](uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    const auto trail = [](uchar b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = lead(uchar(bytes[i])) && i + 1 < bytes.size() && trail(uchar(bytes[i + 1])) ? 2 : 1;
        out += platform::toAnsi(platform::fromAnsi(bytes.sliced(i, n)));
        i += n;
    }
    return out;
}

// Restores the code page of the environment when it goes out of scope.
class CodePage
{
public:
    explicit CodePage(const QByteArray &name)
        : m_old(qgetenv("TAGLOOM_CODEPAGE")), m_had(qEnvironmentVariableIsSet("TAGLOOM_CODEPAGE"))
    {
        if (name.isEmpty())
            qunsetenv("TAGLOOM_CODEPAGE");
        else
            qputenv("TAGLOOM_CODEPAGE", name);
        platform::reloadAnsiCodec();
    }
    ~CodePage()
    {
        if (m_had)
            qputenv("TAGLOOM_CODEPAGE", m_old);
        else
            qunsetenv("TAGLOOM_CODEPAGE");
        platform::reloadAnsiCodec();
    }
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace testsupport
