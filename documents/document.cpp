#include "document.h"

#include "documents/recovery.h"
#include "documents/tl.h"
#include "editor/texthistory.h"
#include "platform/readfile.h"
#include "platform/textbox.h"

#include <QFile>
#include <QFileInfo>
#include <utility>
#include <sys/stat.h>

namespace documents {

Document::Document(const QString &product, QObject *parent) : QObject(parent), m_product(product), m_caption(product)
{
}

Document::~Document() = default;

void Document::attachEditor(platform::TextBox *editor)
{
    if (m_editor == editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    makeUntitled();
    m_lines = editor ? editor->lineCount() : 1;
    if (m_history)
        m_history->setTextBox(editor);
    if (editor)
        connect(editor, &platform::TextBox::plainChange, this, &Document::onPlainChange);
    if (editor)
        connect(editor, &QObject::destroyed, this, [this, editor] {
            if (m_editor == editor || !m_editor) {
                makeUntitled();
                emit editorAttached(nullptr);
            }
        });
    emit editorAttached(editor);
}

platform::TextBox *Document::showEditor()
{
    if (!m_editor && m_provider)
        m_provider();
    return m_editor;
}

void Document::makeUntitled()
{
    m_path.clear();
    m_disk = DiskBaseline();
    setCaption(m_product);
    setFormat(m_codePageOnly ? newFileFormat() : newFileFormat(m_newEncoding, m_newLineEnd));
}

void Document::setFormat(FileFormat format)
{
    m_format = std::move(format);
    emit formatChanged();
}

void Document::setSaveEncoding(platform::TextEncoding encoding)
{
    if (encoding == m_format.encoding)
        return;
    // The forms of two-form characters belong to the CP932 bytes they were read from.
    if (encoding.encoding != m_format.encoding.encoding)
        m_format.forms = {};
    m_format.encoding = encoding;
    emit formatChanged();
}

void Document::setSaveLineEnd(platform::LineEnd end)
{
    if (!m_format.lineEnds.mixed && m_format.lineEnds.common == end)
        return;
    setLineEnd(m_format.lineEnds, end);
    emit formatChanged();
}

void Document::setNewDocumentFormat(platform::TextEncoding encoding, platform::LineEnd end)
{
    m_newEncoding = encoding;
    m_newLineEnd = end;
    // An empty new text takes it at once: nothing of it was written in the old one.
    if (isUntitled() && (!m_editor || m_editor->isEmpty()))
        setFormat(newFileFormat(encoding, end));
}

void Document::takeFormatOfFile(const QString &path)
{
    QByteArray bytes;
    if (m_codePageOnly || path.isEmpty() || !platform::readRegularFile(path, &bytes)) {
        setFormat(m_codePageOnly ? newFileFormat() : newFileFormat(m_newEncoding, m_newLineEnd));
        return;
    }
    platform::TextFile file = platform::readText(bytes);
    FileFormat format;
    format.encoding = file.encoding;
    format.detection = std::move(file.detection);
    format.forms = std::move(file.forms);
    // The lines of the restored text are not the file's: each takes the file's most common end.
    format.lineEnds = file.lineEnds;
    setLineEnd(format.lineEnds, file.lineEnds.common);
    setFormat(std::move(format));
}

void Document::setProgramCodePageOnly(platform::Unencodable escape)
{
    m_codePageOnly = true;
    m_escape = escape;
    setFormat(newFileFormat());
}

void Document::onPlainChange(platform::PlainPosition position, int removed, int added)
{
    Q_UNUSED(removed);
    platform::TextBox *box = m_editor;
    if (!box || sender() != box)
        return;
    const int before = std::exchange(m_lines, box->lineCount());
    const platform::TextBox::Edit *edit = box->editInProgress();
    if (edit && edit->assignment) {
        // A text set anew: none of it was read from the file (a load sets its format after).
        m_format.forms = {};
        if (m_format.lineEnds.mixed)
            setLineEnd(m_format.lineEnds, m_format.lineEnds.common);
        return;
    }
    if (!m_format.lineEnds.mixed)
        return;
    // Breaks the edit took out and put in, from the lines it left: the same number in and out
    // (a replacement within lines, Replace All) keeps every line's end as it was.
    const qsizetype inserted = box->plainRange(position, added).count(u'\n');
    const qsizetype taken = inserted - (m_lines - before);
    const qsizetype kept = std::min(inserted, taken);
    if (taken < 0)
        return;
    m_format.lineEnds.edit(box->plainLine(position) + kept, taken - kept, inserted - kept);
}

void Document::setPath(const QString &path)
{
    m_path = path;
    if (path != m_disk.path)
        noteFileOnDisk();
}

Document::DiskStamp Document::stampOf(const QString &path)
{
    DiskStamp stamp;
    struct stat st;
    // Through a link: the save writes the file it points to.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    return stamp;
}

void Document::noteFileOnDisk()
{
    m_disk.path = m_path;
    m_disk.loaded = m_disk.seen = stampOf(m_path);
}

Document::DiskChange Document::diskChange(DiskStamp *now, bool unseenOnly) const
{
    if (m_path.isEmpty() || m_disk.path != m_path)
        return DiskChange::None;
    const DiskStamp stamp = stampOf(m_path);
    if (now)
        *now = stamp;
    if (stamp == m_disk.loaded || (unseenOnly && stamp == m_disk.seen))
        return DiskChange::None;
    // A file that was not there when the text was taken is no loss to write over.
    if (!stamp.exists)
        return m_disk.loaded.exists ? DiskChange::Deleted : DiskChange::None;
    return DiskChange::Changed;
}

void Document::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

QString Document::titledCaption() const
{
    return m_path + QStringLiteral(" -") + m_product;
}

bool Document::isModified() const
{
    return TL::CheckFlag(m_editor) == 1;
}

void Document::setUnmodified()
{
    TL::SendFalseFlag(m_editor);
}

void Document::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void Document::startHistory()
{
    m_history = std::make_unique<editor::clsTextHistoryMng>();
    m_history->setTextBox(m_editor);
}

void Document::undo()
{
    if (m_history)
        m_history->Undo();
}

void Document::redo()
{
    if (m_history)
        m_history->Redo();
}

bool Document::startRecovery(const QString &folder, const QString &editor, const QString &title)
{
    delete std::exchange(m_recovery, nullptr);
    auto *journal = new RecoveryJournal(*this, folder, this);
    if (!editor.isEmpty())
        journal->setEditor(editor, title);
    if (!journal->start()) {
        delete journal;
        return false;
    }
    m_recovery = journal;
    return true;
}

bool Document::load(const QString &path, QWidget *owner, platform::DecodeReport *report,
                    std::optional<platform::Encoding> as)
{
    platform::TextBox *editor = showEditor();
    // Taken before the read: a change in between is then noticed later rather than missed.
    const DiskStamp stamp = stampOf(path);
    if (m_codePageOnly && !as)
        as = platform::programEncoding().encoding;
    FileFormat format;
    if (!editor || TL::OpenMyFiles(owner, editor, path, report, &format, as) == 1)
        return false;
    m_path = path;
    m_disk = {path, stamp, stamp};
    m_lines = editor->lineCount();
    setFormat(std::move(format));
    return true;
}

void Document::loadInTurns(const QString &path, QWidget *owner, LoadDone done, std::optional<platform::Encoding> as)
{
    platform::DecodeReport report;
    if (m_loading) {
        done(LoadOutcome::Failed, report);
        return;
    }
    const QFileInfo file(path);
    // What a look finds wrong before reading is said at once, as for a small file.
    if (!file.isFile() || !file.isReadable() || file.size() < pieceworkBytes() || file.size() > platform::maxReadSize()) {
        const bool ok = load(path, owner, &report, as);
        done(ok ? LoadOutcome::Loaded : LoadOutcome::Failed, report);
        return;
    }
    platform::TextBox *editor = showEditor();
    if (!editor) {
        done(LoadOutcome::Failed, report);
        return;
    }
    // Taken before the read: a change in between is then noticed later rather than missed.
    const DiskStamp stamp = stampOf(path);
    if (m_codePageOnly && !as)
        as = platform::programEncoding().encoding;
    m_loading = new FileLoad(editor, path, as, this);
    connect(m_loading, &FileLoad::progress, this, &Document::loadProgress);
    connect(m_loading, &FileLoad::finished, this,
            [this, path, stamp, done = std::move(done)](const FileLoad::Result &result) {
                FileLoad *load = std::exchange(m_loading, nullptr);
                load->deleteLater();
                if (result.outcome == LoadOutcome::Loaded) {
                    m_path = path;
                    m_disk = {path, stamp, stamp};
                    if (m_editor)
                        m_lines = m_editor->lineCount();
                    setFormat(result.format);
                }
                setBusy(false);
                emit loadProgress(-1);
                done(result.outcome, result.report);
            });
    setBusy(true);
    emit loadProgress(0);
    m_loading->start();
}

void Document::stopLoading()
{
    if (m_loading)
        m_loading->stop();
}

} // namespace documents
