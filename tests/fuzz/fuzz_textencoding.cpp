// libFuzzer target for the per-file encodings in platform/textencoding.cpp.
// Input: byte 0 picks the encoding (its value modulo 9: CP932, UTF-8, UTF-16LE/BE, UTF-32LE/BE,
// EUC-JP, ISO-2022-JP, and 8: found by detection), the rest is a file's bytes.
//
// It aborts when a file read in the encoding and written back unchanged is not the same bytes
// (through the editor's CR LF line ends and the file's own put back too), when a decode leaves
// an unpaired surrogate that is not a literal, when findUnencodable counts a character in text
// just decoded, or when detection and readText disagree.
//
// Without libFuzzer: build with -DTAGLOOM_FUZZ_MAIN and pass input files.

#include "fuzzcheck.h"
#include "platform/textencoding.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>

namespace {

// One CR LF a line break, as the editor holds the text.
QString asEditorText(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

bool onlyLiteralsUnpaired(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) && !platform::isReservedLiteral(u))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::useCodePage(QByteArray());
    const int pick = data[0] % 9;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    platform::TextFile file;
    if (pick == 8) {
        file = platform::readText(bytes);
        FUZZ_CHECK(file.encoding.encoding == platform::detectEncoding(bytes).encoding.encoding);
    } else {
        const auto encoding = platform::Encoding(pick);
        const platform::DecodedText decoded = platform::decodeText(bytes, encoding);
        FUZZ_CHECK(onlyLiteralsUnpaired(decoded.text));
        const platform::TextEncoding as{encoding, decoded.byteOrderMark};
        FUZZ_CHECK(platform::encodeText(decoded.text, as, platform::Unencodable::QuestionMark, &decoded.forms) == bytes);
        FUZZ_CHECK(platform::encodeText(decoded.text, as, platform::Unencodable::CharacterReference, &decoded.forms)
                   == bytes);
        FUZZ_CHECK(platform::findUnencodable(decoded.text, encoding).count == 0);
        file = platform::readText(bytes, encoding);
    }
    FUZZ_CHECK(onlyLiteralsUnpaired(file.text));
    FUZZ_CHECK(platform::writeText(asEditorText(file.text), file.encoding, file.lineEnds,
                                   platform::Unencodable::QuestionMark, &file.forms)
               == bytes);
    return 0;
}

#ifdef TAGLOOM_FUZZ_MAIN
#include <QFile>

int main(int argc, char **argv)
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        QFile in(QString::fromLocal8Bit(argv[i]));
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const QByteArray input = in.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ++runs;
    }
    std::printf("%d inputs checked\n", runs);
    return 0;
}
#endif
