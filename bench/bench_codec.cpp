// Cost of reading and writing documents in the code page: 10 MB of Japanese HTML in CP932
// decoded and encoded by the program's codec (which keeps undecodable bytes and finds
// unencodable characters) beside plain QStringDecoder/QStringEncoder, the scan for unencodable
// characters, and the same in UTF-8; median of 5 runs each.
#include "measure.h"
#include "platform/codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr qsizetype kBytes = 10 * 1024 * 1024;

struct Figures {
    double median = 0, min = 0, max = 0;
};

// One untimed run (page faults of the result), then kRuns timed ones.
Figures measure(const std::function<void()> &run)
{
    run();
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < kRuns; ++i) {
        clock.start();
        run();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

void printRow(const char *name, const Figures &f, qsizetype bytes, const char *check)
{
    std::printf("  %-38s %7.1f ms %7.1f ms %7.1f ms %8.0f MB/s  %s\n", name, f.median, f.min, f.max,
                double(bytes) / 1048576.0 / (f.median / 1000.0), check);
}

struct Pair {
    Figures plain, ours;
};

// Decode and encode of text in the current code page (named for Qt as codec), both ways.
void compare(const char *title, const char *codec, const QString &text)
{
    QStringEncoder plainEncoder(codec, QStringConverter::Flag::Stateless);
    const QByteArray bytes = plainEncoder.encode(text);
    std::printf("%s: %.1f MB, %.1f M characters, median of %d runs\n", title, double(bytes.size()) / 1048576.0,
                double(text.size()) / 1e6, kRuns);
    std::printf("  %-38s %10s %10s %10s %13s\n", "", "median", "min", "max", "throughput");

    QString decoded;
    const Figures plainDecode = measure([&] {
        QStringDecoder d(codec, QStringConverter::Flag::Stateless);
        decoded = d.decode(bytes);
    });
    printRow("decode, QStringDecoder", plainDecode, bytes.size(), decoded == text ? "OK" : "MISMATCH");
    platform::DecodeReport report;
    const Figures ourDecode = measure([&] { decoded = platform::fromAnsi(bytes, &report); });
    printRow("decode, fromAnsi", ourDecode, bytes.size(),
             decoded == text && report.undecodedBytes == 0 ? "OK" : "MISMATCH");

    QByteArray encoded;
    const Figures plainEncode = measure([&] {
        QStringEncoder e(codec, QStringConverter::Flag::Stateless);
        encoded = e.encode(text);
    });
    printRow("encode, QStringEncoder", plainEncode, bytes.size(), encoded == bytes ? "OK" : "MISMATCH");
    const Figures ourEncode = measure([&] { encoded = platform::toAnsi(text); });
    printRow("encode, toAnsi (question marks)", ourEncode, bytes.size(), encoded == bytes ? "OK" : "MISMATCH");
    const Figures refEncode =
        measure([&] { encoded = platform::toAnsi(text, platform::Unencodable::CharacterReference); });
    printRow("encode, toAnsi (character references)", refEncode, bytes.size(), encoded == bytes ? "OK" : "MISMATCH");

    platform::UnencodableScan scan;
    const Figures scanning = measure([&] { scan = platform::findUnencodable(text); });
    printRow("findUnencodable", scanning, bytes.size(), scan.count == 0 ? "OK" : "MISMATCH");

    std::printf("  decode %.2fx, encode %.2fx of Qt's own\n", ourDecode.median / plainDecode.median,
                ourEncode.median / plainEncode.median);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qunsetenv("TAGLOOM_CODEPAGE");
    platform::reloadAnsiCodec();
    // The first use fills the lookup tables from ICU.
    QElapsedTimer firstUse;
    firstUse.start();
    const QString probe = platform::fromAnsi("\x82\xa0");
    std::printf("first use (tables from ICU): %.1f ms, %s\n\n", double(firstUse.nsecsElapsed()) / 1e6,
                probe == QStringLiteral("あ") ? "OK" : "MISMATCH");

    const QString text = bench::japaneseHtml(kBytes);
    compare("CP932 Japanese HTML", "windows-31j", text);

    // Some bytes no character has: each is kept, and the scan finds the unencodable ones.
    QString dirty = text;
    for (qsizetype i = 1000; i < dirty.size(); i += 100000)
        dirty.insert(i, QStringLiteral("\U0001F600"));
    // At line starts, so that no byte becomes part of a pair with another form.
    QByteArray dirtyBytes = platform::toAnsi(text);
    for (qsizetype i = dirtyBytes.indexOf('\n', 1000); i >= 0; i = dirtyBytes.indexOf('\n', i + 100000))
        dirtyBytes.insert(i + 1, '\x80');
    std::printf("with a stray 0x80 byte every 100 000 bytes and a 😀 every 100 000 characters\n");
    QString decoded;
    const Figures strayDecode = measure([&] { decoded = platform::fromAnsi(dirtyBytes); });
    printRow("decode, fromAnsi", strayDecode, dirtyBytes.size(),
             platform::toAnsi(decoded) == dirtyBytes ? "OK" : "MISMATCH");
    platform::UnencodableScan scan;
    const Figures strayScan = measure([&] { scan = platform::findUnencodable(dirty); });
    printRow("findUnencodable", strayScan, dirtyBytes.size(), scan.first.size() == 5 ? "OK" : "MISMATCH");
    std::printf("  %lld unencodable characters found\n\n", static_cast<long long>(scan.count));

    qputenv("TAGLOOM_CODEPAGE", "UTF-8");
    platform::reloadAnsiCodec();
    compare("UTF-8 Japanese HTML", "UTF-8", text);
    qunsetenv("TAGLOOM_CODEPAGE");
    platform::reloadAnsiCodec();
    return 0;
}
