#include "tl.h"

#include <utility>

#include "platform/codec.h"
#include "platform/readfile.h"
#include "platform/textbox.h"


namespace TL {

int OpenMyFiles(QWidget *, platform::TextBox *editor, const QString &path, platform::DecodeReport *report,
                documents::FileFormat *format, std::optional<platform::Encoding> as)
{
    if (!editor || path.isEmpty())
        return 1;
    // Only a regular file: a FIFO or a device would block or never end.
    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes))
        return 1;
    // A file that is no text keeps every byte, its lone CR and LF bytes too.
    platform::TextFile file = as ? platform::readText(bytes, *as) : platform::readText(bytes);
    bytes = QByteArray();
    const bool markers = file.report.undecodedBytes > 0 || !file.isText;
    // Marking costs a pass over the text, so a clean text goes in unmarked.
    if (!markers)
        editor->clearUndecodedByteMarks();
    editor->setText(std::move(file.text));
    if (markers)
        editor->markUndecodedBytes();
    editor->setModified(false);
    if (report)
        *report = file.report;
    if (format) {
        format->encoding = file.encoding;
        format->lineEnds = std::move(file.lineEnds);
        format->detection = std::move(file.detection);
        format->forms = std::move(file.forms);
    }
    return 0;
}

int CheckFlag(const platform::TextBox *editor)
{
    return editor && editor->isModified() ? 1 : 0;
}

int SendFalseFlag(platform::TextBox *editor)
{
    if (editor)
        editor->setModified(false);
    return 0;
}

} // namespace TL
