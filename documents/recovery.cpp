#include "recovery.h"

#include "documents/document.h"
#include "platform/readfile.h"
#include "platform/safewrite.h"
#include "platform/seams.h"
#include "platform/textbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace documents {
namespace {

const QString kPrefix = QStringLiteral("Recovery-");
const QString kSuffix = QStringLiteral(".dat");
const QByteArray kMagic = "TagloomRecovery 1";

QString lockPathOf(const QString &file)
{
    return file + QStringLiteral(".lock");
}

// The text in UTF-8, every UTF-16 unit kept: a surrogate without its partner (the literal of a
// character U+10FF00-U+10FFFF, say) is written in the three-byte form UTF-8 would give its code,
// which valid UTF-8 never holds. Any other text is plain UTF-8, as journals always were.
void appendJournalText(QByteArray &bytes, QStringView text)
{
    const qsizetype n = text.size();
    bytes.reserve(bytes.size() + n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | c >> 6);
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | c >> 12);
            bytes += char(0x80 | (c >> 6 & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xF0 | c >> 18);
            bytes += char(0x80 | (c >> 12 & 0x3F));
            bytes += char(0x80 | (c >> 6 & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
}

// Reads what appendJournalText wrote, and any journal in plain UTF-8. A damaged byte reads as
// U+FFFD.
QString journalText(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    const auto cont = [&](qsizetype at) { return at < n && (p[at] & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < n;) {
        const unsigned b = p[i];
        if (b < 0x80) {
            text += QChar(char16_t(b));
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
            text += QChar(char16_t((b & 0x1F) << 6 | (p[i + 1] & 0x3F)));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2) && (b != 0xE0 || p[i + 1] >= 0xA0)) {
            text += QChar(char16_t((b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F)));
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)
                   && (b != 0xF0 || p[i + 1] >= 0x90) && (b != 0xF4 || p[i + 1] <= 0x8F)) {
            const char32_t c = char32_t(b & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12
                               | char32_t(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
            i += 4;
        } else {
            text += QChar(QChar::ReplacementCharacter);
            ++i;
        }
    }
    return text;
}

// One line of magic, one line of JSON about the document, then the text, unit for unit.
QByteArray serialise(const QString &documentPath, const QDateTime &when, const QString &text,
                     const QString &editor = QString(), const QString &editorTitle = QString())
{
    QJsonObject head;
    head.insert(QStringLiteral("path"), documentPath);
    head.insert(QStringLiteral("time"), when.toString(Qt::ISODateWithMs));
    if (!editor.isEmpty()) {
        head.insert(QStringLiteral("editor"), editor);
        head.insert(QStringLiteral("title"), editorTitle);
    }
    QByteArray bytes = kMagic + '\n' + QJsonDocument(head).toJson(QJsonDocument::Compact) + '\n';
    appendJournalText(bytes, text);
    return bytes;
}

bool parse(const QByteArray &bytes, RecoveredText *out)
{
    const qsizetype first = bytes.indexOf('\n');
    if (first < 0 || bytes.left(first) != kMagic)
        return false;
    const qsizetype second = bytes.indexOf('\n', first + 1);
    if (second < 0)
        return false;
    QJsonParseError error{};
    const QJsonDocument head = QJsonDocument::fromJson(bytes.mid(first + 1, second - first - 1), &error);
    if (error.error != QJsonParseError::NoError || !head.isObject())
        return false;
    out->documentPath = head.object().value(QStringLiteral("path")).toString();
    out->written = QDateTime::fromString(head.object().value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    out->editor = head.object().value(QStringLiteral("editor")).toString();
    out->editorTitle = head.object().value(QStringLiteral("title")).toString();
    out->text = journalText(QByteArrayView(bytes).sliced(second + 1));
    return true;
}

// The journals of this run that are started, for the ends that no close sees.
QList<RecoveryJournal *> &runningJournals()
{
    static QList<RecoveryJournal *> journals;
    return journals;
}

// A write with nothing but system calls: it may run from an exit handler, after Qt's own
// global objects are gone.
bool writeWithSystemCalls(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".part";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

// The display lost: Qt's platform plugin ends the process with exit(), past every close.
void keepJournalsAtExit()
{
    RecoveryJournal::keepAll();
}

} // namespace

RecoveryJournal::RecoveryJournal(Document &document, const QString &folder, QObject *parent)
    : QObject(parent), m_document(document), m_folder(folder)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &RecoveryJournal::writeNow);
    m_path = QDir(folder).filePath(QStringLiteral("%1%2-%3%4")
                                       .arg(kPrefix)
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QDateTime::currentMSecsSinceEpoch())
                                       .arg(kSuffix));
}

RecoveryJournal::~RecoveryJournal()
{
    runningJournals().removeAll(this);
}

void RecoveryJournal::setIntervals(int quietMs, int maxWaitMs)
{
    m_quietMs = std::max(0, quietMs);
    m_maxWaitMs = std::max(0, maxWaitMs);
}

void RecoveryJournal::setEditor(const QString &objectName, const QString &title)
{
    m_editorName = objectName;
    m_editorTitle = title;
}

bool RecoveryJournal::start()
{
    if (m_started)
        return true;
    // The lock tells later runs that this file belongs to a program still running.
    m_lock = std::make_unique<QLockFile>(lockPathOf(m_path));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_started = true;
    static const bool exitHandler = std::atexit(keepJournalsAtExit) == 0;
    Q_UNUSED(exitHandler);
    runningJournals().append(this);
    connect(&m_document, &Document::editorAttached, this, &RecoveryJournal::watch);
    watch(m_document.editor());
    return true;
}

void RecoveryJournal::finish()
{
    m_timer->stop();
    removeCopy();
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
    m_started = false;
    runningJournals().removeAll(this);
}

void RecoveryJournal::watch(platform::TextBox *editor)
{
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    // A new editor holds a new document: what was kept for the old one was discarded with it.
    m_timer->stop();
    removeCopy();
    if (!editor)
        return;
    connect(editor, &platform::TextBox::changed, this, &RecoveryJournal::onChanged);
    connect(editor, &platform::TextBox::modificationChanged, this, &RecoveryJournal::onModificationChanged);
    connect(editor, &QObject::destroyed, this, [this] {
        m_timer->stop();
        removeCopy();
    });
}

void RecoveryJournal::onChanged()
{
    if (m_kept || !m_started || !m_editor || !m_editor->isModified())
        return;
    if (!m_timer->isActive())
        m_pendingSince.start();
    // Restarted by every change, but never past the longest wait since the first one.
    const qint64 waited = m_pendingSince.elapsed();
    m_timer->start(int(std::clamp<qint64>(m_maxWaitMs - waited, 0, m_quietMs)));
}

void RecoveryJournal::onModificationChanged(bool modified)
{
    // Saved, or loaded afresh: nothing is left to recover.
    if (!modified) {
        m_timer->stop();
        removeCopy();
    }
}

QByteArray RecoveryJournal::contents() const
{
    return serialise(m_document.path(), platform::now(), m_editor->text(), m_editorName, m_editorTitle);
}

void RecoveryJournal::writeNow()
{
    m_timer->stop();
    if (m_kept || !m_started || !m_editor)
        return;
    // Half a file going in is not the text: the copy on disk stays as it is.
    if (m_document.isLoading())
        return;
    if (!m_editor->isModified()) {
        removeCopy();
        return;
    }
    // A copy that cannot be written is skipped; the next change tries again.
    platform::writeFileSafely(m_path, contents(), platform::LinkPolicy::Replace);
}

void RecoveryJournal::writeAllNow()
{
    for (RecoveryJournal *journal : std::as_const(runningJournals()))
        journal->writeNow();
}

void RecoveryJournal::keepAll()
{
    for (RecoveryJournal *journal : std::as_const(runningJournals())) {
        if (journal->m_kept)
            continue;
        journal->m_kept = true;
        if (journal->m_editor && journal->m_editor->isModified())
            writeWithSystemCalls(journal->m_path, journal->contents());
    }
}

void RecoveryJournal::removeCopy()
{
    // Kept for the next start: the run ended without the user's word on the text.
    if (m_kept)
        return;
    QFile::remove(m_path);
}

QStringList RecoveryJournal::candidateFolders(const QString &appDir)
{
    QStringList folders;
    if (!appDir.isEmpty())
        folders << appDir;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    folders << QDir::cleanPath(state + QStringLiteral("/tagloom"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        folders << QDir::cleanPath(cache + QStringLiteral("/tagloom"));
    folders.removeDuplicates();
    return folders;
}

QString RecoveryJournal::writableFolder(const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            continue;
        // Permissions say too little (root, read-only mounts, ACLs): a file made there says it.
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tagloom-probe-XXXXXX")));
        if (probe.open())
            return folder;
    }
    return QString();
}

QList<RecoveredText> RecoveryJournal::abandoned(const QString &folder)
{
    QList<RecoveredText> found;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Time | QDir::Reversed)) {
        const QString path = dir.filePath(name);
        // A file whose run still holds its lock is that run's, not a leftover.
        QLockFile lock(lockPathOf(path));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        QByteArray bytes;
        RecoveredText recovered;
        if (!platform::readRegularFile(path, &bytes) || !parse(bytes, &recovered))
            continue;
        recovered.file = path;
        found << recovered;
    }
    return found;
}

void RecoveryJournal::discard(const RecoveredText &recovered)
{
    QFile::remove(recovered.file);
    QFile::remove(lockPathOf(recovered.file));
}

bool offerRecovery(Document &document, QWidget *parent, const QString &folder)
{
    return offerRecovery(document, parent, QStringList{folder}, {});
}

bool offerRecovery(Document &document, QWidget *parent, const QStringList &folders,
                   const std::function<Document *(const QString &editor)> &documentFor)
{
    QList<RecoveredText> found;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (folder.isEmpty() || seen.contains(canonical.isEmpty() ? folder : canonical))
            continue;
        seen.insert(canonical.isEmpty() ? folder : canonical);
        found << RecoveryJournal::abandoned(folder);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const RecoveredText &a, const RecoveredText &b) { return a.written < b.written; });

    bool restored = false;
    // One text an editor; the others stay for the next start.
    QSet<QString> filled;
    for (const RecoveredText &r : std::as_const(found)) {
        if (filled.contains(r.editor))
            continue;
        const QString path = r.documentPath.isEmpty() ? QStringLiteral("（無題の文書）") : r.documentPath;
        const QString name = r.editor.isEmpty() ? path
                                                : QStringLiteral("%1（%2）").arg(path, r.editorTitle.isEmpty() ? r.editor : r.editorTitle);
        const QString when = r.written.isValid() ? platform::dateTimeText(r.written.toLocalTime()) : QStringLiteral("（不明）");
        const platform::MsgResult answer = platform::messageBox(
            parent,
            QStringLiteral("前回 Tagloom が正しく終了しなかったため、保存されていない文書が残っています。\n\n"
                           "文書：%1\n最後に記録した時刻：%2\n\n"
                           "この内容を復元しますか？\n"
                           "［はい］復元する　［いいえ］破棄する　［キャンセル］残しておく（次回また確認します）")
                .arg(name, when),
            platform::MsgIcon::Question, platform::MsgButtons::YesNoCancel);
        if (answer == platform::MsgResult::Cancel)
            continue;
        if (answer == platform::MsgResult::No) {
            RecoveryJournal::discard(r);
            continue;
        }
        Document *target = r.editor.isEmpty() ? &document : (documentFor ? documentFor(r.editor) : nullptr);
        platform::TextBox *editor = target ? target->showEditor() : nullptr;
        if (!editor)
            continue;
        editor->setText(r.text);
        target->setPath(r.documentPath);
        target->takeFormatOfFile(r.documentPath);
        if (target == &document)
            document.setCaption(r.documentPath.isEmpty() ? document.product() : document.titledCaption());
        // Nothing is written: the text is a change the user has not saved yet.
        editor->setModified(true);
        RecoveryJournal::discard(r);
        filled.insert(r.editor);
        restored = restored || target == &document;
    }
    // The restored texts are this run's now: kept at once, not only after the next change.
    if (!filled.isEmpty())
        RecoveryJournal::writeAllNow();
    return restored;
}

} // namespace documents
