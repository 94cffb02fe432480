#include "document.h"

#include "documents/recovery.h"
#include "documents/tl.h"
#include "editor/texthistory.h"
#include "platform/textbox.h"

#include <QFile>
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
    if (m_history)
        m_history->setTextBox(editor);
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

bool Document::load(const QString &path, QWidget *owner, platform::DecodeReport *report)
{
    platform::TextBox *editor = showEditor();
    // Taken before the read: a change in between is then noticed later rather than missed.
    const DiskStamp stamp = stampOf(path);
    if (!editor || TL::OpenMyFiles(owner, editor, path, report) == 1)
        return false;
    m_path = path;
    m_disk = {path, stamp, stamp};
    return true;
}

} // namespace documents
