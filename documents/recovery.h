#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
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

    // Starts watching; false when another running copy of the program uses the folder (then
    // this run keeps no journal, so that neither overwrites the other's).
    bool start();
    // The run ends cleanly: the copy goes.
    void finish();

    // Writes the copy now when there is an unsaved change (the timer calls it).
    void writeNow();
    QString filePath() const { return m_path; }

    // Files left by runs that did not end, oldest first; unreadable ones are skipped.
    static QList<RecoveredText> abandoned(const QString &folder);
    // Removes a recovery file (and its lock) that the user discarded.
    static void discard(const RecoveredText &recovered);

private:
    void watch(platform::TextBox *editor);
    void onChanged();
    void onModificationChanged(bool modified);
    void removeCopy();

    Document &m_document;
    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QPointer<platform::TextBox> m_editor;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_pendingSince;
    bool m_started = false;
};

// Offers the texts of runs that did not end: restore (the text comes back as a changed
// document with its path; nothing is written), discard, or keep the file for later.
// True when a text was restored.
bool offerRecovery(Document &document, QWidget *parent, const QString &folder);

} // namespace documents
