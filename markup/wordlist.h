#pragma once
#include <QString>
#include <QStringList>

class QComboBox;

namespace markup {

// The lines of a word-list file (ANSI code page), each taken unchanged, in file order.
// A final line end adds no empty entry. A missing or unreadable file gives no lines.
QStringList readWordList(const QString &path);

// Appends the lines of the word list at the application directory + relativeName to combo.
void LoadWordList(QComboBox *combo, const QString &relativeName);

} // namespace markup
