// Cost of the settings-file reader and writer on damaged and oversized files (the garbage that
// tst_profile feeds them): per file one read, one write of the key, a read back and a write to
// another section, as the program would on start and close; median and max of 3 runs.
#include "platform/codec.h"
#include "platform/profile.h"
#include "measure.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>
#include <vector>

using platform::getPrivateProfileString;
using platform::writePrivateProfileString;

namespace {

// Builds all files in memory, each with the name it is reported under. Most end in a regular
// "k=found" after the damage, so that a reader has to get through the damage to reach it.
std::vector<std::pair<const char *, QByteArray>> garbage()
{
    std::vector<std::pair<const char *, QByteArray>> files;
    // The fixed seed gives the same bytes on every run, which keeps the times comparable.
    QRandomGenerator random(20240611);
    QByteArray binary(3 << 20, Qt::Uninitialized);
    for (char &c : binary)
        c = char(random.bounded(256));
    files.emplace_back("3 MB of random bytes", binary);
    // The line feed before [s] ends whatever line the random bytes left open, so the header starts
    // a line of its own.
    files.emplace_back("random bytes before the section", binary + "\n[s]\r\nk=found\r\n");
    files.emplace_back("1 MB of NUL bytes", QByteArray(1 << 20, '\0') + "\n[s]\nk=found");
    // 0x81 opens a two-byte character in CP932. Here it also stands right before the "]" of a
    // header and as the last byte of the file, where no second byte follows.
    files.emplace_back("1 MB of lead bytes", QByteArray(1 << 20, '\x81') + "\n[s\x81]\n[s]\nk=found\x81");
    files.emplace_back("1 MB value", "[s]\r\nk=" + QByteArray(1 << 20, 'v'));
    files.emplace_back("1 MB header without end", "[s]\r\n[" + QByteArray(1 << 20, 'x') + "\r\nk=found");
    files.emplace_back("1 MB of equals", "[s]\r\n" + QByteArray(1 << 20, '=') + "\r\nk=found");
    files.emplace_back("1 MB of line ends", "[s]\r\n" + QByteArray(1 << 20, '\n') + "k=found");
    files.emplace_back("1 MB of CRs", "[s]\r\n" + QByteArray(1 << 20, '\r') + "k=found");
    // The names s0 to s199999 all begin with the wanted "s", so only a comparison of the whole
    // name passes over them to the last section. The keys below do the same with "k" and "key0".
    QByteArray sections;
    for (int i = 0; i < 200000; ++i)
        sections += "[s" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    files.emplace_back("200,000 sections", sections + "[s]\r\nk=found\r\n");
    QByteArray keys("[s]\r\n");
    for (int i = 0; i < 400000; ++i)
        keys += "key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    files.emplace_back("400,000 keys", keys + "k=found\r\n");
    return files;
}

// A short write counts as failure. The file is closed on return, before the profile functions open
// it by path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ini"));
    constexpr int kRuns = 3;
    double worst = 0;
    for (const auto &[name, bytes] : garbage()) {
        std::vector<double> ms;
        for (int run = 0; run < kRuns; ++run) {
            // Written anew for every run and outside the clock, since the timed writes change the
            // file: otherwise the second run would find k=new and the section "other" already
            // there.
            if (!writeFile(path, bytes)) {
                std::printf("profile: cannot write %s\n", qPrintable(path));
                return 1;
            }
            QElapsedTimer clock;
            clock.start();
            // The values read are dropped; this measures time and does not check what was found.
            getPrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QString(), 1024, path);
            writePrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"), path);
            getPrivateProfileString(QStringLiteral("s"), QStringLiteral("k"), QString(), 1024, path);
            writePrivateProfileString(QStringLiteral("other"), QStringLiteral("k"), QStringLiteral("new"), path);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        const bench::Stats s = bench::stats(ms);
        // Keeps the slowest single run over all files, not the slowest median.
        worst = std::max(worst, s.max);
        std::printf("settings file, %s (%.1f MB): read, write, read, write: median %.1f ms, max %.1f\n", name,
                    double(bytes.size()) / (1024 * 1024), s.median, s.max);
    }
    std::printf("settings file, slowest of the damaged files: %.1f ms\n", worst);
    return 0;
}
