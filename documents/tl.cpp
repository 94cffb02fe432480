#include "tl.h"

#include "platform/codec.h"
#include "platform/readfile.h"
#include "platform/textbox.h"

#include <QTextDocument>

namespace TL {

int OpenMyFiles(QWidget *, platform::TextBox *editor, const QString &path)
{
    if (!editor || path.isEmpty())
        return 1;
    // Only a regular file: a FIFO or a device would block or never end.
    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes))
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
