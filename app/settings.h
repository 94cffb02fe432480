#pragma once
#include <QString>
#include <optional>

// "set.ini": where it lives, how one key is read and written, and how values are understood.
namespace app::settings {

inline constexpr const char *kFormSection = "Form_Section";
inline constexpr const char *kOptionSection = "Option";
inline constexpr const char *kTagSection = "TAG";

QString iniPath();

// One key, read fresh from the file every time (nothing is cached), cut to 1023 bytes.
QString readValue(const QString &section, const QString &key);
// Failures (a read-only folder) are ignored, as the callers go on regardless.
void writeValue(const QString &section, const QString &key, const QString &value);

// A layout value: a decimal number, blanks around it allowed, rounded half to even;
// nothing when it is empty, not a number or outside the 16-bit range.
std::optional<qint16> parseLayoutValue(const QString &value);

// AutoSave and AutoSaveSound: on only for exactly "1".
bool isExactlyOne(const QString &value);
// The other switches: read as a number, on when it equals 1 ("1", "01", "1.0").
bool isNumberOne(const QString &value);
// On unless stored as off: a switch that is on before the options are first applied.
bool isOnUnlessZero(const QString &value);
// ColorValueB/F: the decimal number at the start of the text, 0 when there is none;
// kept within the RGB range.
quint32 parseColorValue(const QString &value);

// A decimal number with optional sign, fraction and exponent, blanks around it allowed.
std::optional<double> parseNumber(const QString &value);

// A layout value as written: the twips rounded half to even into 16 bits.
QString layoutText(double twips);

} // namespace app::settings
