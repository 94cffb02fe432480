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
// On failure returns false and, when error is given, a sentence saying why.
bool writeFileSafely(const QString &path, const QByteArray &bytes, LinkPolicy links = LinkPolicy::WriteThrough,
                     QString *error = nullptr);

} // namespace platform
