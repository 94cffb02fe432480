#include "wordlist.h"

#include "platform/appdir.h"
#include "platform/codec.h"
#include "platform/lines.h"
#include "platform/readfile.h"

#include <QComboBox>

namespace markup {

QStringList readWordList(const QString &path)
{
    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes))
        return {};
    // Its entries go into documents: a byte it could not decode is a byte of the list, not of
    // the document it goes into, so it comes as a character.
    const QString text = platform::outsideFileText(platform::fromAnsi(bytes));
    QStringList lines;
    platform::forEachLine(text, [&](QStringView line, bool) { lines << line.toString(); });
    return lines;
}

void LoadWordList(QComboBox *combo, const QString &relativeName)
{
    if (!combo)
        return;
    QString name = relativeName;
    while (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString keep = combo->currentText();
    combo->addItems(readWordList(platform::appFile(name)));
    // The edit field keeps its initial text until the user chooses an entry.
    combo->setEditText(keep);
}

} // namespace markup
