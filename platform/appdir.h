#pragma once
#include <QString>

namespace platform {

// The application directory: TAGLOOM_APPDIR when set; otherwise the executable's folder when the
// user may write it (a build folder, a portable copy); otherwise (an installed copy) the user's
// own folder, $XDG_CONFIG_HOME/tagloom (default ~/.config/tagloom), made on first start with the
// installed word lists copied into it.
QString appDir();

// A file of the program: the application directory, a separator and the name.
QString appFile(const QString &name);

// Where an installed copy keeps its read-only data (the word lists): share/tagloom beside bin/.
QString installedDataDir();

} // namespace platform
