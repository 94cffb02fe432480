#include "wordlist.h"

#include "platform/appdir.h"
#include "platform/codec.h"

#include <QComboBox>
#include <QFile>

namespace markup {

QStringList readWordList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = platform::fromAnsi(file.readAll());
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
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
