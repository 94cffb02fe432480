#pragma once
// What every fuzz target shares: a check that stops the run with the failing condition, and the
// choice of the program's code page.
#include "platform/codec.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);              \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzz {

// The code page the program reads and writes its files in: CP932, or the one named.
inline void useCodePage(const QByteArray &name)
{
    static QByteArray current = "?";
    if (current == name)
        return;
    if (name.isEmpty())
        qunsetenv("TAGLOOM_CODEPAGE");
    else
        qputenv("TAGLOOM_CODEPAGE", name);
    platform::reloadAnsiCodec();
    current = name;
}

inline void useCodec(bool utf8)
{
    useCodePage(utf8 ? QByteArray("UTF-8") : QByteArray());
}

} // namespace fuzz
