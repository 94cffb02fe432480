#pragma once
#include <QString>

namespace platform {

// Links a chain may pass, as many as Linux follows when it opens a path.
inline constexpr int kMaxLinkHops = 40;

// The file a chain of symbolic links at path ends at, as an absolute path (path itself when it
// is no link); that file need not exist. A relative link target counts from the link's folder.
// Empty when the chain loops, passes more than kMaxLinkHops links or a link cannot be read;
// error, when given, then says why.
QString resolveLinks(const QString &path, QString *error = nullptr);

} // namespace platform
