#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// GetPrivateProfileStringA: returns the value of key in section of the INI file at path, or defaultValue
// when the file, the section or the key is missing. bufferSize counts bytes in the code page including the
// terminating NUL, so at most bufferSize-1 bytes of value come back, cut without splitting a double-byte
// (or multi-byte) character. bufferSize <= 0 gives an empty text.
QString getPrivateProfileString(const QString &section, const QString &key, const QString &defaultValue,
                                int bufferSize, const QString &path);

// WritePrivateProfileStringA: writes key=value into section, creating the file and the section when missing.
// Returns false when the file cannot be read or written (no message; callers ignore it).
bool writePrivateProfileString(const QString &section, const QString &key, const QString &value,
                               const QString &path);

// The two functions above on file contents in memory; names and values are code-page bytes.

// The value as the reader sees it (trimmed, one pair of quotes stripped); *found tells whether
// the key was there (an empty value and a missing key both give an empty array).
QByteArray profileValueFromBytes(const QByteArray &file, const QByteArray &section, const QByteArray &key,
                                 bool *found = nullptr);

// The file with key=value written into section. Only the key line changes (or is inserted, with the
// section header when the section is missing); the value stops at its first line break.
// Empty when section or key cannot be stored so that they read back (a line break, "]" in a section,
// "=" in a key, a key that would read as a section header).
std::optional<QByteArray> profileWithValue(const QByteArray &file, const QByteArray &section,
                                           const QByteArray &key, const QByteArray &value);

// The longest leading part of text, in whole characters, whose code-page form fits bufferSize-1 bytes.
QString fitProfileBuffer(const QString &text, int bufferSize);

} // namespace platform
