#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

enum class LinkPolicy {
    WriteThrough, // a symbolic link is followed: its target is written, with its permissions kept;
                  // a loop of links (or a chain too long to follow) fails and writes nothing
    Replace       // a symbolic link at the path is replaced by the new file, never followed
};

// Writes bytes to path so that the old file stays as it was unless the whole write succeeded:
// a temporary file in the same folder is written and flushed, then renamed over the target.
// A target the user may not write (a read-only file) is refused, although the rename could
// replace it. On failure returns false and, when error is given, a Japanese sentence saying why.
bool writeFileSafely(const QString &path, const QByteArray &bytes, LinkPolicy links = LinkPolicy::WriteThrough,
                     QString *error = nullptr);

// A short Japanese sentence for an errno value of a failed file operation; one the program has
// no sentence for is named by its number.
QString systemErrorText(int code);

} // namespace platform
