#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLockFile;
class QTimer;
class QWidget;
namespace platform {
class TextBox;
}

namespace documents {

class Document;

// What a recovery file holds: the text of a changed document as it stood a moment before
// its run ended, the file it belongs to (empty for an untitled one) and when it was written.
struct RecoveredText {
    QString file;       // the recovery file itself
    QString documentPath;
    QDateTime written;
    QString text;
    // The editor the text was typed in (objectName; empty for the document window) and its title.
    QString editor;
    QString editorTitle;
};

// Keeps a copy of the document's unsaved text in the application directory, so that a crash
// loses at most a few seconds of work. Each run writes a file of its own, a few seconds after
// the text last changed (never on the keystroke itself), removes it when the text is saved or
// discarded and when the run ends cleanly. A run that did not end leaves its file behind.
class RecoveryJournal : public QObject
{
    Q_OBJECT
public:
    // Quiet time after a change before the copy is written, and the longest a change waits.
    static constexpr int kQuietMs = 2000;
    static constexpr int kMaxWaitMs = 5000;

    RecoveryJournal(Document &document, const QString &folder, QObject *parent = nullptr);
    ~RecoveryJournal() override;

    // Other waits than the program's own (kQuietMs, kMaxWaitMs), for tests and benchmarks;
    // they count from the next change on.
    void setIntervals(int quietMs, int maxWaitMs);

    // Which editor the text belongs to, so that it is offered back to the same one; none (the
    // default) is the document window.
    void setEditor(const QString &objectName, const QString &title);

    // Starts watching; false when another running copy of the program uses the folder (then
    // this run keeps no journal, so that neither overwrites the other's).
    bool start();
    // The run ends cleanly: the copy goes.
    void finish();

    // Writes the copy now when there is an unsaved change (the timer calls it).
    void writeNow();
    QString filePath() const { return m_path; }
    bool isKept() const { return m_kept; }

    // Every journal of this run writes its copy now (a close is about to ask, and the asking
    // may be cut short).
    static void writeAllNow();
    // The run ends without the user's answer (a signal while a close asks, the display lost):
    // every journal writes its copy now and keeps it for the next start, whatever is destroyed
    // or finished after this. Uses nothing but the text and plain system calls, so that it also
    // works from an exit handler.
    static void keepAll();

    // Where journals may go, in order: the application directory, $XDG_STATE_HOME/tagloom
    // (~/.local/state/tagloom), the cache folder's tagloom.
    static QStringList candidateFolders(const QString &appDir);
    // The first of folders that exists or can be made and takes a new file; empty when none does.
    static QString writableFolder(const QStringList &folders);

    // Files left by runs that did not end, oldest first; unreadable ones are skipped.
    static QList<RecoveredText> abandoned(const QString &folder);
    // Removes a recovery file (and its lock) that the user discarded.
    static void discard(const RecoveredText &recovered);

private:
    void watch(platform::TextBox *editor);
    void onChanged();
    void onModificationChanged(bool modified);
    void removeCopy();
    QByteArray contents() const;

    Document &m_document;
    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QPointer<platform::TextBox> m_editor;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_pendingSince;
    int m_quietMs = kQuietMs;
    int m_maxWaitMs = kMaxWaitMs;
    bool m_started = false;
    bool m_kept = false;
    QString m_editorName;
    QString m_editorTitle;
};

// Offers the texts of runs that did not end: restore (the text comes back as a changed
// document with its path; nothing is written), discard, or keep the file for later.
// True when a text was restored.
bool offerRecovery(Document &document, QWidget *parent, const QString &folder);
// The same over several folders; a text typed in another editor goes to the document that
// documentFor gives for that editor's objectName (its window shown), or stays when there is none.
// True when a text was restored to document.
bool offerRecovery(Document &document, QWidget *parent, const QStringList &folders,
                   const std::function<Document *(const QString &editor)> &documentFor);

} // namespace documents
