#include "tl.h"

#include "platform/codec.h"
#include "platform/textbox.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

namespace TL {

int OpenMyFiles(QWidget *, platform::TextBox *editor, const QString &path)
{
    if (!editor || path.isEmpty())
        return 1;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return 1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return 1;
    editor->setText(platform::fromAnsi(bytes));
    editor->document()->setModified(false);
    return 0;
}

int CheckFlag(const platform::TextBox *editor)
{
    return editor && editor->document()->isModified() ? 1 : 0;
}

int SendFalseFlag(platform::TextBox *editor)
{
    if (editor)
        editor->document()->setModified(false);
    return 0;
}

} // namespace TL
