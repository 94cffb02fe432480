#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "documents/fileformat.h"
#include "documents/fileload.h"
#include "platform/codec.h"
#include "platform/textbox.h"

namespace editor {
class clsTextHistoryMng;
}

namespace documents {

class RecoveryJournal;

// One document: the editor that holds its text, the file it belongs to, the name its file
// dialogs start with and the caption it asks its window for. The modified flag is the text
// document's own. A document without a file is untitled; its next save asks for a name.
class Document : public QObject
{
    Q_OBJECT
public:
    // product: the caption of an untitled document, and what follows a file's path in it.
    explicit Document(const QString &product = QStringLiteral("Tagloom"), QObject *parent = nullptr);
    ~Document() override;

    // nullptr while the editor's window is closed.
    platform::TextBox *editor() const { return m_editor; }
    // A new editor holds a new, untitled document; so does the document after its editor is gone.
    void attachEditor(platform::TextBox *editor);
    // How a command that needs the editor brings its window back; without one, showEditor()
    // gives the editor there is (or nullptr).
    void setEditorProvider(std::function<platform::TextBox *()> provider) { m_provider = std::move(provider); }
    platform::TextBox *showEditor();

    // The file saves go to; empty while untitled. A file the document is given without a load
    // (a restored recovery copy) counts as it stands now for noticing changes made elsewhere.
    QString path() const { return m_path; }
    void setPath(const QString &path);
    bool isUntitled() const { return m_path.isEmpty(); }

    // What tells that another program changed the file: size, modification time and inode.
    struct DiskStamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const DiskStamp &) const = default;
    };
    static DiskStamp stampOf(const QString &path);
    // The file's state the text is based on: taken at each load and after each save.
    struct DiskBaseline {
        QString path;
        DiskStamp loaded; // as the document last loaded or saved it
        DiskStamp seen;   // the last state the user was told about (or that was loaded or saved)
    };
    DiskBaseline diskBaseline() const { return m_disk; }
    void setDiskBaseline(const DiskBaseline &baseline) { m_disk = baseline; }
    // The file as it is now is the one the text was loaded from or saved to.
    void noteFileOnDisk();
    // The file as it is now has been shown to the user, who kept the text.
    void noteFileSeen(const DiskStamp &stamp) { m_disk.seen = stamp; }

    enum class DiskChange { None, Changed, Deleted };
    // How the file differs now from the state the text is based on (None while untitled).
    // unseenOnly: only a state the user has not yet been told about counts.
    DiskChange diskChange(DiskStamp *now = nullptr, bool unseenOnly = false) const;
    // No file, and the caption of an untitled document.
    void makeUntitled();

    QString lastDialogFileName() const { return m_lastDialogFileName; }
    void setLastDialogFileName(const QString &name) { m_lastDialogFileName = name; }

    QString product() const { return m_product; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The caption after a save under a new name: the path, then " -" and the product.
    QString titledCaption() const;

    bool isModified() const;
    void setUnmodified();

    // A long command (the CSV import) is working on the document: until it ends, commands that
    // would change the document or its file do nothing.
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    // Loads path into the editor (bringing its window back first). On success the document
    // is that file and counts as unchanged, with the file's format; on failure nothing of the
    // document changes. report (when given) tells what could not be decoded. as: read in that
    // encoding rather than the one found.
    bool load(const QString &path, QWidget *owner, platform::DecodeReport *report = nullptr,
              std::optional<platform::Encoding> as = std::nullopt);
    // The same, a file of pieceworkBytes() or more read on a worker thread and put in over several
    // turns of the event loop: until then the document is busy, its editor read-only and
    // loadProgress tells how far it is. done is called once with the outcome, at once for a
    // smaller file or one found unreadable before reading; on anything but Loaded nothing of the
    // document changed (stopLoading() brings the editor back as it was).
    using LoadDone = std::function<void(LoadOutcome, const platform::DecodeReport &)>;
    void loadInTurns(const QString &path, QWidget *owner, LoadDone done,
                     std::optional<platform::Encoding> as = std::nullopt);
    bool isLoading() const { return m_loading != nullptr; }
    // Esc, or the window closing: the load ends as Stopped.
    void stopLoading();

    // What the next save writes: the encoding, byte order mark and line ends of the file as read,
    // or as chosen since. The line ends follow every edit.
    const FileFormat &format() const { return m_format; }
    void setFormat(FileFormat format);
    void setSaveEncoding(platform::TextEncoding encoding);
    void setSaveLineEnd(platform::LineEnd end);
    // What a new (untitled) document gets from now on; the program's code page with CR LF
    // until set.
    void setNewDocumentFormat(platform::TextEncoding encoding, platform::LineEnd end);
    platform::TextEncoding newDocumentEncoding() const { return m_newEncoding; }
    platform::LineEnd newDocumentLineEnd() const { return m_newLineEnd; }
    // The format of the file at path as it is now (a text restored after a crash, not read from
    // it): its encoding and most common line end; the default for new documents without one.
    void takeFormatOfFile(const QString &path);
    // A document whose files are always in the program's code page (a script or a style sheet),
    // whose unencodable characters are offered as escape writes them.
    void setProgramCodePageOnly(platform::Unencodable escape);
    bool isProgramCodePageOnly() const { return m_codePageOnly; }
    // How the save question offers to write what the encoding cannot hold.
    platform::Unencodable unencodableEscape() const { return m_escape; }

    // From now on every change of the text is an undo step; what the editor holds now is not.
    void startHistory();
    // nullptr until startHistory.
    editor::clsTextHistoryMng *history() const { return m_history.get(); }
    void undo();
    void redo();

    // Keeps the unsaved text in folder from now on; editor and title name the editor it is
    // offered back to (empty: the document window). False when another running copy uses the
    // folder; then there is no journal.
    bool startRecovery(const QString &folder, const QString &editor = {}, const QString &title = {});
    // nullptr without a journal.
    RecoveryJournal *recovery() const { return m_recovery; }

signals:
    void captionChanged(const QString &caption);
    // A new editor holds the document (nullptr: its window closed).
    void editorAttached(platform::TextBox *editor);
    void busyChanged(bool busy);
    // The format the next save writes changed (a load, a new text, a choice).
    void formatChanged();
    // A load over several turns: 0 to 100 while it runs, -1 once it ended.
    void loadProgress(int percent);

private:
    void onPlainChange(platform::PlainPosition position, int removed, int added);

    QString m_product;
    QString m_caption;
    QString m_path;
    QString m_lastDialogFileName;
    DiskBaseline m_disk;
    QPointer<platform::TextBox> m_editor;
    std::function<platform::TextBox *()> m_provider;
    bool m_busy = false;
    FileLoad *m_loading = nullptr; // a child of the document
    std::unique_ptr<editor::clsTextHistoryMng> m_history;
    RecoveryJournal *m_recovery = nullptr; // a child of the document
    FileFormat m_format;
    platform::TextEncoding m_newEncoding = platform::programEncoding();
    platform::LineEnd m_newLineEnd = platform::LineEnd::CrLf;
    bool m_codePageOnly = false;
    platform::Unencodable m_escape = platform::Unencodable::CharacterReference;
    int m_lines = 1; // the editor's lines before its latest change
};

} // namespace documents
