#pragma once
// What the benchmarks measure with: peak memory, medians, waiting for the event loop, keys.
#include "platform/seams.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <vector>

namespace bench {

// The process's peak resident set (VmHWM) in MB.
inline double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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

} // namespace bench
