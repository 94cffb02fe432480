#pragma once
#include <QString>

namespace platform {

// The text up to, not including, its first NUL character.
inline QString CutAtNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

} // namespace platform
