#pragma once
// What the benchmarks measure with: peak memory, medians, waiting for the event loop, keys.
#include "platform/seams.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <vector>
#include <unistd.h>

namespace bench {

// A benchmark's own process: offscreen unless a display is given, no Chromium sandbox as root
// (Chromium refuses it), and the program's folder in dir. False when dir could not be made.
inline bool setUpProcess(const QTemporaryDir &dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!dir.isValid())
        return false;
    qputenv("TAGLOOM_APPDIR", dir.path().toLocal8Bit());
    return true;
}

// A memory line of /proc/self/status ("VmHWM:", "VmRSS:") in MB.
inline double statusMb(QByteArrayView key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The process's peak resident set (VmHWM) in MB.
inline double peakRssMb()
{
    return statusMb("VmHWM:");
}

struct Stats {
    double median = 0, p99 = 0, max = 0;
};

inline Stats stats(std::vector<double> ms)
{
    Stats s;
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    s.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    s.p99 = ms[size_t(std::ceil(0.99 * double(n))) - 1];
    s.max = ms.back();
    return s;
}

// Runs the event loop until done() or ms have passed; whether done() came true.
inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One keystroke as the window system delivers it to the focused editor: the shortcut check
// first, then press and release.
inline void typeKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent shortcut(QEvent::ShortcutOverride, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &shortcut);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// The dialog seams with message boxes answered at once and written to stderr: a benchmark has
// nobody to click them.
inline platform::Seams messagesToStderr(platform::Seams seams = platform::seams())
{
    seams.messageBox = [](QWidget *, const platform::MessageRequest &r) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(r.text));
        return platform::MsgResult::Ok;
    };
    return seams;
}

// Paragraphs of kanji, hiragana, katakana, punctuation and a little ASCII, as an HTML page has.
inline QString japaneseHtml(qsizetype cp932Bytes)
{
    QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
    QString kanji;
    for (int lead = 0x88; lead <= 0x98; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            QByteArray pair(1, char(lead));
            pair.append(char(trail));
            const QString s = decoder.decode(pair);
            if (s.size() == 1 && s.at(0) != QChar(0xFFFD))
                kanji += s;
        }
    }
    const QString hiragana = QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ"
                                            "らりるれろわをんがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ");
    const QString katakana = QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨ"
                                            "ラリルレロワヲンガギグゲゴ");
    QRandomGenerator rng(42);
    QString text;
    qsizetype bytes = 0;
    while (bytes < cp932Bytes) {
        QString line = QStringLiteral("<p class=\"body\">");
        const int words = 20 + int(rng.bounded(40));
        for (int i = 0; i < words; ++i) {
            const int kind = int(rng.bounded(10));
            if (kind < 4)
                line += kanji.at(rng.bounded(int(kanji.size())));
            else if (kind < 7)
                line += hiragana.at(rng.bounded(int(hiragana.size())));
            else if (kind < 8)
                line += katakana.at(rng.bounded(int(katakana.size())));
            else if (kind < 9)
                line += QStringLiteral("、");
            else
                line += QStringLiteral("HTML");
        }
        line += QStringLiteral("。</p>\r\n");
        // Kana and kanji are two bytes, the rest one.
        for (QChar c : line)
            bytes += c.unicode() < 0x80 ? 1 : 2;
        text += line;
    }
    return text;
}

} // namespace bench
