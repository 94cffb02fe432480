#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/codec.h"
#include "platform/textencoding.h"

class QWidget;

// The File menu's commands on one document. parent is the window their dialogs and messages
// belong to.
namespace documents {

class Document;

inline const QString kDocumentFilter =
    QStringLiteral("html(*.html,*.htm)|*.html;*.htm|css&js(*.css,*.js)|*.css;*.js|ﾃｷｽﾄ(*.txt)|*.txt|すべて(*.*)|*.*");

// The seven-line page New as HTML starts with.
inline const QString kHtmlSkeleton = QStringLiteral(
    "<HTML>\r\n<HEAD>\r\n<TITLE></TITLE>\r\n</HEAD>\r\n<BODY>\r\n</BODY>\r\n</HTML>");

enum class SaveQuestion { New, NewHtml, Open, DroppedFile, RecentFiles, Closing };

// What the command that asked goes on to do.
enum class SaveAnswer {
    Saved,     // Yes, and the save completed
    Discard,   // No
    Stop       // Cancel, a cancelled save dialog, or a save that failed
};

// Writes the editor text to the document's file in its format (encoding, byte order mark, the
// file's line ends), nothing added. A failure is
// shown (naming the file) and leaves the old file as it was; so does a document whose editor
// is gone, which has nothing to write. The result tells whether it succeeded.
bool WriteCurrentFile(Document &document, QWidget *parent);

// The encoding as users know it; the program's code page by its codec's name, as always.
QString encodingDisplayName(platform::TextEncoding encoding = platform::programEncoding());

// Before a text is written: when the encoding cannot hold some of its characters, asks how to
// write them (escape: HTML character references, or the escapes of a script or style sheet; "?";
// or not at all). Nothing when all can be written (then "?" is the mode, which changes nothing).
std::optional<platform::Unencodable> askAboutUnencodable(
    QWidget *parent, QStringView text, platform::TextEncoding encoding = platform::programEncoding(),
    platform::Unencodable escape = platform::Unencodable::CharacterReference);

// The save-changes question with the actions of its variant after a completed save.
SaveAnswer PromptSaveChanges(Document &document, QWidget *parent, SaveQuestion variant);

// Loads path into the document, a large file over several turns of the event loop, showing
// "読み込み失敗" when that fails; a failed or stopped load changes nothing of the document. owner
// is handed to the document file library. then (when given) is told whether the file is loaded,
// at once for a small file.
void loadDocument(Document &document, QWidget *owner, const QString &path, std::function<void(bool)> then = {});

void newDocument(Document &document, QWidget *parent);
void newHtmlDocument(Document &document, QWidget *parent);
void openDocument(Document &document, QWidget *parent);
// A file that another program changed since it was loaded or saved is not written over
// without asking (overwrite, or reload instead); one deleted meanwhile is said so and written anew.
void overwriteSave(Document &document, QWidget *parent);
void saveAs(Document &document, QWidget *parent);

// One drop of files onto the document's window.
void HandleDroppedFiles(Document &document, QWidget *parent, const QStringList &files);

// Reads the document's file again in the encoding asked for, after the save question when the
// text is modified (a cancelled question or save reads nothing).
bool reopenInEncoding(Document &document, QWidget *parent, platform::Encoding encoding);

// The recent-files dialog asked to load path; owner is the dialog.
void openHistoryEntry(Document &document, QWidget *owner, const QString &path);

// Loads the document's file again as Open does (the file now counts as unchanged), the caret
// kept at its offset where the text still reaches it. A failed reload changes nothing.
bool reloadDocument(Document &document, QWidget *parent);

// The program's window was activated: a file another program changed is loaded again when the
// document is unchanged; otherwise the user is asked, once for each state of the file.
void checkFileOnDisk(Document &document, QWidget *parent);

// The question when the document's window is closed; false keeps it open.
bool queryCloseDocument(Document &document, QWidget *parent);

} // namespace documents
