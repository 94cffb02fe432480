#pragma once
#include <QString>

namespace platform {

// The application directory: the executable's folder, or TAGLOOM_APPDIR when set.
QString appDir();

// A file of the program: the application directory, a separator and the name.
QString appFile(const QString &name);

} // namespace platform
