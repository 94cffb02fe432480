#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

// The one "ANSI code page" of the program: CP932 unless TAGLOOM_CODEPAGE names another.
// Every file the program reads or writes as text goes through these two functions.
QByteArray toAnsi(QStringView text);
QString fromAnsi(QByteArrayView bytes);

// Name of the codec in use, as Qt/ICU knows it (for example "windows-31j").
QString ansiCodecName();

// Picks the codec again from the environment (start-up does this once; tests call it
// after changing TAGLOOM_CODEPAGE). An unknown name is reported on stderr and CP932 is used.
void reloadAnsiCodec();

} // namespace platform
