#include "tl.h"

#include <utility>

#include "platform/codec.h"
#include "platform/readfile.h"
#include "platform/textbox.h"


namespace TL {
namespace {

// A file that is no text keeps its lone CR and LF bytes as byte markers: read as line ends they
// would be written back as CR LF. Gives how many there were.
qsizetype keepLoneLineEnds(QString &text)
{
    const auto lone = [&](qsizetype i) {
        const QChar c = text.at(i);
        if (c == u'\n')
            return i == 0 || text.at(i - 1) != u'\r';
        return c == u'\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n');
    };
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        count += lone(i);
    if (count == 0)
        return 0;
    QString kept;
    kept.reserve(text.size() + count);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (lone(i)) {
            const char32_t marker = platform::byteMarker(uchar(text.at(i).unicode()));
            kept += QChar(QChar::highSurrogate(marker));
            kept += QChar(QChar::lowSurrogate(marker));
        } else {
            kept += text.at(i);
        }
    }
    text = std::move(kept);
    return count;
}

} // namespace

int OpenMyFiles(QWidget *, platform::TextBox *editor, const QString &path, platform::DecodeReport *report)
{
    if (!editor || path.isEmpty())
        return 1;
    // Only a regular file: a FIFO or a device would block or never end.
    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes))
        return 1;
    platform::DecodeReport decoded;
    platform::CharacterForms forms;
    QString text = platform::fromAnsi(bytes, &decoded, &forms);
    qsizetype markers = decoded.undecodedBytes;
    if (!platform::looksLikeText(decoded, bytes.size())) {
        // Not text: every byte comes back as it was, pairs of two-form characters too.
        forms = {};
        text = platform::fromAnsi(bytes, nullptr, nullptr, platform::TwoForms::AsBytes);
        markers += keepLoneLineEnds(text);
    }
    bytes = QByteArray();
    // Marking costs a pass over the text, so a clean text goes in unmarked.
    if (markers == 0)
        editor->clearUndecodedByteMarks();
    editor->setText(std::move(text));
    editor->setCharacterForms(std::move(forms));
    if (markers > 0)
        editor->markUndecodedBytes();
    editor->setModified(false);
    if (report)
        *report = decoded;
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
