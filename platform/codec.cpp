#include "codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>

namespace platform {
namespace {

constexpr const char *kDefaultCodec = "windows-31j";

QByteArray &codecName()
{
    static QByteArray name;
    return name;
}

bool codecKnown(const QByteArray &name)
{
    QStringEncoder probe(name.constData());
    return probe.isValid();
}

const QByteArray &currentCodec()
{
    QByteArray &name = codecName();
    if (name.isEmpty())
        reloadAnsiCodec();
    return name;
}

} // namespace

void reloadAnsiCodec()
{
    QByteArray wanted = qgetenv("TAGLOOM_CODEPAGE").trimmed();
    if (wanted.isEmpty()) {
        codecName() = kDefaultCodec;
        return;
    }
    if (!codecKnown(wanted)) {
        std::fprintf(stderr,
                     "Tagloom: unknown code page \"%s\" in TAGLOOM_CODEPAGE; using CP932 (windows-31j).\n",
                     wanted.constData());
        codecName() = kDefaultCodec;
        return;
    }
    codecName() = wanted;
}

QString ansiCodecName()
{
    return QString::fromLatin1(currentCodec());
}

namespace {
QByteArray encodePiece(QStringView text)
{
    // ICU would write its own substitute (0xFC 0xFC, which reads back as nothing sensible);
    // Windows writes '?' for a character the code page has no form for.
    QStringEncoder encoder(currentCodec().constData(),
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInvalidToNull);
    QByteArray bytes = encoder.encode(text);
    bytes.replace('\0', '?');
    return bytes;
}
} // namespace

QByteArray toAnsi(QStringView text)
{
    if (!text.contains(QChar(u'\0')))
        return encodePiece(text);
    // Real NUL characters stay NUL; only the substitutes become '?'.
    QByteArray out;
    qsizetype start = 0;
    while (true) {
        const qsizetype nul = text.indexOf(QChar(u'\0'), start);
        out += encodePiece(text.mid(start, nul < 0 ? -1 : nul - start));
        if (nul < 0)
            break;
        out += '\0';
        start = nul + 1;
    }
    return out;
}

QString fromAnsi(QByteArrayView bytes)
{
    QStringDecoder decoder(currentCodec().constData(), QStringConverter::Flag::Stateless);
    if (bytes.isEmpty() || uchar(bytes.back()) < 0x80)
        return decoder.decode(bytes);
    // A lead byte at the very end would be held back and lost; a line end after it makes the
    // decoder give it up as a replacement character.
    QByteArray terminated(bytes.data(), bytes.size());
    terminated.append('\n');
    QString text = decoder.decode(terminated);
    text.chop(1);
    return text;
}

} // namespace platform
