#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/stat.h>

namespace platform {

enum class LinkPolicy {
    WriteThrough, // a symbolic link is followed: its target is written, with its permissions kept;
                  // a loop of links (or a chain too long to follow) fails and writes nothing
    Replace       // a symbolic link at the path is replaced by the new file, never followed
};

// Writes bytes to path so that the old file stays as it was unless the whole write succeeded:
// a temporary file in the same folder is written and flushed, given the old file's owner, group,
// mode and extended attributes (the ACL among them), then renamed over the target.
// Where that cannot keep the file as it was (it has other hard links, the process may not give
// the new file the old one's owner or attributes, or the folder takes no new file), the target
// is written where it is instead, after a complete copy of its old contents is synced to disk
// (in its folder, else in $XDG_STATE_HOME/tagloom or $XDG_CACHE_HOME/tagloom), which is put back
// when the write fails. With LinkPolicy::Replace the file is always replaced, never written in place.
// A target the user may not write (a read-only file) is refused, although the rename could
// replace it. On failure returns false and, when error is given, a Japanese sentence saying why.
bool writeFileSafely(const QString &path, const QByteArray &bytes, LinkPolicy links = LinkPolicy::WriteThrough,
                     QString *error = nullptr);

// A file written whole beside where it is to go, not yet in its place.
struct TemporaryFile {
    QByteArray path;       // empty when it could not be written, and then nothing is left behind
    int error = 0;         // on failure, the errno value of the step that failed
    bool created = false;  // whether the file could be made at all
    struct stat status {}; // the file as it is on disk (device, inode, size, times)
};

// The first half of every write that must never leave part of a file at its name: bytes in a new
// file ".<name>.XXXXXX" in folder, written whole, given its mode, synced and closed, for the caller
// to rename into place. finish, given, runs while the file is open after the data and gives it its
// mode and whatever else it must carry; false fails the write. Without it the file gets the mode a
// new file gets.
TemporaryFile writeTemporaryFile(const QString &folder, const QString &name, const QByteArray &bytes,
                                 const std::function<bool(int fd)> &finish = {});

// A short Japanese sentence for an errno value of a failed file operation; one the program has
// no sentence for is named by its number.
QString systemErrorText(int code);

} // namespace platform
